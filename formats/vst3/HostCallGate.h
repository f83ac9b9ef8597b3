#pragma once

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::vst3
{
/**
    The host's component handler as the framework's controller sees it. VST3 hosts take calls
    into their handler only on their UI thread, and some lock around their own calls into the
    plug-in and inside restartComponent; the framework calls the handler from whatever thread
    it is on, on Linux mostly its own message thread, which closes that lock into a deadlock.

    So every call is queued here and reaches the host only on its UI thread (the thread that
    gave the controller its handler), with no lock of the module held:
    - when a host call into the module on that thread returns (see HostCallScope);
    - through the host's run loop, when the host has given the editor one, which makes its UI
      thread the framework's message thread;
    - otherwise at the next host call on the UI thread.

    Except after a state or preset load: a host may hold a lock of its own across the whole
    load, several calls into the module long, and take that lock again in restartComponent,
    so nothing queued then may reach it on its UI thread before the load is over. What is
    queued when such a call returns is deferred: the host's run loop delivers it if there is
    one, otherwise the module's delivery thread does, with the restarts merged into one. That
    thread holds no lock of ours and nothing of ours waits for it, so it may wait for the
    host's lock until the load returns. Calls queued later go the usual way meanwhile.

    Queued calls keep their order. Interfaces other than IComponentHandler and
    IComponentHandler2 (the editor's context menus) are the host's own objects. Host calls
    mark themselves with a HostCallScope; the deferred batches go through the DeliveryThread.
*/
class HostCallGate final : public Steinberg::Vst::IComponentHandler,
                           public Steinberg::Vst::IComponentHandler2
{
public:
    /** Stands in for the host's handler; the calling thread is the host's UI thread. */
    static Steinberg::IPtr<HostCallGate> create (Steinberg::Vst::IComponentHandler& host);

    virtual ~HostCallGate();

    HostCallGate (const HostCallGate&) = delete;
    HostCallGate& operator= (const HostCallGate&) = delete;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString name) override;
    Steinberg::tresult PLUGIN_API startGroupEdit() override;
    Steinberg::tresult PLUGIN_API finishGroupEdit() override;

    /** The host no longer takes calls: what is queued is dropped. */
    void close();

    /** How queued calls reach the host. */
    enum class Route
    {
        /** On the host's UI thread at the end of its call, but for what a state load deferred. */
        hostCall,
        /** On the host's UI thread through its run loop. */
        runLoop,
        /** From the module's delivery thread, after a state load. */
        deliveryThread
    };

    /** Delivers what is queued, if this route may now and the thread is the right one. */
    void deliverPending (Route route);

    /** Delivers what is queued for the calling thread's host, in every instance. */
    static void deliverPendingOnThisThread();

    /** Hands what is queued for the calling thread's host, in every instance, to the run loop
        or the delivery thread: the host has just loaded a state and may still hold its lock. */
    static void deferPendingOnThisThread();

    /** Whether the calling thread is the UI thread of any instance's host. */
    static bool isAnyHostsUiThread();

private:
    explicit HostCallGate (Steinberg::Vst::IComponentHandler& host);

    using Call = std::function<void (Steinberg::Vst::IComponentHandler&, Steinberg::Vst::IComponentHandler2*)>;

    struct Queued
    {
        /** Set for a restartComponent, which the delivery thread merges; else call is set. */
        Steinberg::int32 restartFlags = 0;
        Call call;
    };

    Steinberg::tresult enqueue (Queued queued);
    bool tryAddRef() noexcept;
    /** The live instances whose host's UI thread is the calling thread, each held. */
    static std::vector<Steinberg::IPtr<HostCallGate>> gatesOnThisThread();
    bool isRunLoopAttached() const;
    void deferPending();
    /** On the delivery thread: what is queued, with one restart for all. */
    void deliverDeferredBatch();
    /** Arranges a deferred delivery; called without the lock. */
    void scheduleDeferred();
    /** Has the host's run loop deliver what is queued; the caller has set deliveryPosted. */
    void postRunLoopDelivery();

    std::atomic<Steinberg::uint32> refCount {1};
    const std::thread::id uiThread;
    const void* uiThreadId = nullptr;

    std::mutex lock;
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler> host;
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler2> host2;
    std::deque<Queued> pending;
    bool delivering = false;
    bool deliveryPosted = false;
    /** How many of the first calls pending a state load deferred. */
    size_t numDeferred = 0;
};
} // namespace vantrel::vst3
