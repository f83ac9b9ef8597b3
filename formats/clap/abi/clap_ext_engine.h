/* CLAP 1.2.0 extensions about the running engine: latency, tail and render mode. */
#pragma once

#include "clap_core.h"

#ifdef __cplusplus
/* Lets a plug-in report its delay and ring-out to the host, and lets the host pick real-time or
   offline rendering. Each side gets the other's table by passing an identifier string to
   get_extension(). Latency and tail are pulled: the host's changed() carries no number, so the
   host reads the new one through the plug-in's get(). */
extern "C"
{
#endif

    /* ---- latency -------------------------------------------------------------------------- */

    static const CLAP_CONSTEXPR char CLAP_EXT_LATENCY[] = "clap.latency";

    typedef struct clap_plugin_latency
    {
        uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin);
    } clap_plugin_latency_t;

    typedef struct clap_host_latency
    {
        /* CLAP lets the latency change only while the plug-in is being activated, so an active
           plug-in has to request a restart first. */
        void (CLAP_ABI* changed) (const clap_host_t* host);
    } clap_host_latency_t;

    /* ---- tail ----------------------------------------------------------------------------- */

    static const CLAP_CONSTEXPR char CLAP_EXT_TAIL[] = "clap.tail";

    typedef struct clap_plugin_tail
    {
        uint32_t (CLAP_ABI* get) (const clap_plugin_t* plugin); /* INT32_MAX or more: infinite */
    } clap_plugin_tail_t;

    typedef struct clap_host_tail
    {
        void (CLAP_ABI* changed) (const clap_host_t* host);
    } clap_host_tail_t;

    /* ---- render --------------------------------------------------------------------------- */

    static const CLAP_CONSTEXPR char CLAP_EXT_RENDER[] = "clap.render";

    enum
    {
        CLAP_RENDER_REALTIME = 0,
        CLAP_RENDER_OFFLINE = 1,
    };
    typedef int32_t clap_plugin_render_mode;

    typedef struct clap_plugin_render
    {
        bool (CLAP_ABI* has_hard_realtime_requirement) (const clap_plugin_t* plugin);
        bool (CLAP_ABI* set) (const clap_plugin_t* plugin, clap_plugin_render_mode mode);
    } clap_plugin_render_t;

#ifdef __cplusplus
}
#endif
