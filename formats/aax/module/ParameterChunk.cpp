/*
 * Turns identifiers and values into bytes and back. The writer appends a header and then each
 * value to a memory stream; the reader walks the same sequence with a bounds-checked cursor and
 * gives up at the first thing out of place, so a caller receives the whole list or nothing. Both
 * sides spell out the layout by the order of their calls, so a change to one needs the same change
 * in the other.
 */
#include "ParameterChunk.h"

#include <cmath>
#include <cstring>

namespace vantrel::aax
{
namespace
{
    constexpr std::uint32_t formatVersion = 1;
    constexpr size_t maximumIdLength = 255;

    void appendUint32 (juce::MemoryOutputStream& out, std::uint32_t value) { out.writeInt (static_cast<int> (value)); }

    /** Reads front to back and remembers whether it ever ran out of bytes. */
    class Reader
    {
    public:
        // A null pointer counts as no bytes at all, whatever size comes with it.
        Reader (const void* data, size_t size)
            : bytes (static_cast<const char*> (data))
            , remaining (data != nullptr ? size : 0)
        {
        }

        // A request for more than is left copies nothing and does not move the position.
        bool take (void* destination, size_t count)
        {
            if (count > remaining)
                return false;

            std::memcpy (destination, bytes, count);
            bytes += count;
            remaining -= count;
            return true;
        }

        std::optional<std::uint32_t> uint32()
        {
            char raw[4];
            if (!take (raw, sizeof (raw)))
                return {};
            return juce::ByteOrder::littleEndianInt (raw);
        }

        std::optional<double> float64()
        {
            char raw[8];
            if (!take (raw, sizeof (raw)))
                return {};

            // The bits are put together as an integer first, which makes the result independent of
            // the machine's byte order, and then copied, since reading them through a double
            // pointer would break the aliasing rules.
            const auto bits = juce::ByteOrder::littleEndianInt64 (raw);
            double value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }

        size_t left() const noexcept { return remaining; }

    private:
        const char* bytes;
        size_t remaining;
    };
} // namespace

juce::MemoryBlock writeParameterChunk (const std::vector<StoredValue>& values)
{
    juce::MemoryOutputStream out;
    appendUint32 (out, formatVersion);
    // An empty list gives just the 8 header bytes. One value with a 14-byte identifier adds 1 + 14
    // + 8 = 23, making 31.
    appendUint32 (out, static_cast<std::uint32_t> (values.size()));

    for (const auto& stored : values)
    {
        // The length has to fit one byte, so a longer identifier is cut to its first 255 bytes.
        const auto length = juce::jmin (stored.id.size(), maximumIdLength);
        out.writeByte (static_cast<char> (length));
        out.write (stored.id.data(), length);
        out.writeDouble (stored.value);
    }

    return out.getMemoryBlock();
}

std::optional<std::vector<StoredValue>> readParameterChunk (const void* data, size_t size)
{
    Reader reader (data, size);

    const auto version = reader.uint32();
    const auto count = reader.uint32();

    if (!version.has_value() || *version != formatVersion || !count.has_value())
        return {};

    // Each value takes at least 10 bytes: a count beyond that is damage, not a reason to
    // reserve memory.
    if (*count > reader.left() / 10)
        return {};

    std::vector<StoredValue> values;
    // The count is bounded by now: with 29 bytes left after the header, 2 values pass the check
    // and 3 do not.
    values.reserve (*count);

    for (std::uint32_t i = 0; i < *count; ++i)
    {
        unsigned char length = 0;
        if (!reader.take (&length, 1) || length == 0)
            return {};

        std::string id (length, '\0');
        if (!reader.take (id.data(), length))
            return {};

        const auto value = reader.float64();
        // NaN compares false with both limits, so only the isfinite test stops it.
        if (!value.has_value() || !std::isfinite (*value) || *value < 0.0 || *value > 1.0)
            return {};

        values.push_back ({std::move (id), *value});
    }

    // Bytes after the last value mean that the count and the contents disagree.
    if (reader.left() != 0)
        return {};

    return values;
}
} // namespace vantrel::aax
