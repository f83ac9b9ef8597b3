#pragma once

// Hook: the framework's createPluginFilterOfType, which makes a processor for one wrapper type
// as the framework's own clients do. No module header declares it; each client source includes
// it from the client's folder: utility/ in 7.0.5, detail/ in 7.0.12, unchanged. The bindings
// that make their own processors (formats/clap, formats/aax) include it here.

#include <juce_audio_processors/juce_audio_processors.h>

#include "FrameworkVersion.h"

#if JUCE_VERSION == VANTREL_JUCE_7_0_5
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#else
#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>
#endif
