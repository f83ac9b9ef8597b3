/* CLAP 1.2.0 state: the plug-in saves to and loads from host streams; the host can be told
   that the state changed. */
#pragma once

#include "clap_stream.h"

#ifdef __cplusplus
extern "C"
{
#endif

    static const CLAP_CONSTEXPR char CLAP_EXT_STATE[] = "clap.state";

    typedef struct clap_plugin_state
    {
        bool (CLAP_ABI* save) (const clap_plugin_t* plugin, const clap_ostream_t* stream);
        bool (CLAP_ABI* load) (const clap_plugin_t* plugin, const clap_istream_t* stream);
    } clap_plugin_state_t;

    typedef struct clap_host_state
    {
        void (CLAP_ABI* mark_dirty) (const clap_host_t* host);
    } clap_host_state_t;

#ifdef __cplusplus
}
#endif
