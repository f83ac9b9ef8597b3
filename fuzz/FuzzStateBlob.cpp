// Whatever bytes a host hands back as our state: the processor stays within its ranges, its
// latency follows its delay, a blob it rejects changes nothing, and what it saves afterwards
// restores to the same state and the same bytes in a fresh instance.

#include "FuzzSupport.h"
#include "StateBlobRules.h"

#include <VantrelTest.h>

#include <cstdint>
#include <limits>

namespace
{
constexpr double rate = 48000.0;

juce::MemoryBlock save (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

void oneStateRoundTrip()
{
    VantrelTest processor;
    restore (processor, save (processor));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantrel::fuzz::startMessageThread (oneStateRoundTrip);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using vantrel::fuzz::check;

    // Hosts hand over an int-sized block.
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    const auto sizeInBytes = static_cast<int> (size);

    // Away from the defaults in both fields, so that any change shows.
    VantrelTest processor;
    processor.prepareToPlay (rate, 512);
    processor.applyPreset (2);
    const auto before = save (processor);

    processor.setStateInformation (data, sizeInBytes);

    const int delay = processor.delayParameter->get();
    const int preset = processor.presetIndex;
    check (delay >= 0 && delay <= 1000, "the delay stays within 0 to 1000 ms");
    check (preset >= 0 && preset < VantrelTest::numPresets, "the preset index stays within 0 to 4");
    check (processor.getLatencySamples() == VantrelTest::delayToSamples (delay, rate), "the latency follows the restored delay");

    const auto after = save (processor);
    check (after == save (processor), "saving twice gives the same bytes");

    if (!vantrel::fuzz::isParameterTree (data, sizeInBytes))
        check (after == before, "a rejected blob changes nothing");

    VantrelTest fresh;
    restore (fresh, after);
    check (fresh.delayParameter->get() == delay, "the saved state restores the same delay");
    check (fresh.presetIndex == preset, "the saved state restores the same preset index");
    check (save (fresh) == after, "the saved state restores to the same bytes");

    return 0;
}
