/* Our declarations of the CLAP 1.2.0 binary interface: version, entry, plug-in factory,
   descriptor, plug-in and host. Written from the published interface's layouts and
   identifiers; C-compatible so any CLAP host can load what we build against it. */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
/* On 32-bit Windows calling conventions differ in who cleans up the stack, so host and plug-in
   must name the same one. Elsewhere the platform's default convention serves. */
#define CLAP_ABI __cdecl
#else
#define CLAP_ABI
#endif

#if defined(_WIN32)
#define CLAP_EXPORT __declspec(dllexport)
#else
/* Keeps the marked symbol visible to the host even when the module is built with hidden
   visibility. */
#define CLAP_EXPORT __attribute__ ((visibility ("default")))
#endif

#if defined(__cplusplus)
/* C has no constexpr in the standards commonly used, so there the constants are plain static
   const. */
#define CLAP_CONSTEXPR constexpr
#else
#define CLAP_CONSTEXPR
#endif

#ifdef __cplusplus
/* C linkage keeps exported names unmangled, so a host can look them up by name. */
extern "C"
{
#endif

    /* ---- version --------------------------------------------------------------------------- */

    typedef struct clap_version
    {
        /* Field order and types in this and the following structs are the binary contract;
           reordering or inserting a member would break hosts built separately. */
        uint32_t major;
        uint32_t minor;
        uint32_t revision;
    } clap_version_t;

#define CLAP_VERSION_MAJOR 1u
#define CLAP_VERSION_MINOR 2u
#define CLAP_VERSION_REVISION 0u
/* Expands to a braced 1, 2, 0, ready to initialise the clap_version member that opens the host,
   descriptor and entry structs. */
#define CLAP_VERSION_INIT                                             \
    {                                                                 \
        CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION \
    }

    /* Every 1.x interface is binary compatible with every other. */
    static inline bool clap_version_is_compatible (const clap_version_t v)
    {
        /* Only the major number counts: 0.9 is refused, 1.0 and 1.2 pass. */
        return v.major >= 1;
    }

    /* ---- ids and fixed string sizes ------------------------------------------------------- */

    typedef uint32_t clap_id;
    /* Marks "no id", so it must not be given to a real parameter or timer. */
    static const CLAP_CONSTEXPR clap_id CLAP_INVALID_ID = UINT32_MAX;

    enum
    {
        /* Sizes in bytes including the terminator, so a name holds at most 255 bytes of text. */
        CLAP_NAME_SIZE = 256,
        CLAP_PATH_SIZE = 1024,
    };

    /* ---- host ------------------------------------------------------------------------------ */

    typedef struct clap_host
    {
        clap_version_t clap_version;
        /* Belongs to the host; the plug-in leaves it alone. */
        void* host_data;
        const char* name;
        const char* vendor;
        const char* url;
        const char* version;

        /* Gives a pointer to the extension's struct, or null when the host lacks it; the caller
           casts it to the type that goes with the id. */
        const void*(CLAP_ABI* get_extension) (const struct clap_host* host, const char* extension_id);
        /* Asks for a deactivation and a new activation, which is how an active plug-in gets to
           change its latency. */
        void (CLAP_ABI* request_restart) (const struct clap_host* host);
        void (CLAP_ABI* request_process) (const struct clap_host* host);
        /* Asks the host to call on_main_thread later, and may be used from any thread. */
        void (CLAP_ABI* request_callback) (const struct clap_host* host);
    } clap_host_t;

    /* ---- plug-in --------------------------------------------------------------------------- */

    typedef struct clap_plugin_descriptor
    {
        clap_version_t clap_version;
        const char* id;
        const char* name;
        const char* vendor;
        const char* url;
        const char* manual_url;
        const char* support_url;
        const char* version;
        const char* description;
        const char* const* features; /* terminated by a null pointer */
    } clap_plugin_descriptor_t;

    static const CLAP_CONSTEXPR char CLAP_PLUGIN_FEATURE_AUDIO_EFFECT[] = "audio-effect";

    /* Declared only, as process needs no more than a pointer to it. */
    struct clap_process;

    typedef struct clap_plugin
    {
        const clap_plugin_descriptor_t* desc;
        /* Free for the plug-in's own use, typically a pointer to the object behind these C
           functions. */
        void* plugin_data;

        /* Lifecycle calls nest: init, activate, start_processing, then process calls, and back
           through stop_processing, deactivate and destroy. */
        bool (CLAP_ABI* init) (const struct clap_plugin* plugin);
        void (CLAP_ABI* destroy) (const struct clap_plugin* plugin);
        /* The frame limits bound the block sizes of later process calls, so buffers can be
           allocated here and not on the audio thread. */
        bool (CLAP_ABI* activate) (const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count, uint32_t max_frames_count);
        void (CLAP_ABI* deactivate) (const struct clap_plugin* plugin);
        bool (CLAP_ABI* start_processing) (const struct clap_plugin* plugin);
        void (CLAP_ABI* stop_processing) (const struct clap_plugin* plugin);
        void (CLAP_ABI* reset) (const struct clap_plugin* plugin);
        int32_t (CLAP_ABI* process) (const struct clap_plugin* plugin, const struct clap_process* process);
        const void*(CLAP_ABI* get_extension) (const struct clap_plugin* plugin, const char* id);
        void (CLAP_ABI* on_main_thread) (const struct clap_plugin* plugin);
    } clap_plugin_t;

    /* ---- factory and entry ------------------------------------------------------------------ */

    static const CLAP_CONSTEXPR char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

    typedef struct clap_plugin_factory
    {
        uint32_t (CLAP_ABI* get_plugin_count) (const struct clap_plugin_factory* factory);
        /* Valid indices run from 0 to one less than get_plugin_count returns. */
        const clap_plugin_descriptor_t*(CLAP_ABI* get_plugin_descriptor) (const struct clap_plugin_factory* factory, uint32_t index);
        const clap_plugin_t*(CLAP_ABI* create_plugin) (const struct clap_plugin_factory* factory, const clap_host_t* host, const char* plugin_id);
    } clap_plugin_factory_t;

    typedef struct clap_plugin_entry
    {
        clap_version_t clap_version;
        /* Comes before get_factory, and a false result means the library cannot be used. */
        bool (CLAP_ABI* init) (const char* plugin_path);
        void (CLAP_ABI* deinit) (void);
        const void*(CLAP_ABI* get_factory) (const char* factory_id);
    } clap_plugin_entry_t;

#ifdef __cplusplus
}
#endif
