// The latency a CLAP host hears of: at activation, after a delay change, and how the
// notifications reach hosts with and without the latency extension.

#include "ClapTestHost.h"

#include <VantrelTest.h>
#include <helpers/Watchdog.h>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include "X11HostWindow.h"
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <tuple>

using namespace clap_test;

namespace
{
constexpr const char* partiallyImplemented = "clap_host_latency is partially implemented";

struct ActivationCase
{
    double rate;
    int delayMs; // -1: the default of 1000 ms
    uint32_t samples;
};

std::ostream& operator<< (std::ostream& os, const ActivationCase& c) { return os << c.delayMs << " ms at " << c.rate << " Hz"; }

bool allOn (const std::vector<std::thread::id>& threads, std::thread::id wanted)
{
    return std::all_of (threads.begin(), threads.end(), [wanted] (auto id)
                        { return id == wanted; });
}
} // namespace

class ClapActivation : public ::testing::TestWithParam<ActivationCase>
{
};

TEST_P (ClapActivation, ReportsTheDelayInWholeSamples)
{
    const auto& c = GetParam();
    TestHost host;
    host.createPlugin();

    if (c.delayMs >= 0)
        host.flushDelay (c.delayMs);

    ASSERT_TRUE (host.activate (c.rate));
    EXPECT_EQ (host.latency(), c.samples);
    host.deactivate();
}

// The quotient by 1000 first, then the product, truncated: 9 ms at 48 kHz is 431 samples.
const ActivationCase activationCases[] = {
    {44100.0, -1, 44100},
    {48000.0, -1, 48000},
    {96000.0, 0, 0},
    {48000.0, 9, 431},
    {48000.0, 283, 13583},
    {44100.0, 350, 15434},
    {44100.0, 1, 44},
};

INSTANTIATE_TEST_SUITE_P (Rates, ClapActivation, ::testing::ValuesIn (activationCases));

TEST (ClapLatency, OnlyAValueTheHostDoesNotHaveIsAnnouncedAndOnTheMainThread)
{
    TestHost host;
    host.createPlugin();

    ASSERT_TRUE (host.activate (48000.0));
    host.pump (50ms);
    auto record = host.recorded();
    EXPECT_EQ (record.latencyChanged.size(), 1u) << "0 to 48000 samples";

    host.deactivate();
    ASSERT_TRUE (host.activate (48000.0));
    host.pump (50ms);
    EXPECT_EQ (host.recorded().latencyChanged.size(), 1u) << "48000 again: the host has it";

    // Another rate, another latency.
    host.deactivate();
    ASSERT_TRUE (host.activate (44100.0));
    host.pump (50ms);

    record = host.recorded();
    EXPECT_EQ (record.latencyChanged.size(), 2u) << "44100 samples";
    EXPECT_TRUE (allOn (record.latencyChanged, host.mainThread));
    EXPECT_TRUE (record.offMainThreadCalls.empty()) << record.offMainThreadCalls.front();
    EXPECT_EQ (record.restartRequests, 0) << "activation itself may change the latency";
    host.deactivate();
}

TEST (ClapLatency, AHostWithoutTheExtensionHearsNothingAndNothingFails)
{
    HostOffers offers;
    offers.latency = false;
    TestHost host (offers);
    host.createPlugin();

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE (host.activate (44100.0));
    host.pump (50ms);
    const auto printed = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ (host.latency(), 44100u);
    EXPECT_TRUE (host.recorded().logs.empty());
    EXPECT_EQ (printed.find (partiallyImplemented), std::string::npos);

    // Nor a restart for a latency it cannot learn.
    InputEvents events;
    events.addParamValue (delayParamId, 0.25);
    ASSERT_EQ (processOnAudioThread (host.plugin(), events), CLAP_PROCESS_CONTINUE);
    host.pump (100ms);
    EXPECT_EQ (host.latency(), 11025u);
    EXPECT_EQ (host.recorded().restartRequests, 0);
    host.deactivate();
}

TEST (ClapLatency, AnExtensionWithoutItsCallbackIsLoggedAsHostMisbehaving)
{
    HostOffers offers;
    offers.latencyCallback = false;
    TestHost host (offers);
    host.createPlugin();

    ASSERT_TRUE (host.activate (48000.0));

    const auto logs = host.recorded().logs;
    ASSERT_EQ (logs.size(), 1u) << "one line per new value";
    for (const auto& [severity, message] : logs)
    {
        EXPECT_EQ (severity, CLAP_LOG_HOST_MISBEHAVING);
        EXPECT_EQ (message, partiallyImplemented);
    }

    EXPECT_EQ (host.latency(), 48000u);
    host.deactivate();
}

TEST (ClapLatency, WithoutAHostLogTheLineGoesToStandardError)
{
    HostOffers offers;
    offers.latencyCallback = false;
    offers.log = false;
    TestHost host (offers);
    host.createPlugin();

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE (host.activate (48000.0));
    const auto printed = ::testing::internal::GetCapturedStderr();

    const std::string line = std::string (partiallyImplemented) + "\n";
    const auto first = printed.find (line);
    ASSERT_NE (first, std::string::npos) << printed;
    EXPECT_EQ (printed.find (line, first + line.size()), std::string::npos) << "one line per new value: " << printed;
    host.deactivate();
}

//==============================================================================
namespace
{
// The plug-in then knows the main thread only as the one that created it.
HostOffers noRunLoopNoThreadCheck()
{
    auto offers = HostOffers::withoutRunLoop();
    offers.threadCheck = false;
    return offers;
}
} // namespace

class ClapDelayChange : public ::testing::TestWithParam<RunLoopCase>
{
};

TEST_P (ClapDelayChange, AParameterEventInProcessAsksForARestartThatTakesTheNewLatency)
{
    TestHost host (GetParam().offers);
    const auto& plugin = host.createPlugin();
    ASSERT_TRUE (host.activate (48000.0));
    const auto before = host.recorded().latencyChanged.size();

    InputEvents events;
    events.addParamValue (delayParamId, 0.25);
    ASSERT_EQ (processOnAudioThread (plugin, events), CLAP_PROCESS_CONTINUE);

    // The value is in place at once; an active plug-in keeps its latency and asks the host,
    // from its main thread, to restart it.
    EXPECT_EQ (host.delayValue(), 0.25);
    const auto requested = [&]
    { return host.recorded().restartRequests > 0; };
    ASSERT_TRUE (host.pumpUntil (requested));
    host.pump (100ms);

    auto record = host.recorded();
    EXPECT_EQ (record.restartRequests, 1) << "once until the next activation";
    EXPECT_TRUE (allOn (record.restartRequestThreads, host.mainThread));
    EXPECT_EQ (record.latencyChanged.size(), before) << "changed() only inside activate()";
    EXPECT_EQ (record.hostLatency, 48000);

    // The host's restart: the activation tells it of the new latency, once.
    host.deactivate();
    ASSERT_TRUE (host.activate (48000.0));
    record = host.recorded();
    EXPECT_EQ (record.latencyChanged.size(), before + 1);
    EXPECT_EQ (record.hostLatency, 12000);
    EXPECT_TRUE (allOn (record.latencyChanged, host.mainThread));
    EXPECT_TRUE (record.offMainThreadCalls.empty()) << record.offMainThreadCalls.front();

    // The same value again changes nothing and asks for nothing.
    ASSERT_EQ (processOnAudioThread (plugin, events), CLAP_PROCESS_CONTINUE);
    host.pump (150ms);
    EXPECT_EQ (host.recorded().latencyChanged.size(), before + 1);
    EXPECT_EQ (host.recorded().restartRequests, 1);
    host.deactivate();
}

TEST (ClapDelayChange, WhileInactiveNothingIsSentAndTheNextActivationTakesTheValue)
{
    TestHost host;
    host.createPlugin();
    ASSERT_TRUE (host.activate (48000.0));
    host.deactivate();
    const auto before = host.recorded();

    host.flushDelay (250);
    host.pump (100ms);
    EXPECT_EQ (host.latency(), 48000u) << "the latency of the last activation, until the next";
    EXPECT_EQ (host.recorded().latencyChanged.size(), before.latencyChanged.size());
    EXPECT_EQ (host.recorded().restartRequests, 0);

    ASSERT_TRUE (host.activate (48000.0));
    EXPECT_EQ (host.recorded().latencyChanged.size(), before.latencyChanged.size() + 1);
    EXPECT_EQ (host.recorded().hostLatency, 12000);
    host.deactivate();
}

TEST (ClapDelayChange, AnActivationTellsOnlyAHostThatReadSomethingElse)
{
    TestHost host;
    host.createPlugin();
    ASSERT_TRUE (host.activate (48000.0));
    host.deactivate();
    host.flushDelay (250);
    ASSERT_TRUE (host.activate (48000.0));
    const auto before = host.recorded().latencyChanged.size();

    // This host reads the latency while the plug-in is active and the value is new: it has
    // the value, so the next activation has nothing to tell it.
    InputEvents events;
    events.addParamValue (delayParamId, 0.5);
    ASSERT_EQ (processOnAudioThread (host.plugin(), events), CLAP_PROCESS_CONTINUE);
    ASSERT_TRUE (host.pumpUntil ([&]
                                 { return host.recorded().restartRequests == 1; }));
    EXPECT_EQ (host.latency(), 24000u) << "get() answers the current value";

    host.deactivate();
    ASSERT_TRUE (host.activate (48000.0));
    EXPECT_EQ (host.recorded().latencyChanged.size(), before);
    host.deactivate();
}

const RunLoopCase runLoops[] = {
    {"descriptors", HostOffers {}},
    {"timers", HostOffers::timersOnly()},
    {"none", HostOffers::withoutRunLoop()},
    {"none and no thread check", noRunLoopNoThreadCheck()},
};

INSTANTIATE_TEST_SUITE_P (RunLoops, ClapDelayChange, ::testing::ValuesIn (runLoops));

TEST (ClapDelayChange, EventsForOtherParametersAreIgnored)
{
    TestHost host;
    const auto& plugin = host.createPlugin();
    ASSERT_TRUE (host.activate (48000.0));
    const auto before = host.recorded().latencyChanged.size();

    InputEvents events;
    events.addParamValue (0x190CE9B8u, 0.25);
    events.addParamValue (12345u, 0.5);
    ASSERT_EQ (processOnAudioThread (plugin, events), CLAP_PROCESS_CONTINUE);
    host.pump (100ms);

    EXPECT_EQ (host.delayValue(), 1.0);
    EXPECT_EQ (host.latency(), 48000u);
    EXPECT_EQ (host.recorded().latencyChanged.size(), before);
    host.deactivate();
}

//==============================================================================
// Hosts answer request_restart() in different ways, each as some real host does; one restarts
// the plug-in inside the call. Whatever the host does, it hears of a new latency only inside an
// activation, once, never nested, and ends each change holding the right value: at once for a
// host that restarts, from its next activation for one that ignores the request.
namespace
{
struct Habit
{
    const char* name;
    RestartHabits habits;
    bool restarts;
};

std::ostream& operator<< (std::ostream& os, const Habit& h) { return os << h.name; }

const Habit habits[] = {
    // Saving the state first, as a host keeps a snapshot across a restart: inside a state load
    // that asked for it, this deadlocks a plug-in that calls the host under its state lock.
    {"restarts synchronously inside request_restart", {true, false, false, false, true}, true},
    {"reads inside changed, restarts later", {false, true, true, false, false}, true},
    {"restarts later", {false, false, true, false, false}, true},
    {"ignores restart requests", {false, false, false, false, false}, false},
    // As Qtractor 0.9.31 does: a restart inside request_restart() and another inside changed().
    {"restarts inside request_restart and inside changed", {true, false, false, true, false}, true},
};

const RunLoopCase sessionLoops[] = {
    {"descriptors", HostOffers {}},
    {"none", HostOffers::withoutRunLoop()},
};

std::string habitCaseName (const ::testing::TestParamInfo<std::tuple<Habit, RunLoopCase>>& param)
{
    auto name = std::string (std::get<0> (param.param).name) + "_" + std::get<1> (param.param).name;
    for (auto& c : name)
        if (!std::isalnum (static_cast<unsigned char> (c)))
            c = '_';
    return name;
}

std::vector<char> stateWithDelay (int milliseconds)
{
    TestHost maker;
    maker.createPlugin();
    maker.flushDelay (milliseconds);
    return maker.saveState();
}

int64_t samplesAt48k (double normalisedDelay)
{
    return VantrelTest::delayToSamples (static_cast<int> (std::lround (normalisedDelay * 1000.0)), 48000.0);
}

#if !defined(_WIN32)
/** The editor, embedded in a window of the host's, and a user's hand on its slider. */
class EmbeddedEditor
{
public:
    explicit EmbeddedEditor (TestHost& hostIn)
        : host (hostIn)
        , gui (host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI))
    {
        if (!gui.create (&host.plugin(), CLAP_WINDOW_API_X11, false) || !gui.get_size (&host.plugin(), &width, &height))
            throw std::runtime_error ("no editor");

        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window.window;
        if (!gui.set_parent (&host.plugin(), &parent) || !gui.show (&host.plugin()))
            throw std::runtime_error ("the editor is not embedded");

        if (!host.pumpUntil ([&]
                             { return window.children().size() == 1; }))
            throw std::runtime_error ("no window inside the host's");
    }

    ~EmbeddedEditor() { gui.destroy (&host.plugin()); }

    /** One notch down on the delay slider, as the user turns the wheel over it. */
    bool turnTheDelayDown()
    {
        const auto before = host.delayValue();
        const auto child = window.children().front();

        // The slider's middle, in the editor's 600-pixel layout.
        const auto scale = static_cast<double> (width) / 600.0;
        window.wheel (child, static_cast<int> (300 * scale), static_cast<int> (470 * scale), true);

        return host.pumpUntil ([&]
                               { return host.delayValue() < before; });
    }

private:
    TestHost& host;
    const clap_plugin_gui_t& gui;
    HostWindow window;
    uint32_t width = 0, height = 0;
};
#endif
} // namespace

class ClapHostHabits : public ::testing::TestWithParam<std::tuple<Habit, RunLoopCase>>
{
};

TEST_P (ClapHostHabits, EachNewLatencyReachesTheHostInsideAnActivationOnce)
{
    const Watchdog watchdog ("the host-behaviour session", std::chrono::seconds (60));
    const auto& habit = std::get<0> (GetParam());
    const auto& loop = std::get<1> (GetParam());
    const auto session = stateWithDelay (1000);
    const auto inactiveState = stateWithDelay (500);
    const auto activeState = stateWithDelay (200);

    TestHost host (loop.offers, habit.habits);
    const auto& plugin = host.createPlugin();
    ASSERT_TRUE (host.loadState (session));
#if !defined(_WIN32)
    EmbeddedEditor editor (host);
#endif

    InputEvents quarterSecond;
    quarterSecond.addParamValue (delayParamId, 0.25);

    struct Step
    {
        const char* what;
        std::function<bool()> act;
        bool whileActive;
    };

    const Step steps[] = {
        {"the default, at the first activation", [&]
         { return host.activate (48000.0); },
         false},
        {"a delay change on the audio thread", [&]
         { return processOnAudioThread (plugin, quarterSecond) == CLAP_PROCESS_CONTINUE; },
         true},
#if !defined(_WIN32)
        {"a delay change from the editor", [&]
         { return editor.turnTheDelayDown(); },
         true},
#endif
        {"a state restored while inactive", [&]
         {
             host.deactivate();
             const auto loaded = host.loadState (inactiveState);
             host.pump (100ms);
             return loaded && host.recorded().hostLatency != samplesAt48k (0.5) && host.activate (48000.0);
         },
         false},
        {"a state restored while active", [&]
         { return host.loadState (activeState); },
         true},
    };

    size_t announced = 0;
    int requested = 0;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto held = host.recorded().hostLatency;
        ASSERT_TRUE (step.act());

        const auto expected = samplesAt48k (host.delayValue());
        requested += step.whileActive ? 1 : 0;

        // What the host does with the request, once the main thread has run.
        const auto settled = [&]
        {
            const auto r = host.recorded();
            return r.restartRequests == requested && (!habit.restarts || !r.restartOwed);
        };
        ASSERT_TRUE (host.pumpUntil (settled)) << host.recorded().restartRequests << " restart requests";
        host.pump (100ms);

        if (step.whileActive && !habit.restarts)
        {
            // The contract: the old latency until the host next activates on its own.
            EXPECT_EQ (host.recorded().hostLatency, held);
            EXPECT_EQ (host.recorded().latencyChanged.size(), announced);
            host.deactivate();
            ASSERT_TRUE (host.activate (48000.0));
        }

        const auto record = host.recorded();
        EXPECT_EQ (record.hostLatency, expected) << "the host holds the wrong latency";
        EXPECT_EQ (record.latencyChanged.size(), ++announced) << "one changed() per new value";
        EXPECT_EQ (record.restartRequests, requested) << "one request per change while active";
        EXPECT_EQ (record.deepestChanged, 1) << "changed() inside changed()";
    }

    const auto record = host.recorded();
    EXPECT_TRUE (allOn (record.latencyChanged, host.mainThread));
    EXPECT_TRUE (allOn (record.restartRequestThreads, host.mainThread));
    EXPECT_TRUE (record.breaches.empty());
    EXPECT_EQ (host.latency(), 9600u);
    host.deactivate();
}

INSTANTIATE_TEST_SUITE_P (Hosts, ClapHostHabits, ::testing::Combine (::testing::ValuesIn (habits), ::testing::ValuesIn (sessionLoops)), habitCaseName);
