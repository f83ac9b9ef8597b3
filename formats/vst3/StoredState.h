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
    /** Far beyond any state of this plug-in; keeps a runaway host stream from exhausting memory. */
    static constexpr size_t maxSize = 64 * 1024 * 1024;

    /** Reads the host's stream from its start, in pieces, as the framework does. Nothing if the
        stream cannot seek to its start, reports an error instead of data, or holds more than
        maxSize bytes. */
    static std::optional<StoredState> read (Steinberg::IBStream& stream);

    /** True when the bytes are one processor blob, framed exactly as it is written, followed
        by nothing or by one complete trailer whose private data is a flat value tree the
        binding can read within its bounds. */
    bool isWhole() const;

    const std::vector<char>& getBytes() const noexcept { return bytes; }

private:
    explicit StoredState (std::vector<char> bytesIn)
        : bytes (std::move (bytesIn))
    {
    }

    std::vector<char> bytes;
};
} // namespace vantrel::vst3
