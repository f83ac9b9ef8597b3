#include "LatencyBridge.h"

#include <algorithm>
#include <utility>

namespace vantrel::clap
{
LatencyBridge::LatencyBridge (juce::AudioProcessor& processor, const ClapHost& hostIn, std::function<bool()> mayCallHostIn)
    : host (hostIn)
    , mayCallHost (std::move (mayCallHostIn))
    , announcer (processor, [this] (int)
                 { return announceToHost(); })
{
}

uint32_t LatencyBridge::current() const noexcept
{
    return static_cast<uint32_t> (std::max (0, announcer.current()));
}

uint32_t LatencyBridge::forHost() noexcept
{
    const auto value = current();
    announcer.noteTold (static_cast<int> (value));
    return value;
}

void LatencyBridge::activated()
{
    restartRequested = false;
    active = true;

    // changed() is allowed only here, while being activated. Whatever the host does inside it
    // (read the latency, set the delay) may change the value again: the loop tells it that too.
    for (auto value = current(); announcer.lastTold() != static_cast<int> (value) && !insideChanged; value = current())
    {
        announcer.noteTold (static_cast<int> (value));

        const auto* latency = host.latency;
        if (latency == nullptr)
            break;

        if (latency->changed == nullptr)
        {
            host.log (CLAP_LOG_HOST_MISBEHAVING, "clap_host_latency is partially implemented");
            break;
        }

        const juce::ScopedValueSetter<bool> inside (insideChanged, true);
        latency->changed (host.get());
    }

    latencyAtActivation = current();
}

bool LatencyBridge::announceToHost()
{
    // The announcer never nests this, so a restart inside request_restart() is told by its
    // own activation, and what it changes comes here again afterwards.
    if (!mayCallHost())
        return false;

    // Inactive, the next activation takes the new value; inside changed(), the activation's own
    // loop tells the host. A host without the latency extension has nothing to restart for.
    if (!active || insideChanged || host.latency == nullptr)
        return false;

    // Active, the latency stays as it was until the host restarts the plug-in, which it may
    // do inside request_restart() itself; then the new activation has told it.
    while (active && !restartRequested && current() != latencyAtActivation)
    {
        restartRequested = true;
        host.requestRestart();
    }

    // The host holds the new value only once an activation told it.
    return false;
}
} // namespace vantrel::clap
