// The LV2 run callback on the audio thread: no allocation, and no lock but the one the
// framework's binding takes around the processor. This program replaces the allocator and
// the mutex entry points with counting versions and exports them, so the loaded module's
// calls land here. Under AddressSanitizer, which owns the allocator, it counts through the
// sanitizer's allocation hook instead.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <set>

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
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);
#endif

namespace
{
thread_local bool watching = false;
thread_local int allocations = 0;
thread_local int locks = 0;
// Room for the mutexes seen, without allocating while watching.
thread_local const void* lockedMutexes[16] {};

void noteAllocation() noexcept
{
    if (watching)
        ++allocations;
}

void noteLock (const void* mutex) noexcept
{
    if (!watching)
        return;
    if (locks < static_cast<int> (std::size (lockedMutexes)))
        lockedMutexes[locks] = mutex;
    ++locks;
}

using LockFunction = int (*) (pthread_mutex_t*);

LockFunction realFunction (const char* name) noexcept
{
    return reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, name));
}

struct Watch
{
    Watch() noexcept
    {
        allocations = 0;
        locks = 0;
        watching = true;
    }
    ~Watch() noexcept { watching = false; }
};
} // namespace

#if VANTREL_SANITIZER_OWNS_ALLOCATOR
namespace
{
void countAllocation (const volatile void*, size_t) { noteAllocation(); }
void ignoreRelease (const volatile void*) {}
[[maybe_unused]] const int allocationHookInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreRelease);
} // namespace
#endif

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
        noteLock (mutex);
        return real (mutex);
    }
}

using namespace lv2_test;

TEST (Lv2RealtimeHarness, SeesTheModulesAllocationsAndLocks)
{
    // A new instance allocates and locks inside the module: the counters must see that, or
    // the zero counts below would prove nothing.
    World world;
    int seenAllocations = 0, seenLocks = 0;
    {
        const Watch watch;
        Instance instance (world, 48000.0);
        seenAllocations = allocations;
        seenLocks = locks;
    }
    EXPECT_GT (seenAllocations, 10);
    EXPECT_GT (seenLocks, 0);
}

TEST (Lv2Realtime, RunNeitherAllocatesNorLocksBeyondTheBindingsCallbackLock)
{
    World world;
    Instance instance (world, 48000.0, 8192);
    // Settle the delay first: a change is applied through the message thread, not here.
    ASSERT_EQ (instance.setDelay (40.0f, 1920), 1920);

    // The framework's binding resizes its buffer keeping the content, which allocates whenever
    // a block is longer than the one before; one block of the longest length first, then
    // every length up to it runs in that room.
    instance.run (8192);

    for (const uint32_t frames : {8192u, 4096u, 1024u, 480u, 64u, 1u})
    {
        for (auto& channel : instance.inputs)
            std::fill (channel.begin(), channel.end(), 0.5f);

        int seenAllocations = 0, seenLocks = 0;
        std::set<const void*> mutexes;
        {
            const Watch watch;
            for (int repeat = 0; repeat < 3; ++repeat)
                instance.run (frames);
            seenAllocations = allocations;
            seenLocks = locks;
        }
        for (int i = 0; i < std::min (seenLocks, static_cast<int> (std::size (lockedMutexes))); ++i)
            mutexes.insert (lockedMutexes[i]);

        EXPECT_EQ (seenAllocations, 0) << frames << " frames";
        // The binding holds the processor's callback lock around processing; nothing else in
        // the module takes it, so it is never contended. Anything more is ours.
        EXPECT_EQ (seenLocks, 3) << frames << " frames";
        EXPECT_EQ (mutexes.size(), 1u);
        EXPECT_EQ (instance.latency(), 1920);
        for (size_t ch = 0; ch < instance.inputs.size(); ++ch)
            EXPECT_EQ (std::memcmp (instance.inputs[ch].data(), instance.outputs[ch].data(), frames * sizeof (float)), 0);
    }
}
