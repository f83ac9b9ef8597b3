#pragma once

#include "ClapHost.h"

#include <core/LatencyAnnouncer.h>

#include <functional>

namespace vantrel::clap
{
/**
    The processor's latency as a CLAP host learns it, on the module's latency announcer.

    The host hears of a new value through changed(), which is allowed only inside activate(),
    and only for a value it lacks: one other than it last got from get() or changed(). An
    active plug-in keeps its latency until the host restarts it, so a change asks for a
    restart instead, once per activation; a host may restart inside request_restart() or call
    back inside changed(), and neither nests. Host calls are made on the main thread only and
    never inside a state call: an announcement from elsewhere is deferred by mayCallHost.
*/
class LatencyBridge final
{
public:
    /** mayCallHost says whether the host may be called at once; when it may not, it has
        arranged for announce() to run on the main thread later. */
    LatencyBridge (juce::AudioProcessor& processor, const ClapHost& host, std::function<bool()> mayCallHost);

    /** Main thread, inside activate() once the processor is prepared: tells the host. */
    void activated();
    void deactivated() noexcept { active = false; }

    /** An announcement that had to wait for the main thread. */
    void announce() { announcer.announce(); }

    /** What latency->get() answers; the host then holds that value. */
    uint32_t forHost() noexcept;

private:
    bool announceToHost();
    uint32_t current() const noexcept;

    const ClapHost& host;
    const std::function<bool()> mayCallHost;

    // Main thread only. The latency may change only inside activate(); an active plug-in asks
    // for a restart instead, once per activation.
    bool active = false;
    uint32_t latencyAtActivation = 0;
    bool restartRequested = false;
    bool insideChanged = false;

    // Last, as it calls back into the members above.
    core::LatencyAnnouncer announcer;
};
} // namespace vantrel::clap
