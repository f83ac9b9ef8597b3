#pragma once

#include "ClapHost.h"

#include <functional>
#include <set>

namespace vantrel::clap
{
/** Runs fn on the framework's message thread and waits for it: at once when that is the
    calling thread, which it is whenever the host runs the framework's loop. */
void runOnMessageThread (const std::function<void()>& fn);

/**
    One plug-in instance's part in running the framework's message loop on Linux.

    CLAP calls every editor and lifecycle function on the host's main thread, so that
    thread becomes the framework's message thread whenever some instance's host can run
    the framework's messages for us: through its POSIX file-descriptor support (the
    framework's descriptors are registered with it and dispatched from on_fd), or else
    through a timer that dispatches whatever is pending. One instance at a time drives
    the loop for the whole module. Without any such host the module runs the framework's
    messages on a thread of its own, and work for the framework is handed to it.

    Made in init and destroyed with the instance, both on the host's main thread.
*/
class MessageLoopClient final
{
public:
    explicit MessageLoopClient (const ClapHost& host);
    ~MessageLoopClient();

    /** From the host's timer-support and posix-fd-support callbacks. */
    void onTimer (clap_id timerId);
    void onFd (int fd, clap_posix_fd_flags_t flags);

    /** True when this instance's host can run the framework's messages. */
    bool canDrive() const noexcept;

    /** Registers the framework's descriptors, or a timer, with this instance's host. */
    void startDriving();
    void stopDriving();

    /** Brings the descriptors registered with the host in line with the framework's. */
    void syncDescriptors();

    static constexpr uint32_t timerPeriodMs = 10;

private:
    bool hasFdSupport() const noexcept;
    bool hasTimerSupport() const noexcept;

    const ClapHost& host;
    bool driving = false;
    std::set<int> registeredFds;
    clap_id timerId = CLAP_INVALID_ID;
};
} // namespace vantrel::clap
