#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>

namespace nivra
{

/** The largest state any binding reads from a host; a real one is a few hundred bytes, so a
    bigger one is damaged or hostile and is refused before it is held in memory whole. */
inline constexpr size_t maximumStateBytes = size_t {1} << 20;

/**
    Tells whether a blob would restore, without restoring it, so that a binding can report a
    state the processor could not use as a failed load (restoreState below), and so that a
    binding whose framework restores the state itself can say whether it took. A binding
    reaches this through a dynamic_cast of its juce::AudioProcessor, as with FormatName.
*/
class StateCheck
{
public:
    virtual ~StateCheck() = default;

    /** True exactly when setStateInformation would take the blob: false when it is damaged,
        foreign or larger than maximumStateBytes. */
    virtual bool canRestoreState (const void* data, size_t sizeInBytes) const = 0;
};

/** Whether the processor would take the blob; a processor without a StateCheck is trusted
    with any blob within the bound. */
inline bool canRestoreState (const juce::AudioProcessor& processor, const void* data, size_t sizeInBytes)
{
    if (sizeInBytes > maximumStateBytes)
        return false;

    if (auto* check = dynamic_cast<const StateCheck*> (&processor))
        return check->canRestoreState (data, sizeInBytes);

    return true;
}

/** Hands a blob the processor would take to its setStateInformation and returns true; a blob
    it would not take changes nothing and returns false. */
inline bool restoreState (juce::AudioProcessor& processor, const void* data, size_t sizeInBytes)
{
    if (!canRestoreState (processor, data, sizeInBytes))
        return false;

    processor.setStateInformation (data, static_cast<int> (sizeInBytes));
    return true;
}

} // namespace nivra
