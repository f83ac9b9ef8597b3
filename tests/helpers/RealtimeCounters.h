#pragma once

// Counts allocations and mutex locks on the watching thread. RealtimeCounters.cpp replaces
// the allocator and the mutex entry points with counting versions, so it belongs in a
// program of its own; the entry points it replaces are glibc's. Under a sanitizer that owns
// the allocator it counts through the sanitizer's allocation hook instead.

namespace realtime_counters
{
extern thread_local int allocations;
extern thread_local int locks;
// The first mutexes locked while watching, kept without allocating.
extern thread_local const void* lockedMutexes[16];

/** Resets the counts and counts on this thread while alive. */
struct Watch
{
    Watch() noexcept;
    ~Watch() noexcept;
    Watch (const Watch&) = delete;
    Watch& operator= (const Watch&) = delete;
};

/** Allocates and locks a mutex while watching: whether the counts on this thread see both.
    Without it, a count of zero elsewhere proves nothing. */
bool countsOnThisThread();
} // namespace realtime_counters
