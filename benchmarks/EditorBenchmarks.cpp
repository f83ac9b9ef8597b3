/*
 * Times the plug-in's own editor against the framework's generic one. Both benchmarks pass a
 * factory to the same template, which makes one processor before the loop and a new editor on it
 * in every iteration, so the cost of the processor stays out of the figures.
 */
#include <PluginEditor.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Opening the window as a host does: the editor is made, laid out and deleted.
template <typename MakeEditor>
void constructEditors (benchmark::State& state, MakeEditor&& make)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto& vantrel = dynamic_cast<VantrelTest&> (*processor);

    for (auto _ : state)
    {
        // Deleted at the end of each iteration, so no two editors exist at once.
        std::unique_ptr<juce::AudioProcessorEditor> editor (make (vantrel));
        benchmark::DoNotOptimize (editor->getWidth());
    }
}

void EditorConstruction (benchmark::State& state)
{
    constructEditors (state, [] (VantrelTest& p)
                      { return new PluginEditor (p); });
}

void EditorConstruction_Baseline (benchmark::State& state)
{
    constructEditors (state, [] (VantrelTest& p)
                      { return new juce::GenericAudioProcessorEditor (p); });
}
} // namespace

BENCHMARK (EditorConstruction);
BENCHMARK (EditorConstruction_Baseline);
