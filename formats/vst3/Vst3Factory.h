#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>
#include <optional>
#include <vector>

namespace vantrel::vst3
{
/**
    The module's class factory: the framework's factory, which lists the audio module and
    the edit controller, followed by the plug-in compatibility class that hosts look for
    when a module carries no module information file. Later framework releases list a
    compatibility class of their own, under the same ID; it is left out, so that hosts see
    the same three classes whichever release the module was built with.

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
    /** The framework's index of the class listed at this index, or -1 for none. */
    Steinberg::int32 frameworkIndex (Steinberg::int32 index) const noexcept;
    bool isCompatibilityClass (Steinberg::int32 index) const noexcept;
    std::vector<Steinberg::int32> listFrameworkClasses() const;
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
    /** The framework's indices of the classes listed first, in its order. */
    std::vector<Steinberg::int32> frameworkClasses;
    std::optional<Steinberg::PClassInfo2> compatibilityClass;
    std::optional<Steinberg::FUID> audioModuleClass;
    std::optional<Steinberg::FUID> controllerClass;
};
} // namespace vantrel::vst3
