/*
 * Turns the framework's handler calls into closures in a queue and replays them to the host later.
 * The handler methods only enqueue; deliverPending takes calls out one at a time on the host's UI
 * thread, while deliverDeferredBatch takes the deferred front of the queue in one go on the
 * delivery thread. deferPending marks that front by count, in numDeferred. A gate's lock guards
 * its queue, flags and host pointers, and a separate registry lock guards the list through which
 * the static functions find the calling thread's gates.
 */
#include "HostCallGate.h"

#include "DeliveryThread.h"

#include <core/MessageThreadCalls.h>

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
    // Every live gate, so a returning host call can deliver what is queued for its thread.
    std::mutex registryLock;
    std::vector<HostCallGate*> registry;
} // namespace

// The same thread is kept in two forms: uiThread is compared with the standard library's ids,
// uiThreadId with the one JUCE reports for its message thread.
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
    // A gate whose count has reached zero stays in the registry until this lock is taken, so
    // whoever walks the list must use tryAddRef before keeping a pointer.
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

// Takes a reference only while the count is above zero; a plain addRef could revive a gate that
// release is already deleting. A failed exchange reloads count, so the loop tests the fresh value.
// The caller holds registryLock, which keeps the destructor from finishing meanwhile.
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
    return enqueue ({0, [id] (Vst::IComponentHandler& handler, Vst::IComponentHandler2*)
                     { handler.beginEdit (id); }});
}

tresult PLUGIN_API HostCallGate::performEdit (Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    return enqueue ({0, [id, valueNormalized] (Vst::IComponentHandler& handler, Vst::IComponentHandler2*)
                     { handler.performEdit (id, valueNormalized); }});
}

tresult PLUGIN_API HostCallGate::endEdit (Vst::ParamID id)
{
    return enqueue ({0, [id] (Vst::IComponentHandler& handler, Vst::IComponentHandler2*)
                     { handler.endEdit (id); }});
}

tresult PLUGIN_API HostCallGate::restartComponent (int32 flags)
{
    // The flags are stored twice: restartFlags lets the deferred batch merge restarts, while the
    // closure serves the routes that deliver calls one by one.
    return enqueue ({flags, [flags] (Vst::IComponentHandler& handler, Vst::IComponentHandler2*)
                     { handler.restartComponent (flags); }});
}

tresult PLUGIN_API HostCallGate::setDirty (TBool state)
{
    return enqueue ({0, [state] (Vst::IComponentHandler&, Vst::IComponentHandler2* handler)
                     {
                        if (handler != nullptr)
                            handler->setDirty (state); }});
}

tresult PLUGIN_API HostCallGate::requestOpenEditor (FIDString name)
{
    // The name is one of the SDK's constants, which outlive the module's queue.
    return enqueue ({0, [name] (Vst::IComponentHandler&, Vst::IComponentHandler2* handler)
                     {
                        if (handler != nullptr)
                            handler->requestOpenEditor (name); }});
}

tresult PLUGIN_API HostCallGate::startGroupEdit()
{
    return enqueue ({0, [] (Vst::IComponentHandler&, Vst::IComponentHandler2* handler)
                     {
                        if (handler != nullptr)
                            handler->startGroupEdit(); }});
}

tresult PLUGIN_API HostCallGate::finishGroupEdit()
{
    return enqueue ({0, [] (Vst::IComponentHandler&, Vst::IComponentHandler2* handler)
                     {
                        if (handler != nullptr)
                            handler->finishGroupEdit(); }});
}

bool HostCallGate::isRunLoopAttached() const
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->getCurrentMessageThread() == uiThreadId;
}

// kResultOk means only that the call was queued; what the host answers later is dropped. After
// close the result is kResultFalse.
tresult HostCallGate::enqueue (Queued queued)
{
    bool postDelivery = false;

    {
        const std::lock_guard<std::mutex> guarded (lock);

        if (host == nullptr)
            return kResultFalse;

        pending.push_back (std::move (queued));

        // With the host's run loop attached, the host's UI thread runs the framework's
        // messages: a delivery posted there arrives promptly, outside whatever the module
        // holds now.
        if (!deliveryPosted && isRunLoopAttached())
            postDelivery = deliveryPosted = true;
    }

    // Posted after the lock is released, because postRunLoopDelivery takes the same non-recursive
    // mutex when posting fails.
    if (postDelivery)
        postRunLoopDelivery();

    return kResultOk;
}

// A deliverPending loop in progress sees the null host when it locks again, and stops.
void HostCallGate::close()
{
    const std::lock_guard<std::mutex> guarded (lock);
    pending.clear();
    numDeferred = 0;
    host = nullptr;
    host2 = nullptr;
}

void HostCallGate::deliverPending (Route route)
{
    if (route == Route::deliveryThread)
    {
        deliverDeferredBatch();
        return;
    }

    if (std::this_thread::get_id() != uiThread)
        return;

    std::unique_lock<std::mutex> guarded (lock);

    // A host that calls back into the module from a delivered call gets its turn after it.
    if (delivering)
        return;

    delivering = true;

    // At the end of a host call, what a state load deferred stays for the run loop or the
    // delivery thread; what came after goes now.
    const auto firstToDeliver = [this, route]
    { return route == Route::hostCall ? numDeferred : 0; };

    // Both bounds are read afresh on each pass, as the lock is free during a call and the queue
    // can change. With five calls pending and numDeferred at 3, a host call delivers index 3 twice
    // and leaves three; the run loop takes index 0 five times.
    while (pending.size() > firstToDeliver() && host != nullptr)
    {
        const auto position = pending.begin() + static_cast<std::ptrdiff_t> (firstToDeliver());
        auto queued = std::move (*position);
        pending.erase (position);

        // The run loop removes from the deferred front, so the count shrinks with it; otherwise
        // later calls would count as deferred.
        if (route == Route::runLoop && numDeferred > 0)
            --numDeferred;

        // The copies hold references of their own, so a close during the call cannot free the
        // handler under it.
        const auto handler = host;
        const auto handler2 = host2;

        guarded.unlock();
        queued.call (*handler, handler2.get());
        guarded.lock();
    }

    delivering = false;
}

void HostCallGate::deliverDeferredBatch()
{
    std::vector<Queued> batch;
    IPtr<Vst::IComponentHandler> handler;
    IPtr<Vst::IComponentHandler2> handler2;

    {
        // Batch, count and handlers are taken under one lock, so calls queued from here on are
        // outside the batch and can go out at the next host call.
        const std::lock_guard<std::mutex> guarded (lock);
        const auto end = pending.begin() + static_cast<std::ptrdiff_t> (numDeferred);
        batch.assign (std::make_move_iterator (pending.begin()), std::make_move_iterator (end));
        pending.erase (pending.begin(), end);
        numDeferred = 0;
        handler = host;
        handler2 = host2;
    }

    if (handler == nullptr)
        return;

    // One restart for the whole batch, after the rest: the host reads what changed then.
    int32 restartFlags = 0;

    for (auto& queued : batch)
    {
        // Deferred restarts with flags 2 and 8 become a single restartComponent (10). A restart
        // queued with flags 0 has nothing to merge and goes through its closure.
        if (queued.restartFlags != 0)
            restartFlags |= queued.restartFlags;
        else
            queued.call (*handler, handler2.get());
    }

    if (restartFlags != 0)
        handler->restartComponent (restartFlags);
}

void HostCallGate::deferPending()
{
    if (std::this_thread::get_id() != uiThread)
        return;

    {
        const std::lock_guard<std::mutex> guarded (lock);

        if (pending.empty() || host == nullptr)
            return;

        // Covers the whole queue, including calls that an earlier load deferred and that are still
        // waiting.
        numDeferred = pending.size();
    }

    scheduleDeferred();
}

void HostCallGate::scheduleDeferred()
{
    if (!isRunLoopAttached())
    {
        // owned adopts a reference without adding one, so addRef supplies the one the delivery
        // thread will release.
        addRef();
        DeliveryThread::instance().post (owned (this));
        return;
    }

    {
        const std::lock_guard<std::mutex> guarded (lock);

        // A run loop delivery that is already posted starts at the front of the queue and so takes
        // the deferred calls too.
        if (deliveryPosted)
            return;

        deliveryPosted = true;
    }

    postRunLoopDelivery();
}

void HostCallGate::postRunLoopDelivery()
{
    addRef();
    const IPtr<HostCallGate> self = owned (this);

    const auto posted = core::postToMessageThread ([self]
                                                   {
                                                       {
                                                           // Cleared before delivering, so a call queued after
                                                           // the loop's last check can post a new delivery;
                                                           // cleared afterwards, it could be left with none.
                                                           const std::lock_guard<std::mutex> guarded (self->lock);
                                                           self->deliveryPosted = false;
                                                       }
                                                       self->deliverPending (Route::runLoop); });

    // A framework shutting down takes no more messages; the next host call delivers instead.
    if (!posted)
    {
        const std::lock_guard<std::mutex> guarded (lock);
        deliveryPosted = false;
    }
}

std::vector<IPtr<HostCallGate>> HostCallGate::gatesOnThisThread()
{
    // References are gathered under the registry lock and used after it is released: delivering
    // calls into the host, and dropping a last reference runs the destructor, which takes that
    // lock.
    std::vector<IPtr<HostCallGate>> gates;
    const std::lock_guard<std::mutex> registered (registryLock);
    const auto thisThread = std::this_thread::get_id();

    for (auto* gate : registry)
        if (gate->uiThread == thisThread && gate->tryAddRef())
            gates.push_back (owned (gate));

    return gates;
}

void HostCallGate::deliverPendingOnThisThread()
{
    for (const auto& gate : gatesOnThisThread())
        gate->deliverPending (Route::hostCall);
}

void HostCallGate::deferPendingOnThisThread()
{
    for (const auto& gate : gatesOnThisThread())
        gate->deferPending();
}

bool HostCallGate::isAnyHostsUiThread()
{
    const std::lock_guard<std::mutex> registered (registryLock);
    const auto thisThread = std::this_thread::get_id();
    return std::any_of (registry.begin(), registry.end(), [thisThread] (const HostCallGate* gate)
                        { return gate->uiThread == thisThread; });
}

} // namespace vantrel::vst3
