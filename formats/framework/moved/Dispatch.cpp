// Hook: the framework's dispatch of one message where 7.0.5 declared it (namespace juce), for
// the sources that call it there (formats/clap). Compiled into the plug-in library only for the
// releases that moved it into juce::detail (FrameworkHooks.cmake).

#include <juce_events/juce_events.h>

#include "../FrameworkVersion.h"

#if JUCE_VERSION == VANTREL_JUCE_7_0_5
#error "7.0.5 defines this function itself"
#endif

namespace juce
{
namespace detail
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace detail

bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);

bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages)
{
    return detail::dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages);
}
} // namespace juce
