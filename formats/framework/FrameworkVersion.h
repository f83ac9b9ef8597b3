#pragma once

// The framework releases the hooks in this folder were checked against; include after a
// framework module header. FrameworkHooks.cmake stops the configure on any other release, and
// each hook's source stops the compile, so a release nobody checked never builds quietly.

#include <juce_core/juce_core.h>

#define VANTREL_JUCE_7_0_5 0x070005
#define VANTREL_JUCE_7_0_12 0x07000c

#if JUCE_VERSION != VANTREL_JUCE_7_0_5 && JUCE_VERSION != VANTREL_JUCE_7_0_12
#error "The framework hooks in formats/framework were checked against JUCE 7.0.5 and 7.0.12 only: check each against this release (formats/framework/README.md) before adding it."
#endif
