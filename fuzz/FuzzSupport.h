#pragma once

#include "FuzzChecks.h"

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

    FrameworkAssertionTrap::install();
    framework = new juce::ScopedJuceInitialiser_GUI();
    warmUp();
    std::atexit ([]
                 { delete std::exchange (framework, nullptr); });
}

} // namespace vantrel::fuzz
