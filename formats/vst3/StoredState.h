#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace vantrel::vst3
{
/**
    The bytes of a state that a host hands to the audio module, read into memory so that they
    can be checked before the framework's binding parses them.

    A stored state is the processor's blob (the framework's binary XML envelope), optionally
    followed by the binding's trailer: a 64-bit zero, the binding's private data (a serialised
    value tree named "JUCEPrivateData"), its 64-bit little-endian length and the marker
    "JUCEPrivateData". The binding trusts the length and the private data it frames.
*/
class StoredState final
{
public:
    /** Reads the host's stream from its start, in pieces, as the framework does. Nothing if the
        stream cannot seek to its start, reports an error instead of data, or holds more than
        maxSize bytes; then no more than maxSize + 1 bytes are asked of it. */
    static std::optional<StoredState> read (Steinberg::IBStream& stream, size_t maxSize);

    /** True when the bytes are one processor blob, framed exactly as it is written, followed
        by nothing or by one complete trailer whose private data is a flat value tree the
        binding can read within its bounds. */
    bool isWhole() const;

    const std::vector<char>& getBytes() const noexcept { return bytes; }

    /** The length of the leading processor blob of a whole state, the part the binding hands
        to the processor. */
    size_t processorBlobSize() const;

private:
    explicit StoredState (std::vector<char> bytesIn)
        : bytes (std::move (bytesIn))
    {
    }

    std::vector<char> bytes;
};
} // namespace vantrel::vst3
