/* CLAP 1.2.0 events: the common header, parameter values and gestures, and the event
   lists a host passes to process() and flush(). */
#pragma once

#include "clap_core.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct clap_event_header
    {
        uint32_t size; /* of the whole event, header included */
        uint32_t time; /* sample offset within the block */
        uint16_t space_id;
        uint16_t type;
        uint32_t flags;
    } clap_event_header_t;

    static const CLAP_CONSTEXPR uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

    enum clap_event_flags
    {
        CLAP_EVENT_IS_LIVE = 1 << 0,
        CLAP_EVENT_DONT_RECORD = 1 << 1,
    };

    enum
    {
        CLAP_EVENT_NOTE_ON = 0,
        CLAP_EVENT_NOTE_OFF = 1,
        CLAP_EVENT_NOTE_CHOKE = 2,
        CLAP_EVENT_NOTE_END = 3,
        CLAP_EVENT_NOTE_EXPRESSION = 4,
        CLAP_EVENT_PARAM_VALUE = 5,
        CLAP_EVENT_PARAM_MOD = 6,
        CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
        CLAP_EVENT_PARAM_GESTURE_END = 8,
        CLAP_EVENT_TRANSPORT = 9,
        CLAP_EVENT_MIDI = 10,
        CLAP_EVENT_MIDI_SYSEX = 11,
        CLAP_EVENT_MIDI2 = 12,
    };

    typedef struct clap_event_param_value
    {
        clap_event_header_t header;
        clap_id param_id;
        void* cookie;
        int32_t note_id; /* -1 for any */
        int16_t port_index;
        int16_t channel;
        int16_t key;
        double value;
    } clap_event_param_value_t;

    typedef struct clap_event_param_gesture
    {
        clap_event_header_t header;
        clap_id param_id;
    } clap_event_param_gesture_t;

    /* Only ever passed by pointer here; we read no transport information. */
    typedef struct clap_event_transport clap_event_transport_t;

    typedef struct clap_input_events
    {
        void* ctx;
        uint32_t (CLAP_ABI* size) (const struct clap_input_events* list);
        const clap_event_header_t*(CLAP_ABI* get) (const struct clap_input_events* list, uint32_t index);
    } clap_input_events_t;

    typedef struct clap_output_events
    {
        void* ctx;
        bool (CLAP_ABI* try_push) (const struct clap_output_events* list, const clap_event_header_t* event);
    } clap_output_events_t;

#ifdef __cplusplus
}
#endif
