#pragma once

#include "ClapHost.h"

#include <memory>
#include <set>

namespace vantrel::clap
{
class DescriptorWatcher;

/**
    One plug-in instance's part in running the framework's message loop on Linux.

    CLAP calls every editor and lifecycle function on the host's main thread, so that
    thread becomes the framework's message thread whenever some instance's host can run
    the framework's messages for us: through its POSIX file-descriptor support (the
    framework's descriptors are registered with it and dispatched from on_fd), or else
    through callback requests: a thread of ours sleeps on the framework's descriptors and
    asks the host for on_main_thread when one is ready; while an editor is open a host
    timer also runs, for window events that no descriptor signals. One instance at a time
    drives the loop for the whole module (ModuleLoop). Without any such host the module runs
    the framework's messages on its own message thread, which sleeps on the same descriptors.
    At rest nothing of ours wakes up.

    Made in init and destroyed with the instance, both on the host's main thread.
*/
class MessageLoopClient final
{
public:
    explicit MessageLoopClient (const ClapHost& host);
    ~MessageLoopClient();

    /** From the host's timer-support and posix-fd-support callbacks, and on_main_thread. */
    void onTimer (clap_id timerId);
    void onFd (int fd, clap_posix_fd_flags_t flags);
    void onMainThread();

    /** True when this instance's host can run the framework's messages. */
    bool canDrive() const noexcept;

    /** Hands the framework's messages to this instance's host, or stops doing so. */
    void startDriving();
    void stopDriving();

    /** Brings the descriptors registered with the host in line with the framework's. */
    void syncDescriptors();

    /** Main thread, from every instance's editor: a host timer runs while one is open. */
    static void editorOpened();
    static void editorClosed();
    void updateTimer();

    static constexpr uint32_t timerPeriodMs = 10;

private:
    bool hasFdSupport() const noexcept;
    bool hasTimerSupport() const noexcept;
    void dispatchPending();

    const ClapHost& host;
    bool driving = false;
    std::set<int> registeredFds;
    clap_id timerId = CLAP_INVALID_ID;
    std::unique_ptr<DescriptorWatcher> watcher;
};
} // namespace vantrel::clap
