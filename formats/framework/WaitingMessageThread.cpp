#include "FrameworkVersion.h"

#include <core/DescriptorSleep.h>

#include <juce_events/juce_events.h>

// Hook: the namespace of the framework's dispatch (implemented in its Linux messaging source),
// where the client sources' renamed declaration puts ours (WaitingMessageThread.h).
#if JUCE_VERSION == VANTREL_JUCE_7_0_5
#define VANTREL_FRAMEWORK_DISPATCH_NAMESPACE juce
#else
#define VANTREL_FRAMEWORK_DISPATCH_NAMESPACE juce::detail
#endif

namespace VANTREL_FRAMEWORK_DISPATCH_NAMESPACE
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);

bool dispatchOrWaitOnPluginThread (bool returnIfNoPendingMessages);
} // namespace VANTREL_FRAMEWORK_DISPATCH_NAMESPACE

namespace
{
// Hook: the framework's plug-in message thread is told from the host's threads by the name it
// gives the thread (the same in every checked release); it has no other mark.
constexpr const char* pluginMessageThreadName = "JUCE Plugin Message Thread";

/** Wakes the module's message-thread sleep when the framework's message thread is told to
    stop, so stopping never waits for a timeout. */
class StopWaker final : private juce::Thread::Listener
{
public:
    /** Returns once something is ready to dispatch or the thread should exit. */
    void waitOn (juce::Thread& thread)
    {
        // The same thread object may be stopped and started again; adding twice is a no-op.
        thread.addListener (this);

        // A stop signalled after this check has written the sleep's eventfd, so the sleep
        // returns at once.
        if (!stopping (thread))
            vantrel::core::messageThreadSleep().sleep (true);

        stopping (thread);
    }

private:
    /** A stopping thread forgets this listener, which may be unloaded before the thread
        object is gone. */
    bool stopping (juce::Thread& thread)
    {
        if (!thread.threadShouldExit())
            return false;

        thread.removeListener (this);
        return true;
    }

    void exitSignalSent() override { vantrel::core::messageThreadSleep().wake(); }
};

// One per module; only the plug-in's message thread waits, and never two at once.
StopWaker& stopWaker()
{
    static StopWaker instance;
    return instance;
}

bool isPluginMessageThread (juce::Thread* thread)
{
    // Threads of the host are not juce::Threads of this module's framework copy.
    return thread != nullptr && thread->getThreadName() == pluginMessageThreadName;
}
} // namespace

bool VANTREL_FRAMEWORK_DISPATCH_NAMESPACE::dispatchOrWaitOnPluginThread (bool returnIfNoPendingMessages)
{
    auto* thread = juce::Thread::getCurrentThread();

    if (!returnIfNoPendingMessages || !isPluginMessageThread (thread))
        return dispatchNextMessageOnSystemQueue (returnIfNoPendingMessages);

    if (dispatchNextMessageOnSystemQueue (true))
        return true;

    stopWaker().waitOn (*thread);

    // True keeps the framework's loop from sleeping; it checks for exit and dispatches next.
    return true;
}
