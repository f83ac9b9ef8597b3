#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace nivra
{

/** The parameters a processor declares, in the order the host will see them. */
using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

/**
    The processor's parameters and the tree they are saved in, in the framework's
    AudioProcessorValueTreeState format: a root of the given type holding one "PARAM" child
    with "id" and "value" per parameter, and whatever else a restored tree brought along.

    That class keeps its tree up to date from a timer, and any timer of the framework starts a
    thread that wakes the host ten times a second for as long as the module is loaded. Here the
    values are written into the tree only when it is copied, so an idle instance runs nothing.
*/
class ParameterState
{
public:
    /** Called on whichever thread changed the parameter, with its value in its own range. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void parameterChanged (const juce::String& parameterId, float newValue) = 0;
    };

    /** Adds the parameters to the processor, which owns them from then on. */
    ParameterState (juce::AudioProcessor& processor, const juce::Identifier& stateType, ParameterList parameters);
    ~ParameterState();

    juce::RangedAudioParameter* getParameter (juce::StringRef parameterId) const noexcept;
    const juce::Identifier& getType() const noexcept { return type; }

    void addParameterListener (juce::StringRef parameterId, Listener* listener);
    void removeParameterListener (juce::StringRef parameterId, Listener* listener);

    /** The tree with every parameter's current value in its child. */
    std::unique_ptr<juce::XmlElement> createXml();

    /** Makes the tree the state: each parameter takes the value of each child that names it in
        turn, so the last one wins, or its default where no child names it or gives no value. */
    void replace (const juce::XmlElement& xml);

private:
    class Binding;

    Binding* findBinding (juce::StringRef parameterId) const noexcept;

    const juce::Identifier type;
    juce::CriticalSection stateLock;
    juce::ValueTree state;
    std::vector<std::unique_ptr<Binding>> bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterState)
};

} // namespace nivra
