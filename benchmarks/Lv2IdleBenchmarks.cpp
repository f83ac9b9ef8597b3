// The LV2 module at rest, loaded by a lilv host as hosts find it: wake-ups a second of the
// process's other threads, against the benchmark program's own in Vst3IdleWakeUps_Baseline.

#include "Lv2TestHost.h"

#include <helpers/ProcessWakeups.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <thread>

namespace
{
// One instance at 48 kHz between blocks, its delay just changed, no UI.
void Lv2IdleWakeUps (benchmark::State& state)
{
    try
    {
        lv2_test::World world;
        lv2_test::Instance instance (world, 48000.0);

        if (instance.setDelay (350.0f, 16800) != 16800)
        {
            state.SkipWithError ("the delay did not reach the latency port");
            return;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (300));

        for (auto _ : state)
            state.counters["wakeUpsPerSecond"] = processWakeups::perSecondOfOtherThreads (std::chrono::milliseconds (3000));
    }
    catch (const std::exception& e)
    {
        state.SkipWithError (e.what());
    }
}
} // namespace

BENCHMARK (Lv2IdleWakeUps)->Iterations (1)->Unit (benchmark::kMillisecond);
