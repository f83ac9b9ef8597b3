#include "LoadedModule.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vantrel::aax::host
{
namespace
{
    std::string bundleStem (const std::string& bundlePath)
    {
        auto path = bundlePath;
        while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
            path.pop_back();

        const auto slash = path.find_last_of ("/\\");
        auto name = slash == std::string::npos ? path : path.substr (slash + 1);
        const auto dot = name.rfind ('.');
        return dot == std::string::npos ? name : name.substr (0, dot);
    }

    template <typename Proc>
    Proc asProc (void* symbol)
    {
        // Symbols come back as object pointers; the platform's loaders guarantee they
        // convert to the function they name.
        Proc proc;
        static_assert (sizeof (proc) == sizeof (symbol));
        std::memcpy (&proc, &symbol, sizeof (proc));
        return proc;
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

#if defined(_WIN32)
    library = reinterpret_cast<void*> (LoadLibraryA (binary.c_str()));
    if (library == nullptr)
    {
        error = "cannot load " + binary;
        return;
    }
#else
    // Local: the module's symbols must never stand in for the host's.
    library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const auto* reason = dlerror();
        error = reason != nullptr ? reason : "cannot load " + binary;
        return;
    }
#endif

    startup = asProc<AcfStartupProc> (findSymbol (acfStartupName));
    registerPlugin = asProc<AcfRegisterPluginProc> (findSymbol (acfRegisterPluginName));
    registerComponent = asProc<AcfRegisterComponentProc> (findSymbol (acfRegisterComponentName));
    getClassFactory = asProc<AcfGetClassFactoryProc> (findSymbol (acfGetClassFactoryName));
    canUnloadNow = asProc<AcfCanUnloadNowProc> (findSymbol (acfCanUnloadNowName));
    shutdown = asProc<AcfShutdownProc> (findSymbol (acfShutdownName));
    getSdkVersion = asProc<AcfGetSDKVersionProc> (findSymbol (acfGetSDKVersionName));
}

LoadedModule::~LoadedModule()
{
    if (library == nullptr)
        return;

#if defined(_WIN32)
    FreeLibrary (reinterpret_cast<HMODULE> (library));
#else
    dlclose (library);
#endif
}

void* LoadedModule::findSymbol (const char* name)
{
#if defined(_WIN32)
    auto* symbol = reinterpret_cast<void*> (GetProcAddress (reinterpret_cast<HMODULE> (library), name));
#else
    auto* symbol = dlsym (library, name);
#endif

    if (symbol == nullptr)
        error += (error.empty() ? "missing entry points: " : ", ") + std::string (name);

    return symbol;
}
} // namespace vantrel::aax::host
