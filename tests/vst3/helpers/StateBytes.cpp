/*
 * Cuts a saved state into its envelope and trailer, and builds the same pieces for comparison or
 * for altered states. The envelope is a four-byte tag, a 4-byte length, the text and a zero byte;
 * the trailer is eight zero bytes, the private data, its 8-byte length and the marker. split
 * checks from the front, then from the back, and stops at the first mismatch.
 */
#include "StateBytes.h"

#include <cstring>

uint64_t readLittleEndian (const char* data, size_t size)
{
    uint64_t value = 0;

    // Starts at the most significant byte: 2C 01 gives 0x01, then 0x012C, which is 300. The cast
    // to unsigned keeps bytes from 0x80 up from being sign-extended.
    for (size_t i = size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char> (data[i]);

    return value;
}

// Writes 300 in four bytes as 2C 01 00 00. The size must not exceed 8, or the shift would be wider
// than the value.
void appendLittleEndian (std::vector<char>& bytes, uint64_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        bytes.push_back (static_cast<char> ((value >> (8 * i)) & 0xff));
}

namespace
{
SavedState withProblem (SavedState state, const char* problem)
{
    state.problem = problem;
    return state;
}
} // namespace

SavedState split (const std::vector<char>& bytes)
{
    SavedState state;

    // Nine bytes are the smallest envelope, with empty text; testing the size first keeps the
    // reads below in range.
    if (bytes.size() < 9 || std::memcmp (bytes.data(), "VC2!", 4) != 0)
        return withProblem (state, "no \"VC2!\" envelope at the start");

    const auto xmlSize = static_cast<size_t> (readLittleEndian (bytes.data() + 4, 4));
    const auto blobSize = 8 + xmlSize + 1;

    // A five-character text makes a 14-byte blob, so at least 14 + 31 = 45 bytes are needed.
    if (bytes.size() < blobSize + 8 + 8 + markerSize || bytes[blobSize - 1] != 0)
        return withProblem (state, "the envelope is cut short or not terminated");

    state.blob.assign (bytes.begin(), bytes.begin() + static_cast<long> (blobSize));
    state.xml.assign (bytes.data() + 8, xmlSize);

    const auto* trailerStart = bytes.data() + blobSize;
    const auto trailerSize = bytes.size() - blobSize;

    if (readLittleEndian (trailerStart, 8) != 0)
        return withProblem (state, "the trailer does not start with a 64-bit zero");

    if (std::memcmp (trailerStart + trailerSize - markerSize, trailerMarker, markerSize) != 0)
        return withProblem (state, "the trailer does not end with the marker");

    const auto privateSize = static_cast<size_t> (readLittleEndian (trailerStart + trailerSize - markerSize - 8, 8));

    // With three private bytes the trailer is 34 long, and 34 - 31 = 3. The size check above keeps
    // this from wrapping.
    if (privateSize != trailerSize - 8 - 8 - markerSize)
        return withProblem (state, "the trailer's length field does not match its private data");

    state.privateData.assign (trailerStart + 8, trailerStart + 8 + privateSize);
    return state;
}

std::vector<char> envelope (const std::string& xml)
{
    std::vector<char> bytes {'V', 'C', '2', '!'};
    appendLittleEndian (bytes, xml.size(), 4);
    bytes.insert (bytes.end(), xml.begin(), xml.end());
    bytes.push_back (0);
    return bytes;
}

// The length is written as given, so a caller can build a trailer that split rejects.
std::vector<char> trailer (const std::vector<char>& privateData, uint64_t lengthField)
{
    // Room for everything up front: GCC 12 misreads the growth of an 8-byte vector as an
    // overrun (a false -Warray-bounds in the MinGW Release build).
    std::vector<char> bytes;
    bytes.reserve (8 + privateData.size() + 8 + markerSize);
    bytes.resize (8, 0);
    bytes.insert (bytes.end(), privateData.begin(), privateData.end());
    appendLittleEndian (bytes, lengthField, 8);
    bytes.insert (bytes.end(), trailerMarker, trailerMarker + markerSize);
    return bytes;
}

std::vector<char> concat (std::vector<char> first, const std::vector<char>& second)
{
    first.insert (first.end(), second.begin(), second.end());
    return first;
}
