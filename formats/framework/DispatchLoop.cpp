/*
    Hook, for the programs that host the modules only (tests, tools, benchmarks, fuzzers):
    MessageManager::runDispatchLoopUntil, which they call to let posted work happen.

    Replaces: JUCE_MODAL_LOOPS_PERMITTED=1 on the one framework build, which put modal loops
    into every shipped module too. The framework defines this member only with that flag; these
    programs are compiled with it (so they see the declaration) and get the definition from here,
    the framework's own loop for the checked releases. Under the flag the framework's headers add
    declarations of functions that only exist with it, and one virtual of MultiDocumentPanel,
    which none of these programs uses.
*/

#include <juce_events/juce_events.h>

#include "FrameworkVersion.h"

#if !JUCE_MODAL_LOOPS_PERMITTED
#error "DispatchLoop.cpp is compiled with JUCE_MODAL_LOOPS_PERMITTED=1"
#endif

namespace juce
{
#if JUCE_VERSION == VANTREL_JUCE_7_0_5
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
#else
namespace detail
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace detail
using detail::dispatchNextMessageOnSystemQueue;
#endif

bool MessageManager::runDispatchLoopUntil (int millisecondsToRunFor)
{
    jassert (isThisTheMessageThread());

    const auto endTime = Time::currentTimeMillis() + millisecondsToRunFor;

    while (quitMessageReceived.get() == 0)
    {
        if (!dispatchNextMessageOnSystemQueue (millisecondsToRunFor >= 0))
            Thread::sleep (1);

        if (millisecondsToRunFor >= 0 && Time::currentTimeMillis() >= endTime)
            break;
    }

    return quitMessageReceived.get() == 0;
}
} // namespace juce
