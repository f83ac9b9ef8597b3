#pragma once

#include "../interface/AaxInterface.h"

#include <core/LatencyAnnouncer.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vantrel::aax
{
/**
    The AAX side of the latency announcer: every latency notification of the processor
    becomes the host's set-signal-latency, repeats included (the processor announces a
    recomputation once and a change twice, and the host hears exactly that), on the
    notifying thread, one call at a time, never one inside another, with no lock held, so a
    host may call back into the plug-in from its callback.
*/
class LatencyReporter final
{
public:
    explicit LatencyReporter (juce::AudioProcessor& processor);

    /** The host's controller; null stops the reports. */
    void setController (Controller* controller) noexcept { host = controller; }

    /** Tells the host the processor's current latency, as after each preparation. */
    void report() { announcer.announce(); }

private:
    bool tellHost (int latencySamples);

    std::atomic<Controller*> host {nullptr};
    core::LatencyAnnouncer announcer;

    JUCE_DECLARE_NON_COPYABLE (LatencyReporter)
};
} // namespace vantrel::aax
