/* CLAP 1.2.0 byte streams used by state save and load. Both return the number of bytes
   moved, 0 at the end of an input stream, and a negative number on error. */
#pragma once

#include "clap_core.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct clap_istream
    {
        void* ctx;
        int64_t (CLAP_ABI* read) (const struct clap_istream* stream, void* buffer, uint64_t size);
    } clap_istream_t;

    typedef struct clap_ostream
    {
        void* ctx;
        int64_t (CLAP_ABI* write) (const struct clap_ostream* stream, const void* buffer, uint64_t size);
    } clap_ostream_t;

#ifdef __cplusplus
}
#endif
