// The framework's plug-in as its own examples make one, built only for the benchmarks: a
// processor that passes the audio through, one parameter and the generic editor, in the
// framework's VST3 binding as it comes. Vantrel's module costs are measured against it.

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class StockProcessor final : public juce::AudioProcessor
{
public:
    StockProcessor()
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter (new juce::AudioParameterInt ({"delay", 1}, "Delay", 0, 1000, 1000));
    }

    const juce::String getName() const override { return "Stock"; }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new StockProcessor();
}
