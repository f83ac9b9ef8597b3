/*
 * Checks how the latency reported to a host follows from sample rate and delay, and how often the
 * host is told. A table of fixed cases covers the arithmetic; the tests after it walk a processor
 * through preparation, delay changes and release, comparing the reported latency with the number
 * of announcements heard. That number keeps growing during a test, so the order of the calls
 * decides which total is right at each step.
 */
#include "helpers/ProcessorFixture.h"

#include <limits>

namespace
{
struct LatencyCase
{
    double sampleRate;
    int delayMs;
    int expectedSamples;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failing row, so it has to
// stay in the namespace of LatencyCase.
void PrintTo (const LatencyCase& c, std::ostream* os)
{
    *os << c.delayMs << " ms at " << c.sampleRate << " Hz";
}

class LatencyTable : public ProcessorFixture, public ::testing::WithParamInterface<LatencyCase>
{
};
} // namespace

// The quotient by 1000 is taken first and the product truncated, so some values land one
// sample below the rounded result.
TEST_P (LatencyTable, PreparedLatencyIsTheTruncatedSampleCount)
{
    const auto c = GetParam();
    setDelay (c.delayMs);
    plugin->prepareToPlay (c.sampleRate, 512);

    EXPECT_EQ (plugin->getLatencySamples(), c.expectedSamples);
    EXPECT_EQ (announcements.lastLatency, c.expectedSamples);
}

// The row 9 ms at 48000 Hz shows the order of the arithmetic: 9 / 1000 is slightly off in binary,
// so the product falls just under 432 and truncates to 431. Dividing the rate first would give
// exactly 48 * 9 = 432. 1 ms at 44100 Hz is plain truncation, 44.1 to 44.
INSTANTIATE_TEST_SUITE_P (Rates,
                          LatencyTable,
                          ::testing::Values (LatencyCase {44100.0, 1000, 44100},
                                             LatencyCase {44100.0, 300, 13230},
                                             LatencyCase {44100.0, 120, 5292},
                                             LatencyCase {44100.0, 40, 1764},
                                             LatencyCase {44100.0, 1, 44},
                                             LatencyCase {44100.0, 0, 0},
                                             LatencyCase {44100.0, 350, 15434},
                                             LatencyCase {48000.0, 9, 431},
                                             LatencyCase {48000.0, 283, 13583},
                                             LatencyCase {48000.0, 1000, 48000},
                                             LatencyCase {96000.0, 1000, 96000}));

using LatencyAnnouncementTest = ProcessorFixture;

// A changed latency adds two announcements and an unchanged one adds one, so the running total
// goes 2, 3, 5.
TEST_F (LatencyAnnouncementTest, ChangedLatencyIsAnnouncedTwiceUnchangedOnce)
{
    EXPECT_EQ (plugin->getLatencySamples(), 0) << "a new processor reports no latency before preparation";

    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (announcements.count, 2) << "first preparation changes the latency from 0";
    EXPECT_EQ (plugin->getLatencySamples(), 48000);

    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (announcements.count, 3) << "same rate and delay: one announcement";

    setDelay (500);
    EXPECT_EQ (announcements.count, 5);
    EXPECT_EQ (plugin->getLatencySamples(), 24000);
}

// At 500 Hz a 1 ms delay is 0.5 samples and truncates to 0, the same as no delay, so the second
// change alters the parameter but not the latency.
TEST_F (LatencyAnnouncementTest, DelayChangeGivingTheSameSampleCountIsAnnouncedOnce)
{
    plugin->prepareToPlay (500.0, 512); // half a sample per millisecond
    setDelay (1);                       // 500 -> 0 samples
    const auto before = announcements.count;

    setDelay (0); // still 0 samples
    EXPECT_EQ (announcements.count, before + 1);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

TEST_F (LatencyAnnouncementTest, DelayChangeBeforePreparationOnlyMarksCustom)
{
    setDelay (250);

    EXPECT_EQ (processor.presetIndex, VantrelTest::customPresetIndex);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (announcements.count, 0);

    // Preparation picks up the delay set earlier: 250 ms at 48000 Hz is 12000 samples.
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 12000);
}

TEST_F (LatencyAnnouncementTest, AfterReleaseTheLatencyWaitsForTheNextPreparation)
{
    plugin->prepareToPlay (48000.0, 512);
    plugin->releaseResources();
    const auto before = announcements.count;

    setDelay (100);
    EXPECT_EQ (plugin->getLatencySamples(), 48000) << "the announced latency stays in force";
    EXPECT_EQ (announcements.count, before);
    EXPECT_EQ (processor.presetIndex, VantrelTest::customPresetIndex);

    // The delay set after release counts from here, at the new rate: 100 ms at 44100 Hz.
    plugin->prepareToPlay (44100.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 4410);
}

TEST_F (LatencyAnnouncementTest, RatesThatCannotGiveALatencyAnnounceNothing)
{
    for (const auto rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        plugin->prepareToPlay (rate, 512);
        // The delay alternates 10, 20, 10, 20 from its initial 1000, so each pass makes a real
        // change that could have been announced.
        setDelay (processor.delayParameter->get() == 10 ? 20 : 10);
    }

    EXPECT_EQ (announcements.count, 0);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

TEST_F (LatencyAnnouncementTest, HugeRatesClampToTheLargestSampleCount)
{
    // One second at this rate is 1.0e12 samples, far beyond an int. Converting such a double
    // without a clamp would be undefined behaviour.
    plugin->prepareToPlay (1.0e12, 512);
    EXPECT_EQ (plugin->getLatencySamples(), std::numeric_limits<int>::max());

    setDelay (0);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}
