#include "LatencyAnnouncer.h"

#include <utility>

namespace vantrel::core
{
LatencyAnnouncer::LatencyAnnouncer (juce::AudioProcessor& processorIn, Announce announce)
    : processor (processorIn)
    , announceToHost (std::move (announce))
{
    processor.addListener (this);
}

LatencyAnnouncer::~LatencyAnnouncer()
{
    processor.removeListener (this);
}

void LatencyAnnouncer::announce()
{
    // The first request makes the announcements; a request while it does is counted, and
    // made by it once the call under way has returned.
    if (requests.fetch_add (1, std::memory_order_acq_rel) != 0)
        return;

    do
    {
        const auto latency = processor.getLatencySamples();

        if (announceToHost (latency))
            noteTold (latency);
    } while (requests.fetch_sub (1, std::memory_order_acq_rel) != 1);
}

void LatencyAnnouncer::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged)
        announce();
}
} // namespace vantrel::core
