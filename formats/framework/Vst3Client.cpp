// Hook: the framework's VST3 binding, compiled here rather than from the framework's own source
// (vantrel_framework_vst3_client marks that one a header), so that this file can name the
// binding's component class, which only that source declares. The build's other hooks on the
// binding (the factory's rename, the channel map by reference, the waiting message thread) are
// set on this source instead.
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>

#include "FrameworkVersion.h"
#include "Vst3Client.h"

namespace vantrel::framework
{
// Hook: the framework's component makes its processor in its constructor, inside the factory's
// createInstance, and keeps it private; it answers its own class ID in queryInterface with
// itself, and hands its processor out. Replaces a thread-local the processor's base class wrote
// as it was constructed, which our factory read right after that call. Asked rather than cast,
// any other component gives null. A release that renames the class or its accessor stops the
// compile here; one that stops answering its ID gives null, which the state tests catch.
juce::AudioProcessor* vst3ProcessorOf (Steinberg::Vst::IComponent& frameworkComponent) noexcept
{
    using FrameworkComponent = juce::JuceVST3Component;

    void* found = nullptr;

    if (frameworkComponent.queryInterface (FrameworkComponent::iid.toTUID(), &found) != Steinberg::kResultOk || found == nullptr)
        return nullptr;

    auto* component = static_cast<FrameworkComponent*> (found);
    auto* processor = &component->getPluginInstance();
    // The caller's reference keeps the component, and so its processor, alive.
    component->release();
    return processor;
}
} // namespace vantrel::framework
