/*
 * Provokes latency restarts in three ways and, inside each one, saves the plug-in's state from a
 * second thread. The callback counts saves that finish and saves that time out, and the test reads
 * both counts once the restarts are over. Every row first activates at 48 kHz for one restart,
 * then applies its own cause for the second.
 */
#include "helpers/HostStream.h"
#include "helpers/SingleChange.h"
#include "helpers/Vst3Fixtures.h"

#include <helpers/Watchdog.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

// A host whose handler, inside every restart, has another of its threads save the plug-in's
// state and waits for it, as hosts that snapshot a project on a change do. A restart made
// while a lock of ours is held that saving takes (the preset pair's, the parameter tree's)
// would never see that save finish.

namespace
{
// PrintTo uses these values as indices into its array of names, so both lists must keep the same
// order.
enum class Cause
{
    activation,
    stateLoad,
    delayThroughProcess
};

void PrintTo (Cause cause, std::ostream* os)
{
    const char* names[] {"activation", "state load", "delay through process"};
    *os << names[static_cast<int> (cause)];
}

class HostCallbackTest : public Vst3InstanceTest, public ::testing::WithParamInterface<Cause>
{
};
} // namespace

TEST_P (HostCallbackTest, RestartComesWithNoLockOfOursHeld)
{
    const Watchdog watchdog ("a host saving the state from inside restartComponent", std::chrono::seconds (30));

    // A separate instance makes the 250 ms state, so the plug-in under test still has its own
    // delay when that state is loaded.
    PluginInstance source {module};
    ASSERT_TRUE (source.isReady());
    source.editParameter (delayParameterId, normalisedDelay (250));
    const auto saved250 = source.saveState();

    std::atomic<int> saves {0}, stuck {0};
    plugin->restarts().setOnRestart ([this, &saves, &stuck]
                                     {
        auto saving = std::async (std::launch::async, [this]
                                  {
            const IPtr<HostStream> stream = owned (new HostStream());
            return plugin->component().getState (stream);
        });

        // The future's destructor waits for its thread, so a save that never finishes still blocks
        // this callback after being counted. The watchdog covers that case.
        if (saving.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
            ++stuck;
        else if (saving.get() == kResultOk)
            ++saves; });

    ASSERT_TRUE (plugin->activate (48000.0));
    ASSERT_TRUE (plugin->restarts().waitForLatencyRequests (1));

    switch (GetParam())
    {
        case Cause::activation:
            // The same delay is a different number of samples at another rate: one second is 48000
            // samples before and 44100 now.
            ASSERT_TRUE (plugin->activate (44100.0));
            ASSERT_TRUE (plugin->restarts().waitForLatencyRequests (2));
            break;
        case Cause::stateLoad:
            ASSERT_EQ (plugin->loadState (saved250), kResultTrue);
            ASSERT_TRUE (plugin->restarts().waitForLatencyRequests (2));
            break;
        case Cause::delayThroughProcess:
        {
            ASSERT_EQ (plugin->processor().setProcessing (true), kResultOk);
            SingleChange change {delayParameterId, normalisedDelay (250)};
            // No audio is attached: a default ProcessData has zero samples, so this call carries
            // just the parameter change.
            ProcessData flush;
            flush.inputParameterChanges = &change;
            ASSERT_EQ (plugin->processor().process (flush), kResultTrue);
            ASSERT_TRUE (plugin->restarts().waitForLatencyRequests (2));
            plugin->processor().setProcessing (false);
            break;
        }
    }

    plugin->restarts().settledLatencyRequestCount();
    // The callback refers to the local counters, so it is removed before they go out of scope.
    plugin->restarts().setOnRestart ({});
    EXPECT_EQ (stuck, 0) << "a save from another thread waited on a lock held around a restart";
    EXPECT_GE (saves, 2);
}

INSTANTIATE_TEST_SUITE_P (Causes, HostCallbackTest, ::testing::Values (Cause::activation, Cause::stateLoad, Cause::delayThroughProcess));
