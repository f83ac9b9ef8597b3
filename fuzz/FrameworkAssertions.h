#pragma once

// The framework reports a failed assertion only as a line on the error output, from whichever
// copy of it runs: the program's own, or one inside a module it has loaded, which nothing
// outside the module can hook. So the error output itself is watched: a child process reads all
// of it, passes it on unchanged and counts the framework's marker, and a fuzz target asks after
// each input whether one appeared. The child outlives a crash of the target, so nothing a
// sanitizer prints on the way out is lost.

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

namespace vantrel::fuzz
{
class FrameworkAssertions
{
public:
    /** Starts the watch; call once, first thing, before the program has other threads. False
        if it could not be started, and the error output is then as it was. */
    static bool watch()
    {
        auto& self = instance();
        if (self.shared != nullptr)
            return true;

        void* memory = ::mmap (nullptr, sizeof (Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        int ends[2];
        if (memory == MAP_FAILED || ::pipe (ends) != 0)
            return false;

        std::fflush (stderr);
        const auto child = ::fork();
        if (child < 0)
            return false;

        if (child == 0)
        {
            ::close (ends[1]);
            passOn (ends[0], *static_cast<Shared*> (memory));
            ::_exit (0);
        }

        ::close (ends[0]);
        self.shared = new (memory) Shared {};
        ::dup2 (ends[1], STDERR_FILENO);
        ::close (ends[1]);
        return true;
    }

    /** Whether a framework assertion was reported since the last call: waits until the
        watcher has read everything written to the error output before this call. */
    static bool reportedSinceLastAsked()
    {
        auto& self = instance();
        if (self.shared == nullptr)
            return false;

        // A zero byte marks how far the watcher must have read; it is not passed on.
        const char mark = 0;
        while (::write (STDERR_FILENO, &mark, 1) < 0 && errno == EINTR)
        {
        }
        ++self.marksSent;

        const timespec pause {0, 20000};
        for (long waited = 0; self.shared->marks.load (std::memory_order_acquire) < self.marksSent; ++waited)
        {
            // Ten seconds: the watcher is gone, and the output with it.
            if (waited > 500000)
                return true;
            ::nanosleep (&pause, nullptr);
        }

        const auto seen = self.shared->assertions.load (std::memory_order_acquire);
        const auto any = seen != self.assertionsSeen;
        self.assertionsSeen = seen;
        return any;
    }

private:
    struct Shared
    {
        std::atomic<std::uint64_t> assertions {0};
        std::atomic<std::uint64_t> marks {0};
    };

    static constexpr char marker[] = "JUCE Assertion failure";
    static constexpr std::size_t markerLength = sizeof (marker) - 1;

    static FrameworkAssertions& instance()
    {
        static FrameworkAssertions self;
        return self;
    }

    /** The child: only plain system calls and memory functions from here on. */
    static void passOn (int from, Shared& shared)
    {
        // The last few bytes stay for the next read, so a marker split between two is found.
        char buffer[markerLength - 1 + 4096];
        std::size_t kept = 0;

        for (;;)
        {
            const auto got = ::read (from, buffer + kept, sizeof (buffer) - kept);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return;

            const auto total = kept + static_cast<std::size_t> (got);
            std::uint64_t found = 0;
            for (const char* at = buffer; (at = static_cast<const char*> (::memmem (at, static_cast<std::size_t> (buffer + total - at), marker, markerLength))) != nullptr; at += markerLength)
                ++found;

            // Passed on without the marks, which are counted once everything before them is.
            std::uint64_t marks = 0;
            const char* start = buffer + kept;
            for (const char* at = start; at != buffer + total; ++at)
            {
                if (*at != 0)
                    continue;
                writeAll (start, static_cast<std::size_t> (at - start));
                start = at + 1;
                ++marks;
            }
            writeAll (start, static_cast<std::size_t> (buffer + total - start));

            shared.assertions.fetch_add (found, std::memory_order_release);
            shared.marks.fetch_add (marks, std::memory_order_release);

            // Shorter than a marker, so none is counted twice.
            kept = total < markerLength - 1 ? total : markerLength - 1;
            std::memmove (buffer, buffer + total - kept, kept);
        }
    }

    static void writeAll (const char* data, std::size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (STDERR_FILENO, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            data += written;
            size -= static_cast<std::size_t> (written);
        }
    }

    Shared* shared = nullptr;
    std::uint64_t marksSent = 0;
    std::uint64_t assertionsSeen = 0;
};
} // namespace vantrel::fuzz
