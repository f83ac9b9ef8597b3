#pragma once

#include "../interface/AaxInterface.h"
#include "ModuleRuntime.h"
#include "PluginInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantrel::aax
{
/**
    The plug-in window of one instance: the processor's own editor at its own size.

    On Linux the host hands over an X11 window and the editor becomes a child window of
    it (the framework's addToDesktop with a native parent). Everything here runs on the
    module's message thread, which owns the editor's X11 connection and events.
*/
class PluginGui final : public EffectGui
{
public:
    /** The creator handed to the host in the effect description. */
    static EffectGui* create();

    Result initialize (EffectParameters& instance) override;
    Result createViewContents() override;
    Result viewSize (std::int32_t& width, std::int32_t& height) const override;
    Result attachToParent (void* nativeParent) override;
    void* nativeView() const override;
    void release() override;

private:
    PluginGui() = default;
    ~PluginGui() override = default;

    // Message thread only.
    Result createEditor();
    Result editorSize (std::int32_t& width, std::int32_t& height) const;
    Result attachEditor (void* nativeParent);
    void* editorWindow() const;
    void closeEditor();

    // Counted until the framework it holds has been shut down, should this be the last holder.
    const LiveObject liveObject;
    const juce::SharedResourcePointer<ModuleRuntime> runtime;

    // Hosts close the window before releasing the instance; a window left open loses both
    // here instead of pointing at a processor that is gone.
    juce::WeakReference<PluginInstance> instance;
    juce::Component::SafePointer<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (PluginGui)
};
} // namespace vantrel::aax
