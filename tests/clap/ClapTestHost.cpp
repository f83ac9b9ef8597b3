/*
 * Drives one CLAP plug-in through its life as a host does and does the host's main-thread work.
 * createPlugin() takes the factory from the one ClapModule and sets instance, which the other
 * calls go through, so it has to come first. activate() and restart() keep the rate and the
 * latency the host last read in step with the plug-in. pump() and sleepAndServe() answer callback
 * requests, timers and descriptors, the first in short steps, the second asleep until something is
 * due. The record is changed here only under lock, and the loops work on copies of it.
 */
#include "ClapTestHost.h"

// The host's plumbing: loading the module, the plug-in's lifecycle as hosts drive it, and the
// main thread's loop. The host's side of the interface is in ClapHostCallbacks.cpp.

#if !defined(_WIN32)
#include <poll.h>
#include <unistd.h>
#endif

#include <cstring>

namespace clap_test
{
ClapModule& ClapModule::get()
{
    // Loaded on first use and kept until the program ends. If the constructor throws, the static
    // is not set, and the next get() tries again.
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
    // The body runs before the members are destroyed, so library still holds the module while
    // deinit() runs.
    entryPoint->deinit();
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
    // Cleared before init(), from where the plug-in may ask for host extensions; the flag marks
    // just the time inside create_plugin.
    creating = false;

    if (instance == nullptr)
        throw std::runtime_error ("the factory made no plug-in");

    if (!instance->init (instance))
        throw std::runtime_error ("the plug-in did not initialise");

    return *instance;
}

void TestHost::destroyPlugin()
{
    // instance is null before destroy() runs, so a second call does nothing, and neither does a
    // call when no plug-in was made.
    if (auto* plugin = std::exchange (instance, nullptr))
        plugin->destroy (plugin);
}

bool TestHost::activate (double sampleRate, uint32_t maxFrames)
{
    activeRate = sampleRate;
    activeMaxFrames = maxFrames;

    // A count and not a flag: a host that restarts inside changed() activates again while this
    // call is still on the stack.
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
    // latency() calls into the plug-in, so it runs before the lock is taken; the mutex is not
    // recursive.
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
        // Cleared before the restart, so a request made during it stays owed. The braces release
        // the lock, which activate() takes again through readLatency().
        const std::lock_guard<std::mutex> guard (lock);
        record.restartOwed = false;
    }

    // deactivate() sets activeRate to 0, so the rate is kept first.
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
    // The parameter runs from 0 to 1 over one second: 250 ms becomes 0.25.
    in.addParamValue (delayParamId, milliseconds / 1000.0);
    OutputEvents out;
    extension<clap_plugin_params_t> (CLAP_EXT_PARAMS).flush (instance, in.get(), out.get());
}

//==============================================================================
void TestHost::pump (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    // The body runs before the time is checked, so pump(0ms) still does one full pass, without
    // sleeping.
    do
    {
        if (instance == nullptr)
            return;

        // exchange() clears the request before the call, so one made during on_main_thread() is
        // kept for the next pass.
        if (callbackRequested.exchange (false))
            instance->on_main_thread (instance);

        if (latencyToRead && activeRate > 0.0)
            readLatency();

        if ((habits.restartFromMainLoop || habits.restartInsideRequest) && restartPending())
            restart();

        // Works on a copy, so callbacks may register or drop timers and descriptors while the
        // loops run. Timers fire on each pass, whatever their period.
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
        // A callback takes up the whole pass; descriptors and timers wait for the next call.
        return;
    }

    const auto state = instance != nullptr ? recorded() : Recorded {};
    std::vector<pollfd> fds;
    for (const auto& [fd, flags] : state.fds)
        fds.push_back ({fd, POLLIN, 0});
    // wakeFd goes last, so back() finds it after poll() and pop_back() leaves only the plug-in's
    // descriptors.
    fds.push_back ({wakeFd, POLLIN, 0});

    auto timeoutMs = -1;
    if (!state.timers.empty())
    {
        auto period = state.timers.begin()->second;
        for (const auto& [id, p] : state.timers)
            period = std::min (period, p);

        const auto due = timersRan + std::chrono::milliseconds (period);
        // With periods of 50 and 20 ms and the last run 5 ms ago, the sleep is 15 ms. An overdue
        // timer would give a negative number, which poll() takes as no limit, hence the floor at
        // 0.
        timeoutMs = static_cast<int> (std::max<long long> (0, std::chrono::duration_cast<std::chrono::milliseconds> (due - std::chrono::steady_clock::now()).count()));
    }

    if (poll (fds.data(), fds.size(), timeoutMs) < 0)
        return;

    if ((fds.back().revents & POLLIN) != 0)
    {
        char drained[64];
        // Empties the descriptor so that old wake-ups do not end the next sleep. The loop ends
        // only when read() finds nothing or fails, so wakeFd has to be non-blocking.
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
        // Set before the callbacks, so the time they take counts towards the next period. All
        // timers run together.
        timersRan = std::chrono::steady_clock::now();
        for (const auto& [id, period] : state.timers)
            extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT).on_timer (instance, id);
    }
}

#endif

} // namespace clap_test
