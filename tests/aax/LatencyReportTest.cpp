/*
 * Checks how often, with what value and on which thread an instance reports its latency to the
 * host. Reports go to the controller given at initialisation, which records them with their
 * thread. Preparing reports on the calling thread, while a delay change on a prepared instance
 * reports from the module's message thread. Tests that count reports after a change therefore wait
 * for that thread, and clear the earlier reports first.
 */
#include "AaxTestHost.h"

namespace aaxtest
{
namespace
{
    ::testing::AssertionResult allReport (const std::vector<LatencyReport>& reports, std::int32_t samples)
    {
        // Stops at the first report that differs. An empty list passes, so callers also check the
        // count or that there are reports at all.
        for (const auto& report : reports)
            if (report.samples != samples)
                return ::testing::AssertionFailure() << "a report of " << report.samples << " samples, expected " << samples;

        return ::testing::AssertionSuccess();
    }
} // namespace

using LatencyReportTest = AaxHostTest;

// No delay is set here, and the expected latency equals the sample rate: the starting delay is
// 1000 ms.
TEST_F (LatencyReportTest, EveryPreparationReportsTheLatencyOnThePreparingThread)
{
    auto instance = createInstance();
    EXPECT_TRUE (controller.reports().empty()) << "nothing is reported before preparation";

    // A fresh processor goes from 0 to 48000 samples: its two announcements, then the
    // binding's own report after preparing.
    ASSERT_EQ (instance->setAudioConfiguration (48000.0, 512), Result::ok);
    auto reports = controller.reports();
    EXPECT_EQ (reports.size(), 3u);
    EXPECT_TRUE (allReport (reports, 48000));

    for (const auto& report : reports)
        EXPECT_EQ (report.thread, std::this_thread::get_id()) << "reported on the thread that prepared";

    // The same configuration again: one announcement, one report after preparing.
    controller.clear();
    ASSERT_EQ (instance->setAudioConfiguration (48000.0, 512), Result::ok);
    EXPECT_EQ (controller.reports().size(), 2u);
    EXPECT_TRUE (allReport (controller.reports(), 48000));

    controller.clear();
    // The new rate changes the latency from 48000 to 44100 samples, so both announcements come
    // again along with the binding's report. The larger block size does not affect the value.
    ASSERT_EQ (instance->setAudioConfiguration (44100.0, 1024), Result::ok);
    EXPECT_EQ (controller.reports().size(), 3u);
    EXPECT_TRUE (allReport (controller.reports(), 44100));
}

TEST_F (LatencyReportTest, BadConfigurationsAreRefusedWithoutReports)
{
    // Comes straight from the factory without initialize, unlike the instances from
    // createInstance.
    host::InstancePtr uninitialised (registeredEffect().createParameters());
    ASSERT_NE (uninitialised, nullptr);
    EXPECT_EQ (uninitialised->setAudioConfiguration (48000.0, 512), Result::notReady) << "no controller to report to yet";

    auto instance = createInstance();
    EXPECT_EQ (instance->setAudioConfiguration (0.0, 512), Result::invalidArgument);
    EXPECT_EQ (instance->setAudioConfiguration (-44100.0, 512), Result::invalidArgument);
    EXPECT_EQ (instance->setAudioConfiguration (48000.0, 0), Result::invalidArgument);
    EXPECT_TRUE (controller.reports().empty());
}

// The first delay is applied and settled before counting begins, so the number of reports and the
// samples belong to the second delay alone.
struct DelayChangeCase
{
    double sampleRate;
    int firstMs;
    int secondMs;
    // Two when the latency in samples changes, one when it stays the same, even if the delay in
    // milliseconds is different.
    size_t reports;
    std::int32_t samples;
};

void PrintTo (const DelayChangeCase& c, std::ostream* os)
{
    *os << c.firstMs << " -> " << c.secondMs << " ms at " << c.sampleRate << " Hz";
}

class DelayChangeTest : public AaxHostTest, public ::testing::WithParamInterface<DelayChangeCase>
{
};

TEST_P (DelayChangeTest, ChangedLatencyIsReportedTwiceUnchangedOnce)
{
    const auto c = GetParam();
    auto instance = createInstance();
    ASSERT_EQ (instance->setAudioConfiguration (c.sampleRate, 512), Result::ok);
    setDelay (*instance, c.firstMs);
    // Reports of the first delay arrive from the message thread. Without this wait one could come
    // after the clear and be counted with the second change.
    waitForMessageThread();
    controller.clear();

    // The change reaches the processor on the module's message thread, and the reports
    // come from there: a thread of the module's own on Linux, the host's main thread on
    // Windows.
    setDelay (*instance, c.secondMs);
    EXPECT_TRUE (controller.waitForReports (c.reports));
    // The wait above ends once the expected number has arrived. Letting the message thread catch
    // up gives a surplus report the chance to appear before the exact count is checked.
    waitForMessageThread();

    const auto reports = controller.reports();
    ASSERT_EQ (reports.size(), c.reports);
    EXPECT_TRUE (allReport (reports, c.samples));

    for (const auto& report : reports)
    {
        EXPECT_EQ (report.thread, reports.front().thread) << "all from the one thread that raised them";
        // Compares two truth values: the reporting thread must be this one where the module shares
        // the host's main thread, and must be another one where it does not.
        EXPECT_EQ (report.thread == std::this_thread::get_id(), messageThreadIsHostMainThread) << "from the module's message thread";
    }
}

// The first row is 250 ms at 48000 Hz, 12000 samples. The next two expect one sample less than the
// exact product: 350 ms at 44100 Hz is 15435 and 283 ms at 48000 Hz is 13584. A calculation that
// rounds to nearest would fail them.
INSTANTIATE_TEST_SUITE_P (Changes,
                          DelayChangeTest,
                          ::testing::Values (DelayChangeCase {48000.0, 1000, 250, 2, 12000},
                                             DelayChangeCase {44100.0, 300, 350, 2, 15434},
                                             DelayChangeCase {48000.0, 9, 283, 2, 13583},
                                             // Half a sample per millisecond: 3 ms and 2 ms are both 1 sample.
                                             DelayChangeCase {500.0, 3, 2, 1, 1},
                                             // The same delay sent again is recomputed and announced once.
                                             DelayChangeCase {48000.0, 250, 250, 1, 12000}));

TEST_F (LatencyReportTest, DelayChangesBeforePreparationReportNothing)
{
    auto instance = createInstance();
    setDelay (*instance, 120);
    waitForMessageThread();
    EXPECT_TRUE (controller.reports().empty());

    ASSERT_EQ (instance->setAudioConfiguration (44100.0, 512), Result::ok);
    // 120 ms at 44100 Hz is 5292 samples. This check would also pass with no reports, so the next
    // one is needed.
    EXPECT_TRUE (allReport (controller.reports(), 5292)) << "the preparation reports the delay set before it";
    EXPECT_FALSE (controller.reports().empty());
}

TEST_F (LatencyReportTest, EachInstanceReportsToItsOwnHost)
{
    // Declared before the instance that reports to it, so it is destroyed after that instance.
    RecordingController otherHost;
    auto first = createInstance (StemFormat::stereo);
    auto second = createInstance (otherHost, StemFormat::mono);

    ASSERT_EQ (first->setAudioConfiguration (48000.0, 512), Result::ok);
    // The different rate gives each host its own expected value, so a report sent to the wrong one
    // shows up in the value as well as in the counts.
    ASSERT_EQ (second->setAudioConfiguration (96000.0, 512), Result::ok);

    EXPECT_TRUE (allReport (controller.reports(), 48000));
    EXPECT_TRUE (allReport (otherHost.reports(), 96000));
    EXPECT_EQ (controller.reports().size(), 3u);
    EXPECT_EQ (otherHost.reports().size(), 3u);
}
} // namespace aaxtest
