#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** What the user asked the inspector for. */
struct InspectOptions
{
    juce::File module;
    double sampleRate = 48000.0;
    std::optional<int> delayMs; // empty: keep the plug-in's own default
    int blockSize = 512;
};

/** Each view loads the module as a host of its format would, prints what that host sees
    and returns the process exit code. */
int inspectVst3 (const InspectOptions& options);
int inspectClap (const InspectOptions& options);
int inspectAax (const InspectOptions& options);
int inspectLv2 (const InspectOptions& options);

/** Runs the message loop for a moment, so work a host or plug-in posted gets done. */
void pumpMessages (int milliseconds);
