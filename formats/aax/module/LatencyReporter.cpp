#include "LatencyReporter.h"

namespace vantrel::aax
{
LatencyReporter::LatencyReporter (juce::AudioProcessor& processor)
    : announcer (processor, [this] (int latencySamples)
                 { return tellHost (latencySamples); })
{
}

bool LatencyReporter::tellHost (int latencySamples)
{
    // Only a thread inside a host call looks itself up.
    if (hostCalls.load() > 0)
    {
        if (auto* call = hostCallOnThisThread.get())
        {
            ++call->heldBack;
            return false;
        }
    }

    auto* controller = host.load();
    return controller != nullptr && controller->setSignalLatency (latencySamples) == Result::ok;
}

LatencyReporter::HostCall::HostCall (LatencyReporter& reporterIn)
    : reporter (reporterIn)
    , enclosing (reporter.hostCallOnThisThread.get())
{
    reporter.hostCallOnThisThread = this;
    ++reporter.hostCalls;
}

LatencyReporter::HostCall::~HostCall()
{
    reporter.hostCallOnThisThread = enclosing;
    --reporter.hostCalls;

    // An enclosing call is still inside the framework's notification: it makes them.
    if (enclosing != nullptr)
    {
        enclosing->heldBack += heldBack;
        return;
    }

    reporter.hostCallOnThisThread.releaseCurrentThreadStorage();

    // Each with the latency current then, as any report.
    for (; heldBack > 0; --heldBack)
        reporter.report();
}
} // namespace vantrel::aax
