/* Compile-time proof that our declarations have the published CLAP 1.2.0 layout on
   x86-64: every structure's size and every field's offset. Included from a C and a C++
   translation unit of the module, so both languages agree with the interface. */
#pragma once

#include "clap_abi.h"

#if defined(__x86_64__) || defined(_M_X64)

#if defined(__cplusplus)
/* Turns each expected size and offset into a static assertion, so a mismatch stops the build and
   nothing remains at run time. The size and offset macros both go through one assertion macro,
   which hides the different spellings in C++ and C. The numbers assume 8-byte pointers, which is
   why the whole block sits behind the x86-64 test. Offsets catch moved or swapped fields, while
   sizes catch appended fields and changed tail padding, so a structure needs both. The macros are
   removed at the end and do not reach files that include this one. */
#define CLAP_LAYOUT_ASSERT(condition, message) static_assert (condition, message)
#else
/* C11 has _Static_assert as a keyword; before C23, plain static_assert is only a macro from a
   standard header. */
#define CLAP_LAYOUT_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* The # operator turns the type name into text and adjacent literals join, so a failure reads
   "size of clap_window_t". The semicolon comes from the place of use. */
#define CLAP_CHECK_SIZE(type, bytes) CLAP_LAYOUT_ASSERT (sizeof (type) == (bytes), "size of " #type)
/* Here the message joins four pieces, for example "offset of clap_window_t.x11", which names the
   exact field that moved. */
#define CLAP_CHECK_OFFSET(type, field, bytes) CLAP_LAYOUT_ASSERT (offsetof (type, field) == (bytes), "offset of " #type "." #field)

/* core */
CLAP_CHECK_SIZE (clap_version_t, 12);
CLAP_CHECK_OFFSET (clap_version_t, major, 0);
CLAP_CHECK_OFFSET (clap_version_t, minor, 4);
/* Three 4-byte numbers with no padding: 8 + 4 gives the size of 12. */
CLAP_CHECK_OFFSET (clap_version_t, revision, 8);

CLAP_CHECK_SIZE (clap_host_t, 88);
CLAP_CHECK_OFFSET (clap_host_t, clap_version, 0);
/* The version ends at byte 12, but a pointer must start at a multiple of 8, so four padding bytes
   come first. The descriptor and the entry below start the same way. */
CLAP_CHECK_OFFSET (clap_host_t, host_data, 16);
CLAP_CHECK_OFFSET (clap_host_t, name, 24);
CLAP_CHECK_OFFSET (clap_host_t, vendor, 32);
CLAP_CHECK_OFFSET (clap_host_t, url, 40);
CLAP_CHECK_OFFSET (clap_host_t, version, 48);
CLAP_CHECK_OFFSET (clap_host_t, get_extension, 56);
CLAP_CHECK_OFFSET (clap_host_t, request_restart, 64);
CLAP_CHECK_OFFSET (clap_host_t, request_process, 72);
/* The last pointer starts at 80 and takes 8 bytes, which gives 88. */
CLAP_CHECK_OFFSET (clap_host_t, request_callback, 80);

CLAP_CHECK_SIZE (clap_plugin_descriptor_t, 88);
CLAP_CHECK_OFFSET (clap_plugin_descriptor_t, clap_version, 0);
CLAP_CHECK_OFFSET (clap_plugin_descriptor_t, id, 16);
CLAP_CHECK_OFFSET (clap_plugin_descriptor_t, name, 24);
CLAP_CHECK_OFFSET (clap_plugin_descriptor_t, vendor, 32);
CLAP_CHECK_OFFSET (clap_plugin_descriptor_t, url, 40);
CLAP_CHECK_OFFSET (clap_plugin_descriptor_t, manual_url, 48);
CLAP_CHECK_OFFSET (clap_plugin_descriptor_t, support_url, 56);
CLAP_CHECK_OFFSET (clap_plugin_descriptor_t, version, 64);
CLAP_CHECK_OFFSET (clap_plugin_descriptor_t, description, 72);
/* Nine pointers follow the padded version: 16 + 9 * 8 = 88. */
CLAP_CHECK_OFFSET (clap_plugin_descriptor_t, features, 80);

CLAP_CHECK_SIZE (clap_plugin_t, 96);
CLAP_CHECK_OFFSET (clap_plugin_t, desc, 0);
CLAP_CHECK_OFFSET (clap_plugin_t, plugin_data, 8);
/* The callbacks start after two data pointers, and ten of them give 16 + 10 * 8 = 96. Swapping two
   would leave the size at 96 yet make the host call the wrong function, so each slot is pinned by
   name. */
CLAP_CHECK_OFFSET (clap_plugin_t, init, 16);
CLAP_CHECK_OFFSET (clap_plugin_t, destroy, 24);
CLAP_CHECK_OFFSET (clap_plugin_t, activate, 32);
CLAP_CHECK_OFFSET (clap_plugin_t, deactivate, 40);
CLAP_CHECK_OFFSET (clap_plugin_t, start_processing, 48);
CLAP_CHECK_OFFSET (clap_plugin_t, stop_processing, 56);
CLAP_CHECK_OFFSET (clap_plugin_t, reset, 64);
CLAP_CHECK_OFFSET (clap_plugin_t, process, 72);
CLAP_CHECK_OFFSET (clap_plugin_t, get_extension, 80);
CLAP_CHECK_OFFSET (clap_plugin_t, on_main_thread, 88);

CLAP_CHECK_SIZE (clap_plugin_factory_t, 24);
CLAP_CHECK_OFFSET (clap_plugin_factory_t, get_plugin_count, 0);
CLAP_CHECK_OFFSET (clap_plugin_factory_t, get_plugin_descriptor, 8);
/* Three function pointers and no version field, so the slots are simply 0, 8 and 16. */
CLAP_CHECK_OFFSET (clap_plugin_factory_t, create_plugin, 16);

CLAP_CHECK_SIZE (clap_plugin_entry_t, 40);
CLAP_CHECK_OFFSET (clap_plugin_entry_t, clap_version, 0);
CLAP_CHECK_OFFSET (clap_plugin_entry_t, init, 16);
CLAP_CHECK_OFFSET (clap_plugin_entry_t, deinit, 24);
/* The final slot ends at 32 + 8 = 40, with the padded version taking the first 16 bytes. */
CLAP_CHECK_OFFSET (clap_plugin_entry_t, get_factory, 32);

/* events */
CLAP_CHECK_SIZE (clap_event_header_t, 16);
CLAP_CHECK_OFFSET (clap_event_header_t, size, 0);
CLAP_CHECK_OFFSET (clap_event_header_t, time, 4);
CLAP_CHECK_OFFSET (clap_event_header_t, space_id, 8);
/* The two 16-bit fields share one 4-byte slot, at 8 and 10, so flags follows at 12 without
   padding. */
CLAP_CHECK_OFFSET (clap_event_header_t, type, 10);
CLAP_CHECK_OFFSET (clap_event_header_t, flags, 12);

CLAP_CHECK_SIZE (clap_event_param_value_t, 56);
/* The header has to stay at 0: event lists hand out header pointers, and a receiver casts one to
   the full event after checking space_id and type. */
CLAP_CHECK_OFFSET (clap_event_param_value_t, header, 0);
CLAP_CHECK_OFFSET (clap_event_param_value_t, param_id, 16);
/* param_id ends at 20, so four padding bytes bring this pointer to 24. */
CLAP_CHECK_OFFSET (clap_event_param_value_t, cookie, 24);
CLAP_CHECK_OFFSET (clap_event_param_value_t, note_id, 32);
CLAP_CHECK_OFFSET (clap_event_param_value_t, port_index, 36);
CLAP_CHECK_OFFSET (clap_event_param_value_t, channel, 38);
CLAP_CHECK_OFFSET (clap_event_param_value_t, key, 40);
/* key ends at 42 and a double needs a multiple of 8, so six padding bytes precede it; 48 + 8 = 56. */
CLAP_CHECK_OFFSET (clap_event_param_value_t, value, 48);

CLAP_CHECK_SIZE (clap_event_param_gesture_t, 20);
CLAP_CHECK_OFFSET (clap_event_param_gesture_t, header, 0);
/* 16 + 4 = 20, not rounded up to 24, because no member needs more than 4-byte alignment. */
CLAP_CHECK_OFFSET (clap_event_param_gesture_t, param_id, 16);

CLAP_CHECK_SIZE (clap_input_events_t, 24);
CLAP_CHECK_OFFSET (clap_input_events_t, ctx, 0);
CLAP_CHECK_OFFSET (clap_input_events_t, size, 8);
/* A data pointer and two callbacks, 3 * 8 = 24; the output list below has one callback fewer,
   hence 16. */
CLAP_CHECK_OFFSET (clap_input_events_t, get, 16);

CLAP_CHECK_SIZE (clap_output_events_t, 16);
CLAP_CHECK_OFFSET (clap_output_events_t, ctx, 0);
CLAP_CHECK_OFFSET (clap_output_events_t, try_push, 8);

/* process */
CLAP_CHECK_SIZE (clap_audio_buffer_t, 32);
CLAP_CHECK_OFFSET (clap_audio_buffer_t, data32, 0);
CLAP_CHECK_OFFSET (clap_audio_buffer_t, data64, 8);
CLAP_CHECK_OFFSET (clap_audio_buffer_t, channel_count, 16);
/* Two 32-bit fields fill bytes 16 to 23, so the 64-bit mask follows at 24 without a gap. */
CLAP_CHECK_OFFSET (clap_audio_buffer_t, latency, 20);
CLAP_CHECK_OFFSET (clap_audio_buffer_t, constant_mask, 24);

CLAP_CHECK_SIZE (clap_process_t, 64);
CLAP_CHECK_OFFSET (clap_process_t, steady_time, 0);
CLAP_CHECK_OFFSET (clap_process_t, frames_count, 8);
/* frames_count ends at 12, and four padding bytes put this pointer at 16. */
CLAP_CHECK_OFFSET (clap_process_t, transport, 16);
CLAP_CHECK_OFFSET (clap_process_t, audio_inputs, 24);
CLAP_CHECK_OFFSET (clap_process_t, audio_outputs, 32);
CLAP_CHECK_OFFSET (clap_process_t, audio_inputs_count, 40);
/* The two counts share one 8-byte slot, so in_events lands on 48 with no padding. */
CLAP_CHECK_OFFSET (clap_process_t, audio_outputs_count, 44);
CLAP_CHECK_OFFSET (clap_process_t, in_events, 48);
CLAP_CHECK_OFFSET (clap_process_t, out_events, 56);

/* streams */
CLAP_CHECK_SIZE (clap_istream_t, 16);
CLAP_CHECK_OFFSET (clap_istream_t, ctx, 0);
CLAP_CHECK_OFFSET (clap_istream_t, read, 8);
CLAP_CHECK_SIZE (clap_ostream_t, 16);
CLAP_CHECK_OFFSET (clap_ostream_t, ctx, 0);
/* The two stream types have the same shape, so only the member names tell read from write here. */
CLAP_CHECK_OFFSET (clap_ostream_t, write, 8);

/* ports */
CLAP_CHECK_SIZE (clap_audio_port_info_t, 288);
CLAP_CHECK_OFFSET (clap_audio_port_info_t, id, 0);
CLAP_CHECK_OFFSET (clap_audio_port_info_t, name, 4);
/* The name buffer sets this number: 4 + 256 = 260. Changing CLAP_NAME_SIZE would move every field
   from here on. */
CLAP_CHECK_OFFSET (clap_audio_port_info_t, flags, 260);
CLAP_CHECK_OFFSET (clap_audio_port_info_t, channel_count, 264);
/* channel_count ends at 268, so four padding bytes come before the pointer. */
CLAP_CHECK_OFFSET (clap_audio_port_info_t, port_type, 272);
/* The field ends at 284, and the size is rounded up to 288 so that the pointer stays aligned in an
   array of these. */
CLAP_CHECK_OFFSET (clap_audio_port_info_t, in_place_pair, 280);

CLAP_CHECK_SIZE (clap_plugin_audio_ports_t, 16);
CLAP_CHECK_OFFSET (clap_plugin_audio_ports_t, count, 0);
CLAP_CHECK_OFFSET (clap_plugin_audio_ports_t, get, 8);

CLAP_CHECK_SIZE (clap_plugin_audio_ports_activation_t, 16);
CLAP_CHECK_OFFSET (clap_plugin_audio_ports_activation_t, can_activate_while_processing, 0);
CLAP_CHECK_OFFSET (clap_plugin_audio_ports_activation_t, set_active, 8);

CLAP_CHECK_SIZE (clap_note_port_info_t, 268);
CLAP_CHECK_OFFSET (clap_note_port_info_t, id, 0);
CLAP_CHECK_OFFSET (clap_note_port_info_t, supported_dialects, 4);
CLAP_CHECK_OFFSET (clap_note_port_info_t, preferred_dialect, 8);
/* 12 + 256 = 268 is already a multiple of 4, the strictest alignment here, so there is no tail
   padding. */
CLAP_CHECK_OFFSET (clap_note_port_info_t, name, 12);

CLAP_CHECK_SIZE (clap_plugin_note_ports_t, 16);
CLAP_CHECK_OFFSET (clap_plugin_note_ports_t, count, 0);
CLAP_CHECK_OFFSET (clap_plugin_note_ports_t, get, 8);

/* params */
CLAP_CHECK_SIZE (clap_param_info_t, 1320);
CLAP_CHECK_OFFSET (clap_param_info_t, id, 0);
CLAP_CHECK_OFFSET (clap_param_info_t, flags, 4);
CLAP_CHECK_OFFSET (clap_param_info_t, cookie, 8);
CLAP_CHECK_OFFSET (clap_param_info_t, name, 16);
/* The name takes 256 bytes after offset 16, which gives 272. */
CLAP_CHECK_OFFSET (clap_param_info_t, module, 272);
/* The module path takes 1024 bytes, 272 + 1024 = 1296, already a multiple of 8; three doubles then
   end at 1320. */
CLAP_CHECK_OFFSET (clap_param_info_t, min_value, 1296);
CLAP_CHECK_OFFSET (clap_param_info_t, max_value, 1304);
CLAP_CHECK_OFFSET (clap_param_info_t, default_value, 1312);

CLAP_CHECK_SIZE (clap_plugin_params_t, 48);
CLAP_CHECK_OFFSET (clap_plugin_params_t, count, 0);
CLAP_CHECK_OFFSET (clap_plugin_params_t, get_info, 8);
CLAP_CHECK_OFFSET (clap_plugin_params_t, get_value, 16);
CLAP_CHECK_OFFSET (clap_plugin_params_t, value_to_text, 24);
CLAP_CHECK_OFFSET (clap_plugin_params_t, text_to_value, 32);
/* Sixth of six pointers: 5 * 8 = 40, and 48 in all. */
CLAP_CHECK_OFFSET (clap_plugin_params_t, flush, 40);

CLAP_CHECK_SIZE (clap_host_params_t, 24);
CLAP_CHECK_OFFSET (clap_host_params_t, rescan, 0);
CLAP_CHECK_OFFSET (clap_host_params_t, clear, 8);
CLAP_CHECK_OFFSET (clap_host_params_t, request_flush, 16);

/* state */
CLAP_CHECK_SIZE (clap_plugin_state_t, 16);
CLAP_CHECK_OFFSET (clap_plugin_state_t, save, 0);
CLAP_CHECK_OFFSET (clap_plugin_state_t, load, 8);
CLAP_CHECK_SIZE (clap_host_state_t, 8);
CLAP_CHECK_OFFSET (clap_host_state_t, mark_dirty, 0);

/* latency, tail, render */
CLAP_CHECK_SIZE (clap_plugin_latency_t, 8);
/* For a table with one function, offset 0 catches a member put in front and the size catches one
   added behind. */
CLAP_CHECK_OFFSET (clap_plugin_latency_t, get, 0);
CLAP_CHECK_SIZE (clap_host_latency_t, 8);
CLAP_CHECK_OFFSET (clap_host_latency_t, changed, 0);
CLAP_CHECK_SIZE (clap_plugin_tail_t, 8);
CLAP_CHECK_OFFSET (clap_plugin_tail_t, get, 0);
CLAP_CHECK_SIZE (clap_host_tail_t, 8);
CLAP_CHECK_OFFSET (clap_host_tail_t, changed, 0);
CLAP_CHECK_SIZE (clap_plugin_render_t, 16);
CLAP_CHECK_OFFSET (clap_plugin_render_t, has_hard_realtime_requirement, 0);
CLAP_CHECK_OFFSET (clap_plugin_render_t, set, 8);

/* track info */
CLAP_CHECK_SIZE (clap_color_t, 4);
/* Alpha is the first byte in memory. Loaded as one 32-bit number on this little-endian target, it
   would be the lowest byte and blue the highest. */
CLAP_CHECK_OFFSET (clap_color_t, alpha, 0);
CLAP_CHECK_OFFSET (clap_color_t, red, 1);
CLAP_CHECK_OFFSET (clap_color_t, green, 2);
CLAP_CHECK_OFFSET (clap_color_t, blue, 3);

CLAP_CHECK_SIZE (clap_track_info_t, 280);
CLAP_CHECK_OFFSET (clap_track_info_t, flags, 0);
CLAP_CHECK_OFFSET (clap_track_info_t, name, 8);
/* 8 + 256 = 264; the 4-byte color and the 4-byte count then fill the slot up to 272, where the
   pointer needs no padding. */
CLAP_CHECK_OFFSET (clap_track_info_t, color, 264);
CLAP_CHECK_OFFSET (clap_track_info_t, audio_channel_count, 268);
CLAP_CHECK_OFFSET (clap_track_info_t, audio_port_type, 272);

CLAP_CHECK_SIZE (clap_plugin_track_info_t, 8);
CLAP_CHECK_OFFSET (clap_plugin_track_info_t, changed, 0);
CLAP_CHECK_SIZE (clap_host_track_info_t, 8);
CLAP_CHECK_OFFSET (clap_host_track_info_t, get, 0);

/* gui and run loop */
CLAP_CHECK_SIZE (clap_window_t, 16);
CLAP_CHECK_OFFSET (clap_window_t, api, 0);
/* The union members share offset 8. The x11 handle is an unsigned long, 4 bytes on 64-bit Windows
   and 8 on Linux, but the pointer members keep the union at 8 bytes on both. */
CLAP_CHECK_OFFSET (clap_window_t, cocoa, 8);
CLAP_CHECK_OFFSET (clap_window_t, x11, 8);
CLAP_CHECK_OFFSET (clap_window_t, win32, 8);
CLAP_CHECK_OFFSET (clap_window_t, ptr, 8);

CLAP_CHECK_SIZE (clap_gui_resize_hints_t, 12);
CLAP_CHECK_OFFSET (clap_gui_resize_hints_t, can_resize_horizontally, 0);
CLAP_CHECK_OFFSET (clap_gui_resize_hints_t, can_resize_vertically, 1);
CLAP_CHECK_OFFSET (clap_gui_resize_hints_t, preserve_aspect_ratio, 2);
/* The three bools take bytes 0 to 2, and one padding byte aligns this 32-bit field to 4. */
CLAP_CHECK_OFFSET (clap_gui_resize_hints_t, aspect_ratio_width, 4);
CLAP_CHECK_OFFSET (clap_gui_resize_hints_t, aspect_ratio_height, 8);

CLAP_CHECK_SIZE (clap_plugin_gui_t, 120);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, is_api_supported, 0);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, get_preferred_api, 8);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, create, 16);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, destroy, 24);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, set_scale, 32);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, get_size, 40);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, can_resize, 48);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, get_resize_hints, 56);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, adjust_size, 64);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, set_size, 72);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, set_parent, 80);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, set_transient, 88);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, suggest_title, 96);
CLAP_CHECK_OFFSET (clap_plugin_gui_t, show, 104);
/* Fifteenth pointer: 14 * 8 = 112, which ends the table at 120. Show and hide have the same
   signature, so the compiler would accept them in each other's slot; only the named offsets tell
   them apart. */
CLAP_CHECK_OFFSET (clap_plugin_gui_t, hide, 112);

CLAP_CHECK_SIZE (clap_host_gui_t, 40);
CLAP_CHECK_OFFSET (clap_host_gui_t, resize_hints_changed, 0);
CLAP_CHECK_OFFSET (clap_host_gui_t, request_resize, 8);
CLAP_CHECK_OFFSET (clap_host_gui_t, request_show, 16);
CLAP_CHECK_OFFSET (clap_host_gui_t, request_hide, 24);
/* Five pointers, with the last at 4 * 8 = 32 and the end at 40. */
CLAP_CHECK_OFFSET (clap_host_gui_t, closed, 32);

CLAP_CHECK_SIZE (clap_plugin_timer_support_t, 8);
CLAP_CHECK_OFFSET (clap_plugin_timer_support_t, on_timer, 0);
CLAP_CHECK_SIZE (clap_host_timer_support_t, 16);
CLAP_CHECK_OFFSET (clap_host_timer_support_t, register_timer, 0);
CLAP_CHECK_OFFSET (clap_host_timer_support_t, unregister_timer, 8);

CLAP_CHECK_SIZE (clap_plugin_posix_fd_support_t, 8);
CLAP_CHECK_OFFSET (clap_plugin_posix_fd_support_t, on_fd, 0);
CLAP_CHECK_SIZE (clap_host_posix_fd_support_t, 24);
CLAP_CHECK_OFFSET (clap_host_posix_fd_support_t, register_fd, 0);
CLAP_CHECK_OFFSET (clap_host_posix_fd_support_t, modify_fd, 8);
/* Third pointer at 2 * 8 = 16, ending at 24. */
CLAP_CHECK_OFFSET (clap_host_posix_fd_support_t, unregister_fd, 16);

/* host services */
CLAP_CHECK_SIZE (clap_host_log_t, 8);
CLAP_CHECK_OFFSET (clap_host_log_t, log, 0);
CLAP_CHECK_SIZE (clap_host_thread_check_t, 16);
CLAP_CHECK_OFFSET (clap_host_thread_check_t, is_main_thread, 0);
/* The two thread queries share one signature, so a swap would compile and give each other's
   answers; these offsets prevent that. */
CLAP_CHECK_OFFSET (clap_host_thread_check_t, is_audio_thread, 8);

#undef CLAP_CHECK_OFFSET
#undef CLAP_CHECK_SIZE
#undef CLAP_LAYOUT_ASSERT

#endif
