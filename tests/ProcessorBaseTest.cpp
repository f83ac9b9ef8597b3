/*
 * Pins down what a host can observe of the processor apart from latency and presets: its fixed
 * answers, its single program, its one parameter, and audio that leaves processing exactly as it
 * came in. The audio tests copy a buffer, process it and compare raw memory, so even a changed
 * sign of zero would be noticed.
 */
#include "helpers/ProcessorFixture.h"

#include <cmath>
#include <cstring>
#include <limits>

using ProcessorBaseTest = ProcessorFixture;

TEST_F (ProcessorBaseTest, AnswersAHostsFixedQuestions)
{
    EXPECT_EQ (plugin->getName(), "Vantrel");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_FALSE (plugin->isMidiEffect());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->supportsDoublePrecisionProcessing());
    EXPECT_EQ (plugin->getBypassParameter(), nullptr);
}

TEST_F (ProcessorBaseTest, HasOneUnnamedProgramThatCannotBeChanged)
{
    EXPECT_EQ (plugin->getNumPrograms(), 1);
    // An index beyond the single program is ignored, as is the renaming below.
    plugin->setCurrentProgram (3);
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
    plugin->changeProgramName (0, "Renamed");
    EXPECT_EQ (plugin->getProgramName (0), "");
}

TEST_F (ProcessorBaseTest, DeclaresOnlyTheDelayParameter)
{
    const auto& parameters = plugin->getParameters();
    // The size and the cast are asserted, not just expected, because the lines below index the
    // list and dereference the pointer.
    ASSERT_EQ (parameters.size(), 1);

    auto* delay = dynamic_cast<juce::AudioParameterInt*> (parameters[0]);
    ASSERT_NE (delay, nullptr);
    EXPECT_EQ (delay, processor.delayParameter);
    // The parameter state keys its values by this ID, so a renamed ID would no longer match values
    // stored under the old one.
    EXPECT_EQ (delay->getParameterID(), "customDelayMS");
    EXPECT_EQ (delay->getVersionHint(), 102);
    EXPECT_EQ (delay->getName (100), "Custom Delay (ms)");
    EXPECT_EQ (delay->getRange().getStart(), 0);
    EXPECT_EQ (delay->getRange().getEnd(), 1000);
    EXPECT_EQ (delay->get(), 1000);
    EXPECT_FALSE (delay->isAutomatable()) << "hosts must not offer automation for the delay";
    EXPECT_FALSE (delay->isMetaParameter());
    EXPECT_EQ (delay->getLabel(), "");
    EXPECT_EQ (processor.getParameterState().getParameter ("customDelayMS"), delay);
    EXPECT_EQ (processor.getParameterState().getType().toString(), "Parameters");
}

namespace
{
// Every float class a host may hand over, including ones the denormal guard could touch.
juce::AudioBuffer<float> awkwardBuffer (int channels, int frames)
{
    const float values[] = {0.5f, -0.0f, std::numeric_limits<float>::denorm_min(), 1.0e-40f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()};
    juce::AudioBuffer<float> buffer (channels, frames);
    // Cycles through the eight values, starting one further in each channel, so swapped channels
    // would differ. A one-frame block holds just 0.5 in the first channel and -0.0 in the second;
    // 17 frames go round twice and start again.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, values[static_cast<size_t> (i + ch) % std::size (values)]);
    return buffer;
}

// Compares bytes because == would call NaN unequal to itself and treat -0.0 as 0.0. The second
// buffer must have at least the channels and samples of the first.
bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
            return false;
    return true;
}
} // namespace

TEST_F (ProcessorBaseTest, FloatBlocksLeaveBitIdentical)
{
    plugin->prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    for (const auto channels : {1, 2})
    {
        // A single frame, an odd length and the full prepared block size; one preparation serves
        // both channel counts.
        for (const auto frames : {1, 17, 512})
        {
            auto buffer = awkwardBuffer (channels, frames);
            // Copying the buffer copies its samples, so processing in place cannot alter the
            // reference.
            const auto original = buffer;
            plugin->processBlock (buffer, midi);
            EXPECT_TRUE (bitIdentical (buffer, original)) << channels << " channels, " << frames << " frames";
        }
    }
}

TEST_F (ProcessorBaseTest, DoubleBlockIsLeftUntouched)
{
    juce::AudioBuffer<double> buffer (2, 64);
    // A rising ramp on the left, 0 to 15.75, and negative fractions on the right, -1 to -1/64, so
    // the channels hold different data.
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, 0.25 * i), buffer.setSample (1, i, -1.0 / (i + 1));
    const auto original = buffer;
    juce::MidiBuffer midi;

    plugin->processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), sizeof (double) * 64), 0);
}
