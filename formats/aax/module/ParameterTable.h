#pragma once

#include "../interface/AaxInterface.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::aax
{
/**
    The parameters an AAX host sees: the processor's own, in its order, then the
    binding's "MasterBypassID", which the processor knows nothing of.

    Each AAX parameter keeps the normalised value the host sees. Host changes go on to
    the processor's parameter; changes made by the processor or its editor come back
    through the processor's listener callbacks, on whatever thread made them.
*/
class ParameterTable final : private juce::AudioProcessorListener
{
public:
    explicit ParameterTable (juce::AudioProcessor& processor);
    ~ParameterTable() override;

    int size() const noexcept { return static_cast<int> (entries.size()); }
    Result info (int index, ParameterInfo& info) const;

    Result value (const char* id, double& value) const;
    Result setValue (const char* id, double value);
    Result valueText (const char* id, double value, int maxLength, juce::String& text) const;

    /** Audio thread: whether the host has switched the binding's bypass on. */
    bool isBypassed() const noexcept;

    /** After the processor's state was restored: shows the host every processor
        parameter's value. The bypass is the host's own and keeps its value. */
    void pushProcessorValues();

    /** The values of all parameters, as the parameter chunk holds them. */
    juce::MemoryBlock saveValues() const;

    /** Restores the values a parameter chunk holds; a damaged chunk changes nothing.
        Unknown identifiers are skipped, as are values that are already current. */
    bool restoreValues (const void* data, size_t size);

private:
    struct Entry
    {
        juce::AudioProcessorParameter* source = nullptr;
        std::string id, name, shortName;
        ParameterInfo info;
        std::atomic<double> value {0.0};
    };

    Entry* find (const char* id) const noexcept;
    void setFromHost (Entry& entry, double value);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    juce::AudioParameterBool bypass;
    std::vector<std::unique_ptr<Entry>> entries;

    JUCE_DECLARE_NON_COPYABLE (ParameterTable)
};
} // namespace vantrel::aax
