#pragma once

#include <juce_events/juce_events.h>

namespace vantrel::core
{
/**
    The module's own message thread, for hosts that run no loop for the framework's messages
    (on Linux: AAX always, CLAP when the host lends neither descriptors nor timers). It makes
    itself the framework's message thread, dispatches everything ready and then sleeps in the
    module's one message-thread sleep (messageThreadSleep), so at rest it never wakes, and
    stop() wakes it at once: a stop joins a thread that is already on its way out. Elsewhere
    the framework's messages travel through a window of the thread that started the framework,
    the host's main thread, and start() does nothing.
*/
class ModuleMessageThread final : private juce::Thread
{
public:
    /** Linux keeps no thread name longer than 15 characters. */
    explicit ModuleMessageThread (const juce::String& name);
    ~ModuleMessageThread() override;

    /** Returns once the framework takes this thread as its message thread; again is a no-op. */
    void start();

    /** Wakes the thread and joins it; the framework's message thread is then nobody's until
        another thread takes it. */
    void stop();

    using juce::Thread::isThreadRunning;

private:
    void run() override;

    juce::WaitableEvent started {true};
};
} // namespace vantrel::core
