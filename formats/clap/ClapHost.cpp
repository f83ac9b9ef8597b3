/*
 * Wraps the host's C structure so that the plug-in can call it without testing for absent
 * functions. The constructor records the host and the current thread, and fetchExtensions later
 * fills the extension pointers. Until then these are null: logging goes to standard error and
 * requestFlush does nothing. Requests without a matching host function are dropped silently.
 */
#include "ClapHost.h"

#include <iostream>

namespace vantrel::clap
{
// Only a reference to the host structure is kept, so that structure must outlive this object.
ClapHost::ClapHost (const clap_host_t& hostIn)
    : host (hostIn)
    , creationThread (std::this_thread::get_id())
{
}

// The cast is unchecked, so each caller must pair the extension type with its own id.
template <typename Extension>
const Extension* ClapHost::query (const char* id) const
{
    if (host.get_extension == nullptr)
        return nullptr;

    return static_cast<const Extension*> (host.get_extension (&host, id));
}

void ClapHost::fetchExtensions()
{
    latency = query<clap_host_latency_t> (CLAP_EXT_LATENCY);
    params = query<clap_host_params_t> (CLAP_EXT_PARAMS);
    state = query<clap_host_state_t> (CLAP_EXT_STATE);
    gui = query<clap_host_gui_t> (CLAP_EXT_GUI);
    logger = query<clap_host_log_t> (CLAP_EXT_LOG);
    threadCheck = query<clap_host_thread_check_t> (CLAP_EXT_THREAD_CHECK);
    timerSupport = query<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    posixFdSupport = query<clap_host_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);

    // Hosts written before the extension left draft offer it under the draft name only.
    trackInfo = query<clap_host_track_info_t> (CLAP_EXT_TRACK_INFO);
    if (trackInfo == nullptr)
        trackInfo = query<clap_host_track_info_t> (CLAP_EXT_TRACK_INFO_COMPAT);
}

// An offered extension may still lack its function, so both pointers are tested before the
// creation thread is used as the fallback.
bool ClapHost::isMainThread() const
{
    if (threadCheck != nullptr && threadCheck->is_main_thread != nullptr)
        return threadCheck->is_main_thread (&host);

    return std::this_thread::get_id() == creationThread;
}

void ClapHost::log (clap_log_severity severity, const char* message) const
{
    if (logger != nullptr && logger->log != nullptr)
        logger->log (&host, severity, message);
    else
        std::cerr << message << std::endl;
}

void ClapHost::requestCallback() const
{
    if (host.request_callback != nullptr)
        host.request_callback (&host);
}

void ClapHost::requestRestart() const
{
    if (host.request_restart != nullptr)
        host.request_restart (&host);
}

// Unlike the callback and restart requests, which use the host structure itself, this one needs
// the parameter extension and so works only after fetchExtensions.
void ClapHost::requestFlush() const
{
    if (params != nullptr && params->request_flush != nullptr)
        params->request_flush (&host);
}
} // namespace vantrel::clap
