/*
 * Runs a second thread that waits on a condition variable until the destructor sets a flag or the
 * limit passes. On a timeout that thread has the stacks written, by gdb in a forked child or, if
 * that fails, by signalling the other threads in turn, and then ends the process. The flag is
 * shared by the two threads and is read and written under the mutex.
 */
#include "Watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(__linux__)
#include <csignal>
#include <execinfo.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{
#if defined(__linux__)
void writeOwnStack (int)
{
    char header[64];
    const auto length = std::snprintf (header, sizeof (header), "\n--- thread %ld\n", static_cast<long> (::syscall (SYS_gettid)));
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, header, static_cast<size_t> (length));

    // The frames go straight to the descriptor: unlike backtrace_symbols, this variant does not
    // call malloc, whose lock the interrupted thread may hold.
    void* frames[64];
    ::backtrace_symbols_fd (frames, ::backtrace (frames, 64), STDERR_FILENO);
}

// True only if gdb ran and exited with 0. A child that cannot start gdb exits with 127, which
// sends the caller to the signals.
bool dumpWithDebugger()
{
    const auto pid = std::to_string (::getpid());
    const auto child = ::fork();

    if (child == 0)
    {
        ::dup2 (STDERR_FILENO, STDOUT_FILENO);
        ::execlp ("gdb", "gdb", "-p", pid.c_str(), "-batch", "-nx", "-ex", "thread apply all bt", static_cast<char*> (nullptr));
        ::_exit (127);
    }

    int status = 0;
    return child > 0 && ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

void dumpEveryThread()
{
    if (dumpWithDebugger())
        return;

    // Each thread writes its own stack from a signal handler.
    std::signal (SIGUSR2, writeOwnStack);
    const auto self = ::syscall (SYS_gettid);
    std::error_code error;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
    {
        const auto tid = std::stol (task.path().filename().string());

        if (tid != self && ::syscall (SYS_tgkill, ::getpid(), tid, SIGUSR2) == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
}
#else
void dumpEveryThread()
{
}
#endif
} // namespace

Watchdog::Watchdog (std::string whatIsGuarded, std::chrono::seconds limit)
    : what (std::move (whatIsGuarded))
{
#if defined(__linux__)
    // Loads the unwinder now: a signal handler must not be the first to use it.
    void* frames[4];
    ::backtrace (frames, 4);
#endif
    watcher = std::thread ([this, limit]
                           { watch (limit); });
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        done = true;
    }

    finished.notify_all();
    watcher.join();
}

void Watchdog::watch (std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> guard (lock);

    // The predicate is tested before the first wait, so a destructor that got here earlier is not
    // missed, and a spurious wake-up does not end the wait.
    if (finished.wait_for (guard, limit, [this]
                           { return done; }))
        return;

    std::fprintf (stderr, "\nWATCHDOG: %s still running after %lld s (a deadlock?); the stacks of every thread:\n", what.c_str(), static_cast<long long> (limit.count()));
    std::fflush (stderr);
    dumpEveryThread();
    std::fprintf (stderr, "\nWATCHDOG: failing %s\n", what.c_str());
    std::fflush (stderr);
    // Runs no destructors or exit handlers, which could block on the same deadlock.
    std::_Exit (EXIT_FAILURE);
}
