#pragma once

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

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
    Queued calls keep their order. Interfaces other than IComponentHandler and
    IComponentHandler2 (the editor's context menus) are the host's own objects.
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

    /** Delivers what is queued, if called on the host's UI thread. */
    void deliverPending();

    /** Delivers what is queued for the calling thread's host, in every instance. */
    static void deliverPendingOnThisThread();

    /** Whether the calling thread is the UI thread of any instance's host. */
    static bool isAnyHostsUiThread();

private:
    explicit HostCallGate (Steinberg::Vst::IComponentHandler& host);

    using Call = std::function<void (Steinberg::Vst::IComponentHandler&, Steinberg::Vst::IComponentHandler2*)>;
    Steinberg::tresult enqueue (Call call);
    bool tryAddRef() noexcept;

    std::atomic<Steinberg::uint32> refCount {1};
    const std::thread::id uiThread;
    const void* uiThreadId = nullptr;

    std::mutex lock;
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler> host;
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler2> host2;
    std::deque<Call> pending;
    bool delivering = false;
    bool deliveryPosted = false;
};

/**
    On the stack of every call from a host into the module outside processing. When the
    outermost one on a thread ends, the calls queued for that thread's host are delivered.
    A call that may start work on the plug-in's message thread (a state, a parameter, an
    activation) lets that work finish first, so a latency change it causes is reported before
    it returns.
*/
class HostCallScope final
{
public:
    enum class Settle
    {
        no,
        yes
    };

    explicit HostCallScope (Settle settle = Settle::no);
    ~HostCallScope();

    HostCallScope (const HostCallScope&) = delete;
    HostCallScope& operator= (const HostCallScope&) = delete;
};
} // namespace vantrel::vst3
