/*
 * Records the restart requests a plug-in makes, with the calling thread and, for latency changes,
 * the latency at that moment. Requests may arrive on another thread, so the list is guarded by a
 * lock and handed out as a copy. The waiting functions poll that list and keep calling idle(), so
 * that messages due on the host's thread are handled meanwhile.
 */
#include "RestartRecorder.h"

#include <helpers/ModuleLibrary.h>

using namespace Steinberg;

std::vector<RestartRecorder::Request> RestartRecorder::getRequests() const
{
    const std::scoped_lock guard {lock};
    return requests;
}

std::vector<RestartRecorder::Request> RestartRecorder::getLatencyRequests() const
{
    std::vector<Request> result;

    for (const auto& request : getRequests())
        if ((request.flags & Vst::kLatencyChanged) != 0)
            result.push_back (request);

    return result;
}

// Returns as soon as enough requests are there. The count is checked before the deadline, so a
// timeout of zero still succeeds if they have already arrived.
bool RestartRecorder::waitForLatencyRequests (size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (getLatencyRequests().size() < count)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        idle();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

size_t RestartRecorder::settledLatencyRequestCount() const
{
    // The plug-in's message thread is otherwise idle, so what it still has queued is handled
    // well within this time. On Windows that thread is this one.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);

    // Always runs the full time: an early exit could miss a surplus request.
    while (std::chrono::steady_clock::now() < end)
    {
        idle();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return getLatencyRequests().size();
}

void RestartRecorder::idle() const
{
    dispatchHostMessages();

    if (hostIdle)
        hostIdle();
}

tresult PLUGIN_API RestartRecorder::queryInterface (const TUID queriedId, void** obj)
{
    if (FUnknownPrivate::iidEqual (queriedId, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (queriedId, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<Vst::IComponentHandler*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API RestartRecorder::release()
{
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API RestartRecorder::restartComponent (int32 flags)
{
    // The latency stays 0 for other flags, or when no processor is being watched.
    Request request {flags, std::this_thread::get_id(), 0};

    if ((flags & Vst::kLatencyChanged) != 0)
        if (auto* toQuery = processor.load())
            request.latency = toQuery->getLatencySamples();

    {
        // Taken only after the processor has answered, so the lock is not held during a call into
        // the plug-in.
        const std::scoped_lock guard {lock};
        requests.push_back (request);
    }

    // Called after the request is stored and the lock released, so the callback can call
    // getRequests() and find it there.
    if (onRestart)
        onRestart();

    return kResultTrue;
}
