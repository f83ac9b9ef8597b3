/*
 * Brings a module up in a fixed order: open the binary, look up its functions, call the entry,
 * fetch the factory. The first step that fails leaves a message in error and factory null, which
 * is how isLoaded reports it. The destructor undoes only the steps that succeeded, and the library
 * object outlives its body, so the module's code can still be called there.
 */
#include "Vst3Module.h"

#include <cstring>
#include <filesystem>

#if !defined(_WIN32)
#include <sys/utsname.h>
#endif

namespace
{
using GetFactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*)();

#if defined(_WIN32)
// A Windows host enters the module without arguments.
using EntryFunction = bool (*)();
constexpr const char* entryName = "InitDll";
constexpr const char* exitName = "ExitDll";

bool enter (EntryFunction entry, const ModuleLibrary&) { return entry(); }
#else
// A Linux host hands the module its own handle.
using EntryFunction = bool (*) (void*);
constexpr const char* entryName = "ModuleEntry";
constexpr const char* exitName = "ModuleExit";

bool enter (EntryFunction entry, const ModuleLibrary& library) { return entry (library.getHandle()); }
#endif

using ExitFunction = bool (*)();
} // namespace

Vst3Module::Vst3Module (const std::string& bundlePath)
{
    library = std::make_unique<ModuleLibrary> (binaryPathFor (bundlePath));

    if (!library->isLoaded())
    {
        error = library->getError();
        return;
    }

    // Both functions are looked up before the entry runs, so a module lacking one is never entered
    // and needs no exit call.
    const auto entry = library->getFunction<EntryFunction> (entryName);
    const auto getFactory = library->getFunction<GetFactoryFunction> ("GetPluginFactory");

    if (entry == nullptr || getFactory == nullptr)
    {
        error = std::string ("the module lacks ") + entryName + " or GetPluginFactory";
        return;
    }

    entered = enter (entry, *library);

    if (!entered)
    {
        error = std::string (entryName) + " returned false";
        return;
    }

    // entered is already set here, so the exit is still called if no factory comes back.
    factory = getFactory();

    if (factory == nullptr)
        error = "GetPluginFactory returned null";
}

Vst3Module::~Vst3Module()
{
    // The factory's code is in the module, so it is released before the module is told to exit.
    if (factory != nullptr)
        factory->release();

    if (entered)
        if (const auto moduleExit = library->getFunction<ExitFunction> (exitName))
            moduleExit();
}

void* Vst3Module::findSymbol (const char* name) const
{
    return library != nullptr ? library->getFunction<void*> (name) : nullptr;
}

// Needs a loaded module, since factory is used unchecked. Entries whose info can't be read are
// skipped, and no match gives an empty result.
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
    // For "/out/Vantrel.vst3" the name after the last separator is "Vantrel.vst3" and the stem
    // "Vantrel". Without a separator the whole path is the name, and without the extension the
    // whole name is the stem.
    const auto slash = bundlePath.find_last_of ("/\\");
    const auto bundleName = bundlePath.substr (slash == std::string::npos ? 0 : slash + 1);
    const auto stem = bundleName.substr (0, bundleName.rfind (".vst3"));

#if defined(_WIN32)
    return bundlePath + "/Contents/x86_64-win/" + stem + ".vst3";
#else
    // On an x86_64 machine this leads to Contents/x86_64-linux/Vantrel.so.
    utsname machine {};
    uname (&machine);
    return bundlePath + "/Contents/" + machine.machine + "-linux/" + stem + ".so";
#endif
}

std::string Vst3Module::builtBundle()
{
    // Relative to this program's folder on Windows, so the path reads the same under Wine.
    return (getTestProgramFolder() / VANTREL_VST3_BUNDLE).string();
}

Vst3Module& Vst3Module::built()
{
    // Built on the first call and kept until the program exits; a failed load is kept too, not
    // tried again.
    static Vst3Module module {builtBundle()};
    return module;
}
