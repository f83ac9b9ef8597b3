#pragma once

// A framework assertion only prints a line, in the program and in every module it loads (each
// has a framework of its own but all print through the one standard error stream): this makes
// the line a finding, raised inside the assertion so that the report shows where it failed.

#include "FuzzSupport.h"

#include <iostream>
#include <streambuf>
#include <string>

namespace vantrel::fuzz
{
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

private:
    explicit FrameworkAssertionTrap (std::streambuf* forwardTo)
        : target (forwardTo)
    {
        line.reserve (256);
    }

    int overflow (int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof (c);

        take (static_cast<char> (c));
        return target->sputc (static_cast<char> (c));
    }

    std::streamsize xsputn (const char* text, std::streamsize count) override
    {
        for (std::streamsize i = 0; i < count; ++i)
            take (text[i]);
        return target->sputn (text, count);
    }

    int sync() override { return target->pubsync(); }

    void take (char c)
    {
        if (c != '\n')
        {
            line.push_back (c);
            return;
        }

        const auto assertion = line.find ("JUCE Assertion failure") != std::string::npos;
        line.clear();
        if (assertion)
        {
            target->pubsync();
            fail ("no framework assertion fails");
        }
    }

    std::streambuf* const target;
    std::string line;
};
} // namespace vantrel::fuzz
