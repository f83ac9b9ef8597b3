#include "helpers/ProcessorFixture.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int fadeFrames = 240; // 5 ms at 48 kHz

class BypassTest : public ProcessorFixture
{
protected:
    /** Plays frames of the signal from position on in blocks of blockFrames, bypassed or not,
        and returns what came out. */
    std::vector<float> play (int& position, int frames, bool bypassed, int blockFrames = 100)
    {
        std::vector<float> output;
        juce::AudioBuffer<float> buffer (2, blockFrames);
        juce::MidiBuffer midi;

        for (int done = 0; done < frames; done += blockFrames)
        {
            const auto length = juce::jmin (blockFrames, frames - done);
            buffer.setSize (2, length, false, false, true);
            for (int i = 0; i < length; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, signal (position + i));

            if (bypassed)
                plugin->processBlockBypassed (buffer, midi);
            else
                plugin->processBlock (buffer, midi);

            for (int i = 0; i < length; ++i)
            {
                EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "the channels went apart";
                output.push_back (buffer.getSample (0, i));
            }
            position += length;
        }
        return output;
    }

    /** No two frames alike, none zero, so a wrong offset or a stale frame shows. */
    static float signal (int frame) { return 0.25f + static_cast<float> (frame % 100003) * 1.0e-6f; }
};
} // namespace

TEST_F (BypassTest, EachSwitchSettlesOnTheExactDelayWithNothingFromBeforeIt)
{
    plugin->prepareToPlay (rate, 100);
    setDelay (40);
    const auto delay = VantrelTest::delayToSamples (40, rate);
    int position = 0;

    play (position, 1000, false);

    // Into the bypass: the live audio fades out, silence until the delayed audio arrives (the
    // line holds nothing from before the switch), which fades in and then is exact.
    const auto switchedOn = position;
    const auto bypassed = play (position, 2 * (delay + fadeFrames), true);
    for (int i = 0; i < static_cast<int> (bypassed.size()); ++i)
    {
        if (i >= fadeFrames && i < delay)
        {
            ASSERT_EQ (bypassed[static_cast<size_t> (i)], 0.0f) << "frame " << i << " after the switch";
        }
        if (i >= delay + fadeFrames)
        {
            ASSERT_EQ (bypassed[static_cast<size_t> (i)], signal (switchedOn + i - delay)) << "frame " << i << " after the switch";
        }
        ASSERT_LE (std::abs (bypassed[static_cast<size_t> (i)]), 2.0f * signal (100002)) << "frame " << i << " after the switch";
    }

    // And out: the delayed audio fades into the live audio, which then leaves as it came.
    const auto switchedOff = position;
    const auto active = play (position, 4 * fadeFrames, false);
    for (int i = fadeFrames; i < static_cast<int> (active.size()); ++i)
        ASSERT_EQ (active[static_cast<size_t> (i)], signal (switchedOff + i)) << "frame " << i << " after switching back";
}

TEST_F (BypassTest, SwitchingAtAnyBlockAndChangingTheDelayKeepsEverySampleFiniteAndBounded)
{
    plugin->prepareToPlay (rate, 512);
    juce::Random random (17);
    auto bypassed = false;
    auto position = 0, switches = 0;

    for (int block = 0; block < 1500 && !HasFatalFailure(); ++block)
    {
        if (random.nextInt (3) == 0)
        {
            bypassed = !bypassed;
            ++switches;
        }
        if (bypassed && random.nextInt (4) == 0)
            setDelay (random.nextInt (1001));

        // Mostly short blocks, so switches fall inside fades; now and then one far beyond the
        // prepared size.
        const auto frames = 1 + random.nextInt (block % 50 == 0 ? 20000 : 300);
        for (const auto sample : play (position, frames, bypassed, frames))
            ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) <= 2.0f * signal (100002)) << "block " << block << ": " << sample;
    }

    EXPECT_GT (switches, 400);
}

TEST_F (BypassTest, UnpreparedBypassLeavesTheAudioAlone)
{
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
        buffer.setSample (i % 2, i, 0.5f);
    const auto original = buffer;
    juce::MidiBuffer midi;

    plugin->processBlockBypassed (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}
