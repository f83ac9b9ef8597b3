// State: the processor's state blob, raw, through the host's streams.

#include "ClapExtensions.h"
#include "ClapWrapper.h"

#include <array>
#include <limits>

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

    bool readAll (const clap_istream_t& stream, juce::MemoryBlock& blob)
    {
        std::array<char, 4096> piece;
        constexpr auto largestState = static_cast<size_t> (std::numeric_limits<int>::max());

        for (;;)
        {
            const auto result = stream.read (&stream, piece.data(), piece.size());

            if (result == 0)
                return true;

            if (result < 0 || static_cast<uint64_t> (result) > piece.size() || blob.getSize() + static_cast<size_t> (result) > largestState)
                return false;

            blob.append (piece.data(), static_cast<size_t> (result));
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
            const std::lock_guard<std::mutex> lock (wrapper.getStateLock());
            juce::MemoryBlock blob;
            wrapper.getProcessor().getStateInformation (blob);
            return writeAll (*stream, blob);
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
            const std::lock_guard<std::mutex> lock (wrapper.getStateLock());
            juce::MemoryBlock blob;

            // A stream that fails part-way loads nothing at all.
            if (!readAll (*stream, blob))
                return false;

            wrapper.getProcessor().setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
            return true;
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
