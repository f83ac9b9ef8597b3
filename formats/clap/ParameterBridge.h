#pragma once

#include "abi/clap_abi.h"

#include <core/ParameterMailbox.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vantrel::clap
{
/**
    The processor's parameters as a CLAP host sees them: ids from the parameter
    identifiers' string hash, values normalised to 0..1, and the traffic both ways.

    Host values are stored in the parameter wherever they arrive (also on the audio
    thread, where nothing else may happen); the mailbox carries the news to the main
    thread, where the parameter's listeners hear of it through deliverHostValues. Changes
    the plug-in makes itself wait in the mailbox for the next process or flush call, which
    sends them as output events.
*/
class ParameterBridge final
{
public:
    explicit ParameterBridge (juce::AudioProcessor& processor);

    uint32_t size() const noexcept { return static_cast<uint32_t> (entries.size()); }
    bool getInfo (uint32_t index, clap_param_info_t& info) const;
    bool getValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;

    /** Stores the parameter values among the events. Allocates and locks nothing.
        Returns true when a value changed, so deliverHostValues has work to do. */
    bool applyHostEvents (const clap_input_events_t* events) noexcept;

    /** Main thread: lets the listeners of every parameter the host changed hear of it. */
    void deliverHostValues();

    /** From the processor's listener callbacks; returns true if the host needs telling. */
    bool pluginChangedValue (int parameterIndex, float value) noexcept;
    bool pluginChangedGesture (int parameterIndex, bool starting) noexcept;

    /** Sends the plug-in's own changes since the last call. Allocates and locks nothing. */
    void writeOutputEvents (const clap_output_events_t* events) noexcept;

    /** The CLAP id of a parameter identifier, as hosts store it in their projects. */
    static clap_id idFor (const juce::String& parameterId) noexcept;

private:
    struct Entry
    {
        clap_id id = CLAP_INVALID_ID;
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::String module;
        size_t index = 0; // the processor's, and the mailbox's
    };

    const Entry* find (clap_id id) const noexcept;
    bool isIndex (int parameterIndex) const noexcept;

    std::vector<Entry> entries;                         // in the processor's order
    std::vector<std::pair<clap_id, const Entry*>> byId; // sorted, for lookups on the audio thread
    core::ParameterMailbox mailbox;
};
} // namespace vantrel::clap
