#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>
#include <optional>

namespace vantrel::vst3
{
/**
    The module's class factory: the framework's factory, which lists the audio module and
    the edit controller, followed by the plug-in compatibility class that hosts look for
    when a module carries no module information file.

    Every call the framework can answer is forwarded to it; an index outside the list is
    refused here, because the framework does not check it. The audio module is handed out
    behind a ComponentGuard, which checks stored states before the framework reads them, and
    the edit controller behind a ControllerGuard, which keeps calls to the host on its UI thread.
*/
class Vst3Factory final : public Steinberg::IPluginFactory3
{
public:
    /** Takes over one reference to the framework's factory. */
    explicit Vst3Factory (Steinberg::IPluginFactory* frameworkFactory);
    virtual ~Vst3Factory();

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API getFactoryInfo (Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo (Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::FIDString cid, Steinberg::FIDString interfaceId, void** obj) override;

    Steinberg::tresult PLUGIN_API getClassInfo2 (Steinberg::int32 index, Steinberg::PClassInfo2* info) override;

    Steinberg::tresult PLUGIN_API getClassInfoUnicode (Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext (Steinberg::FUnknown* context) override;

    /** The compatibility class's ID, made from the plug-in's codes like the framework's IDs. */
    static const Steinberg::TUID compatibilityClassId;

private:
    bool isFrameworkClass (Steinberg::int32 index) const noexcept;
    bool isCompatibilityClass (Steinberg::int32 index) const noexcept;
    std::optional<Steinberg::PClassInfo2> describeCompatibilityClass() const;
    std::optional<Steinberg::FUID> findFrameworkClass (const char* category) const;

    /** The framework's audio module behind the guard that checks states before it reads them. */
    Steinberg::tresult createGuardedComponent (Steinberg::FIDString interfaceId, void** obj);

    /** The framework's edit controller behind the guard that keeps its calls to the host on
        the host's UI thread. */
    Steinberg::tresult createGuardedController (Steinberg::FIDString interfaceId, void** obj);

    std::atomic<Steinberg::uint32> refCount {1};
    Steinberg::IPluginFactory* framework = nullptr;
    Steinberg::IPluginFactory2* framework2 = nullptr;
    Steinberg::IPluginFactory3* framework3 = nullptr;
    Steinberg::int32 numFrameworkClasses = 0;
    std::optional<Steinberg::PClassInfo2> compatibilityClass;
    std::optional<Steinberg::FUID> audioModuleClass;
    std::optional<Steinberg::FUID> controllerClass;
};
} // namespace vantrel::vst3
