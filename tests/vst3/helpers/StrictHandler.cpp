/*
 * Records what a plug-in calls on its host and makes restarts wait as such a host would. Each
 * notification passes its name and thread to record, which appends under recordLock; the query
 * methods then work on a copy of that list. A restart first waits out a preset load, then takes
 * hostLock, restartLock and, inside record, recordLock, in that order.
 */
#include "StrictHandler.h"

#include <future>
#include <sstream>

using namespace Steinberg;

// Returns a copy, so the caller can walk it while other threads go on recording.
std::vector<StrictHandler::Call> StrictHandler::calls() const
{
    const std::lock_guard<std::mutex> guard (recordLock);
    return recorded;
}

std::vector<std::string> StrictHandler::callsOffTheUiThread (int32 restartFlagsAllowed) const
{
    std::vector<std::string> result;

    for (const auto& call : calls())
    {
        // A restart passes when no flag lies outside the allowed ones: with 8 allowed, flags 8
        // pass, but 12 leaves 4 and is reported.
        const bool allowed = call.what == "restartComponent" && (call.flags & ~restartFlagsAllowed) == 0;

        if (call.thread != ui && !allowed)
        {
            std::ostringstream text;
            text << call.what << " (flags " << call.flags << ") on thread " << call.thread;
            result.push_back (text.str());
        }
    }

    return result;
}

std::vector<uint32> StrictHandler::latencyReports() const
{
    std::vector<uint32> result;

    for (const auto& call : calls())
        if (call.what == "restartComponent" && (call.flags & Vst::kLatencyChanged) != 0)
            result.push_back (call.latency);

    return result;
}

tresult PLUGIN_API StrictHandler::queryInterface (const TUID queriedId, void** obj)
{
    // Both interfaces derive from FUnknown, so that request has one fixed answer, the
    // IComponentHandler base, and callers comparing identities see one pointer.
    if (FUnknownPrivate::iidEqual (queriedId, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (queriedId, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<Vst::IComponentHandler*> (this);
        return kResultOk;
    }

    // This base lies at another address within the object, so the cast must name it.
    if (FUnknownPrivate::iidEqual (queriedId, Vst::IComponentHandler2::iid))
    {
        addRef();
        *obj = static_cast<Vst::IComponentHandler2*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API StrictHandler::release()
{
    // The count starts at 1 for the creator, and the last release deletes the object, so it must
    // live on the heap. The result is kept in a local because the member is gone after the delete.
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

void StrictHandler::record (Call call)
{
    const std::lock_guard<std::mutex> guard (recordLock);
    recorded.push_back (std::move (call));
}

tresult PLUGIN_API StrictHandler::beginEdit (Vst::ParamID)
{
    record ({"beginEdit", std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API StrictHandler::performEdit (Vst::ParamID, Vst::ParamValue)
{
    record ({"performEdit", std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API StrictHandler::endEdit (Vst::ParamID)
{
    record ({"endEdit", std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API StrictHandler::restartComponent (int32 flags)
{
    // The preset lock is not recursive: inside a preset load on this same thread, this call
    // waits for itself.
    if (presetLoader.load() == std::this_thread::get_id())
    {
        // Nothing fulfils this promise, so the wait never ends. Locking a std::mutex its own
        // thread already holds would be undefined instead.
        std::promise<void> never;
        never.get_future().wait();
    }

    // From another thread, it waits the load out; holding the lock on would order it against
    // the host's lock, which the UI thread takes first.
    {
        const std::lock_guard<std::mutex> preset (presetLock);
    }

    // The lock the host holds around its calls into the plug-in, to read the plug-in's new
    // latency back, then the handler's own.
    const std::lock_guard<std::recursive_mutex> host (hostLock);
    // hostLock is recursive, so a restart made inside callIn on the same thread gets past it; this
    // lock is not, so the latency query below must not lead to another restart.
    const std::lock_guard<std::mutex> restarting (restartLock);

    Call call {"restartComponent", std::this_thread::get_id(), flags};

    // Without the latency flag or a watched processor, the recorded latency stays 0.
    if ((flags & Vst::kLatencyChanged) != 0)
        if (auto* toQuery = processor.load())
            call.latency = toQuery->getLatencySamples();

    record (std::move (call));
    return kResultTrue;
}

tresult PLUGIN_API StrictHandler::setDirty (TBool)
{
    record ({"setDirty", std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API StrictHandler::requestOpenEditor (FIDString)
{
    record ({"requestOpenEditor", std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API StrictHandler::startGroupEdit()
{
    record ({"startGroupEdit", std::this_thread::get_id()});
    return kResultOk;
}

tresult PLUGIN_API StrictHandler::finishGroupEdit()
{
    record ({"finishGroupEdit", std::this_thread::get_id()});
    return kResultOk;
}
