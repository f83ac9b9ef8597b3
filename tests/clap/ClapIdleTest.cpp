// At rest an instance costs its host nothing: whichever run loop the host lends, the module
// sleeps until there is work, and the work still arrives when there is.

#include "ClapTestHost.h"

#include <helpers/ProcessWakeups.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#if !defined(_WIN32)
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace clap_test;

#if !defined(_WIN32)
namespace
{
// The framework's timer thread wakes ten times a second for as long as the framework runs
// once any timer has started, and the processor's parameter tree runs one from the start.
// No binding can quiet it; it is measured apart.
const std::string frameworkTimerThread = "JUCE Timer";

const RunLoopCase loops[] = {
    {"descriptors", HostOffers {}},
    {"timers", HostOffers::timersOnly()},
    {"none", HostOffers::withoutRunLoop()},
};

std::string nameOf (const std::filesystem::path& task)
{
    std::ifstream comm (task / "comm");
    std::string name;
    std::getline (comm, name);
    return name;
}

/** Wake-ups a second of every thread but the calling one and the framework's timer thread,
    and of that one alone. */
std::pair<double, double> wakeupsOfOursAndOfTheFrameworkTimer (std::chrono::milliseconds window)
{
    const auto self = std::to_string (static_cast<long> (::syscall (SYS_gettid)));

    const auto count = [&]
    {
        std::pair<std::uint64_t, std::uint64_t> switches {};
        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
            if (task.path().filename() != self)
                (nameOf (task.path()) == frameworkTimerThread ? switches.second : switches.first) += processWakeups::switchesOf (task.path());
        return switches;
    };

    const auto before = count();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (window);
    const auto after = count();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    const auto rate = [&] (std::uint64_t from, std::uint64_t to)
    { return to >= from ? static_cast<double> (to - from) / seconds.count() : 0.0; };
    return {rate (before.first, after.first), rate (before.second, after.second)};
}

size_t threadCount()
{
    const std::filesystem::directory_iterator tasks ("/proc/self/task");
    return static_cast<size_t> (std::distance (begin (tasks), end (tasks)));
}

/** Waits, without touching the host, until it has heard of more latency changes than before. */
bool announcedAfter (const SleepingHost& host, size_t before)
{
    const auto end = std::chrono::steady_clock::now() + 3s;

    while (host.recorded().latencyChanged.size() <= before)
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

TEST_P (ClapAtRest, TheHostAndTheModulesLoopsSleepBetweenMessages)
{
    if (!processWakeups::isSupported())
        GTEST_SKIP() << "no /proc/self/task";

    SleepingHost host (GetParam().offers);
    host.onMainThread ([] (TestHost& h)
                       {
                           h.createPlugin();
                           ASSERT_TRUE (h.activate (48000.0)); });

    // The parameter tree's timer starts at 100 ms and slows to 500 ms within 7 s; after that
    // its two messages a second are all there is to run.
    std::this_thread::sleep_for (7s);

    // A loop that polls wakes a hundred times a second or more on any machine; the timer's two
    // messages a second wake the host's or the module's loop about eight times in all.
    const auto [ours, frameworkTimer] = wakeupsOfOursAndOfTheFrameworkTimer (2500ms);
    EXPECT_LE (ours, 16.0) << "context switches a second of the host's and the module's threads; the framework's timer thread "
                           << frameworkTimer << " on top";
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
    const auto before = host.recorded().latencyChanged.size();

    // The host sleeps through this: only the plug-in's descriptors, timers or callback
    // requests wake it.
    InputEvents events;
    events.addParamValue (delayParamId, 0.25);
    ASSERT_EQ (processOnAudioThread (*plugin, events), CLAP_PROCESS_CONTINUE);
    ASSERT_TRUE (announcedAfter (host, before));

    const auto record = host.recorded();
    EXPECT_EQ (record.latencyChanged.back(), host.mainThread());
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

    EXPECT_EQ (threadCount(), threadsBefore) << "threads of the module outlived its last instance";
}

INSTANTIATE_TEST_SUITE_P (RunLoops, ClapAtRest, ::testing::ValuesIn (loops));
#endif
