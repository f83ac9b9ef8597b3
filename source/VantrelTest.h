#pragma once

#include <nivra/PluginBase.h>

#include <array>
#include <atomic>
#include <deque>
#include <optional>
#include <thread>

/** The identifier of the delay parameter, shared by the processor and the editor. */
extern const juce::String delayParameterId;

/**
    Reports a latency of the user's choosing to the host: the delay in milliseconds,
    converted to whole samples at the prepared rate. The audio passes through unchanged;
    bypassed, it is delayed by that latency, which the host's compensation then cancels.
*/
class VantrelTest final : public nivra::PluginBase<VantrelTest>
{
public:
    static constexpr int numPresets = 5;
    static constexpr int customPresetIndex = 4;
    static constexpr std::array<const char*, numPresets> presetNames {
        "Halcyra Strings Lookahead",
        "Halcyra Strings Short Mode",
        "Halcyra Drum Kits Standard",
        "Halcyra Drum Kits Lookahead",
        "Custom"};
    static constexpr std::array<int, numPresets> presetDelaysMs {1000, 300, 40, 120, -1};
    static constexpr int maximumDelayMs = 1000;

    VantrelTest();
    ~VantrelTest() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void processAudio (juce::AudioBuffer<float>& buffer) override;

    static void declareParameters (nivra::ParameterList& list);
    static int maximumLatencySamples (double sampleRate) noexcept { return delayToSamples (maximumDelayMs, sampleRate); }

    /** Makes preset 0 to 3 current and sets its delay; other indices do nothing.
        The index survives the delay change because presetLoading is set around it, and a
        restore on another thread lands wholly before or after the pair. */
    void applyPreset (int index);

    /** Converts the delay to samples at the prepared rate and announces it to the host.
        Announcements reach the host one by one and in the order they were computed, with no
        lock of ours held: while another call is announcing, on this thread or another, it
        announces this one too, after its own. */
    void updateLatency (int delayMs);

    /** The delay in whole samples at the given rate; 0 for a rate that is not positive. */
    static int delayToSamples (int delayMs, double sampleRate) noexcept;

    //==============================================================================
    // Written by the host's threads and the message thread, hence atomic.
    juce::AudioParameterInt* delayParameter = nullptr;
    std::atomic<int> presetIndex {0};
    std::atomic<bool> presetLoading {false};
    std::atomic<double> preparedSampleRate {0.0};

private:
    class PairScope;

    void delayChanged (float newDelayMs);

    /** The caller holds latencyLock: queues the latency for the delay at the prepared rate. */
    void queueLatency (int delayMs);

    /** Announces what is queued, in order, unless a call further up this thread's stack or
        on another thread is announcing (it takes these too), or this thread holds presetLock
        (its holder announces once it lets go). */
    void announceQueued();

    // Held around everything that sets or reads the delay and the preset index as a pair: a
    // preset choice, a restore and a save. Each then sees the other's whole outcome, never the
    // delay of one with the index of the other. Never taken on the audio thread; recursive,
    // because a restore on the message thread runs the change callback inside itself.
    juce::CriticalSection presetLock;

    // The thread inside presetLock, and how deep; the depth is only touched under the lock.
    std::atomic<std::thread::id> pairHolder {};
    int pairDepth = 0;

    // Held while a latency is computed and queued, never while it is announced: a host may
    // take a lock of its own in its latency callback that it also holds while it calls us.
    // The audio thread never takes it.
    juce::CriticalSection latencyLock;
    std::deque<int> queuedLatencies;
    bool announcing = false;

    // The delay a restore has just set, so that its own change callback, which comes later
    // when a host restores on another thread, keeps the restored preset. anyRestoredDelay
    // while the restore is replacing the tree; noRestoredDelay otherwise.
    static constexpr int noRestoredDelay = -1, anyRestoredDelay = -2;
    std::atomic<int> restoredDelay {noRestoredDelay};

    std::optional<juce::ParameterAttachment> delayAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelTest)
};
