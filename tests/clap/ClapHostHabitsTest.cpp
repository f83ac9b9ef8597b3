// How hosts answer request_restart() and changed(), each as some real host does, and what they
// hear of each new latency: the host-behaviour table.

#include "ClapTestHost.h"

#include <VantrelTest.h>
#include <helpers/Watchdog.h>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include "X11HostWindow.h"
#endif

#include <cctype>
#include <cmath>
#include <functional>
#include <tuple>

using namespace clap_test;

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
        window.setAsParent (parent);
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
