// The host's side of every extension it offers, as strict as the interface's definition:
// each call is recorded, and one the definition forbids is a breach.

#include "ClapTestHost.h"

#if defined(CLAP_TEST_HOST_FAILS_TESTS)
#include <gtest/gtest.h>
#endif

#include <cstdio>
#include <cstring>

namespace clap_test
{
/** The host's side of every extension it offers; each call is recorded. */
struct TestHost::Callbacks
{
    // Runs fn on the record under the lock and passes its result on, which is how the timer and
    // descriptor callbacks get their answer. The mutex is not recursive, so fn must not call
    // breach(), recorded() or another callback that records: each takes the same lock and would
    // hang.
    template <typename Fn>
    static auto recording (const clap_host_t* h, Fn&& fn)
    {
        auto& me = self (h);
        const std::lock_guard<std::mutex> guard (me.lock);
        return fn (me.record);
    }

    static void CLAP_ABI requestRestart (const clap_host_t* h)
    {
        // Only the bookkeeping is done under the lock. The save and the restart further down run
        // without it, because the plug-in may call back into the host during either.
        recording (h, [] (Recorded& r)
                   {
                       ++r.restartRequests;
                       r.restartOwed = true;
                       r.restartRequestThreads.push_back (std::this_thread::get_id()); });

        // request_restart() is thread-safe: a host restarts at once only on its main thread.
        auto& me = self (h);
        if (std::this_thread::get_id() != me.mainThread)
            return;

        // The state is saved first, so the snapshot shows the plug-in as it was when it asked, not
        // after a restart.
        if (me.habits.saveInsideRequest)
            me.saveState();

        if (me.habits.restartInsideRequest && me.restartPending())
            me.restart();
    }

    static void CLAP_ABI requestProcess (const clap_host_t*) {}
    static void CLAP_ABI requestCallback (const clap_host_t* h)
    {
        // The flag goes up before the hook runs, so a thread that the hook wakes finds it set.
        self (h).callbackRequested = true;
        if (self (h).onCallbackRequest)
            self (h).onCallbackRequest();
    }

    // A forbidden call is reported and, where breach() returns, still recorded and answered like
    // an allowed one.
    static void CLAP_ABI latencyChanged (const clap_host_t* h)
    {
        auto& me = self (h);
        me.onMainThreadOnly ("latency changed");
        if (me.activating == 0)
            me.breach ("latency changed() outside activate()");

        // The depth is taken before the host reacts, since a restart below can bring another
        // changed() inside this one. The outer call then records 1 and the inner one 2, which
        // deepestChanged keeps.
        const auto depth = ++me.changedDepth;
        recording (h, [depth] (Recorded& r)
                   {
                       r.latencyChanged.push_back (std::this_thread::get_id());
                       r.deepestChanged = std::max (r.deepestChanged, depth); });

        // One reaction per call: restart, read now, or leave the value to be read later. A host
        // that restarts inside changed() but whose activeRate is still 0.0 falls through to the
        // other two.
        if (me.habits.restartInsideChanged && me.activeRate > 0.0)
            me.restart();
        else if (me.habits.readInsideChanged)
            me.readLatency();
        else
            me.latencyToRead = true;

        --me.changedDepth;
    }

    // The interface allows logging from any thread, so there is no thread check, only the lock.
    static void CLAP_ABI log (const clap_host_t* h, clap_log_severity severity, const char* message)
    {
        recording (h, [&] (Recorded& r)
                   { r.logs.emplace_back (severity, message); });
    }

    static bool CLAP_ABI isMainThread (const clap_host_t* h) { return std::this_thread::get_id() == self (h).mainThread; }
    // Every thread but the main one counts as an audio thread here. That is looser than
    // AudioThread::isCurrent(), by which requestFlush() judges its caller.
    static bool CLAP_ABI isAudioThread (const clap_host_t* h) { return !isMainThread (h); }

    static void CLAP_ABI rescan (const clap_host_t* h, clap_param_rescan_flags)
    {
        self (h).onMainThreadOnly ("params rescan");
        recording (h, [] (Recorded& r)
                   { ++r.paramRescans; });
    }

    static void CLAP_ABI clear (const clap_host_t* h, clap_id, clap_param_clear_flags) { self (h).onMainThreadOnly ("params clear"); }

    // The interface lets any thread except an audio one ask for a flush, so onMainThreadOnly()
    // would be too strict here.
    static void CLAP_ABI requestFlush (const clap_host_t* h)
    {
        if (AudioThread::isCurrent())
            self (h).breach ("params request_flush() from an audio thread");

        recording (h, [] (Recorded& r)
                   { ++r.flushRequests; });
    }

    static void CLAP_ABI markDirty (const clap_host_t* h) { self (h).onMainThreadOnly ("state mark_dirty"); }

    static void CLAP_ABI resizeHintsChanged (const clap_host_t*) {}
    static bool CLAP_ABI requestResize (const clap_host_t*, uint32_t, uint32_t) { return false; }
    static bool CLAP_ABI requestShowOrHide (const clap_host_t*) { return false; }
    static void CLAP_ABI closed (const clap_host_t*, bool) {}

    static bool CLAP_ABI registerTimer (const clap_host_t* h, uint32_t period, clap_id* timerId)
    {
        self (h).onMainThreadOnly ("register_timer");
        // The id is written to the caller first and then used as the key, so both sides hold the
        // same one. The lambda returns true so that recording() has a result to pass on.
        const auto add = [&] (Recorded& r)
        {
            *timerId = self (h).nextTimerId++;
            r.timers[*timerId] = period;
            return true;
        };
        return recording (h, add);
    }

    static bool CLAP_ABI unregisterTimer (const clap_host_t* h, clap_id timerId)
    {
        self (h).onMainThreadOnly ("unregister_timer");
        // erase() gives the number of entries removed: 1 for a known timer, 0 for an unknown id or
        // a second removal, which the plug-in sees as false.
        return recording (h, [&] (Recorded& r)
                          { return r.timers.erase (timerId) == 1; });
    }

    static bool CLAP_ABI registerFd (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
    {
        self (h).onMainThreadOnly ("register_fd");
        // emplace() leaves an existing entry alone, so registering a descriptor twice answers
        // false and keeps the first flags. Changing them takes modifyFd().
        return recording (h, [&] (Recorded& r)
                          { return r.fds.emplace (fd, flags).second; });
    }

    static bool CLAP_ABI modifyFd (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
    {
        self (h).onMainThreadOnly ("modify_fd");
        // The count is checked first because fds[fd] would otherwise add an unknown descriptor.
        // The comma expression stores the flags and yields true.
        return recording (h, [&] (Recorded& r)
                          { return r.fds.count (fd) == 1 && (r.fds[fd] = flags, true); });
    }

    static bool CLAP_ABI unregisterFd (const clap_host_t* h, int fd)
    {
        self (h).onMainThreadOnly ("unregister_fd");
        return recording (h, [&] (Recorded& r)
                          { return r.fds.erase (fd) == 1; });
    }
};

// The host structure carries this as its host data, so the object must stay at its address for as
// long as a plug-in holds the structure.
TestHost::TestHost (HostOffers offersIn, RestartHabits habitsIn)
    : offers (offersIn)
    , habits (habitsIn)
    , host {CLAP_VERSION_INIT, this, "Vantrel test host", "Orrisby", "", "1.0", getExtension, nullptr, nullptr, nullptr}
{
    host.request_restart = Callbacks::requestRestart;
    host.request_process = Callbacks::requestProcess;
    host.request_callback = Callbacks::requestCallback;
}

const void* CLAP_ABI TestHost::getExtension (const clap_host_t* h, const char* id)
{
    // The tables are static because a plug-in may keep the pointers it gets. All hosts share them:
    // each callback finds its own host through its first argument.
    static const clap_host_latency_t latency {Callbacks::latencyChanged};
    static const clap_host_latency_t latencyWithoutCallback {nullptr};
    static const clap_host_log_t log {Callbacks::log};
    static const clap_host_thread_check_t threadCheck {Callbacks::isMainThread, Callbacks::isAudioThread};
    static const clap_host_params_t params {Callbacks::rescan, Callbacks::clear, Callbacks::requestFlush};
    static const clap_host_state_t state {Callbacks::markDirty};
    static const clap_host_gui_t gui {Callbacks::resizeHintsChanged, Callbacks::requestResize, Callbacks::requestShowOrHide, Callbacks::requestShowOrHide, Callbacks::closed};
    static const clap_host_timer_support_t timers {Callbacks::registerTimer, Callbacks::unregisterTimer};
    static const clap_host_posix_fd_support_t fds {Callbacks::registerFd, Callbacks::modifyFd, Callbacks::unregisterFd};

    // A request made too early is a breach, but where breach() returns it is still answered below.
    auto& me = self (h);
    if (me.creating)
        me.breach (std::string ("get_extension(") + id + ") before init()");

    const auto& o = me.offers;
    const auto is = [id] (const char* name)
    { return std::strcmp (id, name) == 0; };

    // An offered extension may still have a null changed(), so a plug-in has to check the table
    // and then the function in it.
    if (is (CLAP_EXT_LATENCY) && o.latency)
        return o.latencyCallback ? &latency : &latencyWithoutCallback;
    if (is (CLAP_EXT_LOG) && o.log)
        return &log;
    if (is (CLAP_EXT_THREAD_CHECK) && o.threadCheck)
        return &threadCheck;
    if (is (CLAP_EXT_PARAMS) && o.params)
        return &params;
    if (is (CLAP_EXT_STATE) && o.state)
        return &state;
    if (is (CLAP_EXT_GUI) && o.gui)
        return &gui;
    if (is (CLAP_EXT_TIMER_SUPPORT) && o.timerSupport)
        return &timers;
    if (is (CLAP_EXT_POSIX_FD_SUPPORT) && o.posixFdSupport)
        return &fds;
    // An unknown extension and one this host was told not to offer look the same to the plug-in:
    // null.
    return nullptr;
}

// Returns a copy made under the lock, so a test can read it while other threads go on recording.
// The copy does not follow later calls.
TestHost::Recorded TestHost::recorded() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return record;
}

// The inner scope releases the lock before breach(), which takes it again; holding it across that
// call would deadlock. One wrong call lands in two lists, offMainThreadCalls and breaches.
void TestHost::onMainThreadOnly (const char* what)
{
    if (std::this_thread::get_id() != mainThread)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            record.offMainThreadCalls.emplace_back (what);
        }
        breach (std::string (what) + " off the main thread");
    }
}

void TestHost::breach (const std::string& what)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        record.breaches.push_back (what);
    }

#if defined(CLAP_TEST_HOST_FAILS_TESTS)
    // This failure is not fatal, so the callback returns to the plug-in and the test runs on.
    ADD_FAILURE() << "the plug-in broke the CLAP interface: " << what;
#else
    std::fprintf (stderr, "the plug-in broke the CLAP interface: %s\n", what.c_str());
    // The trap ends the process without the usual clean-up, so the message is pushed out first.
    std::fflush (stderr);
    __builtin_trap();
#endif
}
} // namespace clap_test
