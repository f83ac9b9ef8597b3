#pragma once

#include "Lv2PatchUrids.h"

#include <lv2/atom/forge.h>

namespace vantrel::lv2
{
/**
    Writes a block's messages to the host's output sequence on the audio thread, whole events
    or none: an event that does not fit in the room the host gave is not begun, so the sequence
    never holds part of one and the forge's frames always match what was pushed.
*/
class NotifyWriter
{
public:
    NotifyWriter (LV2_URID_Map& map, const PatchUrids& urids) noexcept;

    /** Starts an empty sequence in the host's buffer, whose atom size is the room it has.
        False, with nothing written, when not even that fits. */
    bool begin (LV2_Atom_Sequence* output) noexcept;

    /** A patch:Set of the property at frame 0, naming the plug-in as its subject when asked
        to (as the answer to a patch:Get that named it); false, with nothing written, when it
        does not fit or no sequence was begun. */
    bool patchSet (LV2_URID property, float value, bool namingSubject = false) noexcept;

    /** A state:StateChanged notification at frame 0; false as for patchSet. */
    bool stateChanged() noexcept;

    /** Closes the sequence begun; nothing when none was. */
    void finish() noexcept;

private:
    bool hasRoom (uint32_t bytes) const noexcept;
    bool undo (uint32_t offset, uint32_t sequenceSize) noexcept;

    const PatchUrids& urids;
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequence {};
    LV2_Atom_Sequence* output = nullptr;
};
} // namespace vantrel::lv2
