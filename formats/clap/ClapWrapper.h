#pragma once

#include "ClapHost.h"
#include "EditorBridge.h"
#include "LatencyBridge.h"
#include "MessageLoop.h"
#include "ParameterBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>

namespace vantrel::clap
{
/**
    One CLAP plug-in instance: binds a juce::AudioProcessor to the clap_plugin_t that a
    host drives. The extension tables (ClapExtensions.h) reach the instance through
    from() and the accessors below.
*/
class ClapWrapper final : private juce::AudioProcessorListener
{
public:
    /** Made on the host's main thread by the plug-in factory. */
    ClapWrapper (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor);
    ~ClapWrapper() override;

    const clap_plugin_t* getPlugin() const noexcept { return &plugin; }
    static ClapWrapper& from (const clap_plugin_t* plugin) noexcept;

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    ParameterBridge& getParameters() noexcept { return parameters; }
    EditorBridge& getEditor() noexcept { return editor; }
    MessageLoopClient* getMessageLoop() noexcept { return messageLoop.get(); }

    double getSampleRate() const noexcept { return processor->getSampleRate(); }

    /** Runs fn under the lock that serialises state save and load, on the main thread. What
        it makes the wrapper tell the host (a latency, a flush) waits until the lock is released:
        a host may restart the plug-in or save its state inside those calls. */
    template <typename Fn>
    auto withStateLock (Fn&& fn)
    {
        // Hosts should save and load on their main thread; elsewhere the calls are queued
        // for it anyway.
        struct Deferred
        {
            ClapWrapper& wrapper;
            const bool deferring;
            ~Deferred()
            {
                if (deferring)
                    wrapper.endDeferringHostCalls();
            }
        } deferred {*this, host.isMainThread()};

        const std::lock_guard<std::mutex> lock (stateLock);
        deferringHostCalls = deferred.deferring;
        return fn();
    }

    /** Host parameter values that arrived off the main thread reach their listeners. */
    void deliverHostValues();

    /** Applies host parameter events from flush, on whichever thread it comes. */
    void applyHostEvents (const clap_input_events_t* events);

    /** Hands the host's track name and colour to the processor. */
    void passTrackInfo();

    /** The latency latency->get() answers; the host then holds that value. */
    uint32_t latencyForHost() { return latency->forHost(); }

    //==============================================================================
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t& process);
    const void* getExtension (const char* id) const;
    void onMainThread();

private:
    enum class Task
    {
        requestFlush,
        latencyChanged,
        rescanValues,
        rescanAll,
        markDirty
    };
    static constexpr size_t numTasks = 5;

    //==============================================================================
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    void endDeferringHostCalls();
    void requestFlush();
    bool mayCallHostNow (Task task);
    void post (Task task);
    void run (Task task);
    void runPendingTasks();
    void resetBusesToDefault();
    std::unique_ptr<juce::AudioProcessor> createProcessor();

    //==============================================================================
    juce::ScopedJuceInitialiser_GUI framework;
    ClapHost host;
    clap_plugin_t plugin;
    std::unique_ptr<juce::AudioProcessor> processor;
    ParameterBridge parameters;
    EditorBridge editor;
    std::unique_ptr<LatencyBridge> latency; // goes with the processor
    std::unique_ptr<MessageLoopClient> messageLoop;

    std::array<std::atomic<int>, numTasks> pendingTasks {};
    std::atomic<bool> beingDestroyed {false};
    std::atomic<bool> active {false};
    std::atomic<bool> processing {false};

    std::mutex stateLock;
    std::atomic<bool> deferringHostCalls {false}; // true only on the main thread, in withStateLock

    // Audio-thread storage, sized in activate.
    juce::AudioBuffer<float> spareChannels;
    std::array<float*, 64> channelPointers {};
    juce::MidiBuffer midi;
    uint32_t maxFramesCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapWrapper)
};
} // namespace vantrel::clap
