#pragma once

#include "abi/clap_abi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vantrel::clap
{
/**
    The processor's parameters as a CLAP host sees them: ids from the parameter
    identifiers' string hash, values normalised to 0..1, and the traffic both ways.

    Host values are stored in the parameter wherever they arrive (also on the audio
    thread, where nothing else may happen); the parameter's listeners hear of them later
    on the main thread, through deliverHostValues. Changes the plug-in makes itself
    become output events in the next process or flush call.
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

    /** True while deliverHostValues notifies, so those changes are not sent back. */
    static bool isDeliveringHostValue() noexcept;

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

        std::atomic<bool> hostValuePending {false};
        std::atomic<float> pluginValue {0.0f};
        std::atomic<bool> pluginValuePending {false};
        std::atomic<bool> gestureBeginPending {false};
        std::atomic<bool> gestureEndPending {false};
    };

    Entry* find (clap_id id) const noexcept;
    Entry* atIndex (int parameterIndex) const noexcept;

    std::vector<std::unique_ptr<Entry>> entries;  // in the processor's order
    std::vector<std::pair<clap_id, Entry*>> byId; // sorted, for lookups on the audio thread
};
} // namespace vantrel::clap
