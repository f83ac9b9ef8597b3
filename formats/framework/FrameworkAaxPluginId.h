#pragma once

// Hook: the AAX plug-in ID the framework derives for a main-bus layout, which AAX hosts match
// against other builds of the plug-in. 7.0.5 asks the processor (getAAXPluginIDForMainBusConfig);
// 7.0.12 moved the function, renamed, to the processor's AAX client extensions, keeping the
// 7.0.5 IDs for every layout that had a valid one.

#include <juce_audio_processors/juce_audio_processors.h>

#include "FrameworkVersion.h"

namespace vantrel::framework
{
/** The framework's AAX plug-in ID for the processor with this main input and output layout,
    the AudioSuite one or the native one. */
inline juce::int32 aaxPluginId (juce::AudioProcessor& processor,
                                const juce::AudioChannelSet& input,
                                const juce::AudioChannelSet& output,
                                bool audioSuite)
{
#if JUCE_VERSION == VANTREL_JUCE_7_0_5
    return processor.getAAXPluginIDForMainBusConfig (input, output, audioSuite);
#else
    return processor.getAAXClientExtensions().getPluginIDForMainBusConfig (input, output, audioSuite);
#endif
}
} // namespace vantrel::framework
