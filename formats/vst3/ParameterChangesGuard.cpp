/*
 * Wraps the host's parameter changes for a block and corrects them as they are read. guard points
 * the wrapper at the host's object and returns it; getParameterData then wraps the host's queue in
 * one of the reused slots, whose getPoint does the clamping. guard must come first in each block,
 * since the other methods use the host pointer unchecked.
 */
#include "ParameterChangesGuard.h"

#include <algorithm>
#include <cmath>

namespace vantrel::vst3
{
using namespace Steinberg;

namespace
{
    // No reference is added for the returned pointer, as these objects' counts do nothing.
    tresult answer (FUnknown* self, const TUID queriedId, const TUID ownId, void** obj)
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (FUnknownPrivate::iidEqual (queriedId, ownId) || FUnknownPrivate::iidEqual (queriedId, FUnknown::iid))
        {
            *obj = self;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }
} // namespace

Vst::IParameterChanges* ParameterChangesGuard::guard (Vst::IParameterChanges* hostChanges, int32 samples) noexcept
{
    if (hostChanges == nullptr)
        return nullptr;

    host = hostChanges;
    numSamples = samples;
    return this;
}

tresult PLUGIN_API ParameterChangesGuard::queryInterface (const TUID queriedId, void** obj)
{
    return answer (this, queriedId, Vst::IParameterChanges::iid, obj);
}

int32 PLUGIN_API ParameterChangesGuard::getParameterCount()
{
    return std::max (host->getParameterCount(), int32 {0});
}

Vst::IParamValueQueue* PLUGIN_API ParameterChangesGuard::getParameterData (int32 index)
{
    auto* hostQueue = host->getParameterData (index);

    if (hostQueue == nullptr || index < 0)
        return nullptr;

    // Index 17 shares slot 1 with index 1, so fetching it redirects a pointer still held from that
    // earlier call.
    auto& queue = queues[static_cast<size_t> (index) % queues.size()];
    queue.host = hostQueue;
    queue.numSamples = numSamples;
    return &queue;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChangesGuard::addParameterData (const Vst::ParamID&, int32& index)
{
    // Input changes are the host's to write.
    index = -1;
    return nullptr;
}

tresult PLUGIN_API ParameterChangesGuard::Queue::queryInterface (const TUID queriedId, void** obj)
{
    return answer (this, queriedId, Vst::IParamValueQueue::iid, obj);
}

Vst::ParamID PLUGIN_API ParameterChangesGuard::Queue::getParameterId()
{
    return host->getParameterId();
}

int32 PLUGIN_API ParameterChangesGuard::Queue::getPointCount()
{
    return std::max (host->getPointCount(), int32 {0});
}

tresult PLUGIN_API ParameterChangesGuard::Queue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    int32 hostOffset = 0;
    Vst::ParamValue hostValue = 0.0;
    const auto found = host->getPoint (index, hostOffset, hostValue);

    // Tested before clamping, since std::clamp hands a NaN back unchanged. The point still counts
    // in getPointCount.
    if (found != kResultTrue || std::isnan (hostValue))
        return kResultFalse;

    // In a block of 64 samples an offset of 70 becomes 63 and -3 becomes 0; the inner max keeps
    // the upper bound at 0 for an empty block.
    sampleOffset = std::clamp (hostOffset, int32 {0}, std::max (numSamples - 1, int32 {0}));
    value = std::clamp (hostValue, 0.0, 1.0);
    return kResultTrue;
}

tresult PLUGIN_API ParameterChangesGuard::Queue::addPoint (int32, Vst::ParamValue, int32& index)
{
    index = -1;
    return kResultFalse;
}
} // namespace vantrel::vst3
