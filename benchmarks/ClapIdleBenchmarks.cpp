// The CLAP module at rest, per run loop its host lends it: how often the host's and the
// module's threads wake up a second (counter wakeUpsPerSecond) against the same sleeping host
// with no instance, and how long a delay change on the audio thread takes to reach the host as
// a request_restart() while the host sleeps.

#include "clap/ClapTestHost.h"

#include <helpers/ProcessWakeups.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <set>
#include <string>

#if !defined(_WIN32)
namespace
{
using namespace clap_test;

HostOffers offersFor (int64_t loop)
{
    HostOffers offers;
    offers.posixFdSupport = loop == 0;
    offers.timerSupport = loop != 2;
    return offers;
}

const char* const loopNames[] = {"descriptors", "timers", "none"};

std::set<std::string> currentThreads()
{
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
        ids.insert (task.path().filename().string());
    return ids;
}

void measureIdle (benchmark::State& state, bool withInstance)
{
    const auto offers = offersFor (state.range (0));
    state.SetLabel (loopNames[state.range (0)]);

    for (auto _ : state)
    {
        const auto earlier = currentThreads();
        SleepingHost host (offers);

        if (withInstance)
            host.onMainThread ([] (TestHost& h)
                               {
                                   h.createPlugin();
                                   h.activate (48000.0); });

        // What the activation set off is over well within this.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        // The host's and the module's threads, not the benchmark program's own.
        const auto startedSince = [&earlier] (const std::string& task)
        { return earlier.count (task) == 0; };
        state.counters["wakeUpsPerSecond"] = processWakeups::perSecondOfThreads (startedSince, std::chrono::milliseconds (3000));
    }
}

// One activated instance at 48 kHz, editor closed, nothing asked of it.
void ClapIdleWakeups (benchmark::State& state) { measureIdle (state, true); }

// The host's sleeping main loop alone.
void ClapIdleWakeups_Baseline (benchmark::State& state) { measureIdle (state, false); }

// An instance made and activated on the host's main thread, as both delay benchmarks start.
const clap_plugin_t* activatedAt48k (SleepingHost& host)
{
    const clap_plugin_t* plugin = nullptr;
    host.onMainThread ([&] (TestHost& h)
                       {
                           plugin = &h.createPlugin();
                           h.activate (48000.0); });
    return plugin;
}

// From a delay change in process() to the host's request_restart(), while the host sleeps.
// The host restarts the instance between iterations, so each change asks again.
void ClapDelayChangeToHost (benchmark::State& state)
{
    state.SetLabel (loopNames[state.range (0)]);
    SleepingHost host (offersFor (state.range (0)));
    const auto* plugin = activatedAt48k (host);

    auto delayMs = 250;
    for (auto _ : state)
    {
        const auto before = host.recorded().restartRequests;
        InputEvents events;
        events.addParamValue (delayParamId, delayMs / 1000.0);
        delayMs = delayMs == 250 ? 500 : 250;

        const auto start = std::chrono::steady_clock::now();
        if (processOnAudioThread (*plugin, events) != CLAP_PROCESS_CONTINUE)
        {
            state.SkipWithError ("process failed");
            break;
        }

        while (host.recorded().restartRequests == before)
        {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds (2))
            {
                state.SkipWithError ("the host never heard of the change");
                return;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (elapsed.count());

        host.onMainThread ([] (TestHost& h)
                           {
                               h.deactivate();
                               h.activate (48000.0); });
    }

    host.onMainThread ([] (TestHost& h)
                       { h.deactivate(); });
}

// The audio thread's block alone, the part of the above that is not the message's way.
void ClapDelayChangeToHost_Baseline (benchmark::State& state)
{
    state.SetLabel (loopNames[state.range (0)]);
    SleepingHost host (offersFor (state.range (0)));
    const auto* plugin = activatedAt48k (host);

    const InputEvents none;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (processOnAudioThread (*plugin, none));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (elapsed.count());
    }

    host.onMainThread ([] (TestHost& h)
                       { h.deactivate(); });
}
} // namespace

BENCHMARK (ClapIdleWakeups)->DenseRange (0, 2)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (ClapIdleWakeups_Baseline)->DenseRange (0, 2)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (ClapDelayChangeToHost)->DenseRange (0, 2)->Iterations (40)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (ClapDelayChangeToHost_Baseline)->DenseRange (0, 2)->Iterations (40)->UseManualTime()->Unit (benchmark::kMicrosecond);
#endif
