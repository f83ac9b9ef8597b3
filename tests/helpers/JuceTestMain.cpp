#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The calling thread becomes the framework's message thread, as in a host's UI thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
