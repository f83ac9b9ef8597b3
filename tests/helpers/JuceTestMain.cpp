#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#if JUCE_WINDOWS
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

// The calling thread becomes the framework's message thread, as in a host's UI thread.
int main (int argc, char** argv)
{
#if JUCE_WINDOWS
    // CTest reads the test list line by line; text mode would end each line with CR LF.
    _setmode (_fileno (stdout), _O_BINARY);
#endif

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
