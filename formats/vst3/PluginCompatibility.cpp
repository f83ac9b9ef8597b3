#include "PluginCompatibility.h"

#include <pluginterfaces/vst/vsttypes.h>

#include <cstring>

// The SDK that comes with JUCE 7.0.12 (3.7.8) defines the interface's ID itself; the one that
// comes with 7.0.5 (3.7.2) does not.
#if kVstVersionMajor == 3 && kVstVersionMinor == 7 && kVstVersionSub < 8
namespace Steinberg
{
DEF_CLASS_IID (IPluginCompatibility)
} // namespace Steinberg
#endif

namespace vantrel::vst3
{
using namespace Steinberg;

tresult PLUGIN_API PluginCompatibility::queryInterface (const TUID queriedId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (FUnknownPrivate::iidEqual (queriedId, IPluginCompatibility::iid) || FUnknownPrivate::iidEqual (queriedId, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<IPluginCompatibility*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginCompatibility::addRef()
{
    return ++refCount;
}

uint32 PLUGIN_API PluginCompatibility::release()
{
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API PluginCompatibility::getCompatibilityJSON (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;

    // No older plug-in is declared as replaced.
    char json[] = "[]";
    const auto size = static_cast<int32> (std::strlen (json));
    int32 written = 0;

    if (stream->write (json, size, &written) != kResultOk || written != size)
        return kResultFalse;

    return kResultTrue;
}
} // namespace vantrel::vst3
