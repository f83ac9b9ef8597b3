#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/**
    A host's component handler that holds the plug-in to the VST3 threading rule: every call
    must come on the host's UI thread, the thread that created the handler. It records each
    call with its thread, and the latency it reads back inside a latency restart.

    It also locks as a host that keeps its plug-in state behind locks does: the host holds
    hostLock around its own calls into the plug-in (callIn), and restartComponent takes
    hostLock and then a lock of the handler, so a restart from another thread waits until the
    UI thread's call into the plug-in is over.

    And it loads presets as a host that holds one plain, non-recursive lock across the whole
    load (loadPreset) and takes it again in restartComponent: a restart on the UI thread
    inside the load waits for itself forever, one from another thread waits until the load
    is over.
*/
class StrictHandler final : public Steinberg::Vst::IComponentHandler,
                            public Steinberg::Vst::IComponentHandler2
{
public:
    struct Call
    {
        std::string what;
        std::thread::id thread;
        Steinberg::int32 flags = 0;
        Steinberg::uint32 latency = 0;
    };

    StrictHandler() = default;
    virtual ~StrictHandler() = default;

    /** The processor whose latency is read back on a latency restart. */
    void watch (Steinberg::Vst::IAudioProcessor* processorToQuery) { processor = processorToQuery; }

    /** A call of the host into the plug-in, under the host's lock. */
    template <typename Function>
    auto callIn (Function&& function)
    {
        const std::lock_guard<std::recursive_mutex> guard (hostLock);
        return function();
    }

    /** A preset load on the UI thread, under the preset lock and the host's lock. */
    template <typename Function>
    auto loadPreset (Function&& function)
    {
        const std::lock_guard<std::mutex> guard (presetLock);
        presetLoader = std::this_thread::get_id();
        const PresetLoadEnd end {presetLoader};
        return callIn (std::forward<Function> (function));
    }

    std::thread::id uiThread() const noexcept { return ui; }
    std::vector<Call> calls() const;

    /** Every call that came on another thread than the UI thread, described, except restarts
        with no flags but the ones allowed. */
    std::vector<std::string> callsOffTheUiThread (Steinberg::int32 restartFlagsAllowed = 0) const;

    /** The latencies read back in latency restarts, in order. */
    std::vector<Steinberg::uint32> latencyReports() const;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString) override;
    Steinberg::tresult PLUGIN_API startGroupEdit() override;
    Steinberg::tresult PLUGIN_API finishGroupEdit() override;

private:
    struct PresetLoadEnd
    {
        std::atomic<std::thread::id>& loader;
        ~PresetLoadEnd() { loader = std::thread::id(); }
    };

    void record (Call call);

    std::atomic<Steinberg::uint32> refCount {1};
    const std::thread::id ui = std::this_thread::get_id();
    std::atomic<Steinberg::Vst::IAudioProcessor*> processor {nullptr};
    std::recursive_mutex hostLock;
    std::mutex presetLock;
    std::atomic<std::thread::id> presetLoader {};
    std::mutex restartLock;
    mutable std::mutex recordLock;
    std::vector<Call> recorded;
};
