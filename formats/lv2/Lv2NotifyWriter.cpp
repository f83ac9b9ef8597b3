/*
 * Builds one block's notifications to the host in place in the output port's buffer. A successful
 * begin opens the sequence, each event is then written whole or not at all, and finish closes it.
 * An event that does not fit returns false, so the caller can keep it owed for a later block.
 */
#include "Lv2NotifyWriter.h"

#include <lv2/atom/util.h>

#include <cstdint>

namespace vantrel::lv2
{
namespace
{
    constexpr uint32_t frameTimeBytes = sizeof (int64_t);
    constexpr uint32_t objectHeaderBytes = sizeof (LV2_Atom_Object);
    // A property's key and value header, then the value's body padded to 64 bits.
    constexpr uint32_t propertyBytes (uint32_t bodySize) noexcept { return sizeof (LV2_Atom_Property_Body) + ((bodySize + 7u) & ~7u); }

    // With 16-byte object and property headers and each 4-byte body padded to 8, this is 8 + 16 +
    // 24 + 24 = 72 bytes, or 96 with the subject.
    constexpr uint32_t patchSetBytes = frameTimeBytes + objectHeaderBytes + propertyBytes (sizeof (LV2_URID)) + propertyBytes (sizeof (float));
    constexpr uint32_t subjectBytes = propertyBytes (sizeof (LV2_URID));
    constexpr uint32_t stateChangedBytes = frameTimeBytes + objectHeaderBytes;
} // namespace

NotifyWriter::NotifyWriter (LV2_URID_Map& map, const PatchUrids& uridsIn) noexcept
    : urids (uridsIn)
{
    // Maps the forge's URIDs here, so that writing during a block needs no call to the host's map.
    lv2_atom_forge_init (&forge, &map);
}

bool NotifyWriter::begin (LV2_Atom_Sequence* outputIn) noexcept
{
    output = nullptr;

    // On entry the atom's size is the buffer's capacity; the sequence head written below replaces
    // it with the size of the content.
    if (outputIn == nullptr || outputIn->atom.size < sizeof (LV2_Atom_Sequence))
        return false;

    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (outputIn), outputIn->atom.size);
    if (lv2_atom_forge_sequence_head (&forge, &sequence, 0) == 0)
        return false;

    output = outputIn;
    return true;
}

bool NotifyWriter::hasRoom (uint32_t bytes) const noexcept
{
    // The offset is compared with the size first because the unsigned subtraction would otherwise
    // wrap and report huge room.
    return output != nullptr && forge.stack == &sequence && forge.offset <= forge.size && bytes <= forge.size - forge.offset;
}

bool NotifyWriter::undo (uint32_t offset, uint32_t sequenceSize) noexcept
{
    // Only reached if a write the room was checked for failed after all: the event is taken
    // back whole, and the stack is the sequence's alone again.
    forge.offset = offset;
    // The abandoned object's frame is a local of the caller, so the forge must not keep pointing
    // at it.
    forge.stack = &sequence;
    output->atom.size = sequenceSize;
    return false;
}

bool NotifyWriter::patchSet (LV2_URID property, float value, bool namingSubject) noexcept
{
    const auto bytes = patchSetBytes + (namingSubject ? subjectBytes : 0u);
    if (!hasRoom (bytes))
        return false;

    const auto offset = forge.offset;
    const auto sequenceSize = output->atom.size;

    LV2_Atom_Forge_Frame object;
    if (lv2_atom_forge_frame_time (&forge, 0) == 0 || lv2_atom_forge_object (&forge, &object, 0, urids.patchSet) == 0)
        return undo (offset, sequenceSize);

    const auto subjectWritten = !namingSubject || (lv2_atom_forge_key (&forge, urids.patchSubject) != 0 && lv2_atom_forge_urid (&forge, urids.plugin) != 0);
    const auto written = subjectWritten && lv2_atom_forge_key (&forge, urids.patchProperty) != 0 && lv2_atom_forge_urid (&forge, property) != 0 && lv2_atom_forge_key (&forge, urids.patchValue) != 0 && lv2_atom_forge_float (&forge, value) != 0;
    // A length other than the one reserved also counts as failure.
    if (!written || forge.offset - offset != bytes)
        return undo (offset, sequenceSize);

    lv2_atom_forge_pop (&forge, &object);
    return true;
}

bool NotifyWriter::stateChanged() noexcept
{
    if (!hasRoom (stateChangedBytes))
        return false;

    const auto offset = forge.offset;
    const auto sequenceSize = output->atom.size;

    LV2_Atom_Forge_Frame object;
    if (lv2_atom_forge_frame_time (&forge, 0) == 0 || lv2_atom_forge_object (&forge, &object, 0, urids.stateChanged) == 0 || forge.offset - offset != stateChangedBytes)
        return undo (offset, sequenceSize);

    lv2_atom_forge_pop (&forge, &object);
    return true;
}

void NotifyWriter::finish() noexcept
{
    if (output == nullptr)
        return;

    lv2_atom_forge_pop (&forge, &sequence);
    // Further events are refused until the next begin.
    output = nullptr;
}
} // namespace vantrel::lv2
