#pragma once

// Hook: the framework's createPluginFilterOfType where 7.0.5 kept it, for the sources that
// include it there (formats/clap, formats/aax). On the include path only for the releases that
// moved it (FrameworkHooks.cmake), which keep it, unchanged, in the client's detail folder.

#include <juce_audio_processors/juce_audio_processors.h>

#include "../../../FrameworkVersion.h"

#if JUCE_VERSION == VANTREL_JUCE_7_0_5
#error "7.0.5 keeps this header in its own place; this copy is for the releases that moved it"
#endif

#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>
