#include "ModuleMessageThread.h"

#include "DescriptorSleep.h"

#if defined(__linux__)
#include <FrameworkDispatch.h>
#endif

namespace vantrel::core
{
ModuleMessageThread::ModuleMessageThread (const juce::String& name)
    : juce::Thread (name)
{
}

ModuleMessageThread::~ModuleMessageThread()
{
    stop();
}

void ModuleMessageThread::start()
{
#if defined(__linux__)
    if (isThreadRunning())
        return;

    // Nothing may be posted before the thread has taken over the message queue; a thread the
    // system would not start never signals.
    if (startThread (Priority::high))
        started.wait (-1);
#endif
}

void ModuleMessageThread::stop()
{
    signalThreadShouldExit();
    messageThreadSleep().wake();
    stopThread (-1);
    started.reset();
}

void ModuleMessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();

#if defined(__linux__)
    // The framework registers its descriptors on this thread, so each sleep sees them all.
    while (!threadShouldExit())
    {
        while (!threadShouldExit() && framework::dispatchNextMessage())
        {
        }

        if (!threadShouldExit())
            messageThreadSleep().sleep (true);
    }
#endif
}
} // namespace vantrel::core
