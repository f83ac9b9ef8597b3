#pragma once

// Hook: the framework's list of the descriptors its Linux run loop watches, and its listener for
// changes to that list. They are not part of the module header; the framework's own VST3 binding
// includes this internal header the same way. Its file name changed after 7.0.5.

#include "FrameworkVersion.h"

#include <juce_events/juce_events.h>

#if JUCE_VERSION == VANTREL_JUCE_7_0_5
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#else
#include <juce_events/native/juce_EventLoopInternal_linux.h>
#endif
