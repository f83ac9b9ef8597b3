#pragma once

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <utility>

namespace vantrel::fuzz
{

[[noreturn]] inline void fail (const char* promise);

/** Passes the error output on and ends the run at a framework assertion, which the framework
    only prints, in this program's copy of it and in a loaded module's, which share the C++
    library's error stream. */
class AssertionTrap final : public std::streambuf
{
public:
    static void install()
    {
        static AssertionTrap trap (*std::cerr.rdbuf());
        std::cerr.rdbuf (&trap);
    }

private:
    explicit AssertionTrap (std::streambuf& originalIn)
        : original (originalIn)
    {
    }

    int overflow (int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof (c);

        const std::lock_guard<std::recursive_mutex> guard (lock);
        line.push_back (static_cast<char> (c));
        original.sputc (static_cast<char> (c));

        if (c == '\n')
            checkLine();

        return c;
    }

    std::streamsize xsputn (const char* text, std::streamsize count) override
    {
        for (std::streamsize i = 0; i < count; ++i)
            overflow (static_cast<unsigned char> (text[i]));

        return count;
    }

    int sync() override
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        checkLine();
        return original.pubsync();
    }

    void checkLine()
    {
        const auto asserted = line.find ("JUCE Assertion failure") != std::string::npos;
        line.clear();

        if (asserted)
        {
            original.pubsync();
            fail ("the framework asserts on no input");
        }
    }

    std::streambuf& original;
    std::recursive_mutex lock;
    std::string line;
};

/** Makes the calling thread the framework's message thread, as a host's UI thread is, so
    parameter callbacks run inside the change that causes them. Call from LLVMFuzzerInitialize
    with a warm-up that does what one input does: the framework's long-lived objects (its timer
    thread...) are made there, and the framework is shut down at exit before their leak counters
    are destroyed, which would otherwise report them. */
template <typename WarmUp>
void startMessageThread (WarmUp&& warmUp)
{
    static juce::ScopedJuceInitialiser_GUI* framework = nullptr;
    if (framework != nullptr)
        return;

    AssertionTrap::install();
    framework = new juce::ScopedJuceInitialiser_GUI();
    warmUp();
    std::atexit ([]
                 { delete std::exchange (framework, nullptr); });
}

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

} // namespace vantrel::fuzz
