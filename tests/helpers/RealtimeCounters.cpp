/*
 * Counts the allocations and mutex locks of the current thread by defining the C library's
 * functions itself and passing each call on to the real one. A Watch zeroes the thread's counters
 * and turns counting on; its end turns it off but leaves the counts to be read. Under a sanitizer
 * with its own allocator, allocations are counted through its hook instead, while locks are still
 * intercepted.
 */
#include "RealtimeCounters.h"

#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_SANITIZER_OWNS_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTREL_SANITIZER_OWNS_ALLOCATOR 1
#endif
#endif

#if VANTREL_SANITIZER_OWNS_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#else
// These are glibc's own entry points under other names: calling malloc from the malloc below would
// recurse without end.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);
#endif

namespace realtime_counters
{
thread_local int allocations = 0;
thread_local int locks = 0;
thread_local const void* lockedMutexes[16] {};

namespace
{
    thread_local bool watching = false;

    void noteAllocation() noexcept
    {
        if (watching)
            ++allocations;
    }

    void noteLock (const void* mutex) noexcept
    {
        if (!watching)
            return;
        // The array is bounded but the count is not: a 17th lock is counted without its address.
        if (locks < static_cast<int> (std::size (lockedMutexes)))
            lockedMutexes[locks] = mutex;
        ++locks;
    }

    using LockFunction = int (*) (pthread_mutex_t*);

    LockFunction realFunction (const char* name) noexcept
    {
        // RTLD_NEXT finds the definition after this program's own, which is the wrapper and would
        // otherwise call itself.
        return reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, name));
    }
} // namespace

// Watches on one thread must not nest: an inner one would zero the counts, and its end would stop
// the outer one.
Watch::Watch() noexcept
{
    allocations = 0;
    locks = 0;
    watching = true;
}

Watch::~Watch() noexcept { watching = false; }

bool countsOnThisThread()
{
    const Watch watch;
    std::vector<int> allocated (3);
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();
    // Evaluated while the watch is still on; the vector should have reached the allocation count
    // and the mutex the lock wrapper, so false means a zero count proves nothing here.
    return allocations > 0 && locks > 0;
}
} // namespace realtime_counters

using realtime_counters::noteAllocation;
using realtime_counters::noteLock;
using realtime_counters::realFunction;

#if VANTREL_SANITIZER_OWNS_ALLOCATOR
namespace
{
void countAllocation (const volatile void*, size_t) { noteAllocation(); }
void ignoreRelease (const volatile void*) {}

// Called for every allocation of the sanitizer's allocator, operator new included. The
// sanitizer installs nothing unless both hooks are given.
[[maybe_unused]] const int allocationHookInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreRelease);
} // namespace
#endif

// Global operator new reaches malloc below, so C++ allocations are counted too.
extern "C"
{
#if !VANTREL_SANITIZER_OWNS_ALLOCATOR
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer) { __libc_free (pointer); }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        // posix_memalign reports failure by its return value, not through errno.
        return *result != nullptr ? 0 : ENOMEM;
    }
#endif

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        static const auto real = realFunction ("pthread_mutex_lock");
        noteLock (mutex);
        return real (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        static const auto real = realFunction ("pthread_mutex_trylock");
        // Noted before the outcome is known, so a try that fails counts as well.
        noteLock (mutex);
        return real (mutex);
    }
}
