#include "vst3/helpers/PieceStream.h"
#include "vst3/helpers/PluginInstance.h"
#include "vst3/helpers/Vst3Module.h"

#include <VantrelTest.h>

#include <benchmark/benchmark.h>

#include <nivra/StateRestore.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A host opening a project: load the module, create and connect one instance, then
// tear it all down again.
void Vst3LoadAndInstantiate (benchmark::State& state)
{
    for (auto _ : state)
    {
        Vst3Module module (Vst3Module::builtBundle());
        PluginInstance instance (module);

        if (!instance.isReady())
        {
            state.SkipWithError (instance.getError().c_str());
            break;
        }
    }
}

// The processor alone, made in-process: what the module and its binding add on top.
void Vst3LoadAndInstantiate_Baseline (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        benchmark::DoNotOptimize (processor.get());
    }
}
/** A state as large as a state may be: a real one padded with white space to the bound. */
std::vector<char> stateAtTheBound()
{
    std::string text = R"(<Parameters preset="1"><PARAM id="customDelayMS" value="300"/></Parameters>)";
    text.resize (nivra::maximumStateBytes - 9, ' ');
    const auto length = static_cast<juce::uint32> (text.size());

    // Written into place: growing the vector piece by piece trips a false bounds warning of
    // the optimiser in Release builds.
    std::vector<char> bytes (8 + text.size() + 1, 0);
    std::memcpy (bytes.data(), "VC2!", 4);
    std::memcpy (bytes.data() + 4, &length, sizeof (length));
    std::memcpy (bytes.data() + 8, text.data(), text.size());
    return bytes;
}

// The largest state a host may hand the module, in 4 KiB reads and in 1-byte reads.
void Vst3StateAtTheBound (benchmark::State& state)
{
    Vst3Module module (Vst3Module::builtBundle());
    PluginInstance instance (module);
    const auto bytes = stateAtTheBound();

    for (auto _ : state)
    {
        PieceStream stream (bytes, static_cast<size_t> (state.range (0)));

        if (instance.component().setState (&stream) != Steinberg::kResultTrue)
        {
            state.SkipWithError ("the state at the bound was refused");
            break;
        }
    }
}

// The same blob handed to the processor in-process, in one piece.
void Vst3StateAtTheBound_Baseline (benchmark::State& state)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    const auto bytes = stateAtTheBound();

    for (auto _ : state)
        processor->setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
}

enum class Phase
{
    load,
    unload
};

/** A host scanning or opening a project: it loads the module (the system's loader, the entry
    function, the factory), creates and destroys one instance, and closes the module again
    (the factory released, the exit function, the loader). Only the given phase is timed. */
void timeModulePhase (benchmark::State& state, const std::string& bundle, Phase phase)
{
    if (!std::filesystem::exists (Vst3Module::binaryPathFor (bundle)))
    {
        state.SkipWithError ("not built: the stock plug-in is built with the benchmarks in Release builds only");
        return;
    }

    using Clock = std::chrono::steady_clock;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto module = std::make_unique<Vst3Module> (bundle);
        const auto loaded = Clock::now();

        if (!module->isLoaded())
        {
            state.SkipWithError (module->getError().c_str());
            break;
        }

        {
            PluginInstance instance (*module);

            if (!instance.isReady())
            {
                state.SkipWithError (instance.getError().c_str());
                break;
            }
        }

        const auto closing = Clock::now();
        module.reset();
        const auto closed = Clock::now();

        const std::chrono::duration<double> phaseTime = phase == Phase::load ? loaded - start : closed - closing;
        state.SetIterationTime (phaseTime.count());
    }
}

// Against the framework's stock plug-in (benchmarks/stock), loaded the same way.
void Vst3ModuleLoad (benchmark::State& state) { timeModulePhase (state, Vst3Module::builtBundle(), Phase::load); }
void Vst3ModuleLoad_Baseline (benchmark::State& state) { timeModulePhase (state, VANTREL_STOCK_VST3_BUNDLE, Phase::load); }
void Vst3ModuleUnload (benchmark::State& state) { timeModulePhase (state, Vst3Module::builtBundle(), Phase::unload); }
void Vst3ModuleUnload_Baseline (benchmark::State& state) { timeModulePhase (state, VANTREL_STOCK_VST3_BUNDLE, Phase::unload); }
} // namespace

BENCHMARK (Vst3StateAtTheBound)->Arg (4096)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (Vst3StateAtTheBound_Baseline)->Arg (4096)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (Vst3LoadAndInstantiate)->Unit (benchmark::kMicrosecond);
BENCHMARK (Vst3LoadAndInstantiate_Baseline)->Unit (benchmark::kMicrosecond);
// A fixed count: the stock plug-in stops getting a display connection after some hundreds of
// load cycles in one process (its message thread then waits in XOpenDisplay for good).
constexpr benchmark::IterationCount moduleCycles = 50;
BENCHMARK (Vst3ModuleLoad)->UseManualTime()->Iterations (moduleCycles)->Unit (benchmark::kMicrosecond);
BENCHMARK (Vst3ModuleLoad_Baseline)->UseManualTime()->Iterations (moduleCycles)->Unit (benchmark::kMicrosecond);
BENCHMARK (Vst3ModuleUnload)->UseManualTime()->Iterations (moduleCycles)->Unit (benchmark::kMicrosecond);
BENCHMARK (Vst3ModuleUnload_Baseline)->UseManualTime()->Iterations (moduleCycles)->Unit (benchmark::kMicrosecond);
