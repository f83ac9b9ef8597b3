#include "helpers/Vst3Fixtures.h"

#include <helpers/ProcessWakeups.h>
#include <helpers/Watchdog.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

// An idle instance must let the host process sleep: a message loop that polls wakes it about
// a thousand times a second on any machine, one that waits not at all.

namespace
{
using Vst3IdleTest = Vst3InstanceTest;

size_t threadsOfThisProcess()
{
    std::error_code error;
    const std::filesystem::directory_iterator tasks ("/proc/self/task", error);
    return static_cast<size_t> (std::distance (tasks, std::filesystem::directory_iterator()));
}

/** The count of threads, once threads that are ending have ended. */
size_t settledThreadCount (size_t expected)
{
    for (int attempt = 0; attempt < 100 && threadsOfThisProcess() != expected; ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    return threadsOfThisProcess();
}
} // namespace

// ctest: RUN_SERIAL, as it counts every wake-up of the process.
TEST_F (Vst3IdleTest, AnActivatedInstanceWithoutEditorLetsTheProcessSleep)
{
    if (!processWakeups::isSupported())
        GTEST_SKIP() << "needs /proc/self/task";

    ASSERT_TRUE (plugin->activate (48000.0));
    plugin->editParameter (delayParameterId, normalisedDelay (350));
    EXPECT_EQ (plugin->processor().getLatencySamples(), 16800u);

    // What the activation and the change set off is over well within this.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    const auto perSecond = processWakeups::quietestPerSecondOfOtherThreads();
    RecordProperty ("wakeUpsPerSecond", std::to_string (perSecond));
    EXPECT_LE (perSecond, processWakeups::allowedPerSecondAtRest);

    // The waiting thread still wakes for work: a change reaches the host as before.
    plugin->editParameter (delayParameterId, normalisedDelay (500));
    EXPECT_EQ (plugin->restarts().getLatencyRequests().back().latency, 24000u);
}

// The host releases its last instance right after a change from another of its threads, so
// the plug-in's message thread still has work queued, then unloads the module.
TEST (Vst3UnloadTest, UnloadingWithWorkInFlightNeitherHangsNorLeavesAThread)
{
    if (!processWakeups::isSupported())
        GTEST_SKIP() << "needs /proc/self/task";

    const Watchdog watchdog ("unloading the VST3 module", std::chrono::seconds (20));
    const auto threadsBefore = threadsOfThisProcess();

    for (int round = 0; round < 3; ++round)
    {
        Vst3Module module (Vst3Module::builtBundle());
        ASSERT_TRUE (module.isLoaded()) << module.getError();

        PluginInstance plugin (module);
        ASSERT_TRUE (plugin.isReady()) << plugin.getError();
        ASSERT_TRUE (plugin.activate (48000.0));

        std::thread elsewhere ([&plugin]
                               { plugin.editParameter (delayParameterId, normalisedDelay (700)); });
        elsewhere.join();
    }

    EXPECT_EQ (settledThreadCount (threadsBefore), threadsBefore) << "a thread of the module outlived it";
}
