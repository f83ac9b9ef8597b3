#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>

#include <atomic>

namespace Steinberg
{
/** The published compatibility interface, which the interfaces bundled with the framework
    predate: a host asks it which older plug-ins the factory's classes replace. */
class IPluginCompatibility : public FUnknown
{
public:
    /** Writes the UTF-8 JSON description of the replaced plug-ins into the stream. */
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
} // namespace Steinberg

namespace vantrel::vst3
{
/** The factory category of classes that answer IPluginCompatibility. */
inline constexpr const char* pluginCompatibilityCategory = "Plugin Compatibility Class";

/** Declares that this module replaces no older plug-in. */
class PluginCompatibility final : public Steinberg::IPluginCompatibility
{
public:
    PluginCompatibility() = default;
    virtual ~PluginCompatibility() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API getCompatibilityJSON (Steinberg::IBStream* stream) override;

private:
    std::atomic<Steinberg::uint32> refCount {1};
};
} // namespace vantrel::vst3
