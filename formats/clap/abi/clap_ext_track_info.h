/* CLAP 1.2.0 track information, under its stable and its draft identifier. */
#pragma once

#include "clap_core.h"

#ifdef __cplusplus
/* Lets a plug-in learn about the track it sits on. The host's changed() call on the plug-in
   carries no data; the plug-in answers by calling the host's get() with a structure to fill. */
extern "C"
{
#endif

    static const CLAP_CONSTEXPR char CLAP_EXT_TRACK_INFO[] = "clap.track-info/1";
    /* Same tables under the older name, for hosts that know only the draft. */
    static const CLAP_CONSTEXPR char CLAP_EXT_TRACK_INFO_COMPAT[] = "clap.track-info.draft/1";

    typedef struct clap_color
    {
        uint8_t alpha;
        uint8_t red;
        uint8_t green;
        uint8_t blue;
    } clap_color_t;

    enum
    {
        CLAP_TRACK_INFO_HAS_TRACK_NAME = 1 << 0,
        CLAP_TRACK_INFO_HAS_TRACK_COLOR = 1 << 1,
        CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL = 1 << 2,
        CLAP_TRACK_INFO_IS_FOR_RETURN_TRACK = 1 << 3,
        CLAP_TRACK_INFO_IS_FOR_BUS = 1 << 4,
        CLAP_TRACK_INFO_IS_FOR_MASTER = 1 << 5,
    };

    typedef struct clap_track_info
    {
        /* Says which fields below hold data: read name, color or the two audio fields only when
           the matching HAS bit is set. */
        uint64_t flags;
        char name[CLAP_NAME_SIZE];
        clap_color_t color;
        int32_t audio_channel_count;
        const char* audio_port_type;
    } clap_track_info_t;

    typedef struct clap_plugin_track_info
    {
        void (CLAP_ABI* changed) (const clap_plugin_t* plugin);
    } clap_plugin_track_info_t;

    typedef struct clap_host_track_info
    {
        bool (CLAP_ABI* get) (const clap_host_t* host, clap_track_info_t* info);
    } clap_host_track_info_t;

#ifdef __cplusplus
}
#endif
