#pragma once

#include "../interface/AaxInterface.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>

namespace vantrel::aax
{
/**
    Turns every latency notification of the processor into the host's set-signal-latency,
    repeats included: the processor announces a recomputation once and a change twice, and
    the host hears exactly that, on the notifying thread.

    The host hears one call at a time, never one inside another: a report asked for while one
    is under way, from inside the host's callback or from another thread, is made by that
    one once its call returns, with the latency current then. No lock is held while the host
    is called, so a host may call back into the plug-in from its callback.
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

    std::mutex lock;
    int pendingReports = 0;
    bool reporting = false;

    JUCE_DECLARE_NON_COPYABLE (LatencyReporter)
};
} // namespace vantrel::aax
