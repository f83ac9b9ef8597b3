#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/**
    The host's component handler: records every restart request with the thread it came on
    and the latency the host reads back at that moment, as a host adjusting its latency
    compensation would.
*/
class RestartRecorder final : public Steinberg::Vst::IComponentHandler
{
public:
    struct Request
    {
        Steinberg::int32 flags = 0;
        std::thread::id thread;
        Steinberg::uint32 latency = 0;
    };

    RestartRecorder() = default;
    virtual ~RestartRecorder() = default;

    /** The processor whose latency is read back on a latency restart. */
    void watch (Steinberg::Vst::IAudioProcessor* processorToQuery) { processor = processorToQuery; }

    std::vector<Request> getRequests() const;
    std::vector<Request> getLatencyRequests() const;

    /** What the host does on its UI thread while it waits: a host that shows parameter values
        asks the controller for them now and then, and a plug-in may deliver what it queued
        for the host then. */
    void setHostIdle (std::function<void()> idle) { hostIdle = std::move (idle); }

    /** What the host does inside each restart, after recording it, as hosts call back in. */
    void setOnRestart (std::function<void()> callBack) { onRestart = std::move (callBack); }

    /** Polls until the number of latency restarts reaches count or the time is up, idling as
        a host does; a change that started off the host's UI thread arrives then. */
    bool waitForLatencyRequests (size_t count, std::chrono::milliseconds timeout = std::chrono::seconds (5)) const;

    /** Waits a moment in which the plug-in's message thread handles what is pending, idling
        as a host does, then returns the number of latency restarts. */
    size_t settledLatencyRequestCount() const;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

private:
    void idle() const;

    std::function<void()> hostIdle;
    std::function<void()> onRestart;
    std::atomic<Steinberg::uint32> refCount {1};
    std::atomic<Steinberg::Vst::IAudioProcessor*> processor {nullptr};
    mutable std::mutex lock;
    std::vector<Request> requests;
};
