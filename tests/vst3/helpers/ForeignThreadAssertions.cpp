/*
 * Puts itself in place of std::cerr's buffer and sorts the output line by line. Characters arrive
 * through overflow() or xsputn() and are gathered per thread in add(), so lines written at the
 * same time do not mix; each finished line goes to handleLine(), which counts it or passes it on.
 */
#include "ForeignThreadAssertions.h"

#include <juce_events/juce_events.h>

ForeignThreadAssertions::ForeignThreadAssertions()
    : original (std::cerr.rdbuf (this))
{
}

// The old buffer goes back first; lines still without a newline are then written unfiltered.
ForeignThreadAssertions::~ForeignThreadAssertions()
{
    std::cerr.rdbuf (original);

    for (const auto& [thread, line] : partialLines)
        original->sputn (line.data(), static_cast<std::streamsize> (line.size()));
}

int ForeignThreadAssertions::getCount() const
{
    const std::scoped_lock guard {lock};
    return count;
}

int ForeignThreadAssertions::overflow (int character)
{
    if (character != traits_type::eof())
        add (static_cast<char> (character));

    return traits_type::not_eof (character);
}

std::streamsize ForeignThreadAssertions::xsputn (const char* text, std::streamsize size)
{
    for (std::streamsize i = 0; i < size; ++i)
        add (text[i]);

    return size;
}

void ForeignThreadAssertions::add (char character)
{
    const std::scoped_lock guard {lock};
    auto& line = partialLines[std::this_thread::get_id()];

    if (character != '\n')
    {
        line += character;
        return;
    }

    handleLine (line);
    line.clear();
}

// Runs with the lock held by add(), which protects count.
void ForeignThreadAssertions::handleLine (const std::string& line)
{
    const auto fromHosting = line.rfind ("JUCE Assertion failure in juce_VST3PluginFormat.cpp:", 0) == 0;

    if (fromHosting && !juce::MessageManager::existsAndIsCurrentThread())
    {
        ++count;
        return;
    }

    original->sputn (line.data(), static_cast<std::streamsize> (line.size()));
    original->sputc ('\n');
}
