#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <filesystem>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#endif

/**
    How often the threads of this process wake up: the sum of every thread's voluntary and
    involuntary context switches, read from /proc/self/task. A loop that polls shows up here on
    any machine, however fast, so idle checks count wake-ups rather than time anything.
    Linux only; elsewhere isSupported() is false.
*/
namespace processWakeups
{
/** What an idle instance may cost: one wake-up a second is the goal, and a spare one covers a
    stray signal. A loop that polls, or any timer of the framework (its thread wakes ten times
    a second once started), is far beyond it on any machine. */
constexpr double allowedPerSecondAtRest = 2.0;

inline bool isSupported()
{
#if defined(__linux__)
    return std::filesystem::exists ("/proc/self/task");
#else
    return false;
#endif
}

#if defined(__linux__)
/** Context switches of one thread so far, or 0 once it has gone. */
inline std::uint64_t switchesOf (const std::filesystem::path& task)
{
    std::ifstream status (task / "status");
    std::uint64_t total = 0;

    for (std::string line; std::getline (status, line);)
        if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stoull (line.substr (line.find (':') + 1));

    return total;
}
#endif

/** Context switches so far of the threads whose task id (their /proc/self/task folder's name)
    the filter admits. */
template <typename Admit>
std::uint64_t switchesOfThreads ([[maybe_unused]] Admit&& admits)
{
#if defined(__linux__)
    std::uint64_t total = 0;
    std::error_code error;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
        if (admits (task.path().filename().string()))
            total += switchesOf (task.path());

    return total;
#else
    return 0;
#endif
}

/** Wake-ups per second of the threads the filter admits, over the window. Threads that start
    or end inside the window are counted only while they live, so measure a steady state. */
template <typename Admit>
double perSecondOfThreads (Admit&& admits, std::chrono::milliseconds window)
{
    const auto before = switchesOfThreads (admits);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (window);
    const auto after = switchesOfThreads (admits);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return after >= before ? static_cast<double> (after - before) / elapsed.count() : 0.0;
}

/** Wake-ups per second of every thread but the calling one, which sleeps through the window. */
inline double perSecondOfOtherThreads (std::chrono::milliseconds window = std::chrono::milliseconds (2000))
{
#if defined(__linux__)
    const auto self = std::to_string (static_cast<long> (::syscall (SYS_gettid)));
#else
    const std::string self;
#endif
    return perSecondOfThreads ([&self] (const std::string& task)
                               { return task != self; },
                               window);
}

/** The fewest wake-ups per second of the other threads over up to the given number of
    windows, stopping at the first within allowedPerSecondAtRest. Another program drawing
    windows on a display the process shares (tests run side by side) wakes the framework's
    display connection now and then; a loop that polls or a timer is never quiet. */
inline double quietestPerSecondOfOtherThreads (int windows = 3, std::chrono::milliseconds window = std::chrono::milliseconds (2000))
{
    auto quietest = perSecondOfOtherThreads (window);

    for (int attempt = 1; attempt < windows && quietest > allowedPerSecondAtRest; ++attempt)
        quietest = std::min (quietest, perSecondOfOtherThreads (window));

    return quietest;
}
} // namespace processWakeups
