// The latency a CLAP host hears of: at activation, after a delay change, and how the
// notifications reach hosts with and without the latency extension.

#include "ClapTestHost.h"

#include <algorithm>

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

TEST (ClapLatency, AChangedValueIsAnnouncedTwiceAndAnUnchangedOneOnceOnTheMainThread)
{
    TestHost host;
    host.createPlugin();

    ASSERT_TRUE (host.activate (48000.0));
    auto record = host.recorded();
    EXPECT_EQ (record.latencyChanged.size(), 2u) << "0 to 48000 samples";

    host.deactivate();
    ASSERT_TRUE (host.activate (48000.0));
    host.pump (50ms);

    record = host.recorded();
    EXPECT_EQ (record.latencyChanged.size(), 3u) << "48000 again";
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
    ASSERT_EQ (logs.size(), 2u) << "one line per announcement";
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
    EXPECT_NE (printed.find (line, first + line.size()), std::string::npos) << "one line per announcement: " << printed;
    host.deactivate();
}

//==============================================================================
namespace
{
struct RunLoopCase
{
    const char* name;
    HostOffers offers;
};

std::ostream& operator<< (std::ostream& os, const RunLoopCase& c) { return os << c.name; }

HostOffers timersOnly()
{
    HostOffers offers;
    offers.posixFdSupport = false;
    return offers;
}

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
    const auto announcedTwice = [&]
    { return host.recorded().latencyChanged.size() == before + 2; };
    ASSERT_TRUE (host.pumpUntil (announcedTwice)) << "announcements: " << host.recorded().latencyChanged.size() - before;
    host.pump (100ms);

    const auto record = host.recorded();
    EXPECT_EQ (host.latency(), 12000u) << "250 ms at 48 kHz";
    EXPECT_EQ (record.latencyChanged.size(), before + 2) << "changed: announced twice";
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
    {"timers", timersOnly()},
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
