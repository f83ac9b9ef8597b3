#include "ClapTestHost.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#if defined(CLAP_TEST_HOST_FAILS_TESTS)
#include <gtest/gtest.h>
#endif

#include <cstdio>
#include <cstring>
#include <future>

namespace clap_test
{
namespace
{
    thread_local bool onAudioThread = false;
} // namespace

AudioThread::AudioThread() noexcept { onAudioThread = true; }
AudioThread::~AudioThread() noexcept { onAudioThread = false; }
bool AudioThread::isCurrent() noexcept { return onAudioThread; }

ClapModule& ClapModule::get()
{
    static ClapModule module;
    return module;
}

ClapModule::ClapModule()
{
    // The path is relative to this program's folder, so it reads the same under Wine.
    const auto file = getTestProgramFolder() / VANTREL_CLAP_MODULE;
    library = std::make_unique<ModuleLibrary> (file);
    if (!library->isLoaded())
        throw std::runtime_error ("cannot load the module: " + library->getError());

    entryPoint = library->getData<const clap_plugin_entry_t> ("clap_entry");
    if (entryPoint == nullptr || !entryPoint->init (file.string().c_str()))
        throw std::runtime_error ("the module has no working clap_entry");

    pluginFactory = static_cast<const clap_plugin_factory_t*> (entryPoint->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (pluginFactory == nullptr)
        throw std::runtime_error ("the module has no plug-in factory");
}

ClapModule::~ClapModule()
{
    entryPoint->deinit();
}

//==============================================================================
/** The host's side of every extension it offers; each call is recorded. */
struct TestHost::Callbacks
{
    template <typename Fn>
    static auto recording (const clap_host_t* h, Fn&& fn)
    {
        auto& me = self (h);
        const std::lock_guard<std::mutex> guard (me.lock);
        return fn (me.record);
    }

    static void CLAP_ABI requestRestart (const clap_host_t* h)
    {
        recording (h, [] (Recorded& r)
                   {
                       ++r.restartRequests;
                       r.restartOwed = true;
                       r.restartRequestThreads.push_back (std::this_thread::get_id()); });

        // request_restart() is thread-safe: a host restarts at once only on its main thread.
        auto& me = self (h);
        if (std::this_thread::get_id() != me.mainThread)
            return;

        if (me.habits.saveInsideRequest)
            me.saveState();

        if (me.habits.restartInsideRequest && me.restartPending())
            me.restart();
    }

    static void CLAP_ABI requestProcess (const clap_host_t*) {}
    static void CLAP_ABI requestCallback (const clap_host_t* h)
    {
        self (h).callbackRequested = true;
        if (self (h).onCallbackRequest)
            self (h).onCallbackRequest();
    }

    static void CLAP_ABI latencyChanged (const clap_host_t* h)
    {
        auto& me = self (h);
        me.onMainThreadOnly ("latency changed");
        if (me.activating == 0)
            me.breach ("latency changed() outside activate()");

        const auto depth = ++me.changedDepth;
        recording (h, [depth] (Recorded& r)
                   {
                       r.latencyChanged.push_back (std::this_thread::get_id());
                       r.deepestChanged = std::max (r.deepestChanged, depth); });

        if (me.habits.restartInsideChanged && me.activeRate > 0.0)
            me.restart();
        else if (me.habits.readInsideChanged)
            me.readLatency();
        else
            me.latencyToRead = true;

        --me.changedDepth;
    }

    static void CLAP_ABI log (const clap_host_t* h, clap_log_severity severity, const char* message)
    {
        recording (h, [&] (Recorded& r)
                   { r.logs.emplace_back (severity, message); });
    }

    static bool CLAP_ABI isMainThread (const clap_host_t* h) { return std::this_thread::get_id() == self (h).mainThread; }
    static bool CLAP_ABI isAudioThread (const clap_host_t* h) { return !isMainThread (h); }

    static void CLAP_ABI rescan (const clap_host_t* h, clap_param_rescan_flags)
    {
        self (h).onMainThreadOnly ("params rescan");
        recording (h, [] (Recorded& r)
                   { ++r.paramRescans; });
    }

    static void CLAP_ABI clear (const clap_host_t* h, clap_id, clap_param_clear_flags) { self (h).onMainThreadOnly ("params clear"); }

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
        return recording (h, [&] (Recorded& r)
                          { return r.timers.erase (timerId) == 1; });
    }

    static bool CLAP_ABI registerFd (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
    {
        self (h).onMainThreadOnly ("register_fd");
        return recording (h, [&] (Recorded& r)
                          { return r.fds.emplace (fd, flags).second; });
    }

    static bool CLAP_ABI modifyFd (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
    {
        self (h).onMainThreadOnly ("modify_fd");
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

TestHost::TestHost (HostOffers offersIn, RestartHabits habitsIn)
    : offers (offersIn)
    , habits (habitsIn)
    , host {CLAP_VERSION_INIT, this, "Vantrel test host", "Orrisby", "", "1.0", getExtension, nullptr, nullptr, nullptr}
{
    host.request_restart = Callbacks::requestRestart;
    host.request_process = Callbacks::requestProcess;
    host.request_callback = Callbacks::requestCallback;
}

TestHost::~TestHost()
{
    destroyPlugin();
}

const clap_plugin_t& TestHost::createPlugin()
{
    const auto& factory = ClapModule::get().factory();
    creating = true;
    instance = factory.create_plugin (&factory, &host, "org.Orrisby.Vantrel");
    creating = false;

    if (instance == nullptr)
        throw std::runtime_error ("the factory made no plug-in");

    if (!instance->init (instance))
        throw std::runtime_error ("the plug-in did not initialise");

    return *instance;
}

void TestHost::destroyPlugin()
{
    if (auto* plugin = std::exchange (instance, nullptr))
        plugin->destroy (plugin);
}

bool TestHost::activate (double sampleRate, uint32_t maxFrames)
{
    activeRate = sampleRate;
    activeMaxFrames = maxFrames;

    ++activating;
    const auto activated = instance->activate (instance, sampleRate, 1, maxFrames);
    --activating;

    if (!activated)
    {
        activeRate = 0.0;
        return false;
    }

    // Hosts read the latency of every activation.
    readLatency();
    return true;
}

void TestHost::deactivate()
{
    activeRate = 0.0;
    instance->deactivate (instance);
}

void TestHost::readLatency()
{
    latencyToRead = false;
    const auto value = latency();
    const std::lock_guard<std::mutex> guard (lock);
    record.hostLatency = value;
}

bool TestHost::restartPending() const
{
    const auto r = recorded();
    return activeRate > 0.0 && activating == 0 && r.restartOwed;
}

void TestHost::restart()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        record.restartOwed = false;
    }

    const auto rate = activeRate;
    deactivate();
    activate (rate, activeMaxFrames);

    const std::lock_guard<std::mutex> guard (lock);
    ++record.restartsDone;
}

std::vector<char> TestHost::saveState() const
{
    struct Out
    {
        static int64_t CLAP_ABI write (const clap_ostream_t* s, const void* buffer, uint64_t size)
        {
            auto& bytes = *static_cast<std::vector<char>*> (s->ctx);
            bytes.insert (bytes.end(), static_cast<const char*> (buffer), static_cast<const char*> (buffer) + size);
            return static_cast<int64_t> (size);
        }
    };

    std::vector<char> bytes;
    const clap_ostream_t stream {&bytes, Out::write};
    if (!extension<clap_plugin_state_t> (CLAP_EXT_STATE).save (instance, &stream))
        throw std::runtime_error ("the plug-in saved no state");
    return bytes;
}

bool TestHost::loadState (const std::vector<char>& state)
{
    struct In
    {
        const std::vector<char>& bytes;
        size_t position = 0;

        static int64_t CLAP_ABI read (const clap_istream_t* s, void* buffer, uint64_t size)
        {
            auto& self = *static_cast<In*> (s->ctx);
            const auto n = std::min<uint64_t> (size, self.bytes.size() - self.position);
            if (n > 0)
                std::memcpy (buffer, self.bytes.data() + self.position, n);
            self.position += n;
            return static_cast<int64_t> (n);
        }
    };

    In in {state};
    const clap_istream_t stream {&in, In::read};
    return extension<clap_plugin_state_t> (CLAP_EXT_STATE).load (instance, &stream);
}

std::vector<char> stateWithDelay (int milliseconds)
{
    TestHost maker;
    maker.createPlugin();
    maker.flushDelay (milliseconds);
    return maker.saveState();
}

uint32_t TestHost::latency() const
{
    return extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY).get (instance);
}

double TestHost::delayValue() const
{
    double value = -1.0;
    if (!extension<clap_plugin_params_t> (CLAP_EXT_PARAMS).get_value (instance, delayParamId, &value))
        throw std::runtime_error ("no value for the delay parameter");
    return value;
}

void TestHost::flushDelay (int milliseconds)
{
    InputEvents in;
    in.addParamValue (delayParamId, milliseconds / 1000.0);
    OutputEvents out;
    extension<clap_plugin_params_t> (CLAP_EXT_PARAMS).flush (instance, in.get(), out.get());
}

TestHost::Recorded TestHost::recorded() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return record;
}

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
    ADD_FAILURE() << "the plug-in broke the CLAP interface: " << what;
#else
    std::fprintf (stderr, "the plug-in broke the CLAP interface: %s\n", what.c_str());
    std::fflush (stderr);
    __builtin_trap();
#endif
}

//==============================================================================
void TestHost::pump (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    do
    {
        if (instance == nullptr)
            return;

        if (callbackRequested.exchange (false))
            instance->on_main_thread (instance);

        if (latencyToRead && activeRate > 0.0)
            readLatency();

        if ((habits.restartFromMainLoop || habits.restartInsideRequest) && restartPending())
            restart();

        const auto state = recorded();

        if (!state.timers.empty())
        {
            const auto& timerSupport = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
            for (const auto& [id, period] : state.timers)
                timerSupport.on_timer (instance, id);
        }

#if defined(_WIN32)
        dispatchHostMessages();
#else
        if (!state.fds.empty())
        {
            std::vector<pollfd> ready;
            for (const auto& [fd, flags] : state.fds)
                ready.push_back ({fd, POLLIN, 0});

            if (poll (ready.data(), ready.size(), 0) > 0)
            {
                const auto& fdSupport = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
                for (const auto& p : ready)
                    if ((p.revents & POLLIN) != 0)
                        fdSupport.on_fd (instance, p.fd, CLAP_POSIX_FD_READ);
            }
        }
#endif

        if (std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (2ms);
    } while (std::chrono::steady_clock::now() < end);
}

bool TestHost::pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;

    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        pump (2ms);
    }

    return true;
}

#if !defined(_WIN32)
void TestHost::sleepAndServe (int wakeFd)
{
    if (instance != nullptr && callbackRequested.exchange (false))
    {
        instance->on_main_thread (instance);
        return;
    }

    const auto state = instance != nullptr ? recorded() : Recorded {};
    std::vector<pollfd> fds;
    for (const auto& [fd, flags] : state.fds)
        fds.push_back ({fd, POLLIN, 0});
    fds.push_back ({wakeFd, POLLIN, 0});

    auto timeoutMs = -1;
    if (!state.timers.empty())
    {
        auto period = state.timers.begin()->second;
        for (const auto& [id, p] : state.timers)
            period = std::min (period, p);

        const auto due = timersRan + std::chrono::milliseconds (period);
        timeoutMs = static_cast<int> (std::max<long long> (0, std::chrono::duration_cast<std::chrono::milliseconds> (due - std::chrono::steady_clock::now()).count()));
    }

    if (poll (fds.data(), fds.size(), timeoutMs) < 0)
        return;

    if ((fds.back().revents & POLLIN) != 0)
    {
        char drained[64];
        while (read (wakeFd, drained, sizeof (drained)) > 0)
        {
        }
    }

    if (instance == nullptr)
        return;

    fds.pop_back();
    for (const auto& p : fds)
        if ((p.revents & POLLIN) != 0)
            extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT).on_fd (instance, p.fd, CLAP_POSIX_FD_READ);

    if (!state.timers.empty() && timeoutMs >= 0 && std::chrono::steady_clock::now() >= timersRan + std::chrono::milliseconds (timeoutMs))
    {
        timersRan = std::chrono::steady_clock::now();
        for (const auto& [id, period] : state.timers)
            extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT).on_timer (instance, id);
    }
}

//==============================================================================
SleepingHost::SleepingHost (HostOffers offers)
{
    if (pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error ("no pipe for the host's main loop");

    std::promise<void> started;
    auto ready = started.get_future();
    thread = std::thread ([this, offers, &started]
                          {
                              // Made here, so this thread is the host's main thread.
                              TestHost mainHost (offers);
                              mainHost.onCallbackRequest = [this] { wake(); };
                              host = &mainHost;
                              started.set_value();

                              for (;;)
                              {
                                  std::vector<std::function<void (TestHost&)>> due;
                                  {
                                      const std::lock_guard<std::mutex> guard (lock);
                                      due.swap (tasks);
                                      if (due.empty() && quit)
                                          break;
                                  }

                                  for (auto& task : due)
                                      task (mainHost);

                                  if (due.empty())
                                      mainHost.sleepAndServe (wakePipe[0]);
                              }

                              mainHost.destroyPlugin(); });
    ready.wait();
}

SleepingHost::~SleepingHost()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        quit = true;
    }
    wake();
    thread.join();

    for (auto fd : wakePipe)
        close (fd);
}

void SleepingHost::wake() noexcept
{
    const char byte = 0;
    [[maybe_unused]] const auto written = write (wakePipe[1], &byte, 1);
}

void SleepingHost::onMainThread (const std::function<void (TestHost&)>& fn)
{
    std::promise<void> done;
    auto finished = done.get_future();
    {
        const std::lock_guard<std::mutex> guard (lock);
        tasks.push_back ([&] (TestHost& onHost)
                         {
                             try
                             {
                                 fn (onHost);
                                 done.set_value();
                             }
                             catch (...)
                             {
                                 done.set_exception (std::current_exception());
                             } });
    }
    wake();
    finished.get();
}

#endif

//==============================================================================
const void* CLAP_ABI TestHost::getExtension (const clap_host_t* h, const char* id)
{
    static const clap_host_latency_t latency {Callbacks::latencyChanged};
    static const clap_host_latency_t latencyWithoutCallback {nullptr};
    static const clap_host_log_t log {Callbacks::log};
    static const clap_host_thread_check_t threadCheck {Callbacks::isMainThread, Callbacks::isAudioThread};
    static const clap_host_params_t params {Callbacks::rescan, Callbacks::clear, Callbacks::requestFlush};
    static const clap_host_state_t state {Callbacks::markDirty};
    static const clap_host_gui_t gui {Callbacks::resizeHintsChanged, Callbacks::requestResize, Callbacks::requestShowOrHide, Callbacks::requestShowOrHide, Callbacks::closed};
    static const clap_host_timer_support_t timers {Callbacks::registerTimer, Callbacks::unregisterTimer};
    static const clap_host_posix_fd_support_t fds {Callbacks::registerFd, Callbacks::modifyFd, Callbacks::unregisterFd};

    auto& me = self (h);
    if (me.creating)
        me.breach (std::string ("get_extension(") + id + ") before init()");

    const auto& o = me.offers;
    const auto is = [id] (const char* name)
    { return std::strcmp (id, name) == 0; };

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
    return nullptr;
}

clap_process_t makeProcess (uint32_t frames, const clap_audio_buffer_t& in, clap_audio_buffer_t& out, const clap_input_events_t* inEvents, const clap_output_events_t* outEvents, int64_t steadyTime)
{
    clap_process_t process {};
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.audio_inputs = &in;
    process.audio_outputs = &out;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = inEvents;
    process.out_events = outEvents;
    return process;
}

clap_process_status processOnAudioThread (const clap_plugin_t& plugin, const InputEvents& events, uint32_t frames)
{
    std::vector<float> left (frames), right (frames);
    float* channels[] = {left.data(), right.data()};
    clap_audio_buffer_t in {channels, nullptr, 2, 0, 0};
    clap_audio_buffer_t out {channels, nullptr, 2, 0, 0};
    OutputEvents outEvents;
    const auto process = makeProcess (frames, in, out, events.get(), outEvents.get());

    clap_process_status status = CLAP_PROCESS_ERROR;
    const auto runBlock = [&]
    {
        const AudioThread marked;
        if (plugin.start_processing (&plugin))
        {
            status = plugin.process (&plugin, &process);
            plugin.stop_processing (&plugin);
        }
    };

    std::thread audio (runBlock);
    audio.join();
    return status;
}

//==============================================================================
void InputEvents::addParamValue (clap_id id, double value, uint32_t time)
{
    clap_event_param_value_t event {};
    event.header = {sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    event.cookie = nullptr;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    events.push_back (event);
}

uint32_t CLAP_ABI InputEvents::size (const clap_input_events_t* l)
{
    return static_cast<uint32_t> (static_cast<const InputEvents*> (l->ctx)->events.size());
}

const clap_event_header_t* CLAP_ABI InputEvents::get (const clap_input_events_t* l, uint32_t index)
{
    return &static_cast<const InputEvents*> (l->ctx)->events.at (index).header;
}

bool CLAP_ABI OutputEvents::tryPush (const clap_output_events_t* l, const clap_event_header_t* event)
{
    auto& self = *static_cast<OutputEvents*> (l->ctx);

    if (event->type == CLAP_EVENT_PARAM_VALUE)
    {
        const auto& value = *reinterpret_cast<const clap_event_param_value_t*> (event);
        self.events.push_back ({event->type, value.param_id, value.value});
    }
    else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END)
    {
        const auto& gesture = *reinterpret_cast<const clap_event_param_gesture_t*> (event);
        self.events.push_back ({event->type, gesture.param_id, 0.0});
    }

    return true;
}
} // namespace clap_test
