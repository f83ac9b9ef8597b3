// The latency a CLAP host hears of: at activation, after a delay change, and how the
// notifications reach hosts with and without the latency extension.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

TEST_P (ClapDelayChange, AParameterEventInProcessChangesTheLatency)
{
    TestHost host (GetParam().offers);
    const auto& plugin = host.createPlugin();
    ASSERT_TRUE (host.activate (48000.0));
    const auto before = host.recorded().latencyChanged.size();

    InputEvents events;
    events.addParamValue (delayParamId, 0.25);
    ASSERT_EQ (processOnAudioThread (plugin, events), CLAP_PROCESS_CONTINUE);

    // The value is in place at once; the host hears of the new latency on its main thread.
    EXPECT_EQ (host.delayValue(), 0.25);
    const auto announced = [&]
    { return host.recorded().latencyChanged.size() > before; };
    ASSERT_TRUE (host.pumpUntil (announced));
    host.pump (100ms);

    const auto record = host.recorded();
    EXPECT_EQ (host.latency(), 12000u) << "250 ms at 48 kHz";
    EXPECT_EQ (record.latencyChanged.size(), before + 1) << "the processor's two announcements reach the host as one";
    EXPECT_TRUE (allOn (record.latencyChanged, host.mainThread));
    EXPECT_TRUE (record.offMainThreadCalls.empty()) << record.offMainThreadCalls.front();
    EXPECT_EQ (record.restartRequests, 1) << "an active plug-in's latency changes through a restart";

    // The host's restart: the new latency holds from the next activation on.
    host.deactivate();
    ASSERT_TRUE (host.activate (48000.0));
    EXPECT_EQ (host.latency(), 12000u);
    EXPECT_EQ (host.recorded().restartRequests, 1);

    // The same value again changes nothing and announces nothing.
    const auto settled = host.recorded().latencyChanged.size();
    ASSERT_EQ (processOnAudioThread (plugin, events), CLAP_PROCESS_CONTINUE);
    host.pump (150ms);
    EXPECT_EQ (host.recorded().latencyChanged.size(), settled);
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
// Hosts answer changed() and request_restart() in different ways; one restarts the plug-in
// inside changed(), whose activation then announces again. Each host hears of every value it
// does not have exactly once, never from inside its own changed(), and ends with the right one.
namespace
{
struct Habit
{
    const char* name;
    RestartHabits habits;
    int restartRequests; // over the session below
};

std::ostream& operator<< (std::ostream& os, const Habit& h) { return os << h.name; }

const Habit habits[] = {
    {"restarts inside changed", {true, false, false}, 0},
    {"reads inside changed, restarts later", {false, true, true}, 2},
    {"restarts later", {false, false, true}, 2},
    {"ignores restart requests", {false, false, false}, 1},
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
} // namespace

class ClapHostHabits : public ::testing::TestWithParam<std::tuple<Habit, RunLoopCase>>
{
};

TEST_P (ClapHostHabits, EachNewLatencyIsAnnouncedOnceAndNeverInsideChanged)
{
    const auto& habit = std::get<0> (GetParam());
    const auto& loop = std::get<1> (GetParam());
    const auto session = stateWithDelay (1000);
    const auto other = stateWithDelay (500);

    TestHost host (loop.offers, habit.habits);
    const auto& plugin = host.createPlugin();
    ASSERT_TRUE (host.loadState (session));

    // The host holds the value and has carried out what it means to of the restarts asked for.
    const auto settles = [&] (int64_t samples)
    {
        const auto settled = [&]
        {
            const auto r = host.recorded();
            return r.hostLatency == samples && (!habit.habits.restartFromMainLoop || r.restartsDone >= r.restartRequests);
        };
        const auto held = host.pumpUntil (settled);
        host.pump (100ms);
        return held && settled();
    };

    struct Step
    {
        const char* what;
        std::function<bool()> act;
        int64_t samples;
    };

    InputEvents quarterSecond;
    quarterSecond.addParamValue (delayParamId, 0.25);

    const Step steps[] = {
        {"activation at 48 kHz", [&]
         { return host.activate (48000.0); },
         48000},
        {"a delay change while active", [&]
         { return processOnAudioThread (plugin, quarterSecond) == CLAP_PROCESS_CONTINUE; },
         12000},
        {"a state with another delay", [&]
         { return host.loadState (other); },
         24000},
    };

    size_t announced = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        ASSERT_TRUE (step.act());
        ASSERT_TRUE (settles (step.samples)) << "the host holds " << host.recorded().hostLatency;

        const auto record = host.recorded();
        EXPECT_EQ (record.latencyChanged.size(), ++announced);
        EXPECT_EQ (record.deepestChanged, 1) << "changed() inside changed()";
    }

    const auto record = host.recorded();
    EXPECT_EQ (record.restartRequests, habit.restartRequests);
    EXPECT_TRUE (allOn (record.latencyChanged, host.mainThread));
    EXPECT_TRUE (record.offMainThreadCalls.empty()) << record.offMainThreadCalls.front();
    EXPECT_EQ (host.latency(), 24000u);
    host.deactivate();
}

INSTANTIATE_TEST_SUITE_P (Hosts, ClapHostHabits, ::testing::Combine (::testing::ValuesIn (habits), ::testing::ValuesIn (sessionLoops)), habitCaseName);
