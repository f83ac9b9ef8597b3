#pragma once

// Hook: the framework's dispatch of one message from its Linux queue, which its plug-in clients
// call from their message threads but no header declares. It lives in namespace juce in 7.0.5
// and juce::detail later; the module's own message threads (formats/core) call it here.

#include "FrameworkVersion.h"

#include <juce_events/juce_events.h>

#if defined(__linux__)
#if JUCE_VERSION == VANTREL_JUCE_7_0_5
namespace juce
#else
namespace juce::detail
#endif
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vantrel::framework
{
/** Dispatches one pending message or event; false when nothing was ready. Never sleeps. */
inline bool dispatchNextMessage()
{
#if JUCE_VERSION == VANTREL_JUCE_7_0_5
    return juce::dispatchNextMessageOnSystemQueue (true);
#else
    return juce::detail::dispatchNextMessageOnSystemQueue (true);
#endif
}
} // namespace vantrel::framework
#endif
