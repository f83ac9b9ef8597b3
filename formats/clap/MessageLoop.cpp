#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <algorithm>
#include <memory>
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
    /** The module's own message thread, for hosts that run no loop for us. */
    class OwnMessageThread final : public juce::Thread
    {
    public:
        OwnMessageThread()
            : juce::Thread ("Vantrel CLAP message thread")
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
            stopThread (-1);
            started.reset();
        }

        void run() override
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            started.signal();

            while (!threadShouldExit())
                if (!juce::dispatchNextMessageOnSystemQueue (true))
                    juce::Thread::sleep (1);
        }

    private:
        juce::WaitableEvent started {true};
    };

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

void MessageLoopClient::startDriving()
{
    driving = true;

    // Descriptors wake us exactly when there is work; a timer can only poll.
    if (hasFdSupport())
    {
        syncDescriptors();
        return;
    }

    clap_id id = CLAP_INVALID_ID;
    if (host.timerSupport->register_timer (host.get(), timerPeriodMs, &id))
        timerId = id;
}

void MessageLoopClient::stopDriving()
{
    driving = false;

    for (auto fd : registeredFds)
        host.posixFdSupport->unregister_fd (host.get(), fd);

    registeredFds.clear();

    if (timerId != CLAP_INVALID_ID)
        host.timerSupport->unregister_timer (host.get(), std::exchange (timerId, CLAP_INVALID_ID));
}

void MessageLoopClient::syncDescriptors()
{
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

void MessageLoopClient::onTimer (clap_id id)
{
    // Timers of ours that are not the driving one, or any other id, do nothing.
    if (!ModuleLoop::get().isDriver (*this) || id != timerId)
        return;

    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

void MessageLoopClient::onFd (int fd, clap_posix_fd_flags_t)
{
    if (ModuleLoop::get().isDriver (*this) && registeredFds.count (fd) != 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

#else
// Elsewhere the framework's message thread is the host's main thread already.
MessageLoopClient::MessageLoopClient (const ClapHost& hostIn)
    : host (hostIn)
{
}
MessageLoopClient::~MessageLoopClient() = default;
void MessageLoopClient::onTimer (clap_id) {}
void MessageLoopClient::onFd (int, clap_posix_fd_flags_t) {}
bool MessageLoopClient::canDrive() const noexcept { return false; }
void MessageLoopClient::startDriving() {}
void MessageLoopClient::stopDriving() {}
void MessageLoopClient::syncDescriptors() {}
bool MessageLoopClient::hasFdSupport() const noexcept { return false; }
bool MessageLoopClient::hasTimerSupport() const noexcept { return false; }
#endif
} // namespace vantrel::clap
