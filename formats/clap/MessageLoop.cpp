#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
// The framework's own dispatch step, as its plug-in clients use it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace vantrel::clap
{
namespace
{
    void* callFunction (void* function)
    {
        (*static_cast<const std::function<void()>*> (function))();
        return nullptr;
    }
} // namespace

void runOnMessageThread (const std::function<void()>& fn)
{
    auto* messageManager = juce::MessageManager::getInstance();

    if (messageManager->isThisTheMessageThread())
        fn();
    else
        messageManager->callFunctionOnMessageThread (callFunction, const_cast<std::function<void()>*> (&fn));
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** Sleeps on the framework's descriptors until one is ready or another thread wakes it. */
    class DescriptorSleep final
    {
    public:
        DescriptorSleep()
        {
            if (::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
                wakePipe[0] = wakePipe[1] = -1;
        }

        ~DescriptorSleep()
        {
            for (auto fd : wakePipe)
                if (fd >= 0)
                    ::close (fd);
        }

        /** Any thread. */
        void wake() noexcept
        {
            const char byte = 0;
            [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);
        }

        /** True when one of the framework's descriptors is ready, false when woken. */
        bool sleep (bool onFramework)
        {
            std::vector<pollfd> fds;

            if (onFramework)
                for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                    fds.push_back ({fd, POLLIN, 0});

            fds.push_back ({wakePipe[0], POLLIN, 0});

            // Without a wake pipe the thread could not be stopped; it checks back instead.
            const auto timeoutMs = wakePipe[0] >= 0 ? -1 : 100;

            if (::poll (fds.data(), static_cast<nfds_t> (fds.size()), timeoutMs) <= 0)
                return false;

            if (fds.back().revents != 0)
            {
                char drained[64];
                while (::read (wakePipe[0], drained, sizeof (drained)) > 0)
                {
                }
            }

            return std::any_of (fds.begin(), std::prev (fds.end()), [] (const pollfd& p)
                                { return p.revents != 0; });
        }

    private:
        int wakePipe[2];
    };

    void dispatchEverythingReady()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    /** The module's own message thread, for hosts that run no loop for us. */
    class OwnMessageThread final : public juce::Thread
    {
    public:
        // Thread names of at most 15 characters, or Linux keeps none.
        OwnMessageThread()
            : juce::Thread ("Vantrel CLAP")
        {
        }
        ~OwnMessageThread() override { stop(); }

        void start()
        {
            if (isThreadRunning())
                return;

            startThread (Priority::high);
            // Return only once the framework regards this thread as its message thread.
            started.wait (10000);
        }

        void stop()
        {
            signalThreadShouldExit();
            sleeper.wake();
            stopThread (-1);
            started.reset();
        }

        void run() override
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            started.signal();

            // The framework registers its descriptors on this thread, so each sleep sees them all.
            while (!threadShouldExit())
            {
                while (!threadShouldExit() && juce::dispatchNextMessageOnSystemQueue (true))
                {
                }

                if (!threadShouldExit())
                    sleeper.sleep (true);
            }
        }

    private:
        juce::WaitableEvent started {true};
        DescriptorSleep sleeper;
    };
} // namespace

/** For a host with timers only: sleeps on the framework's descriptors and asks the host
    for on_main_thread when one is ready, then sleeps again once the main thread ran it. */
class MessageLoopClient::Watcher final : private juce::Thread
{
public:
    explicit Watcher (const ClapHost& hostIn)
        : juce::Thread ("Vantrel CLAP fd")
        , host (hostIn)
    {
        startThread();
    }

    ~Watcher() override
    {
        signalThreadShouldExit();
        sleeper.wake();
        stopThread (-1);
    }

    /** The main thread ran what was ready. */
    void resume()
    {
        resumed = true;
        sleeper.wake();
    }

    /** The framework's descriptors changed. */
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
            host.requestCallback();

            while (!resumed && !threadShouldExit())
                sleeper.sleep (false);
        }
    }

    const ClapHost& host;
    DescriptorSleep sleeper;
    std::atomic<bool> resumed {false};
};

namespace
{
    /** Which instance drives the framework's loop, module-wide. Main thread only. */
    class ModuleLoop final : private juce::LinuxEventLoopInternal::Listener
    {
    public:
        static ModuleLoop& get()
        {
            static ModuleLoop loop;
            return loop;
        }

        void add (MessageLoopClient& client)
        {
            clients.push_back (&client);
            update();
        }

        void remove (MessageLoopClient& client)
        {
            clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());

            if (driver == &client)
            {
                juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
                client.stopDriving();
                driver = nullptr;
            }

            update();
        }

        bool isDriver (const MessageLoopClient& client) const noexcept { return driver == &client; }

        int editorsOpen() const noexcept { return openEditors; }

        void editorsChanged (int delta)
        {
            openEditors = std::max (0, openEditors + delta);

            if (driver != nullptr)
                driver->updateTimer();
        }

    private:
        void update()
        {
            if (driver == nullptr)
            {
                const auto capable = std::find_if (clients.begin(), clients.end(), [] (auto* c)
                                                   { return c->canDrive(); });

                if (capable != clients.end())
                {
                    stopOwnThread();
                    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

                    driver = *capable;
                    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
                    driver->startDriving();
                }
            }

            if (driver != nullptr)
                return;

            if (!clients.empty())
            {
                if (ownThread == nullptr)
                    ownThread = std::make_unique<OwnMessageThread>();

                ownThread->start();
            }
            else
            {
                // Gone before the last instance shuts the framework down.
                stopOwnThread();
                ownThread.reset();
                juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            }
        }

        void stopOwnThread()
        {
            if (ownThread != nullptr && ownThread->isThreadRunning())
                ownThread->stop();
        }

        void fdCallbacksChanged() override
        {
            if (driver != nullptr)
                driver->syncDescriptors();
        }

        std::vector<MessageLoopClient*> clients;
        MessageLoopClient* driver = nullptr;
        std::unique_ptr<OwnMessageThread> ownThread;
        int openEditors = 0;
    };
} // namespace

//==============================================================================
MessageLoopClient::MessageLoopClient (const ClapHost& hostIn)
    : host (hostIn)
{
    ModuleLoop::get().add (*this);
}

MessageLoopClient::~MessageLoopClient()
{
    ModuleLoop::get().remove (*this);
}

bool MessageLoopClient::hasFdSupport() const noexcept
{
    const auto* fds = host.posixFdSupport;
    return fds != nullptr && fds->register_fd != nullptr && fds->unregister_fd != nullptr;
}

bool MessageLoopClient::hasTimerSupport() const noexcept
{
    const auto* timers = host.timerSupport;
    return timers != nullptr && timers->register_timer != nullptr && timers->unregister_timer != nullptr;
}

bool MessageLoopClient::canDrive() const noexcept
{
    return hasFdSupport() || hasTimerSupport();
}

void MessageLoopClient::editorOpened()
{
    ModuleLoop::get().editorsChanged (1);
}

void MessageLoopClient::editorClosed()
{
    ModuleLoop::get().editorsChanged (-1);
}

void MessageLoopClient::startDriving()
{
    driving = true;

    // Descriptors wake us exactly when there is work.
    if (hasFdSupport())
    {
        syncDescriptors();
        return;
    }

    if (watcher == nullptr)
        watcher = std::make_unique<Watcher> (host);

    updateTimer();
}

void MessageLoopClient::updateTimer()
{
    // A host that cannot be asked for callbacks gets the timer for good.
    const auto canCallBack = host.get()->request_callback != nullptr;
    const auto wanted = driving && watcher != nullptr && (ModuleLoop::get().editorsOpen() > 0 || !canCallBack);

    if (wanted && timerId == CLAP_INVALID_ID)
    {
        clap_id id = CLAP_INVALID_ID;
        if (host.timerSupport->register_timer (host.get(), timerPeriodMs, &id))
            timerId = id;
    }
    else if (!wanted && timerId != CLAP_INVALID_ID)
    {
        host.timerSupport->unregister_timer (host.get(), std::exchange (timerId, CLAP_INVALID_ID));
    }
}

void MessageLoopClient::stopDriving()
{
    driving = false;
    watcher.reset();

    for (auto fd : registeredFds)
        host.posixFdSupport->unregister_fd (host.get(), fd);

    registeredFds.clear();

    if (timerId != CLAP_INVALID_ID)
        updateTimer();
}

void MessageLoopClient::syncDescriptors()
{
    if (watcher != nullptr)
        watcher->refresh();

    if (!driving || !hasFdSupport())
        return;

    const auto current = juce::LinuxEventLoopInternal::getRegisteredFds();
    const std::set<int> wanted (current.begin(), current.end());

    for (auto it = registeredFds.begin(); it != registeredFds.end();)
    {
        if (wanted.count (*it) == 0)
        {
            host.posixFdSupport->unregister_fd (host.get(), *it);
            it = registeredFds.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (auto fd : wanted)
        if (registeredFds.count (fd) == 0 && host.posixFdSupport->register_fd (host.get(), fd, CLAP_POSIX_FD_READ))
            registeredFds.insert (fd);
}

void MessageLoopClient::dispatchPending()
{
    dispatchEverythingReady();

    if (watcher != nullptr)
        watcher->resume();
}

void MessageLoopClient::onTimer (clap_id id)
{
    // Timers of ours that are not the driving one, or any other id, do nothing.
    if (ModuleLoop::get().isDriver (*this) && id == timerId)
        dispatchPending();
}

void MessageLoopClient::onMainThread()
{
    if (ModuleLoop::get().isDriver (*this) && watcher != nullptr)
        dispatchPending();
}

void MessageLoopClient::onFd (int fd, clap_posix_fd_flags_t)
{
    if (ModuleLoop::get().isDriver (*this) && registeredFds.count (fd) != 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

#else
// Elsewhere the framework's message thread is the host's main thread already.
class MessageLoopClient::Watcher final
{
};

MessageLoopClient::MessageLoopClient (const ClapHost& hostIn)
    : host (hostIn)
{
}
MessageLoopClient::~MessageLoopClient() = default;
void MessageLoopClient::onTimer (clap_id) {}
void MessageLoopClient::onFd (int, clap_posix_fd_flags_t) {}
void MessageLoopClient::onMainThread() {}
void MessageLoopClient::editorOpened() {}
void MessageLoopClient::editorClosed() {}
void MessageLoopClient::updateTimer() {}
void MessageLoopClient::dispatchPending() {}
bool MessageLoopClient::canDrive() const noexcept { return false; }
void MessageLoopClient::startDriving() {}
void MessageLoopClient::stopDriving() {}
void MessageLoopClient::syncDescriptors() {}
bool MessageLoopClient::hasFdSupport() const noexcept { return false; }
bool MessageLoopClient::hasTimerSupport() const noexcept { return false; }
#endif
} // namespace vantrel::clap
