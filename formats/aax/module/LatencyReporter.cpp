#include "LatencyReporter.h"

namespace vantrel::aax
{
LatencyReporter::LatencyReporter (juce::AudioProcessor& processorIn)
    : processor (processorIn)
{
    processor.addListener (this);
}

LatencyReporter::~LatencyReporter()
{
    processor.removeListener (this);
}

void LatencyReporter::report()
{
    if (auto* controller = host.load())
        controller->setSignalLatency (processor.getLatencySamples());
}

void LatencyReporter::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged)
        report();
}
} // namespace vantrel::aax
