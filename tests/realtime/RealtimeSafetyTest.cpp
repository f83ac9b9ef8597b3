// The audio thread must never allocate or lock, bypassed or not. The counting allocator and
// mutex entry points of helpers/RealtimeCounters show a processBlock that reaches either.

#include "helpers/ProcessorFixture.h"
#include "helpers/RealtimeCounters.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

using namespace realtime_counters;

namespace
{
struct BlockCase
{
    int channels;
    int frames;
};

void PrintTo (const BlockCase& c, std::ostream* os) { *os << c.channels << "ch x " << c.frames; }

std::vector<BlockCase> blockCases()
{
    std::vector<BlockCase> cases;
    for (const auto channels : {1, 2})
        for (const auto frames : {1, 2, 3, 16, 31, 64, 127, 256, 480, 512, 1000, 1024, 2048, 4096, 8191, 8192})
            cases.push_back ({channels, frames});
    return cases;
}

// Finite values, signed zeros, denormals, NaN and infinities: none may be altered.
void fillAwkward (juce::AudioBuffer<float>& buffer)
{
    const float values[] = {0.25f, -0.0f, 0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-39f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::lowest()};
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, values[static_cast<size_t> (i * 7 + ch) % std::size (values)]);
}
} // namespace

class RealtimeSafetyTest : public ProcessorFixture, public ::testing::WithParamInterface<BlockCase>
{
protected:
    /** The processor on the case's layout, prepared at 48 kHz for its block size, and a block
        of awkward audio for it. */
    juce::AudioBuffer<float> prepareForCase()
    {
        const auto c = GetParam();
        const auto layout = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        EXPECT_TRUE (plugin->setBusesLayout (buses));

        plugin->prepareToPlay (48000.0, c.frames);

        juce::AudioBuffer<float> buffer (c.channels, c.frames);
        fillAwkward (buffer);
        return buffer;
    }
};

TEST (RealtimeSafetyHarness, CountsAllocationsAndLocksOnTheWatchedThread)
{
    // The counters must be able to see what they are meant to catch.
    {
        const Watch watch;
        auto* block = std::malloc (16);
        std::free (block);
        std::vector<int> grown (100);
        juce::CriticalSection lock;
        const juce::ScopedLock held (lock);
        EXPECT_GE (allocations, 2);
        EXPECT_GE (locks, 1);
    }
}

TEST_P (RealtimeSafetyTest, ProcessBlockNeitherAllocatesNorLocksAndLeavesAudioBitIdentical)
{
    const auto c = GetParam();
    auto buffer = prepareForCase();
    const auto original = buffer;
    juce::MidiBuffer midi;

    int seenAllocations = 0, seenLocks = 0;
    {
        const Watch watch;
        for (int repeat = 0; repeat < 3; ++repeat)
            plugin->processBlock (buffer, midi);
        seenAllocations = allocations;
        seenLocks = locks;
    }

    EXPECT_EQ (seenAllocations, 0) << "processBlock allocated";
    EXPECT_EQ (seenLocks, 0) << "processBlock took a lock";

    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), sizeof (float) * static_cast<size_t> (c.frames)), 0)
            << "channel " << ch << " changed";
}

// Bypassed at the longest delay, and switching both ways, fades included.
TEST_P (RealtimeSafetyTest, BypassedAndSwitchingBlocksNeitherAllocateNorLock)
{
    auto buffer = prepareForCase();
    setDelay (1000);
    ASSERT_EQ (plugin->getLatencySamples(), 48000);
    juce::MidiBuffer midi;

    int seenAllocations = 0, seenLocks = 0;
    {
        const Watch watch;
        for (const auto bypassed : {true, true, false, false, true, false})
        {
            if (bypassed)
                plugin->processBlockBypassed (buffer, midi);
            else
                plugin->processBlock (buffer, midi);
        }
        seenAllocations = allocations;
        seenLocks = locks;
    }

    EXPECT_EQ (seenAllocations, 0) << "a bypassed or switching block allocated";
    EXPECT_EQ (seenLocks, 0) << "a bypassed or switching block took a lock";
}

INSTANTIATE_TEST_SUITE_P (Blocks, RealtimeSafetyTest, ::testing::ValuesIn (blockCases()));
