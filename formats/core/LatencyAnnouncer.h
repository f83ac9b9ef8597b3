#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vantrel::core
{
/**
    The one latency-announcement policy beneath the bindings. It hears each latency
    notification of the processor (a recomputation once, a change twice, as the processor
    makes them) and hands each to the binding's announce function, which tells the host in its
    format's own way or defers that to where its format allows it.

    Announcements never nest and never overlap: one asked for while another is under way (from
    inside the host's callback, or from another thread) is made by that one once its call has
    returned, with the latency current then; every request gets its announcement. Nothing is
    locked, so the host may call back into the plug-in from its callback, and a request from
    the audio thread neither locks nor allocates (the announce function decides what it does).

    The announcer remembers what the host was last told: what announce reported as told, or
    what the binding recorded (an answer to the host's own question).
*/
class LatencyAnnouncer final : private juce::AudioProcessorListener
{
public:
    /** Tells the host, or arranges to; returns true when the host now holds the value. */
    using Announce = std::function<bool (int latencySamples)>;

    LatencyAnnouncer (juce::AudioProcessor& processor, Announce announce);
    ~LatencyAnnouncer() override;

    LatencyAnnouncer (const LatencyAnnouncer&) = delete;
    LatencyAnnouncer& operator= (const LatencyAnnouncer&) = delete;

    /** Asks for one announcement of the current latency (also made for every notification). */
    void announce();

    /** The processor's latency now. */
    int current() const { return processor.getLatencySamples(); }

    /** What the host was last told, or -1 before it was told anything. */
    int lastTold() const noexcept { return told.load (std::memory_order_acquire); }

    /** The host now holds this latency (it asked, or the binding told it outside announce). */
    void noteTold (int latencySamples) noexcept { told.store (latencySamples, std::memory_order_release); }

    /** Whether the host holds a latency other than the current one. */
    bool isHostBehind() const { return lastTold() != current(); }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    juce::AudioProcessor& processor;
    const Announce announceToHost;
    std::atomic<int> requests {0};
    std::atomic<int> told {-1};
};
} // namespace vantrel::core
