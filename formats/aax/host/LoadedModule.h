#pragma once

#include "../interface/AaxInterface.h"

#include <ModuleLibrary.h>

#include <memory>
#include <string>

namespace vantrel::aax::host
{
/**
    An AAX module bundle loaded the way an AAX host loads it: the binary for this
    platform inside the bundle, opened with the platform's loader, and its seven entry
    points looked up by name. Host side only: nothing here links the plug-in's code.
*/
class LoadedModule final
{
public:
    explicit LoadedModule (const std::string& bundlePath);
    ~LoadedModule();

    LoadedModule (const LoadedModule&) = delete;
    LoadedModule& operator= (const LoadedModule&) = delete;

    /** True when the binary opened and every entry point was found. */
    bool isLoaded() const noexcept { return library != nullptr && library->isLoaded() && error.empty(); }

    /** Why loading failed, empty when it did not. */
    const std::string& loadError() const noexcept { return error; }

    /** Where the binary sits in a bundle on this platform: Contents/x86_64-linux/<name>.so
        on Linux, Contents/x64/<name>.aaxplugin on Windows, Contents/MacOS/<name> on macOS. */
    static std::string binaryPathInBundle (const std::string& bundlePath);

    AcfStartupProc startup = nullptr;
    AcfRegisterPluginProc registerPlugin = nullptr;
    AcfRegisterComponentProc registerComponent = nullptr;
    AcfGetClassFactoryProc getClassFactory = nullptr;
    AcfCanUnloadNowProc canUnloadNow = nullptr;
    AcfShutdownProc shutdown = nullptr;
    AcfGetSDKVersionProc getSdkVersion = nullptr;

private:
    template <typename Proc>
    Proc find (const char* name);

    std::unique_ptr<ModuleLibrary> library;
    std::string error;
};

/** Destroys module objects the way the boundary asks: through their release(). */
struct Releaser
{
    template <typename Object>
    void operator() (Object* object) const
    {
        object->release();
    }
};

using InstancePtr = std::unique_ptr<EffectParameters, Releaser>;
using GuiPtr = std::unique_ptr<EffectGui, Releaser>;
} // namespace vantrel::aax::host
