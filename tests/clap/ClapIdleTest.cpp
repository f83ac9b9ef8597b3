// At rest an instance costs its host nothing: whichever run loop the host lends, the module
// sleeps until there is work, and the work still arrives when there is.

#include "ClapTestHost.h"

#include <helpers/ProcessWakeups.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace clap_test;

#if !defined(_WIN32)
namespace
{
const RunLoopCase loops[] = {
    {"descriptors", HostOffers {}},
    {"timers", HostOffers::timersOnly()},
    {"none", HostOffers::withoutRunLoop()},
};

size_t threadCount()
{
    const std::filesystem::directory_iterator tasks ("/proc/self/task");
    return static_cast<size_t> (std::distance (begin (tasks), end (tasks)));
}

/** The thread count once it has come down to wanted, or as it is after a second. A thread
    already joined can still be listed for a moment while the kernel finishes its exit. */
size_t threadCountSettlingAt (size_t wanted)
{
    const auto end = std::chrono::steady_clock::now() + 1s;
    auto count = threadCount();

    while (count > wanted && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for (1ms);
        count = threadCount();
    }

    return count;
}

/** Waits, without touching the host, until the plug-in has asked it for a restart. */
bool restartRequested (const SleepingHost& host)
{
    const auto end = std::chrono::steady_clock::now() + 3s;

    while (host.recorded().restartRequests == 0)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (2ms);
    }

    return true;
}
} // namespace

class ClapAtRest : public ::testing::TestWithParam<RunLoopCase>
{
};

// ctest: RUN_SERIAL, as it counts every wake-up of the process.
TEST_P (ClapAtRest, TheHostAndTheModulesLoopsSleepBetweenMessages)
{
    if (!processWakeups::isSupported())
        GTEST_SKIP() << "no /proc/self/task";

    SleepingHost host (GetParam().offers);
    host.onMainThread ([] (TestHost& h)
                       {
                           h.createPlugin();
                           ASSERT_TRUE (h.activate (48000.0)); });

    // What the activation set off is over well within this.
    std::this_thread::sleep_for (300ms);

    const auto perSecond = processWakeups::quietestPerSecondOfOtherThreads();
    RecordProperty ("wakeUpsPerSecond", std::to_string (perSecond));
    EXPECT_LE (perSecond, processWakeups::allowedPerSecondAtRest) << "context switches a second of the host's and the module's threads";
}

TEST_P (ClapAtRest, ADelayChangeStillReachesTheSleepingHostOnItsMainThread)
{
    SleepingHost host (GetParam().offers);
    const clap_plugin_t* plugin = nullptr;
    host.onMainThread ([&] (TestHost& h)
                       {
                           plugin = &h.createPlugin();
                           ASSERT_TRUE (h.activate (48000.0)); });
    ASSERT_NE (plugin, nullptr);

    // The host sleeps through this: only the plug-in's descriptors, timers or callback
    // requests wake it, and the new latency asks it for a restart from its main thread.
    InputEvents events;
    events.addParamValue (delayParamId, 0.25);
    ASSERT_EQ (processOnAudioThread (*plugin, events), CLAP_PROCESS_CONTINUE);
    ASSERT_TRUE (restartRequested (host));

    const auto record = host.recorded();
    EXPECT_EQ (record.restartRequestThreads.back(), host.mainThread());
    EXPECT_TRUE (record.offMainThreadCalls.empty()) << record.offMainThreadCalls.front();
    host.onMainThread ([] (TestHost& h)
                       {
                           EXPECT_EQ (h.latency(), 12000u);
                           h.deactivate(); });
}

TEST_P (ClapAtRest, UnloadingWithAMessageInFlightLeavesNoThreadBehind)
{
    const auto threadsBefore = threadCount();

    for (const auto delayMs : {250, 500})
    {
        SleepingHost host (GetParam().offers);
        host.onMainThread ([delayMs] (TestHost& h)
                           {
                               const auto& plugin = h.createPlugin();
                               ASSERT_TRUE (h.activate (48000.0));

                               // The change is on its way to the main thread when the host unloads.
                               InputEvents events;
                               events.addParamValue (delayParamId, delayMs / 1000.0);
                               ASSERT_EQ (processOnAudioThread (plugin, events), CLAP_PROCESS_CONTINUE);
                               h.deactivate();
                               h.destroyPlugin(); });
    }

    EXPECT_EQ (threadCountSettlingAt (threadsBefore), threadsBefore) << "threads of the module outlived its last instance";
}

INSTANTIATE_TEST_SUITE_P (RunLoops, ClapAtRest, ::testing::ValuesIn (loops));
#endif
