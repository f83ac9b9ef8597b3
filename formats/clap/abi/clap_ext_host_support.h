/* CLAP 1.2.0 host services a plug-in uses: the log and the thread check. */
#pragma once

#include "clap_core.h"

#ifdef __cplusplus
/* Gives a plug-in two optional host services, a message log and a way to ask which thread it is
   running on. Both tables come from the host's get_extension(), and each call passes the host
   pointer back. */
extern "C"
{
#endif

    /* ---- log ------------------------------------------------------------------------------- */

    static const CLAP_CONSTEXPR char CLAP_EXT_LOG[] = "clap.log";

    enum
    {
        CLAP_LOG_DEBUG = 0,
        CLAP_LOG_INFO = 1,
        CLAP_LOG_WARNING = 2,
        CLAP_LOG_ERROR = 3,
        CLAP_LOG_FATAL = 4,
        /* This value and the next name the side at fault; they are not steps above fatal, so a
           plain "at least error" comparison also catches them. */
        CLAP_LOG_HOST_MISBEHAVING = 5,
        CLAP_LOG_PLUGIN_MISBEHAVING = 6,
    };
    typedef int32_t clap_log_severity;

    typedef struct clap_host_log
    {
        void (CLAP_ABI* log) (const clap_host_t* host, clap_log_severity severity, const char* msg);
    } clap_host_log_t;

    /* ---- thread check ---------------------------------------------------------------------- */

    static const CLAP_CONSTEXPR char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

    typedef struct clap_host_thread_check
    {
        bool (CLAP_ABI* is_main_thread) (const clap_host_t* host);
        bool (CLAP_ABI* is_audio_thread) (const clap_host_t* host);
    } clap_host_thread_check_t;

#ifdef __cplusplus
}
#endif
