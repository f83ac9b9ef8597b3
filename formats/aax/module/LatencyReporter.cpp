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
    auto* controller = host.load();
    return controller != nullptr && controller->setSignalLatency (latencySamples) == Result::ok;
}
} // namespace vantrel::aax
