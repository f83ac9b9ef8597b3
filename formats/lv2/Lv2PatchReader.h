#pragma once

#include "Lv2PatchUrids.h"

#include <cstdint>
#include <optional>

namespace vantrel::lv2
{
/** A patch:Set or patch:Get from the host, addressed to the plug-in. */
struct PatchMessage
{
    enum class Kind
    {
        set,
        get
    };

    Kind kind = Kind::set;
    // Never 0 for a set; 0 for a get without a property, which asks for every property.
    LV2_URID property = 0;
    // A set's value, finite.
    double value = 0.0;
    // Whether the message named the plug-in as its subject, which an answer then names too.
    bool namesSubject = false;
};

/**
    Reads the patch messages of a host's atom sequence on the audio thread, without allocating.
    Every atom is checked against the one that holds it before any of it is read: the events
    against the sequence's size, an object's header and properties against the object's size,
    a value against the type it claims. Whatever does not hold up (an event claiming more than
    is left, an object too small for its header, a value of the wrong type or size, an event
    out of time order or past the block, a time unit it cannot compare) is skipped; an event
    that overruns its sequence ends the reading.
*/
class PatchReader
{
public:
    PatchReader (const LV2_Atom_Sequence* sequence, uint32_t frames, const PatchUrids& urids) noexcept;

    /** The next well-formed message for the plug-in, or nothing at the end of the sequence. */
    std::optional<PatchMessage> next() noexcept;

private:
    struct Found
    {
        uint32_t type = 0, size = 0;
        const uint8_t* body = nullptr;
    };

    bool isInTime (const uint8_t* event) noexcept;
    std::optional<PatchMessage> readObject (const uint8_t* body, uint32_t size) const noexcept;
    std::optional<LV2_URID> readUrid (const Found& atom) const noexcept;
    std::optional<double> readNumber (const Found& atom) const noexcept;

    const PatchUrids& urids;
    const uint8_t* position = nullptr;
    const uint8_t* end = nullptr;
    const uint32_t frames;
    bool inBeats = false;
    bool anyInTime = false;
    int64_t lastFrame = 0;
    double lastBeat = 0.0;
};
} // namespace vantrel::lv2
