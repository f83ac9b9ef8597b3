#include "vst3/helpers/PluginInstance.h"
#include "vst3/helpers/Vst3Module.h"

#include <helpers/ProcessWakeups.h>

#include <VantrelTest.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace
{
constexpr auto idleWindow = std::chrono::milliseconds (3000);

/** Wake-ups a second of the process's other threads over the idle window, as a counter. */
void measureIdle (benchmark::State& state)
{
    // Whatever set-up set off is over well within this.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    for (auto _ : state)
        state.counters["wakeUpsPerSecond"] = processWakeups::perSecondOfOtherThreads (idleWindow);
}

// One activated instance at 48 kHz, editor closed, nothing asked of it. The module is loaded
// here and unloaded after, so no thread of it is left to count in another benchmark.
void Vst3IdleWakeUps (benchmark::State& state)
{
    Vst3Module module (Vst3Module::builtBundle());
    PluginInstance instance (module);

    if (!instance.isReady() || !instance.activate (48000.0))
    {
        state.SkipWithError ("the instance could not be set up");
        return;
    }

    measureIdle (state);
}

// The same process with no instance: what the benchmark program costs by itself.
void Vst3IdleWakeUps_Baseline (benchmark::State& state)
{
    measureIdle (state);
}

// A host adding an instance while another is alive: create, initialise, connect, activate,
// then tear it down again, through the module's factory.
void Vst3CreateWithAnotherAlive (benchmark::State& state)
{
    Vst3Module module (Vst3Module::builtBundle());
    PluginInstance alive (module);

    if (!alive.isReady() || !alive.activate (48000.0))
    {
        state.SkipWithError ("the first instance could not be set up");
        return;
    }

    for (auto _ : state)
    {
        PluginInstance instance (module);

        if (!instance.isReady() || !instance.activate (48000.0))
        {
            state.SkipWithError (instance.getError().c_str());
            break;
        }
    }
}

// The processor constructed and prepared in-process, without the module.
void Vst3CreateWithAnotherAlive_Baseline (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        processor->prepareToPlay (48000.0, 512);
        benchmark::DoNotOptimize (processor.get());
    }
}
} // namespace

BENCHMARK (Vst3IdleWakeUps_Baseline)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (Vst3IdleWakeUps)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (Vst3CreateWithAnotherAlive)->Unit (benchmark::kMicrosecond);
BENCHMARK (Vst3CreateWithAnotherAlive_Baseline)->Unit (benchmark::kMicrosecond);
