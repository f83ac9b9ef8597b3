#include "vst3/helpers/PluginInstance.h"
#include "vst3/helpers/Vst3Module.h"

#include <VantrelTest.h>

#include <benchmark/benchmark.h>

#include <memory>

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
} // namespace

BENCHMARK (Vst3LoadAndInstantiate)->Unit (benchmark::kMicrosecond);
BENCHMARK (Vst3LoadAndInstantiate_Baseline)->Unit (benchmark::kMicrosecond);
