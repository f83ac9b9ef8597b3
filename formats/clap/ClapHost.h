#pragma once

#include "abi/clap_abi.h"

#include <thread>

namespace vantrel::clap
{
/**
    The host as one plug-in instance sees it: the host's extensions, fetched once in
    init (hosts answer them only from then on), and the services built on them.
    Every extension pointer is null when the host does not offer it.
*/
class ClapHost final
{
public:
    /** Must be made on the host's main thread, as plug-in creation is. */
    explicit ClapHost (const clap_host_t& host);

    /** Asks the host for every extension the binding uses. */
    void fetchExtensions();

    const clap_host_t* get() const noexcept { return &host; }

    /** The host's thread check when it has one, else the thread that created the plug-in. */
    bool isMainThread() const;

    /** Through the host's log, or to the standard error stream when the host has none. */
    void log (clap_log_severity severity, const char* message) const;

    void requestCallback() const;
    void requestRestart() const;
    void requestFlush() const;

    const clap_host_latency_t* latency = nullptr;
    const clap_host_params_t* params = nullptr;
    const clap_host_state_t* state = nullptr;
    const clap_host_gui_t* gui = nullptr;
    const clap_host_log_t* logger = nullptr;
    const clap_host_thread_check_t* threadCheck = nullptr;
    const clap_host_timer_support_t* timerSupport = nullptr;
    const clap_host_posix_fd_support_t* posixFdSupport = nullptr;
    const clap_host_track_info_t* trackInfo = nullptr;

private:
    template <typename Extension>
    const Extension* query (const char* id) const;

    const clap_host_t& host;
    const std::thread::id creationThread;
};
} // namespace vantrel::clap
