#include "StoredState.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace vantrel::vst3
{
using namespace Steinberg;

namespace
{
    constexpr std::string_view trailerMarker {"JUCEPrivateData"};
    constexpr std::string_view blobMagic {"VC2!"};
    constexpr size_t separatorSize = 8, lengthSize = 8;
    constexpr size_t blobHeaderSize = 8;

    // The framework's value markers whose payload has a fixed size, and the one that nests.
    enum ValueMarker : unsigned char
    {
        intValue = 1,
        trueValue = 2,
        falseValue = 3,
        doubleValue = 4,
        int64Value = 6,
        arrayValue = 7
    };

    uint64_t readLittleEndian (const char* data, size_t size)
    {
        uint64_t value = 0;

        for (size_t i = size; i-- > 0;)
            value = (value << 8) | static_cast<unsigned char> (data[i]);

        return value;
    }

    /** Walks bytes as the framework's value-tree reader does, refusing what it would read
        past, loop on or allocate for without bound. */
    class TreeReader
    {
    public:
        TreeReader (const char* dataIn, size_t sizeIn)
            : data (dataIn)
            , size (sizeIn)
        {
        }

        bool atEnd() const noexcept { return position == size; }

        /** A zero-terminated string within the data. */
        std::optional<std::string_view> readString()
        {
            const auto* end = static_cast<const char*> (std::memchr (data + position, 0, size - position));

            if (end == nullptr)
                return {};

            const std::string_view text (data + position, static_cast<size_t> (end - (data + position)));
            position += text.size() + 1;
            return text;
        }

        /** The framework's compressed integer: a size byte (sign in the top bit, 1 to 4 bytes
            follow) or a zero byte. */
        std::optional<int64_t> readCompressedInt()
        {
            if (remaining() < 1)
                return {};

            const auto sizeByte = static_cast<unsigned char> (data[position++]);
            const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);

            if (sizeByte == 0)
                return 0;

            if (numBytes > 4 || remaining() < numBytes)
                return {};

            // Read as the framework does: the bytes form a 32-bit signed number before the sign
            // byte's own sign applies.
            const auto magnitude = static_cast<int32_t> (static_cast<uint32_t> (readLittleEndian (data + position, numBytes)));
            position += numBytes;
            return (sizeByte & 0x80) != 0 ? -static_cast<int64_t> (magnitude) : static_cast<int64_t> (magnitude);
        }

        /** One property value: its length, then a type byte and payload within that length. */
        bool skipValue()
        {
            const auto length = readCompressedInt();

            if (!length.has_value() || *length < 0 || static_cast<uint64_t> (*length) > remaining())
                return false;

            if (*length > 0 && !hasExpectedLength (static_cast<unsigned char> (data[position]), static_cast<size_t> (*length)))
                return false;

            position += static_cast<size_t> (*length);
            return true;
        }

    private:
        size_t remaining() const noexcept { return size - position; }

        // The framework reads a fixed payload whatever the length says, and reads an array's
        // element count from the data, so those must agree with the length.
        static bool hasExpectedLength (unsigned char marker, size_t length)
        {
            switch (marker)
            {
                case intValue:
                    return length == 1 + 4;
                case trueValue:
                case falseValue:
                    return length == 1;
                case doubleValue:
                case int64Value:
                    return length == 1 + 8;
                case arrayValue:
                    return false;
                default:
                    return true;
            }
        }

        const char* data;
        size_t size;
        size_t position = 0;
    };

    /** The binding writes its private data as a tree named after the marker, with scalar
        properties and no children; it writes nothing when the processor has its own bypass. */
    bool isPrivateData (const char* data, size_t size)
    {
        if (size == 0)
            return true;

        TreeReader reader (data, size);

        if (reader.readString() != trailerMarker)
            return false;

        const auto numProperties = reader.readCompressedInt();

        if (!numProperties.has_value() || *numProperties < 0)
            return false;

        for (int64_t i = 0; i < *numProperties; ++i)
        {
            const auto name = reader.readString();

            if (!name.has_value() || name->empty() || !reader.skipValue())
                return false;
        }

        return reader.readCompressedInt() == 0 && reader.atEnd();
    }

    /** The framework's envelope as it writes it: magic, text length N, N bytes, a zero byte. */
    bool isProcessorBlob (const char* data, size_t size)
    {
        if (size < blobHeaderSize + 1 || std::memcmp (data, blobMagic.data(), blobMagic.size()) != 0)
            return false;

        const auto textSize = readLittleEndian (data + blobMagic.size(), 4);
        return textSize > 0 && textSize <= INT32_MAX && size - blobHeaderSize - 1 == textSize && data[size - 1] == 0;
    }

    bool endsWithMarker (const char* data, size_t size)
    {
        return size >= trailerMarker.size() && std::memcmp (data + size - trailerMarker.size(), trailerMarker.data(), trailerMarker.size()) == 0;
    }
} // namespace

std::optional<StoredState> StoredState::read (IBStream& stream, size_t maxSize)
{
    if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
        return {};

    constexpr size_t pieceSize = 4096;
    std::vector<char> bytes;

    // One byte past the bound tells an oversized state; the vector grows geometrically, so a
    // host handing out one byte at a time costs no more than one handing out all at once.
    const auto limit = maxSize + 1;

    while (bytes.size() < limit)
    {
        const auto start = bytes.size();
        const auto wanted = std::min (pieceSize, limit - start);
        bytes.resize (start + wanted);

        int32 numRead = 0;
        const auto status = stream.read (bytes.data() + start, static_cast<int32> (wanted), &numRead);
        const auto received = std::min (static_cast<size_t> (std::max (numRead, 0)), wanted);
        bytes.resize (start + received);

        if (received == 0)
        {
            // Hosts' streams say they are at the end with either answer; anything else is a fault.
            if (status == kResultOk || status == kResultFalse)
                break;

            return {};
        }

        // Some hosts deliver their last piece with kResultFalse.
        if (status != kResultOk)
            break;
    }

    if (bytes.size() > maxSize)
        return {};

    return StoredState (std::move (bytes));
}

size_t StoredState::processorBlobSize() const
{
    const auto* data = bytes.data();
    const auto size = bytes.size();
    constexpr auto framingSize = separatorSize + lengthSize + trailerMarker.size();

    if (!endsWithMarker (data, size) || size < framingSize)
        return size;

    const auto room = size - framingSize;
    const auto privateSize = readLittleEndian (data + size - trailerMarker.size() - lengthSize, lengthSize);
    return privateSize > room ? 0 : room - static_cast<size_t> (privateSize);
}

bool StoredState::isWhole() const
{
    const auto* data = bytes.data();
    const auto size = bytes.size();

    if (!endsWithMarker (data, size))
        return isProcessorBlob (data, size);

    constexpr auto framingSize = separatorSize + lengthSize + trailerMarker.size();

    if (size < framingSize)
        return false;

    const auto room = size - framingSize;
    const auto privateSize = readLittleEndian (data + size - trailerMarker.size() - lengthSize, lengthSize);

    if (privateSize > room)
        return false;

    const auto blobSize = room - static_cast<size_t> (privateSize);

    return readLittleEndian (data + blobSize, separatorSize) == 0 && isPrivateData (data + blobSize + separatorSize, static_cast<size_t> (privateSize)) && isProcessorBlob (data, blobSize);
}
} // namespace vantrel::vst3
