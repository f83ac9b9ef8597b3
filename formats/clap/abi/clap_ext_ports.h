/* CLAP 1.2.0 port extensions: audio ports, audio-port activation and note ports. */
#pragma once

#include "clap_core.h"

#ifdef __cplusplus
/* Tells the host which audio and note ports a plug-in has, and lets it switch single audio ports
   on or off. For each direction the host calls count(), then get() for every index below it, and
   the plug-in fills the structure the host supplies. Inputs and outputs are numbered separately,
   so an index means nothing without is_input. */
extern "C"
{
#endif

    /* ---- audio ports ------------------------------------------------------------------------ */

    static const CLAP_CONSTEXPR char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
    static const CLAP_CONSTEXPR char CLAP_PORT_MONO[] = "mono";
    static const CLAP_CONSTEXPR char CLAP_PORT_STEREO[] = "stereo";

    enum
    {
        /* Flags combine by OR: a main port that supports and prefers 64-bit samples has 1 + 2 + 4
           = 7. */
        CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
        CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
        CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
        CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
    };

    typedef struct clap_audio_port_info
    {
        clap_id id;
        char name[CLAP_NAME_SIZE];
        uint32_t flags;
        uint32_t channel_count;
        const char* port_type; /* CLAP_PORT_MONO, CLAP_PORT_STEREO, or null when unspecified */
        clap_id in_place_pair; /* CLAP_INVALID_ID when there is none */
    } clap_audio_port_info_t;

    typedef struct clap_plugin_audio_ports
    {
        uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
        bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
    } clap_plugin_audio_ports_t;

    /* ---- audio-port activation ------------------------------------------------------------- */

    static const CLAP_CONSTEXPR char CLAP_EXT_AUDIO_PORTS_ACTIVATION[] = "clap.audio-ports-activation/2";
    /* The draft name leads to the same function table, so a plug-in can answer both strings with
       one structure. */
    static const CLAP_CONSTEXPR char CLAP_EXT_AUDIO_PORTS_ACTIVATION_COMPAT[] = "clap.audio-ports-activation/draft-2";

    typedef struct clap_plugin_audio_ports_activation
    {
        bool (CLAP_ABI* can_activate_while_processing) (const clap_plugin_t* plugin);
        /* The port is named by its index within the given direction, not by its id; sample_size is
           32, 64, or 0 when unspecified. */
        bool (CLAP_ABI* set_active) (const clap_plugin_t* plugin, bool is_input, uint32_t port_index, bool is_active, uint32_t sample_size);
    } clap_plugin_audio_ports_activation_t;

    /* ---- note ports ----------------------------------------------------------------------- */

    static const CLAP_CONSTEXPR char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

    enum clap_note_dialect
    {
        CLAP_NOTE_DIALECT_CLAP = 1 << 0,
        CLAP_NOTE_DIALECT_MIDI = 1 << 1,
        CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
        CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
    };

    typedef struct clap_note_port_info
    {
        clap_id id;
        /* A mask of dialect bits, whereas preferred_dialect holds one of them: CLAP plus MIDI
           gives 1 + 2 = 3. */
        uint32_t supported_dialects;
        uint32_t preferred_dialect;
        char name[CLAP_NAME_SIZE];
    } clap_note_port_info_t;

    typedef struct clap_plugin_note_ports
    {
        uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin, bool is_input);
        bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
    } clap_plugin_note_ports_t;

#ifdef __cplusplus
}
#endif
