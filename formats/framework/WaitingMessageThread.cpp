#include "EventLoopInternal.h"
#include "FrameworkVersion.h"
#include "MessageThreadState.h"

#include <juce_events/juce_events.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <vector>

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

/**
    Sleeps on the descriptors the framework's run loop watches (the message queue's socket, the
    display connection) plus an eventfd of its own, without holding any of the framework's
    locks, so other threads can register descriptors or post meanwhile. The eventfd is
    written when the thread is told to stop, so stopping never waits for a timeout.
*/
class Waiter final : private juce::Thread::Listener
{
public:
    Waiter()
        : wakeFd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }

    ~Waiter() override
    {
        if (wakeFd >= 0)
            ::close (wakeFd);
    }

    Waiter (const Waiter&) = delete;
    Waiter& operator= (const Waiter&) = delete;

    /** Returns once something is ready to dispatch or the thread should exit. */
    void waitOn (juce::Thread& thread)
    {
        // The same thread object may be stopped and started again; adding twice is a no-op.
        thread.addListener (this);

        if (stopping (thread))
            return;

        descriptors.clear();

        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            descriptors.push_back ({fd, POLLIN, 0});

        if (wakeFd >= 0)
            descriptors.push_back ({wakeFd, POLLIN, 0});

        // Checked once more after the list is built: a stop signalled in between has written
        // the eventfd, so the poll below returns at once.
        if (stopping (thread))
            return;

        // Without an eventfd a stop is seen within a second.
        const int timeoutMs = wakeFd >= 0 ? -1 : 1000;

        ++sleeps;
        asleep = true;
        const auto ready = ::poll (descriptors.data(), static_cast<nfds_t> (descriptors.size()), timeoutMs);
        asleep = false;

        if (ready > 0 && wakeFd >= 0 && descriptors.back().revents != 0)
        {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto bytes = ::read (wakeFd, &count, sizeof (count));
        }

        stopping (thread);
    }

    /** The thread went to sleep only once nothing was left to dispatch. If it slept through
        the check, with none of its descriptors ready, then everything posted before the check
        was handled before that sleep began: a post leaves the queue's descriptor readable
        until the thread has taken the message. */
    bool hasSettled() const
    {
        const auto sleepsBefore = sleeps.load();

        if (!asleep)
            return false;

        auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
        std::vector<pollfd> ready;

        for (const auto fd : fds)
            ready.push_back ({fd, POLLIN, 0});

        if (::poll (ready.data(), static_cast<nfds_t> (ready.size()), 0) != 0)
            return false;

        return asleep && sleeps.load() == sleepsBefore;
    }

private:
    /** A stopping thread forgets this waiter, which may be unloaded before the thread object
        is gone. */
    bool stopping (juce::Thread& thread)
    {
        if (!thread.threadShouldExit())
            return false;

        thread.removeListener (this);
        return true;
    }

    void exitSignalSent() override
    {
        if (wakeFd < 0)
            return;

        const std::uint64_t one = 1;
        [[maybe_unused]] const auto bytes = ::write (wakeFd, &one, sizeof (one));
    }

    const int wakeFd;
    std::vector<pollfd> descriptors;
    std::atomic<bool> asleep {false};
    std::atomic<std::uint64_t> sleeps {0};
};

// One per module; only the plug-in's message thread waits, and never two at once.
Waiter& waiter()
{
    static Waiter instance;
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

    waiter().waitOn (*thread);

    // True keeps the framework's loop from sleeping; it checks for exit and dispatches next.
    return true;
}

bool vantrel::pluginMessageThreadHasSettled()
{
    return waiter().hasSettled();
}
