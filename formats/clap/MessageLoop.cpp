/*
 * Runs the framework's messages from callbacks of a CLAP host on Linux and BSD; on other platforms
 * the functions are stubs. Construction joins ModuleLoop, which picks one client as the driver and
 * calls startDriving on it. Work then arrives through onFd when the host watches the descriptors,
 * or through onTimer and onMainThread when a DescriptorWatcher stands in. Those three do nothing
 * unless this client is the driver, so the other instances leave the queue alone.
 */
#include "MessageLoop.h"

#include "DescriptorWatcher.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include "ModuleLoop.h"

#include <EventLoopInternal.h>
#include <FrameworkDispatch.h>
#endif

#include <utility>

namespace vantrel::clap
{
#if JUCE_LINUX || JUCE_BSD
//==============================================================================
MessageLoopClient::MessageLoopClient (const ClapHost& hostIn)
    : host (hostIn)
{
    // May call canDrive and startDriving on this object before it returns, so it has to come after
    // all members are initialised.
    ModuleLoop::get().add (*this);
}

MessageLoopClient::~MessageLoopClient()
{
    // Runs while the members still exist: if this client drives, remove calls stopDriving, which
    // needs the registered descriptors and the timer id.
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

    // Reached only without descriptor support. Since canDrive let this client in, timer support is
    // complete here, and updateTimer relies on that when it uses host.timerSupport unchecked.
    if (watcher == nullptr)
        watcher = std::make_unique<DescriptorWatcher> (host);

    updateTimer();
}

void MessageLoopClient::updateTimer()
{
    // A host that cannot be asked for callbacks gets the timer for good.
    const auto canCallBack = host.get()->request_callback != nullptr;
    // With request_callback present and no editor open this is false, as the watcher is enough;
    // the first editor makes it true, and closing the last makes it false again.
    const auto wanted = driving && watcher != nullptr && (ModuleLoop::get().editorsOpen() > 0 || !canCallBack);

    if (wanted && timerId == CLAP_INVALID_ID)
    {
        clap_id id = CLAP_INVALID_ID;
        if (host.timerSupport->register_timer (host.get(), timerPeriodMs, &id))
            timerId = id;
    }
    else if (!wanted && timerId != CLAP_INVALID_ID)
    {
        // The exchange clears timerId before the host is called, so a late onTimer with the old id
        // no longer matches.
        host.timerSupport->unregister_timer (host.get(), std::exchange (timerId, CLAP_INVALID_ID));
    }
}

void MessageLoopClient::stopDriving()
{
    // Cleared first, together with the watcher, so that updateTimer below finds the timer unwanted
    // and removes it.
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

    // Only differences reach the host: with 5 and 7 registered and 7 and 9 wanted, 5 is dropped
    // here, 9 is added below and 7 is left alone.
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

    // A descriptor the host refuses is not recorded, so the next sync tries it again.
    for (auto fd : wanted)
        if (registeredFds.count (fd) == 0 && host.posixFdSupport->register_fd (host.get(), fd, CLAP_POSIX_FD_READ))
            registeredFds.insert (fd);
}

void MessageLoopClient::dispatchPending()
{
    // Drains the queue before the watcher resumes.
    while (vantrel::framework::dispatchNextMessage())
    {
    }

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
    // A call for a descriptor already dropped by syncDescriptors is ignored.
    if (ModuleLoop::get().isDriver (*this) && registeredFds.count (fd) != 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

#else
// Elsewhere the framework's message thread is the host's main thread already.
MessageLoopClient::MessageLoopClient (const ClapHost& hostIn)
    : host (hostIn)
{
}
// Defined here rather than in the header, because the unique_ptr member needs the complete
// DescriptorWatcher type to delete it.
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
