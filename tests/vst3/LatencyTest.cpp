/*
 * Checks the latency the VST3 module reports to a host, in samples, and the restart requests that
 * announce a change of it. The table sets a delay, activates at a given rate and compares the
 * count; the tests after it vary the rate, the delay or the activating thread on one instance. An
 * instance starts at 1000 ms, so an activation without an edit gives 48000 samples at 48000 Hz.
 * Requests can arrive late, so the restart tests wait for a count, then let it settle to catch a
 * surplus one.
 */
#include "helpers/Vst3Fixtures.h"

#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
struct LatencyCase
{
    double sampleRate;
    int delayMs;
    uint32 expectedSamples;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct.
void PrintTo (const LatencyCase& c, std::ostream* os)
{
    *os << c.delayMs << " ms at " << c.sampleRate << " Hz";
}

class LatencyTable : public Vst3InstanceTest, public ::testing::WithParamInterface<LatencyCase>
{
};

using LatencyTest = Vst3InstanceTest;
using LatencyRestartTest = Vst3InstanceTest;
} // namespace

TEST_P (LatencyTable, ActivatedModuleReportsTheTruncatedSampleCount)
{
    const auto c = GetParam();
    // The edit comes before the activation, so the activation has to pick up a delay set while the
    // instance was inactive.
    plugin->editParameter (delayParameterId, normalisedDelay (c.delayMs));

    ASSERT_TRUE (plugin->activate (c.sampleRate));
    EXPECT_EQ (plugin->processor().getLatencySamples(), c.expectedSamples);
}

// The first three rows come to 15435, 432 and 13584 samples on paper, yet one less is expected of
// each: the count is truncated, and rounding to the nearest would fail them. The last row covers a
// delay of zero.
INSTANTIATE_TEST_SUITE_P (Rates,
                          LatencyTable,
                          ::testing::Values (LatencyCase {44100.0, 350, 15434},
                                             LatencyCase {48000.0, 9, 431},
                                             LatencyCase {48000.0, 283, 13583},
                                             LatencyCase {44100.0, 1000, 44100},
                                             LatencyCase {96000.0, 1, 96},
                                             LatencyCase {48000.0, 0, 0}));

TEST_F (LatencyTest, LatencyFollowsEachActivation)
{
    EXPECT_EQ (plugin->processor().getLatencySamples(), 0u) << "nothing is announced before the first activation";

    ASSERT_TRUE (plugin->activate (48000.0));
    EXPECT_EQ (plugin->processor().getLatencySamples(), 48000u);

    ASSERT_TRUE (plugin->activate (44100.0));
    EXPECT_EQ (plugin->processor().getLatencySamples(), 44100u);

    plugin->deactivate();
    EXPECT_EQ (plugin->processor().getLatencySamples(), 44100u) << "the last announced latency stays in force";
}

// The host reads the latency back inside each restart request. A request that starts on
// another thread reaches the host on its UI thread (this one), at its next call, so each count
// is awaited while the host idles.
TEST_F (LatencyRestartTest, EachLatencyChangeRequestsOneRestart)
{
    auto& restarts = plugin->restarts();

    // The host prepares on a set-up thread of its own.
    std::thread::id setUpThread;
    std::thread setUp ([&]
                       { setUpThread = std::this_thread::get_id(); EXPECT_TRUE (plugin->activate (48000.0)); });
    // The join makes it safe to read setUpThread here, and it ends the activation before the first
    // wait.
    setUp.join();

    ASSERT_TRUE (restarts.waitForLatencyRequests (1));
    EXPECT_EQ (restarts.settledLatencyRequestCount(), 1u) << "the second announcement of 48000 samples must not restart again";

    plugin->editParameter (delayParameterId, normalisedDelay (500));
    ASSERT_TRUE (restarts.waitForLatencyRequests (2));
    EXPECT_EQ (restarts.settledLatencyRequestCount(), 2u);

    const auto requests = restarts.getLatencyRequests();
    EXPECT_EQ (requests[0].latency, 48000u);
    EXPECT_EQ (requests[1].latency, 24000u);

    for (const auto& request : requests)
    {
        EXPECT_EQ (request.flags, kLatencyChanged) << "a latency change asks for nothing else";
        EXPECT_NE (request.thread, setUpThread);
        EXPECT_EQ (request.thread, std::this_thread::get_id()) << "restarts reach the host on its UI thread";
    }
}

TEST_F (LatencyRestartTest, AnUnchangedSampleCountRequestsNoRestart)
{
    auto& restarts = plugin->restarts();

    // At 500 Hz a millisecond is half a sample: 2 ms and 3 ms both give 1 sample.
    ASSERT_TRUE (plugin->activate (500.0));
    // The starting 1000 ms gives 500 samples at this rate, which is the first request; the edit to
    // 2 ms then is a real change and the second.
    ASSERT_TRUE (restarts.waitForLatencyRequests (1));

    plugin->editParameter (delayParameterId, normalisedDelay (2));
    ASSERT_TRUE (restarts.waitForLatencyRequests (2));
    EXPECT_EQ (restarts.getLatencyRequests().back().latency, 1u);

    plugin->editParameter (delayParameterId, normalisedDelay (3));
    // 3 ms is 1.5 samples, truncated to the 1 already announced, so a third request would be wrong
    // even if it came late.
    EXPECT_EQ (restarts.settledLatencyRequestCount(), 2u);

    plugin->deactivate();
    ASSERT_TRUE (plugin->activate (500.0));
    EXPECT_EQ (plugin->processor().getLatencySamples(), 1u);
    EXPECT_EQ (restarts.settledLatencyRequestCount(), 2u) << "reactivating with the same latency must not restart";
}
