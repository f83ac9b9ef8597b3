#pragma once

#include "FuzzSupport.h"

#include <atomic>
#include <cstring>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace vantrel::fuzz
{

/**
    Counts the framework's failed assertions, in this program and in every module it loads.
    A failed assertion only prints a line, through std::cerr, which the modules share with the
    program through the one C++ library: this stands between that stream and its buffer,
    passes everything on, and counts the lines. Sanitizer and libFuzzer reports do not use it.
*/
class AssertionWatch final : private std::streambuf
{
public:
    /** Watches for the rest of the program's life. */
    static AssertionWatch& get()
    {
        static auto* watch = new AssertionWatch();
        return *watch;
    }

    int count() const noexcept { return failures.load(); }

    /** Any failed assertion is a finding. */
    void check() const
    {
        if (count() != 0)
            fail ("the framework asserted");
    }

private:
    AssertionWatch()
        : original (std::cerr.rdbuf (this))
    {
    }

    int overflow (int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof (c);

        const char byte = static_cast<char> (c);
        return xsputn (&byte, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn (const char* text, std::streamsize n) override
    {
        const std::lock_guard<std::mutex> guard (lock);

        for (std::streamsize i = 0; i < n; ++i)
        {
            if (text[i] != '\n')
            {
                if (line.size() < 512)
                    line += text[i];
                continue;
            }

            if (line.find ("JUCE Assertion failure") != std::string::npos)
                ++failures;
            line.clear();
        }

        return original->sputn (text, n);
    }

    int sync() override { return original->pubsync(); }

    std::streambuf* const original;
    std::mutex lock;
    std::string line;
    std::atomic<int> failures {0};
};

} // namespace vantrel::fuzz
