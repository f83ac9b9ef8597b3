#include "helpers/SingleChange.h"
#include "helpers/StrictHandler.h"
#include "helpers/Vst3Fixtures.h"

#include <helpers/SettingsSandbox.h>
#include <helpers/Watchdog.h>
#include <pluginterfaces/gui/iplugview.h>

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

// With its editor open, a host offers the plug-in its run loop; a delay change that starts on
// no host call (here, arriving with the audio) must then reach the host through that loop, on
// its UI thread, without waiting for the host to call the plug-in.

namespace
{
/** The host's run loop and plug-in frame, run by the test's thread, the host's UI thread.
    Host-owned, so the reference count is not acted on. */
class HostRunLoop final : public Linux::IRunLoop, public IPlugFrame
{
public:
    virtual ~HostRunLoop() = default;

    tresult PLUGIN_API queryInterface (const TUID queriedId, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queriedId, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (this);
            return kResultOk;
        }

        if (FUnknownPrivate::iidEqual (queriedId, IPlugFrame::iid) || FUnknownPrivate::iidEqual (queriedId, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({handler, fd});
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& entry)
                                        { return entry.first == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
    {
        timers.push_back (handler);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override { return view->onSize (newSize); }

    /** Runs the loop until done() or the time is up; true if done() came true. */
    bool runUntil (const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;

        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;

            runOnce();
        }

        return true;
    }

private:
    void runOnce()
    {
        std::vector<pollfd> descriptors;

        for (const auto& entry : handlers)
            descriptors.push_back ({entry.second, POLLIN, 0});

        if (::poll (descriptors.data(), static_cast<nfds_t> (descriptors.size()), 10) <= 0)
        {
            for (auto* timer : std::vector<Linux::ITimerHandler*> (timers))
                timer->onTimer();

            return;
        }

        // A handler may register or unregister others while it runs.
        const auto ready = handlers;

        for (const auto& descriptor : descriptors)
            if (descriptor.revents != 0)
                for (const auto& entry : ready)
                    if (entry.second == descriptor.fd && std::find (handlers.begin(), handlers.end(), entry) != handlers.end())
                        entry.first->onFDIsSet (entry.second);
    }

    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<Linux::ITimerHandler*> timers;
};

/** The host's window on a display connection of its own. */
struct HostWindow
{
    HostWindow()
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        // The test display has no window manager; a desktop's would have made these, and the
        // framework uses them without creating them.
        for (const auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            XInternAtom (display, name, False);

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 800, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;

        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    Display* display = nullptr;
    Window window = 0;
};

using Vst3RunLoopTest = Vst3ModuleTest;
} // namespace

TEST_F (Vst3RunLoopTest, ADelayChangeArrivingWithAudioReachesTheHostThroughItsRunLoop)
{
    const Watchdog watchdog ("the run loop test", std::chrono::seconds (30));
    const SettingsSandbox settings;
    HostWindow window;
    ASSERT_NE (window.display, nullptr) << "no X display";

    const IPtr<StrictHandler> handler = owned (new StrictHandler());
    auto plugin = handler->callIn ([this, &handler]
                                   { return std::make_unique<PluginInstance> (module, PluginInstance::Connection::direct, static_cast<IComponentHandler*> (handler.get())); });
    ASSERT_TRUE (plugin->isReady()) << plugin->getError();
    handler->watch (&plugin->processor());
    ASSERT_TRUE (handler->callIn ([&plugin]
                                  { return plugin->activate (48000.0); }));

    HostRunLoop loop;
    IPtr<IPlugView> view = owned (handler->callIn ([&plugin]
                                                   { return plugin->controller().createView (ViewType::kEditor); }));
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->setFrame (&loop), kResultOk);
    ASSERT_EQ (view->attached (reinterpret_cast<void*> (window.window), kPlatformTypeX11EmbedWindowID), kResultOk);
    loop.runUntil ([]
                   { return false; },
                   std::chrono::milliseconds (300));

    const auto reportsBefore = handler->latencyReports().size();

    std::thread audio ([&plugin]
                       {
                           auto& processor = plugin->processor();
                           processor.setProcessing (true);
                           SingleChange change {delayParameterId, normalisedDelay (350)};
                           ProcessData flush;
                           flush.inputParameterChanges = &change;
                           processor.process (flush);
                           processor.setProcessing (false); });
    audio.join();

    // Only the run loop runs: no call of the host into the plug-in.
    EXPECT_TRUE (loop.runUntil ([&]
                                { return handler->latencyReports().size() > reportsBefore; },
                                std::chrono::seconds (5)))
        << "the latency change did not come through the run loop";

    if (handler->latencyReports().size() > reportsBefore)
    {
        EXPECT_EQ (handler->latencyReports().back(), 16800u);
    }

    handler->callIn ([&view]
                     { view->removed(); });
    view = nullptr;

    // The framework inside the module shuts down when its last object goes, and asserts when
    // that happens off its message thread (the module's own again, once the editor is closed)
    // while its image cache's timer still runs: the cache lets go of the editor's images five
    // seconds after their last use, checking every two.
    std::this_thread::sleep_for (std::chrono::seconds (8));

    handler->callIn ([&plugin]
                     { plugin.reset(); });
    // Connecting the controller, before the editor brought the run loop, was a state load:
    // its parameter restart came from the module's thread after it returned.
    EXPECT_EQ (handler->callsOffTheUiThread (kParamValuesChanged), std::vector<std::string> {}) << "the component handler was called off the host's UI thread";
}
