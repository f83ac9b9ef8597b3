#pragma once

#include "../interface/AaxInterface.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vantrel::aax
{
/**
    Turns every latency notification of the processor into the host's set-signal-latency,
    at once and on the notifying thread, repeats included: the processor announces a
    recomputation once and a change twice, and the host hears exactly that.
*/
class LatencyReporter final : private juce::AudioProcessorListener
{
public:
    explicit LatencyReporter (juce::AudioProcessor& processor);
    ~LatencyReporter() override;

    /** The host's controller; null stops the reports. */
    void setController (Controller* controller) noexcept { host = controller; }

    /** Tells the host the processor's current latency, as after each preparation. */
    void report();

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    juce::AudioProcessor& processor;
    std::atomic<Controller*> host {nullptr};

    JUCE_DECLARE_NON_COPYABLE (LatencyReporter)
};
} // namespace vantrel::aax
