#include "ClapTestHost.h"

#include <dlfcn.h>
#include <poll.h>

#include <cstring>

namespace clap_test
{
ClapModule& ClapModule::get()
{
    static ClapModule module;
    return module;
}

ClapModule::ClapModule()
{
    handle = dlopen (VANTREL_CLAP_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw std::runtime_error (std::string ("cannot load the module: ") + dlerror());

    entryPoint = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    if (entryPoint == nullptr || !entryPoint->init (VANTREL_CLAP_MODULE))
        throw std::runtime_error ("the module has no working clap_entry");

    pluginFactory = static_cast<const clap_plugin_factory_t*> (entryPoint->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (pluginFactory == nullptr)
        throw std::runtime_error ("the module has no plug-in factory");
}

ClapModule::~ClapModule()
{
    entryPoint->deinit();
    dlclose (handle);
}

//==============================================================================
TestHost::TestHost (HostOffers offersIn)
    : offers (offersIn)
    , host {CLAP_VERSION_INIT, this, "Vantrel test host", "Orrisby", "", "1.0", getExtension, nullptr, nullptr, nullptr}
{
    host.request_restart = [] (const clap_host_t* h)
    {
        auto& me = self (h);
        const std::lock_guard<std::mutex> guard (me.lock);
        ++me.record.restartRequests;
    };
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h)
    { self (h).callbackRequested = true; };
}

TestHost::~TestHost()
{
    destroyPlugin();
}

const clap_plugin_t& TestHost::createPlugin()
{
    const auto& factory = ClapModule::get().factory();
    instance = factory.create_plugin (&factory, &host, "org.Orrisby.Vantrel");

    if (instance == nullptr)
        throw std::runtime_error ("the factory made no plug-in");
    if (!instance->init (instance))
        throw std::runtime_error ("the plug-in did not initialise");

    return *instance;
}

void TestHost::destroyPlugin()
{
    if (instance != nullptr)
        std::exchange (instance, nullptr)->destroy (instance);
}

bool TestHost::activate (double sampleRate, uint32_t maxFrames)
{
    return instance->activate (instance, sampleRate, 1, maxFrames);
}

void TestHost::deactivate()
{
    instance->deactivate (instance);
}

uint32_t TestHost::latency() const
{
    return extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY).get (instance);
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
        const std::lock_guard<std::mutex> guard (lock);
        record.offMainThreadCalls.emplace_back (what);
    }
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

        const auto state = recorded();

        if (!state.timers.empty())
        {
            const auto& timerSupport = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
            for (const auto& [id, period] : state.timers)
                timerSupport.on_timer (instance, id);
        }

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

//==============================================================================
const void* CLAP_ABI TestHost::getExtension (const clap_host_t* h, const char* id)
{
    static const clap_host_latency_t latency {[] (const clap_host_t* hh)
                                              {
                                                  auto& me = self (hh);
                                                  me.onMainThreadOnly ("latency changed");
                                                  const std::lock_guard<std::mutex> guard (me.lock);
                                                  me.record.latencyChanged.push_back (std::this_thread::get_id());
                                              }};

    static const clap_host_latency_t latencyWithoutCallback {nullptr};

    static const clap_host_log_t log {[] (const clap_host_t* hh, clap_log_severity severity, const char* message)
                                      {
                                          auto& me = self (hh);
                                          const std::lock_guard<std::mutex> guard (me.lock);
                                          me.record.logs.emplace_back (severity, message);
                                      }};

    static const clap_host_thread_check_t threadCheck {
        [] (const clap_host_t* hh)
        { return std::this_thread::get_id() == self (hh).mainThread; },
        [] (const clap_host_t* hh)
        { return std::this_thread::get_id() != self (hh).mainThread; }};

    static const clap_host_params_t params {
        [] (const clap_host_t* hh, clap_param_rescan_flags)
        {
            auto& me = self (hh);
            me.onMainThreadOnly ("params rescan");
            const std::lock_guard<std::mutex> guard (me.lock);
            ++me.record.paramRescans;
        },
        [] (const clap_host_t* hh, clap_id, clap_param_clear_flags)
        { self (hh).onMainThreadOnly ("params clear"); },
        [] (const clap_host_t* hh)
        {
            auto& me = self (hh);
            const std::lock_guard<std::mutex> guard (me.lock);
            ++me.record.flushRequests;
        }};

    static const clap_host_state_t state {[] (const clap_host_t* hh)
                                          { self (hh).onMainThreadOnly ("state mark_dirty"); }};

    static const clap_host_gui_t gui {
        [] (const clap_host_t*) {},
        [] (const clap_host_t*, uint32_t, uint32_t)
        { return false; },
        [] (const clap_host_t*)
        { return false; },
        [] (const clap_host_t*)
        { return false; },
        [] (const clap_host_t*, bool) {}};

    static const clap_host_timer_support_t timers {
        [] (const clap_host_t* hh, uint32_t period, clap_id* timerId)
        {
            auto& me = self (hh);
            me.onMainThreadOnly ("register_timer");
            const std::lock_guard<std::mutex> guard (me.lock);
            *timerId = me.nextTimerId++;
            me.record.timers[*timerId] = period;
            return true;
        },
        [] (const clap_host_t* hh, clap_id timerId)
        {
            auto& me = self (hh);
            me.onMainThreadOnly ("unregister_timer");
            const std::lock_guard<std::mutex> guard (me.lock);
            return me.record.timers.erase (timerId) == 1;
        }};

    static const clap_host_posix_fd_support_t fds {
        [] (const clap_host_t* hh, int fd, clap_posix_fd_flags_t flags)
        {
            auto& me = self (hh);
            me.onMainThreadOnly ("register_fd");
            const std::lock_guard<std::mutex> guard (me.lock);
            return me.record.fds.emplace (fd, flags).second;
        },
        [] (const clap_host_t* hh, int fd, clap_posix_fd_flags_t flags)
        {
            auto& me = self (hh);
            me.onMainThreadOnly ("modify_fd");
            const std::lock_guard<std::mutex> guard (me.lock);
            me.record.fds[fd] = flags;
            return true;
        },
        [] (const clap_host_t* hh, int fd)
        {
            auto& me = self (hh);
            me.onMainThreadOnly ("unregister_fd");
            const std::lock_guard<std::mutex> guard (me.lock);
            return me.record.fds.erase (fd) == 1;
        }};

    const auto& o = self (h).offers;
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
