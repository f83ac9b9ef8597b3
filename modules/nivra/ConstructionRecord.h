#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace nivra
{

/**
    The processor most recently constructed on the calling thread, or null. A binding that lets
    the framework create the processor inside a call of its own reads this right after that
    call returns on the same thread; clearing it first tells an old record from a new one.
*/
inline juce::AudioProcessor*& lastProcessorConstructedOnThisThread() noexcept
{
    static thread_local juce::AudioProcessor* processor = nullptr;
    return processor;
}

} // namespace nivra
