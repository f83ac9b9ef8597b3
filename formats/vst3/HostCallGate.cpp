#include "HostCallGate.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace vantrel::vst3
{
using namespace Steinberg;

namespace
{
    // How long a host call waits for the plug-in's message thread to finish what the call
    // started. Only a message thread stuck elsewhere takes that long; what it would have
    // reported is then delivered at the next host call.
    constexpr int settleTimeoutMs = 500;

    // Every live gate, so a returning host call can deliver what is queued for its thread.
    std::mutex registryLock;
    std::vector<HostCallGate*> registry;

    thread_local int hostCallDepth = 0;
    thread_local bool settleRequested = false;

    /** Lets the plug-in's message thread handle everything posted so far. */
    void waitForMessageThread()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager == nullptr || messageManager->isThisTheMessageThread())
            return;

        auto done = std::make_shared<juce::WaitableEvent>();

        if (juce::MessageManager::callAsync ([done]
                                             { done->signal(); }))
            done->wait (settleTimeoutMs);
    }
} // namespace

HostCallGate::HostCallGate (Vst::IComponentHandler& hostHandler)
    : uiThread (std::this_thread::get_id())
    , uiThreadId (juce::Thread::getCurrentThreadId())
    , host (&hostHandler)
{
    void* second = nullptr;

    if (hostHandler.queryInterface (Vst::IComponentHandler2::iid, &second) == kResultOk && second != nullptr)
        host2 = owned (static_cast<Vst::IComponentHandler2*> (second));

    const std::lock_guard<std::mutex> registered (registryLock);
    registry.push_back (this);
}

HostCallGate::~HostCallGate()
{
    const std::lock_guard<std::mutex> registered (registryLock);
    registry.erase (std::remove (registry.begin(), registry.end(), this), registry.end());
}

IPtr<HostCallGate> HostCallGate::create (Vst::IComponentHandler& host)
{
    return owned (new HostCallGate (host));
}

tresult PLUGIN_API HostCallGate::queryInterface (const TUID queriedId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    *obj = nullptr;

    if (FUnknownPrivate::iidEqual (queriedId, FUnknown::iid) || FUnknownPrivate::iidEqual (queriedId, Vst::IComponentHandler::iid))
    {
        addRef();
        *obj = static_cast<Vst::IComponentHandler*> (this);
        return kResultOk;
    }

    const std::lock_guard<std::mutex> guarded (lock);

    if (FUnknownPrivate::iidEqual (queriedId, Vst::IComponentHandler2::iid))
    {
        if (host2 == nullptr)
            return kNoInterface;

        addRef();
        *obj = static_cast<Vst::IComponentHandler2*> (this);
        return kResultOk;
    }

    return host != nullptr ? host->queryInterface (queriedId, obj) : kNoInterface;
}

uint32 PLUGIN_API HostCallGate::addRef()
{
    return ++refCount;
}

uint32 PLUGIN_API HostCallGate::release()
{
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

bool HostCallGate::tryAddRef() noexcept
{
    auto count = refCount.load();

    while (count != 0)
        if (refCount.compare_exchange_weak (count, count + 1))
            return true;

    return false;
}

tresult PLUGIN_API HostCallGate::beginEdit (Vst::ParamID id)
{
    return enqueue ([id] (Vst::IComponentHandler& handler, Vst::IComponentHandler2*)
                    { handler.beginEdit (id); });
}

tresult PLUGIN_API HostCallGate::performEdit (Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    return enqueue ([id, valueNormalized] (Vst::IComponentHandler& handler, Vst::IComponentHandler2*)
                    { handler.performEdit (id, valueNormalized); });
}

tresult PLUGIN_API HostCallGate::endEdit (Vst::ParamID id)
{
    return enqueue ([id] (Vst::IComponentHandler& handler, Vst::IComponentHandler2*)
                    { handler.endEdit (id); });
}

tresult PLUGIN_API HostCallGate::restartComponent (int32 flags)
{
    return enqueue ([flags] (Vst::IComponentHandler& handler, Vst::IComponentHandler2*)
                    { handler.restartComponent (flags); });
}

tresult PLUGIN_API HostCallGate::setDirty (TBool state)
{
    return enqueue ([state] (Vst::IComponentHandler&, Vst::IComponentHandler2* handler)
                    {
                        if (handler != nullptr)
                            handler->setDirty (state); });
}

tresult PLUGIN_API HostCallGate::requestOpenEditor (FIDString name)
{
    // The name is one of the SDK's constants, which outlive the module's queue.
    return enqueue ([name] (Vst::IComponentHandler&, Vst::IComponentHandler2* handler)
                    {
                        if (handler != nullptr)
                            handler->requestOpenEditor (name); });
}

tresult PLUGIN_API HostCallGate::startGroupEdit()
{
    return enqueue ([] (Vst::IComponentHandler&, Vst::IComponentHandler2* handler)
                    {
                        if (handler != nullptr)
                            handler->startGroupEdit(); });
}

tresult PLUGIN_API HostCallGate::finishGroupEdit()
{
    return enqueue ([] (Vst::IComponentHandler&, Vst::IComponentHandler2* handler)
                    {
                        if (handler != nullptr)
                            handler->finishGroupEdit(); });
}

tresult HostCallGate::enqueue (Call call)
{
    bool postDelivery = false;

    {
        const std::lock_guard<std::mutex> guarded (lock);

        if (host == nullptr)
            return kResultFalse;

        pending.push_back (std::move (call));

        // With the host's run loop attached, the host's UI thread runs the framework's
        // messages: a delivery posted there arrives promptly, outside whatever the module
        // holds now.
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (!deliveryPosted && messageManager != nullptr && messageManager->getCurrentMessageThread() == uiThreadId)
            postDelivery = deliveryPosted = true;
    }

    if (postDelivery)
    {
        addRef();
        const IPtr<HostCallGate> self = owned (this);

        juce::MessageManager::callAsync ([self]
                                         {
                                             {
                                                 const std::lock_guard<std::mutex> guarded (self->lock);
                                                 self->deliveryPosted = false;
                                             }
                                             self->deliverPending(); });
    }

    return kResultOk;
}

void HostCallGate::close()
{
    const std::lock_guard<std::mutex> guarded (lock);
    pending.clear();
    host = nullptr;
    host2 = nullptr;
}

void HostCallGate::deliverPending()
{
    if (std::this_thread::get_id() != uiThread)
        return;

    std::unique_lock<std::mutex> guarded (lock);

    // A host that calls back into the module from a delivered call gets its turn after it.
    if (delivering)
        return;

    delivering = true;

    while (!pending.empty() && host != nullptr)
    {
        auto call = std::move (pending.front());
        pending.pop_front();
        const auto handler = host;
        const auto handler2 = host2;

        guarded.unlock();
        call (*handler, handler2.get());
        guarded.lock();
    }

    delivering = false;
}

void HostCallGate::deliverPendingOnThisThread()
{
    std::vector<IPtr<HostCallGate>> gates;

    {
        const std::lock_guard<std::mutex> registered (registryLock);
        const auto thisThread = std::this_thread::get_id();

        for (auto* gate : registry)
            if (gate->uiThread == thisThread && gate->tryAddRef())
                gates.push_back (owned (gate));
    }

    for (const auto& gate : gates)
        gate->deliverPending();
}

bool HostCallGate::isAnyHostsUiThread()
{
    const std::lock_guard<std::mutex> registered (registryLock);
    const auto thisThread = std::this_thread::get_id();
    return std::any_of (registry.begin(), registry.end(), [thisThread] (const HostCallGate* gate)
                        { return gate->uiThread == thisThread; });
}

//==============================================================================
HostCallScope::HostCallScope (Settle settle)
{
    ++hostCallDepth;

    if (settle == Settle::yes)
        settleRequested = true;
}

HostCallScope::~HostCallScope()
{
    if (--hostCallDepth > 0)
        return;

    const auto settle = std::exchange (settleRequested, false);

    if (!HostCallGate::isAnyHostsUiThread())
        return;

    if (settle)
        waitForMessageThread();

    HostCallGate::deliverPendingOnThisThread();
}
} // namespace vantrel::vst3
