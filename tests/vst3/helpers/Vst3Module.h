#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <optional>
#include <string>

/**
    A VST3 module loaded as a Linux host loads one: the binary inside the bundle opened with
    the dynamic loader, its entry called, its factory fetched. Unloading reverses the steps.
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

    /** A symbol of the module's dynamic symbol table, or null. */
    void* findSymbol (const char* name) const;

    /** The class ID of the first class in the given category, as a host finds it. */
    std::optional<Steinberg::FUID> findClass (const char* category) const;

    /** Contents/<machine>-linux/<name>.so inside the bundle. */
    static std::string binaryPathFor (const std::string& bundlePath);

    /** The module this build produced, loaded once for the whole run. */
    static Vst3Module& built();

private:
    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    std::string error;
};
