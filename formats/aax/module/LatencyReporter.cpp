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
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++pendingReports;

        if (reporting)
            return;

        reporting = true;
    }

    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);

            if (pendingReports == 0)
            {
                reporting = false;
                return;
            }

            --pendingReports;
        }

        if (auto* controller = host.load())
            controller->setSignalLatency (processor.getLatencySamples());
    }
}

void LatencyReporter::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged)
        report();
}
} // namespace vantrel::aax
