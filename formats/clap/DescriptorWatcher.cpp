/*
 * A background thread turns activity on the framework's descriptors into requests for the host's
 * main-thread callback. After a request it does not ask again until resume() reports that the
 * callback has run; refresh() only wakes the sleeper.
 */
#include "DescriptorWatcher.h"

#include <core/DescriptorSleep.h>

#include <juce_core/juce_core.h>

#include <atomic>

namespace vantrel::clap
{
class DescriptorWatcher::Thread final : private juce::Thread
{
public:
    // Thread names of at most 15 characters, or Linux keeps none.
    explicit Thread (const ClapHost& hostIn)
        : juce::Thread ("Vantrel CLAP fd")
        , host (hostIn)
    {
        startThread();
    }

    ~Thread() override
    {
        // The exit flag goes up before the wake, so the woken loop sees it. A timeout of -1 waits
        // for as long as it takes, since the thread uses the sleeper until it ends.
        signalThreadShouldExit();
        sleeper.wake();
        stopThread (-1);
    }

    void resume()
    {
        resumed = true;
        sleeper.wake();
    }

    void refresh() { sleeper.wake(); }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            if (!sleeper.sleep (true))
                continue;

            // Until the main thread has run it, a ready descriptor stays ready.
            resumed = false;
            // The flag is cleared before the request, or a quick resume() could be wiped out and
            // the thread would wait on.
            host.requestCallback();

            // refresh() wakes the sleeper too, so a wake alone does not end the wait.
            while (!resumed && !threadShouldExit())
                sleeper.sleep (false);
        }
    }

    const ClapHost& host;
    core::DescriptorSleep sleeper;
    std::atomic<bool> resumed {false};
};

DescriptorWatcher::DescriptorWatcher (const ClapHost& host)
    : thread (std::make_unique<Thread> (host))
{
}

DescriptorWatcher::~DescriptorWatcher() = default;

void DescriptorWatcher::resume()
{
    thread->resume();
}

void DescriptorWatcher::refresh()
{
    thread->refresh();
}
} // namespace vantrel::clap
