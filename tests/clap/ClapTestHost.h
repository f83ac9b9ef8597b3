#pragma once

#include <abi/clap_abi.h>
#include <helpers/ModuleLibrary.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace clap_test
{
using namespace std::chrono_literals;

/** The built module, loaded once through clap_entry as a host loads it. */
class ClapModule final
{
public:
    static ClapModule& get();

    const clap_plugin_entry_t& entry() const noexcept { return *entryPoint; }
    const clap_plugin_factory_t& factory() const noexcept { return *pluginFactory; }

    ~ClapModule();

private:
    ClapModule();

    std::unique_ptr<ModuleLibrary> library;
    const clap_plugin_entry_t* entryPoint = nullptr;
    const clap_plugin_factory_t* pluginFactory = nullptr;
};

/** What the host offers the plug-in; each test switches extensions on or off. */
struct HostOffers
{
    bool latency = true;
    bool latencyCallback = true; // false: the latency extension without its callback
    bool log = true;
    bool threadCheck = true;
    bool params = true;
    bool state = true;
    bool gui = true;
    bool timerSupport = true;
    bool posixFdSupport = true;

    /** Neither timers nor descriptors: the plug-in has to run its own message thread. */
    static HostOffers withoutRunLoop()
    {
        HostOffers offers;
        offers.timerSupport = false;
        offers.posixFdSupport = false;
        return offers;
    }

    /** Timers but no descriptors. */
    static HostOffers timersOnly()
    {
        HostOffers offers;
        offers.posixFdSupport = false;
        return offers;
    }
};

/** A run loop the host lends, or none, named for the test's name. */
struct RunLoopCase
{
    const char* name;
    HostOffers offers;
};

inline std::ostream& operator<< (std::ostream& os, const RunLoopCase& c) { return os << c.name; }

/** How the host answers latency->changed() and request_restart(), each as some real host does. */
struct RestartHabits
{
    bool restartInsideRequest = false; // restarts inside request_restart() on the main thread, else from pump()
    bool readInsideChanged = false;    // latency->get() inside changed(); else later, from pump()
    bool restartFromMainLoop = false;  // a requested restart, later from pump(); else ignored
    bool restartInsideChanged = false; // deactivates and activates at once inside changed(), as Qtractor does
    bool saveInsideRequest = false;    // saves the plug-in's state inside request_restart(), before restarting
};

/** Marks the calling thread as one of the host's audio threads while alive. */
struct AudioThread
{
    AudioThread() noexcept;
    ~AudioThread() noexcept;
    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

    static bool isCurrent() noexcept;
};

/** Whether every one of the recorded calls came on the given thread. */
inline bool allOn (const std::vector<std::thread::id>& threads, std::thread::id wanted)
{
    return std::all_of (threads.begin(), threads.end(), [wanted] (auto id)
                        { return id == wanted; });
}

/**
    A CLAP host for one plug-in instance. Its main thread is the thread that made it
    (the test's main thread); pump() does that thread's work: it answers callback
    requests with on_main_thread and runs the plug-in's timers and ready descriptors.
    On Windows it also delivers the thread's window messages, as a host's main loop does:
    the framework inside the module runs its messages through them.
    Every host callback is recorded with the thread it came on.

    The host is as strict as the interface's definition: a call the plug-in makes where the
    definition forbids it (changed() outside activate(), a main-thread call from another
    thread, request_flush() from an audio thread, get_extension() inside create_plugin(), before
    init()) is recorded
    as a breach and fails the test at once; outside a test it stops the program.
*/
class TestHost final
{
public:
    explicit TestHost (HostOffers offers = {}, RestartHabits habits = {});
    ~TestHost();

    const clap_host_t* get() const noexcept { return &host; }

    /** Creates and initialises the plug-in through the module's factory. */
    const clap_plugin_t& createPlugin();
    void destroyPlugin();
    const clap_plugin_t& plugin() const { return *instance; }

    template <typename Extension>
    const Extension& extension (const char* id) const
    {
        const auto* found = static_cast<const Extension*> (instance->get_extension (instance, id));
        if (found == nullptr)
            throw std::runtime_error (std::string ("the plug-in does not offer ") + id);
        return *found;
    }

    bool activate (double sampleRate, uint32_t maxFrames = 512);
    void deactivate();
    uint32_t latency() const;
    double delayValue() const; // the delay parameter, normalised

    /** Sets the delay through params flush, as a host does while the plug-in is inactive. */
    void flushDelay (int milliseconds);

    std::vector<char> saveState() const;
    bool loadState (const std::vector<char>& state);

    /** Does the main thread's work for at least the given time. */
    void pump (std::chrono::milliseconds duration = 0ms);

    /** Pumps until the condition holds; false if it never did within the timeout. */
    bool pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout = 3s);

#if !defined(_WIN32)
    /** One pass of a main loop that sleeps, as real hosts run it: a requested callback if
        there is one, else sleep until a registered descriptor is ready, a timer is due or
        wakeFd is readable, and run whatever was due. */
    void sleepAndServe (int wakeFd);
#endif

    /** Called from whichever thread the plug-in asks for a callback on; set before createPlugin. */
    std::function<void()> onCallbackRequest;

    //==============================================================================
    struct Recorded
    {
        std::vector<std::thread::id> latencyChanged;
        std::vector<std::pair<clap_log_severity, std::string>> logs;
        std::vector<std::string> offMainThreadCalls; // main-thread-only calls made elsewhere
        std::vector<std::string> breaches;           // every call the interface forbids
        int restartRequests = 0;
        std::vector<std::thread::id> restartRequestThreads;
        int restartsDone = 0;     // for whatever reason the host restarted
        bool restartOwed = false; // a request the host has not carried out yet
        int deepestChanged = 0;   // changed() calls on the stack at once, at most
        int64_t hostLatency = -1; // the latency as the host last read it

        int flushRequests = 0;
        int paramRescans = 0;
        std::map<clap_id, uint32_t> timers; // id to period
        std::map<int, clap_posix_fd_flags_t> fds;
    };

    /** A copy of what the host has recorded so far. */
    Recorded recorded() const;

    const std::thread::id mainThread = std::this_thread::get_id();

private:
    struct Callbacks;
    static TestHost& self (const clap_host_t* h) { return *static_cast<TestHost*> (h->host_data); }
    static const void* CLAP_ABI getExtension (const clap_host_t* h, const char* id);
    void onMainThreadOnly (const char* what);
    void breach (const std::string& what);

    void readLatency();
    void restart();
    bool restartPending() const;

    const HostOffers offers;
    const RestartHabits habits;
    clap_host_t host;
    double activeRate = 0.0; // 0 while inactive
    uint32_t activeMaxFrames = 0;
    int changedDepth = 0;
    int activating = 0; // activations on the stack: a host may restart inside changed()
    bool creating = false;
    bool latencyToRead = false;
    const clap_plugin_t* instance = nullptr;

    mutable std::mutex lock;
    Recorded record;
    std::atomic<bool> callbackRequested {false};
    clap_id nextTimerId = 100;
    std::chrono::steady_clock::time_point timersRan = std::chrono::steady_clock::now();
};

/** The state an instance of its own saves once the host has set its delay through flush. */
std::vector<char> stateWithDelay (int milliseconds);

#if !defined(_WIN32)
/**
    A TestHost whose main thread is a thread of its own that sleeps between events (see
    TestHost::sleepAndServe), leaving the test's thread free to watch the process. Every
    call into the plug-in goes through onMainThread.
*/
class SleepingHost final
{
public:
    explicit SleepingHost (HostOffers offers = {});
    ~SleepingHost();

    /** Runs fn on the host's main thread and returns once it has run. */
    void onMainThread (const std::function<void (TestHost&)>& fn);

    /** What the host recorded so far, read without waking its main thread. */
    TestHost::Recorded recorded() const { return host->recorded(); }

    std::thread::id mainThread() const { return host->mainThread; }

private:
    void wake() noexcept;

    int wakePipe[2] = {-1, -1};
    const TestHost* host = nullptr;
    std::mutex lock;
    std::vector<std::function<void (TestHost&)>> tasks;
    bool quit = false;
    std::thread thread;
};
#endif

//==============================================================================
/** An input event list over events the test builds. */
class InputEvents final
{
public:
    InputEvents() = default;
    InputEvents (const InputEvents&) = delete;
    InputEvents& operator= (const InputEvents&) = delete;

    void addParamValue (clap_id id, double value, uint32_t time = 0);
    const clap_input_events_t* get() const noexcept { return &list; }

private:
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list {this, size, get};

    static uint32_t CLAP_ABI size (const clap_input_events_t* l);
    static const clap_event_header_t* CLAP_ABI get (const clap_input_events_t* l, uint32_t index);
};

/** An output event list that keeps every parameter event the plug-in pushes. */
class OutputEvents final
{
public:
    OutputEvents() = default;
    OutputEvents (const OutputEvents&) = delete;
    OutputEvents& operator= (const OutputEvents&) = delete;

    const clap_output_events_t* get() const noexcept { return &list; }

    struct Event
    {
        uint16_t type;
        clap_id paramId;
        double value;
    };
    std::vector<Event> events;

private:
    clap_output_events_t list {this, tryPush};
    static bool CLAP_ABI tryPush (const clap_output_events_t* l, const clap_event_header_t* event);
};

/** The delay parameter's CLAP id, as hosts store it in their projects. */
inline constexpr clap_id delayParamId = 0x990CE9B8u;

/** What a host hands process() for one block over one input and one output bus; the buffers
    and event lists must outlive it. */
clap_process_t makeProcess (uint32_t frames, const clap_audio_buffer_t& in, clap_audio_buffer_t& out, const clap_input_events_t* inEvents, const clap_output_events_t* outEvents, int64_t steadyTime = -1);

/** One block of silence through process() on a thread of its own, as a host's audio
    thread runs it, between start_processing and stop_processing. */
clap_process_status processOnAudioThread (const clap_plugin_t& plugin, const InputEvents& events, uint32_t frames = 64);
} // namespace clap_test
