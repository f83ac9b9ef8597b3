/*
 * Works out where a bundle keeps its binary, opens it and looks up the entry points. A library
 * that does not open ends the constructor with every pointer still null; a missing name leaves
 * only its own pointer null and the search goes on. Both leave a text in error, which isLoaded()
 * tests, so ask it before calling through a pointer.
 */
#include "LoadedModule.h"

namespace vantrel::aax::host
{
namespace
{
    std::string bundleStem (const std::string& bundlePath)
    {
        auto path = bundlePath;
        // Without this, "/x/Foo.aaxplugin/" would have nothing after its last separator and give
        // an empty stem.
        while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
            path.pop_back();

        const auto slash = path.find_last_of ("/\\");
        auto name = slash == std::string::npos ? path : path.substr (slash + 1);
        const auto dot = name.rfind ('.');
        // Cuts only the last extension: "My.Plug.aaxplugin" gives "My.Plug".
        return dot == std::string::npos ? name : name.substr (0, dot);
    }
} // namespace

std::string LoadedModule::binaryPathInBundle (const std::string& bundlePath)
{
    const auto stem = bundleStem (bundlePath);

#if defined(_WIN32)
    return bundlePath + "/Contents/x64/" + stem + ".aaxplugin";
#elif defined(__APPLE__)
    return bundlePath + "/Contents/MacOS/" + stem;
#elif defined(__aarch64__)
    return bundlePath + "/Contents/aarch64-linux/" + stem + ".so";
#else
    return bundlePath + "/Contents/x86_64-linux/" + stem + ".so";
#endif
}

LoadedModule::LoadedModule (const std::string& bundlePath)
{
    const auto binary = binaryPathInBundle (bundlePath);

    // Local on Linux: the module's symbols must never stand in for the host's.
    library = std::make_unique<ModuleLibrary> (binary);
    if (!library->isLoaded())
    {
        error = library->getError().empty() ? "cannot load " + binary : library->getError();
        return;
    }

    startup = find<AcfStartupProc> (acfStartupName);
    registerPlugin = find<AcfRegisterPluginProc> (acfRegisterPluginName);
    registerComponent = find<AcfRegisterComponentProc> (acfRegisterComponentName);
    getClassFactory = find<AcfGetClassFactoryProc> (acfGetClassFactoryName);
    canUnloadNow = find<AcfCanUnloadNowProc> (acfCanUnloadNowName);
    shutdown = find<AcfShutdownProc> (acfShutdownName);
    getSdkVersion = find<AcfGetSDKVersionProc> (acfGetSDKVersionName);
}

LoadedModule::~LoadedModule() = default;

template <typename Proc>
Proc LoadedModule::find (const char* name)
{
    const auto proc = library->getFunction<Proc> (name);

    // Collects all missing names in one message, such as "missing entry points: ACFStartup,
    // ACFShutdown".
    if (proc == nullptr)
        error += (error.empty() ? "missing entry points: " : ", ") + std::string (name);

    return proc;
}
} // namespace vantrel::aax::host
