// The module's seven exports, the only symbols it shows a host.

#include "../interface/AaxInterface.h"
#include "EffectDescription.h"
#include "ModuleRuntime.h"

#include <mutex>
#include <optional>
#include <type_traits>

#if defined(_WIN32)
#define VANTREL_AAX_EXPORT extern "C" __declspec(dllexport)
#else
#define VANTREL_AAX_EXPORT extern "C" __attribute__ ((visibility ("default")))
#endif

namespace vantrel::aax
{
namespace
{
    /** What ACFStartup keeps until ACFShutdown: the host's services, and the framework
        running for as long as the host has the module started. */
    struct Started
    {
        std::mutex lock;
        HostServices* host = nullptr;
        std::optional<juce::SharedResourcePointer<ModuleRuntime>> runtime;
    };

    // Never destroyed: a host that skips ACFShutdown must not have the framework torn
    // down while the process exits.
    Started& started()
    {
        static auto* instance = new Started();
        return *instance;
    }
} // namespace
} // namespace vantrel::aax

using namespace vantrel::aax;

VANTREL_AAX_EXPORT Result ACFStartup (HostServices* host)
{
    try
    {
        auto& state = started();
        const std::lock_guard<std::mutex> guard (state.lock);

        state.host = host;

        if (!state.runtime.has_value())
            state.runtime.emplace();

        return Result::ok;
    }
    catch (...)
    {
        return Result::internalError;
    }
}

VANTREL_AAX_EXPORT Result ACFRegisterPlugin (HostServices* host, Collection* collection)
{
    if (collection == nullptr)
        return Result::invalidArgument;

    try
    {
        if (host == nullptr)
        {
            auto& state = started();
            const std::lock_guard<std::mutex> guard (state.lock);
            host = state.host;
        }

        return describeEffect (*collection, host);
    }
    catch (...)
    {
        return Result::internalError;
    }
}

VANTREL_AAX_EXPORT Result ACFRegisterComponent (HostServices*, TypeId, void** definition)
{
    if (definition != nullptr)
        *definition = nullptr;

    return Result::ok;
}

VANTREL_AAX_EXPORT Result ACFGetClassFactory (HostServices*, TypeId, void** factory)
{
    if (factory != nullptr)
        *factory = nullptr;

    return Result::unsupported;
}

VANTREL_AAX_EXPORT Result ACFCanUnloadNow (HostServices*)
{
    return LiveObject::anyAlive() ? Result::notNow : Result::ok;
}

VANTREL_AAX_EXPORT Result ACFShutdown (HostServices*)
{
    try
    {
        auto& state = started();
        const std::lock_guard<std::mutex> guard (state.lock);

        // Instances still alive keep the framework running until they are released.
        state.runtime.reset();
        state.host = nullptr;
        return Result::ok;
    }
    catch (...)
    {
        return Result::internalError;
    }
}

VANTREL_AAX_EXPORT Result ACFGetSDKVersion (std::uint64_t* version)
{
    if (version == nullptr)
        return Result::invalidArgument;

    *version = sdkVersion;
    return Result::ok;
}

// The exports must keep the shapes the host looks them up with.
static_assert (std::is_same_v<decltype (&ACFStartup), AcfStartupProc>);
static_assert (std::is_same_v<decltype (&ACFRegisterPlugin), AcfRegisterPluginProc>);
static_assert (std::is_same_v<decltype (&ACFRegisterComponent), AcfRegisterComponentProc>);
static_assert (std::is_same_v<decltype (&ACFGetClassFactory), AcfGetClassFactoryProc>);
static_assert (std::is_same_v<decltype (&ACFCanUnloadNow), AcfCanUnloadNowProc>);
static_assert (std::is_same_v<decltype (&ACFShutdown), AcfShutdownProc>);
static_assert (std::is_same_v<decltype (&ACFGetSDKVersion), AcfGetSDKVersionProc>);
