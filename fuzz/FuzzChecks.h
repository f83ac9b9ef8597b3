#pragma once

// The checks every fuzz target shares, free of the framework so that a target that only loads
// a module can use them too.

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

namespace vantrel::fuzz
{

/** A broken promise is a finding: say which one, then stop the way libFuzzer recognises. */
[[noreturn]] inline void fail (const char* promise)
{
    std::fprintf (stderr, "fuzz invariant violated: %s\n", promise);
    std::fflush (stderr);
    __builtin_trap();
}

inline void check (bool holds, const char* promise)
{
    if (!holds)
        fail (promise);
}

/** A framework assertion only prints a line, in the program and in every module it loads (each
    has a framework of its own, but all print through the C++ library's one std::cerr): this
    makes the line a finding, raised inside the assertion so that the report shows where. */
class FrameworkAssertionTrap final : public std::streambuf
{
public:
    /** Watches std::cerr from now on, for the rest of the process. */
    static void install()
    {
        static FrameworkAssertionTrap trap (std::cerr.rdbuf());
        if (std::cerr.rdbuf() != &trap)
            std::cerr.rdbuf (&trap);
    }

    /** While it lives, an assertion on this thread is the program's own checking at work (its
        copy of the framework reading an input the way the module's would), not a finding:
        it is neither raised nor printed, and asserted() says whether one failed. */
    class Expected
    {
    public:
        Expected() { state().expected = true; }
        ~Expected() { state() = {}; }

        Expected (const Expected&) = delete;
        Expected& operator= (const Expected&) = delete;

        bool asserted() const noexcept { return state().asserted; }
    };

private:
    struct ThreadState
    {
        bool expected = false, asserted = false;
    };

    static ThreadState& state() noexcept
    {
        thread_local ThreadState current;
        return current;
    }

    // Each thread's line apart: the module's threads print too.
    static std::string& line()
    {
        thread_local std::string current;
        return current;
    }

    explicit FrameworkAssertionTrap (std::streambuf* forwardTo)
        : target (forwardTo)
    {
    }

    int overflow (int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof (c);

        take (static_cast<char> (c));
        return c;
    }

    std::streamsize xsputn (const char* text, std::streamsize count) override
    {
        for (std::streamsize i = 0; i < count; ++i)
            take (text[i]);
        return count;
    }

    int sync() override { return target->pubsync(); }

    /** Whole lines go on, so that an expected assertion's can be held back. */
    void take (char c)
    {
        auto& text = line();
        text.push_back (c);
        if (c != '\n')
            return;

        const auto assertion = text.find ("JUCE Assertion failure") != std::string::npos;
        if (assertion && state().expected)
        {
            state().asserted = true;
            text.clear();
            return;
        }

        target->sputn (text.data(), static_cast<std::streamsize> (text.size()));
        text.clear();

        if (assertion)
        {
            target->pubsync();
            fail ("no framework assertion fails");
        }
    }

    std::streambuf* const target;
};
} // namespace vantrel::fuzz
