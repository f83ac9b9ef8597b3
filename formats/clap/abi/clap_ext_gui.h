/* CLAP 1.2.0 editor embedding and the host's run loop: gui, timer support and POSIX
   file-descriptor support. */
#pragma once

#include "clap_core.h"

#ifdef __cplusplus
/* Describes how a host embeds or floats a plug-in's editor, and how the plug-in borrows the host's
   run loop. The usual path is is_api_supported(), create(), sizing and set_parent() for an
   embedded editor or set_transient() for a floating one, then show(), with destroy() at the end.
   Timers and descriptors registered through the host tables come back to the plug-in in on_timer()
   and on_fd(). */
extern "C"
{
#endif

    /* ---- gui ------------------------------------------------------------------------------- */

    static const CLAP_CONSTEXPR char CLAP_EXT_GUI[] = "clap.gui";

    /* Compare these names as text, not by address: the arrays are static, so each translation unit
       can hold its own copy. */
    static const CLAP_CONSTEXPR char CLAP_WINDOW_API_WIN32[] = "win32";
    static const CLAP_CONSTEXPR char CLAP_WINDOW_API_COCOA[] = "cocoa";
    static const CLAP_CONSTEXPR char CLAP_WINDOW_API_X11[] = "x11";
    static const CLAP_CONSTEXPR char CLAP_WINDOW_API_WAYLAND[] = "wayland";

    /* Plain pointers and an integer stand in for the native handle types, so no platform header is
       needed here. */
    typedef void* clap_hwnd;
    typedef void* clap_nsview;
    typedef unsigned long clap_xwnd;

    typedef struct clap_window
    {
        /* Tells which union member to read, so check it before touching the handle. */
        const char* api;
        union
        {
            clap_nsview cocoa;
            clap_xwnd x11;
            clap_hwnd win32;
            void* ptr;
        };
    } clap_window_t;

    typedef struct clap_gui_resize_hints
    {
        bool can_resize_horizontally;
        bool can_resize_vertically;
        /* The two ratio fields count only when this is set; 16 and 9 ask for a width of 16 units
           to every 9 of height. */
        bool preserve_aspect_ratio;
        uint32_t aspect_ratio_width;
        uint32_t aspect_ratio_height;
    } clap_gui_resize_hints_t;

    typedef struct clap_plugin_gui
    {
        bool (CLAP_ABI* is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
        bool (CLAP_ABI* get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
        bool (CLAP_ABI* create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
        void (CLAP_ABI* destroy) (const clap_plugin_t* plugin);
        bool (CLAP_ABI* set_scale) (const clap_plugin_t* plugin, double scale);
        bool (CLAP_ABI* get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
        bool (CLAP_ABI* can_resize) (const clap_plugin_t* plugin);
        bool (CLAP_ABI* get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
        /* Turns a proposed size into one the editor can take, through the same two pointers and
           without resizing; the host then passes the result to set_size(). */
        bool (CLAP_ABI* adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
        bool (CLAP_ABI* set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
        bool (CLAP_ABI* set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
        bool (CLAP_ABI* set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
        void (CLAP_ABI* suggest_title) (const clap_plugin_t* plugin, const char* title);
        bool (CLAP_ABI* show) (const clap_plugin_t* plugin);
        bool (CLAP_ABI* hide) (const clap_plugin_t* plugin);
    } clap_plugin_gui_t;

    typedef struct clap_host_gui
    {
        void (CLAP_ABI* resize_hints_changed) (const clap_host_t* host);
        bool (CLAP_ABI* request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
        bool (CLAP_ABI* request_show) (const clap_host_t* host);
        bool (CLAP_ABI* request_hide) (const clap_host_t* host);
        /* With was_destroyed true, the host still has to call the plug-in's destroy() to
           acknowledge it. */
        void (CLAP_ABI* closed) (const clap_host_t* host, bool was_destroyed);
    } clap_host_gui_t;

    /* ---- timer support --------------------------------------------------------------------- */

    static const CLAP_CONSTEXPR char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

    typedef struct clap_plugin_timer_support
    {
        void (CLAP_ABI* on_timer) (const clap_plugin_t* plugin, clap_id timer_id);
    } clap_plugin_timer_support_t;

    typedef struct clap_host_timer_support
    {
        /* The id written through timer_id is the one that on_timer() receives and
           unregister_timer() takes, so the plug-in must keep it. */
        bool (CLAP_ABI* register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
        bool (CLAP_ABI* unregister_timer) (const clap_host_t* host, clap_id timer_id);
    } clap_host_timer_support_t;

    /* ---- POSIX file-descriptor support ---------------------------------------------------- */

    static const CLAP_CONSTEXPR char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

    enum
    {
        CLAP_POSIX_FD_READ = 1 << 0,
        CLAP_POSIX_FD_WRITE = 1 << 1,
        CLAP_POSIX_FD_ERROR = 1 << 2,
    };
    typedef uint32_t clap_posix_fd_flags_t;

    typedef struct clap_plugin_posix_fd_support
    {
        void (CLAP_ABI* on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
    } clap_plugin_posix_fd_support_t;

    typedef struct clap_host_posix_fd_support
    {
        bool (CLAP_ABI* register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
        /* Notification is level-triggered: a writable descriptor keeps firing on_fd(), so drop the
           write flag here once there is nothing left to write. */
        bool (CLAP_ABI* modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
        bool (CLAP_ABI* unregister_fd) (const clap_host_t* host, int fd);
    } clap_host_posix_fd_support_t;

#ifdef __cplusplus
}
#endif
