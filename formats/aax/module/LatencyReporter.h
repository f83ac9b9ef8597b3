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
    host may call back into the plug-in from its callback, on that thread or another.
*/
class LatencyReporter final
{
public:
    explicit LatencyReporter (juce::AudioProcessor& processor);

    /** The host's controller; null stops the reports. */
    void setController (Controller* controller) noexcept { host = controller; }

    /** Tells the host the processor's current latency, as after each preparation. */
    void report() { announcer.announce(); }

    /**
        Held around a host's call that sets parameters. On the message thread the processor
        hears such a change at once, inside the framework's parameter notification, with the
        parameter's listener lock held: a report made there would keep that lock through the
        host's callback, and a host thread the callback waits for, setting a parameter, would
        wait for the lock for ever. The reports asked for inside are made, in the same number,
        on this thread once the host's call has done its work, just before it returns.
    */
    class HostCall final
    {
    public:
        explicit HostCall (LatencyReporter& reporter);
        ~HostCall();

        HostCall (const HostCall&) = delete;
        HostCall& operator= (const HostCall&) = delete;

    private:
        friend class LatencyReporter;

        LatencyReporter& reporter;
        HostCall* const enclosing;
        int heldBack = 0;
    };

private:
    bool tellHost (int latencySamples);

    std::atomic<Controller*> host {nullptr};

    // The innermost host call under way on each thread. Not a thread_local: a module's
    // thread-local storage may outlive the module in threads that survive its unloading.
    juce::ThreadLocalValue<HostCall*> hostCallOnThisThread;
    std::atomic<int> hostCalls {0};

    core::LatencyAnnouncer announcer;

    JUCE_DECLARE_NON_COPYABLE (LatencyReporter)
};
} // namespace vantrel::aax
