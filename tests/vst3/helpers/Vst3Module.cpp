#include "Vst3Module.h"

#include <cstring>
#include <dlfcn.h>
#include <sys/utsname.h>

namespace
{
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*)();

template <typename Function>
Function symbolAs (void* symbol)
{
    Function function = nullptr;
    static_assert (sizeof (function) == sizeof (symbol));
    std::memcpy (&function, &symbol, sizeof (function));
    return function;
}
} // namespace

Vst3Module::Vst3Module (const std::string& bundlePath)
{
    handle = dlopen (binaryPathFor (bundlePath).c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        error = dlerror();
        return;
    }

    const auto moduleEntry = symbolAs<ModuleEntryFunction> (findSymbol ("ModuleEntry"));
    const auto getFactory = symbolAs<GetFactoryFunction> (findSymbol ("GetPluginFactory"));

    if (moduleEntry == nullptr || getFactory == nullptr)
    {
        error = "the module lacks ModuleEntry or GetPluginFactory";
        return;
    }

    entered = moduleEntry (handle);

    if (!entered)
    {
        error = "ModuleEntry returned false";
        return;
    }

    factory = getFactory();

    if (factory == nullptr)
        error = "GetPluginFactory returned null";
}

Vst3Module::~Vst3Module()
{
    if (factory != nullptr)
        factory->release();

    if (entered)
        if (const auto moduleExit = symbolAs<ModuleExitFunction> (findSymbol ("ModuleExit")))
            moduleExit();

    if (handle != nullptr)
        dlclose (handle);
}

void* Vst3Module::findSymbol (const char* name) const
{
    return handle != nullptr ? dlsym (handle, name) : nullptr;
}

std::optional<Steinberg::FUID> Vst3Module::findClass (const char* category) const
{
    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;

        if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, category) == 0)
            return Steinberg::FUID::fromTUID (info.cid);
    }

    return {};
}

std::string Vst3Module::binaryPathFor (const std::string& bundlePath)
{
    utsname machine {};
    uname (&machine);

    const auto slash = bundlePath.find_last_of ('/');
    const auto bundleName = bundlePath.substr (slash == std::string::npos ? 0 : slash + 1);
    const auto stem = bundleName.substr (0, bundleName.rfind (".vst3"));

    return bundlePath + "/Contents/" + machine.machine + "-linux/" + stem + ".so";
}

Vst3Module& Vst3Module::built()
{
    static Vst3Module module {VANTREL_VST3_BUNDLE};
    return module;
}
