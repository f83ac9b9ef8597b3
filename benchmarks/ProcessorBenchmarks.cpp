#include <VantrelTest.h>

#include <benchmark/benchmark.h>

#include <nivra/StateRestore.h>

#include <memory>
#include <string>

namespace
{
// What a block costs at the least: the same denormal guard around an empty virtual hook.
struct EmptyProcessor
{
    virtual ~EmptyProcessor() = default;
    virtual void processAudio (juce::AudioBuffer<float>&) {}

    // Not virtual itself: the one virtual call is the hook inside, made while the guard is in
    // force.
    void processBlock (juce::AudioBuffer<float>& buffer)
    {
        juce::ScopedNoDenormals noDenormals;
        processAudio (buffer);
    }
};

// The least a framework processor with one integer parameter in a tree costs.
class BareProcessor final : public juce::AudioProcessor
{
public:
    BareProcessor()
        : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo()).withOutput ("Output", juce::AudioChannelSet::stereo()))
        , tree (*this, nullptr, "Parameters", {std::make_unique<juce::AudioParameterInt> (juce::ParameterID {"delay", 1}, "Delay", 0, 1000, 1000)})
    {
    }

    const juce::String getName() const override { return "Bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    // Leaves the buffer as it is, so the input passes through unchanged.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& block) override
    {
        // The XML pointer can be null, in which case the block is left untouched.
        if (auto xml = tree.copyState().createXml())
            copyXmlToBinary (*xml, block);
    }

    void setStateInformation (const void* data, int size) override
    {
        // Data that does not parse as the framework's binary XML gives null, and the current
        // parameters then stay as they were.
        if (auto xml = getXmlFromBinary (data, size))
            tree.replaceState (juce::ValueTree::fromXml (*xml));
    }

    juce::AudioProcessorValueTreeState tree;
};

void ProcessBlock (benchmark::State& state)
{
    const auto frames = static_cast<int> (state.range (0));
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    // Prepared once outside the loop with the same block size that is processed below, so only
    // processBlock is timed.
    processor->prepareToPlay (48000.0, frames);
    juce::AudioBuffer<float> buffer (2, frames);
    // A new AudioBuffer holds undefined samples. Clearing it gives the first block silence; later
    // blocks receive whatever the previous one left, since processing is in place.
    buffer.clear();
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
    }
}

void ProcessBlock_Baseline (benchmark::State& state)
{
    const auto frames = static_cast<int> (state.range (0));
    std::unique_ptr<EmptyProcessor> processor (new EmptyProcessor());
    // Lets the pointer escape, so the compiler cannot assume the object's exact type and inline
    // the empty hook away.
    benchmark::DoNotOptimize (processor.get());
    juce::AudioBuffer<float> buffer (2, frames);
    buffer.clear();

    for (auto _ : state)
    {
        processor->processBlock (buffer);
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
    }
}

// The factory's return type decides what is measured. The processor goes out of scope at the end
// of each iteration, so its destruction is part of the time.
template <typename Make>
void createPrepareDestroy (benchmark::State& state, Make&& make)
{
    for (auto _ : state)
    {
        auto processor = make();
        // Runs on every pass, unlike in ProcessBlock, because preparing is part of the cost
        // measured here.
        processor->prepareToPlay (48000.0, 512);
        benchmark::DoNotOptimize (processor->getLatencySamples());
    }
}

void CreatePrepareDestroy (benchmark::State& state)
{
    createPrepareDestroy (state, []
                          { return std::unique_ptr<juce::AudioProcessor> (createPluginFilter()); });
}

void CreatePrepareDestroy_Baseline (benchmark::State& state)
{
    createPrepareDestroy (state, []
                          { return std::make_unique<BareProcessor>(); });
}

template <typename Processor>
void saveAndRestore (benchmark::State& state, Processor& processor)
{
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        // Frees the previous save, so every iteration pays for the allocation again.
        block.reset();
        processor.getStateInformation (block);
        // Restores what was just saved, so the state is the same from one iteration to the next.
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
}

void StateSaveRestore (benchmark::State& state)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    saveAndRestore (state, *processor);
}

void StateSaveRestore_Baseline (benchmark::State& state)
{
    BareProcessor processor;
    saveAndRestore (state, processor);
}

/** A state as large as any binding reads, its attribute a run of character references: the
    text checks must stay linear in it (each '&' once), or a hostile preset holds the host's
    thread. */
juce::MemoryBlock referencesAtTheBound()
{
    std::string text = "<Parameters preset=\"";
    // The reserve of 128 covers what follows. The last append can overshoot by at most 4 bytes,
    // which leaves at least 124 for the 54-byte tail, the 8-byte header and the terminating zero.
    // A longer tail needs a larger reserve, or the blob would exceed the bound.
    while (text.size() + 128 < nivra::maximumStateBytes)
        text += "&amp;";
    text += "\"><PARAM id=\"customDelayMS\" value=\"300\"/></Parameters>";

    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356); // the framework's "VC2!"
    // The length counts the terminating zero, which the next write includes as well.
    out.writeInt (static_cast<int> (text.size()) + 1);
    out.write (text.c_str(), text.size() + 1);
    return block;
}

void StateOfReferencesAtTheBound (benchmark::State& state)
{
    // Built once before the loop, so composing the text is not timed.
    const auto block = referencesAtTheBound();
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    // Goes through nivra::restoreState, whereas the baseline hands the same bytes straight to
    // setStateInformation. The gap therefore includes whatever that function does around the
    // restore.
    for (auto _ : state)
        benchmark::DoNotOptimize (nivra::restoreState (*processor, block.getData(), block.getSize()));
}

void StateOfReferencesAtTheBound_Baseline (benchmark::State& state)
{
    const auto block = referencesAtTheBound();
    BareProcessor processor;
    for (auto _ : state)
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace

// Gives blocks of 16, 64, 256, 1024, 4096 and 8192 frames; the upper limit is added although it is
// not a power of four. The baseline needs the same range, as the table pairs names by their
// arguments.
BENCHMARK (ProcessBlock)->RangeMultiplier (4)->Range (16, 8192);
BENCHMARK (ProcessBlock_Baseline)->RangeMultiplier (4)->Range (16, 8192);
BENCHMARK (CreatePrepareDestroy);
BENCHMARK (CreatePrepareDestroy_Baseline);
BENCHMARK (StateSaveRestore);
BENCHMARK (StateSaveRestore_Baseline);
BENCHMARK (StateOfReferencesAtTheBound)->Unit (benchmark::kMillisecond);
BENCHMARK (StateOfReferencesAtTheBound_Baseline)->Unit (benchmark::kMillisecond);
