#include "HostCallScope.h"

#include "HostCallGate.h"

#include <core/MessageThreadCalls.h>

#include <utility>

namespace vantrel::vst3
{
namespace
{
    // How long a host call waits for the plug-in's message thread to finish what the call
    // started. Only a message thread stuck elsewhere takes that long; what it would have
    // reported is then delivered at the next host call.
    constexpr int settleTimeoutMs = 500;

    thread_local int hostCallDepth = 0;
    thread_local bool settleRequested = false;
    thread_local bool stateLoaded = false;
} // namespace

HostCallScope::HostCallScope (Kind kind)
{
    ++hostCallDepth;

    if (kind != Kind::plain)
        settleRequested = true;

    if (kind == Kind::loadsState)
        stateLoaded = true;
}

HostCallScope::~HostCallScope()
{
    if (--hostCallDepth > 0)
        return;

    const auto settle = std::exchange (settleRequested, false);
    const auto loaded = std::exchange (stateLoaded, false);

    if (!HostCallGate::isAnyHostsUiThread())
        return;

    if (settle)
        vantrel::core::waitForMessageThread (settleTimeoutMs);

    if (loaded)
        HostCallGate::deferPendingOnThisThread();
    else
        HostCallGate::deliverPendingOnThisThread();
}
} // namespace vantrel::vst3
