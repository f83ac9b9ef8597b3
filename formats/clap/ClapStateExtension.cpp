// State: the processor's state blob, raw, through the host's streams.

#include "ClapExtensions.h"
#include "ClapWrapper.h"

#include <nivra/StateRestore.h>

#include <algorithm>
#include <array>
#include <vector>

namespace vantrel::clap
{
namespace
{
    bool writeAll (const clap_ostream_t& stream, const juce::MemoryBlock& blob)
    {
        const auto* data = static_cast<const char*> (blob.getData());
        const auto size = static_cast<uint64_t> (blob.getSize());
        uint64_t written = 0;

        // Streams may take a little at a time; one that takes nothing would never finish.
        while (written < size)
        {
            const auto result = stream.write (&stream, data + written, size - written);

            if (result <= 0 || static_cast<uint64_t> (result) > size - written)
                return false;

            written += static_cast<uint64_t> (result);
        }

        return true;
    }

    /** Reads the stream to its end into blob, which grows geometrically. False for a stream
        that fails and for one longer than the bound, of which at most one byte more is read. */
    bool readAll (const clap_istream_t& stream, std::vector<char>& blob)
    {
        std::array<char, 4096> piece;

        for (;;)
        {
            const auto wanted = std::min (piece.size(), nivra::maximumStateBytes + 1 - blob.size());
            const auto result = stream.read (&stream, piece.data(), wanted);

            if (result == 0)
                return true;

            if (result < 0 || static_cast<uint64_t> (result) > wanted)
                return false;

            blob.insert (blob.end(), piece.data(), piece.data() + result);

            if (blob.size() > nivra::maximumStateBytes)
                return false;
        }
    }

    bool CLAP_ABI save (const clap_plugin_t* plugin, const clap_ostream_t* stream)
    {
        if (stream == nullptr || stream->write == nullptr)
            return false;

        auto& wrapper = ClapWrapper::from (plugin);

        // Values the host set off the main thread must be in the tree before it is saved.
        wrapper.deliverHostValues();

        try
        {
            return wrapper.withStateLock ([&]
                                          {
                                              juce::MemoryBlock blob;
                                              wrapper.getProcessor().getStateInformation (blob);
                                              return writeAll (*stream, blob); });
        }
        catch (...)
        {
            return false;
        }
    }

    bool CLAP_ABI load (const clap_plugin_t* plugin, const clap_istream_t* stream)
    {
        if (stream == nullptr || stream->read == nullptr)
            return false;

        auto& wrapper = ClapWrapper::from (plugin);

        try
        {
            // A stream that fails part-way or runs past the bound loads nothing at all, and a
            // blob the processor cannot use is a failed load too.
            return wrapper.withStateLock ([&]
                                          {
                                              std::vector<char> blob;
                                              return readAll (*stream, blob) && nivra::restoreState (wrapper.getProcessor(), blob.data(), blob.size()); });
        }
        catch (...)
        {
            return false;
        }
    }

    constexpr clap_plugin_state_t state {save, load};
} // namespace

const clap_plugin_state_t* stateExtension() noexcept { return &state; }
} // namespace vantrel::clap
