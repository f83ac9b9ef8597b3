#pragma once

// What the framework's LV2 binding, compiled in Lv2Client.cpp, hands to ours (formats/lv2).

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>

// The binding's entry points, renamed where it is compiled.
extern "C" const LV2_Descriptor* vantrelFrameworkLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* vantrelFrameworkLv2UiDescriptor (uint32_t index);

namespace vantrel::framework
{
/** Keeps the framework and its message thread running while held. */
std::shared_ptr<void> holdLv2Framework();

/** The processor of an instance the binding's instantiate returned, which it creates inside
    that call and owns until its cleanup. */
juce::AudioProcessor& lv2ProcessorOf (LV2_Handle frameworkInstance) noexcept;
} // namespace vantrel::framework
