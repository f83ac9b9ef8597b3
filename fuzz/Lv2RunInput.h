#pragma once

// The LV2 run fuzz target's input: read front to back into atom sequences, so that the
// fuzzer's bytes choose types, sizes and times from the ones that matter and still reach any.

#include "Lv2Atoms.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vantrel::fuzz
{
/** Reads the input front to back; past its end every read gives zeros. */
class Input
{
public:
    Input (const uint8_t* dataIn, size_t sizeIn)
        : data (dataIn)
        , size (sizeIn)
    {
    }

    bool empty() const { return position >= size; }

    template <typename Value>
    Value take()
    {
        Value value {};
        read (&value, sizeof (Value));
        return value;
    }

    lv2_test::Bytes bytes (size_t count)
    {
        lv2_test::Bytes out (count, 0);
        read (out.data(), count);
        return out;
    }

private:
    /** The next count bytes into destination, as many as are left; the rest stays zero. */
    void read (void* destination, size_t count)
    {
        const auto available = std::min (count, size - std::min (position, size));
        if (available > 0)
            std::memcpy (destination, data + position, available);
        position += count;
    }

    const uint8_t* data;
    size_t size, position = 0;
};

/** A whole atom:Sequence for a block of this many frames: built event by event (patch
    messages, objects, values of any type and size, sizes that lie, times in and out of order)
    or, as the input chooses, taken byte for byte with a size never more than its buffer. */
lv2_test::Bytes atomSequence (Input& in, const lv2_test::AtomUrids& urids, uint32_t frames);
} // namespace vantrel::fuzz
