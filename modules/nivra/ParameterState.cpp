/*
 * Ties each parameter to one child of a saveable tree and brings the two together only on demand:
 * createXml copies the live values into the children, and replace swaps in another tree and pushes
 * its values out to the parameters. In between, a parameter's change callback passes new values on
 * to that parameter's listeners and leaves the tree alone. stateLock guards the tree, and a
 * separate lock per binding guards its listener list.
 */
#include "ParameterState.h"

namespace nivra
{

namespace
{
    const juce::Identifier idProperty {"id"}, valueProperty {"value"}, parameterType {"PARAM"};
}

/** One parameter, the child of the tree that holds its value, and its listeners. */
class ParameterState::Binding final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit Binding (juce::RangedAudioParameter& parameterIn)
        : parameter (parameterIn)
        // Not snapped: a restore that names the default of an int parameter off the grid is
        // still a change.
        , lastValue (parameter.getNormalisableRange().convertFrom0to1 (parameter.getDefaultValue()))
    {
        parameter.addListener (this);
    }

    // The parameter must still be alive here; in PluginBase it is, as members are destroyed before
    // the base that owns the parameters.
    ~Binding() override { parameter.removeListener (this); }

    /** Takes a value in the parameter's own range, telling the host when it differs. */
    void restore (float value)
    {
        // The raw value is compared, so 40.2 against a held 40 on a whole-number parameter still
        // notifies the host; parameterValueChanged then finds the snapped 40 unchanged and calls
        // no listener.
        if (value != lastValue)
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    float defaultValue() const { return parameter.convertFrom0to1 (parameter.getDefaultValue()); }

    void addListener (ParameterState::Listener* listener)
    {
        const juce::ScopedLock held (listenerLock);
        listeners.add (listener);
    }

    void removeListener (ParameterState::Listener* listener)
    {
        const juce::ScopedLock held (listenerLock);
        listeners.remove (listener);
    }

    juce::RangedAudioParameter& parameter;
    // A handle to a node shared with the state tree, so setting a property here changes what is
    // saved.
    juce::ValueTree child;

private:
    void parameterValueChanged (int, float) override
    {
        // The value as the parameter holds it, snapped to its range.
        const auto newValue = parameter.convertFrom0to1 (parameter.getValue());

        if (newValue == lastValue)
            return;

        lastValue = newValue;
        // Held during the callbacks, so once removeListener returns on another thread, the
        // listener is no longer being called.
        const juce::ScopedLock held (listenerLock);
        listeners.call ([this, newValue] (ParameterState::Listener& listener)
                        { listener.parameterChanged (parameter.paramID, newValue); });
    }

    void parameterGestureChanged (int, bool) override {}

    std::atomic<float> lastValue;
    juce::CriticalSection listenerLock;
    juce::ListenerList<ParameterState::Listener> listeners;
};

//==============================================================================
ParameterState::ParameterState (juce::AudioProcessor& processor, const juce::Identifier& stateType, ParameterList parameters)
    : type (stateType)
    , state (stateType)
{
    for (auto& parameter : parameters)
    {
        // Two parameters with one id could not both be restored.
        jassert (getParameter (parameter->paramID) == nullptr);

        bindings.push_back (std::make_unique<Binding> (*parameter));
        processor.addParameter (parameter.release());
    }

    for (auto& binding : bindings)
    {
        binding->child = juce::ValueTree (parameterType);
        binding->child.setProperty (idProperty, binding->parameter.paramID, nullptr);
        state.appendChild (binding->child, nullptr);
    }
}

// Defined here, where Binding is complete, as the unique_ptrs need that to delete it.
ParameterState::~ParameterState() = default;

// A linear scan; null for an unknown id, which makes adding or removing a listener do nothing.
ParameterState::Binding* ParameterState::findBinding (juce::StringRef parameterId) const noexcept
{
    for (auto& binding : bindings)
        if (binding->parameter.paramID == parameterId)
            return binding.get();

    return nullptr;
}

juce::RangedAudioParameter* ParameterState::getParameter (juce::StringRef parameterId) const noexcept
{
    auto* binding = findBinding (parameterId);
    return binding != nullptr ? &binding->parameter : nullptr;
}

void ParameterState::addParameterListener (juce::StringRef parameterId, Listener* listener)
{
    if (auto* binding = findBinding (parameterId))
        binding->addListener (listener);
}

void ParameterState::removeParameterListener (juce::StringRef parameterId, Listener* listener)
{
    if (auto* binding = findBinding (parameterId))
        binding->removeListener (listener);
}

std::unique_ptr<juce::XmlElement> ParameterState::createXml()
{
    const juce::ScopedLock held (stateLock);

    // Where a restored tree names a parameter twice, only the last child is refreshed, the one a
    // later replace lets win.
    for (auto& binding : bindings)
        binding->child.setProperty (valueProperty, binding->parameter.convertFrom0to1 (binding->parameter.getValue()), nullptr);

    return state.createXml();
}

void ParameterState::replace (const juce::XmlElement& xml)
{
    const juce::ScopedLock held (stateLock);
    state = juce::ValueTree::fromXml (xml);

    // Cleared first, so a child still invalid after the pass below marks a parameter the new tree
    // did not name.
    for (auto& binding : bindings)
        binding->child = {};

    // Any child naming a parameter binds it, whatever its type.
    for (auto child : state)
    {
        if (auto* binding = findBinding (child.getProperty (idProperty).toString()))
        {
            binding->child = child;
            binding->restore (child.getProperty (valueProperty, binding->defaultValue()));
        }
    }

    for (auto& binding : bindings)
    {
        if (!binding->child.isValid())
        {
            // Without a child of its own, the parameter's value would be missing from the next
            // createXml.
            binding->child = juce::ValueTree (parameterType);
            binding->child.setProperty (idProperty, binding->parameter.paramID, nullptr);
            state.appendChild (binding->child, nullptr);
            binding->restore (binding->defaultValue());
        }
    }
}

} // namespace nivra
