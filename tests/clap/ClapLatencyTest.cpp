// The latency a CLAP host hears of: at activation, after a delay change, and how the
// notifications reach hosts with and without the latency extension.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <functional>

using namespace clap_test;

namespace
{
// The exact text expected, both as a whole log message and, with a newline added, as a line on
// standard error.
constexpr const char* partiallyImplemented = "clap_host_latency is partially implemented";

struct ActivationCase
{
    double rate;
    int delayMs; // -1: the default of 1000 ms
    uint32_t samples;
};

// GoogleTest names the parameter of a failing case through this. The default case prints as -1 ms.
std::ostream& operator<< (std::ostream& os, const ActivationCase& c) { return os << c.delayMs << " ms at " << c.rate << " Hz"; }
} // namespace

class ClapActivation : public ::testing::TestWithParam<ActivationCase>
{
};

// The delay is set before the activation, since that is when the latency is taken from it.
TEST_P (ClapActivation, ReportsTheDelayInWholeSamples)
{
    const auto& c = GetParam();
    TestHost host;
    host.createPlugin();

    // Zero is a real delay and is sent; only a negative one leaves the plug-in at its default.
    if (c.delayMs >= 0)
        host.flushDelay (c.delayMs);

    ASSERT_TRUE (host.activate (c.rate));
    // The comparison is exact on purpose: 350 ms at 44.1 kHz is 15435 on paper but 15434 here, and
    // a rounded result would fail.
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

// Three activations, at 48000, 48000 and 44100 Hz, take the count of announcements from 1 to 1 to
// 2. What counts is whether the value differs from the one the host has, not that an activation
// took place.
TEST (ClapLatency, OnlyAValueTheHostDoesNotHaveIsAnnouncedAndOnTheMainThread)
{
    TestHost host;
    host.createPlugin();

    ASSERT_TRUE (host.activate (48000.0));
    // Running the main thread for a while gives a late or repeated announcement the chance to show
    // up in the count.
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

    // Fetched again, because the earlier copy still shows the first activation.
    record = host.recorded();
    EXPECT_EQ (record.latencyChanged.size(), 2u) << "44100 samples";
    EXPECT_TRUE (allOn (record.latencyChanged, host.mainThread));
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE (record.offMainThreadCalls.empty()) << record.offMainThreadCalls.front();
    EXPECT_EQ (record.restartRequests, 0) << "activation itself may change the latency";
    host.deactivate();
}

// The latency has to stay right for a host that asks, even though there is nobody to notify.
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
    // Leaving the extension out is the host's choice, so neither its log nor standard error gets a
    // complaint. An extension without its callback does get one, as the next two tests check.
    EXPECT_EQ (printed.find (partiallyImplemented), std::string::npos);

    // Nor a restart for a latency it cannot learn.
    InputEvents events;
    events.addParamValue (delayParamId, 0.25);
    ASSERT_EQ (processOnAudioThread (host.plugin(), events), CLAP_PROCESS_CONTINUE);
    host.pump (100ms);
    // 0.25 of the 1000 ms range is 250 ms, or 11025 samples at 44.1 kHz. The plug-in answers with
    // it while still active, without a restart.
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

    // There is no pump before this: the line must have been logged by the time activate() returns.
    const auto logs = host.recorded().logs;
    ASSERT_EQ (logs.size(), 1u) << "one line per new value";
    for (const auto& [severity, message] : logs)
    {
        EXPECT_EQ (severity, CLAP_LOG_HOST_MISBEHAVING);
        EXPECT_EQ (message, partiallyImplemented);
    }

    // The missing callback costs the host the notification only; reading the latency still works.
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

    // With the newline included, the search finds the text only where it ends a line.
    const std::string line = std::string (partiallyImplemented) + "\n";
    const auto first = printed.find (line);
    ASSERT_NE (first, std::string::npos) << printed;
    // The search resumes just past the first match, so any hit is a second copy of the line.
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

// Follows one change from the audio thread to the main thread, through the restart request, and on
// to the next activation. It runs once for each way a host may or may not lend a run loop.
TEST_P (ClapDelayChange, AParameterEventInProcessAsksForARestartThatTakesTheNewLatency)
{
    TestHost host (GetParam().offers);
    const auto& plugin = host.createPlugin();
    ASSERT_TRUE (host.activate (48000.0));
    // Later counts are compared with this one, so the announcement of the first activation does
    // not matter to them.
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
    // The wait above ends at the first request. This extra time would let a second one arrive and
    // break the count of 1.
    host.pump (100ms);

    auto record = host.recorded();
    EXPECT_EQ (record.restartRequests, 1) << "once until the next activation";
    EXPECT_TRUE (allOn (record.restartRequestThreads, host.mainThread));
    EXPECT_EQ (record.latencyChanged.size(), before) << "changed() only inside activate()";
    // This is the value the host holds, not what the plug-in would answer now. Calling
    // host.latency() here would hand over the new value and leave the next activation nothing to
    // announce.
    EXPECT_EQ (record.hostLatency, 48000);

    // The host's restart: the activation tells it of the new latency, once.
    host.deactivate();
    ASSERT_TRUE (host.activate (48000.0));
    // No pump is needed, as the announcement comes inside activate() itself. The value is 0.25 of
    // 48000, so 12000.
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

// An inactive plug-in has no need of a restart: the host must activate it anyway before it can
// process, and that activation takes the value.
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
    // 250 ms at 48 kHz is 12000 samples, announced once by this activation.
    EXPECT_EQ (host.recorded().hostLatency, 12000);
    host.deactivate();
}

// The latency goes from 48000 to 12000 to 24000 samples. The first two are announced by
// activations; the third is read by the host beforehand and so is not.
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
    // The request shows that the change has reached the main thread, so the read below comes after
    // the plug-in has dealt with it.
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

// Only the TEST_P case runs once per row. The plain TEST cases that share its suite name run once,
// with the default offers.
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
    // Unknown ids are not an error: processing continues as usual.
    ASSERT_EQ (processOnAudioThread (plugin, events), CLAP_PROCESS_CONTINUE);
    host.pump (100ms);

    // The default is 1.0, the full 1000 ms, which makes 48000 samples at this rate. Had either
    // event been taken for the delay, both this and the latency would differ.
    EXPECT_EQ (host.delayValue(), 1.0);
    EXPECT_EQ (host.latency(), 48000u);
    EXPECT_EQ (host.recorded().latencyChanged.size(), before);
    host.deactivate();
}
