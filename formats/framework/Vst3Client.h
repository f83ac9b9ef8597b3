#pragma once

// What the framework's VST3 binding, compiled in Vst3Client.cpp, hands to ours (formats/vst3).

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>

namespace vantrel::framework
{
/** The processor of a component the framework's factory created, which the component makes
    in its constructor and owns until it is destroyed; null for any other component. */
juce::AudioProcessor* vst3ProcessorOf (Steinberg::Vst::IComponent& frameworkComponent) noexcept;
} // namespace vantrel::framework
