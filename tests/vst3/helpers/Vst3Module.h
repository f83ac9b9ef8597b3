#pragma once

#include <helpers/ModuleLibrary.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <memory>
#include <optional>
#include <string>

/**
    A VST3 module loaded as a host loads one: the binary inside the bundle opened with the
    system's loader, its entry called (ModuleEntry on Linux, InitDll on Windows), its factory
    fetched. Unloading reverses the steps.
*/
class Vst3Module final
{
public:
    explicit Vst3Module (const std::string& bundlePath);
    ~Vst3Module();

    bool isLoaded() const noexcept { return factory != nullptr; }
    const std::string& getError() const noexcept { return error; }

    /** The factory the host fetched once after loading; the module keeps its reference. */
    Steinberg::IPluginFactory& getFactory() const noexcept { return *factory; }

    /** A symbol the module exports, or null. */
    void* findSymbol (const char* name) const;

    /** The class ID of the first class in the given category, as a host finds it. */
    std::optional<Steinberg::FUID> findClass (const char* category) const;

    /** Contents/<machine>-linux/<name>.so inside the bundle, Contents/x86_64-win/<name>.vst3
        on Windows. */
    static std::string binaryPathFor (const std::string& bundlePath);

    /** The bundle this build produced. */
    static std::string builtBundle();

    /** The module this build produced, loaded once for the whole run. */
    static Vst3Module& built();

private:
    std::unique_ptr<ModuleLibrary> library;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    std::string error;
};
