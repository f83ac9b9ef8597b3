#pragma once

#include <iostream>
#include <map>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

/**
    While alive, takes std::cerr and lets every line through except the assertions the
    framework's VST3 hosting raises when a plug-in calls it from a thread other than the
    host's message thread; those it counts.

    On Linux a plug-in built on the framework runs its own message thread until the host
    gives it a run loop through an open editor, so its restart requests come from there and
    a debug build of the framework's hosting asserts on each. Any other assertion still
    reaches the output, where the test runner fails it.
*/
class ForeignThreadAssertions final : private std::streambuf
{
public:
    ForeignThreadAssertions();
    ~ForeignThreadAssertions() override;

    int getCount() const;

private:
    int overflow (int character) override;
    std::streamsize xsputn (const char* text, std::streamsize size) override;

    void add (char character);
    void handleLine (const std::string& line);

    std::streambuf* original = nullptr;
    mutable std::mutex lock;
    std::map<std::thread::id, std::string> partialLines;
    int count = 0;
};
