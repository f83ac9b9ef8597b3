#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>

namespace nivra
{

/** The largest state any binding reads from a host; a real one is a few hundred bytes, so a
    bigger one is damaged or hostile and is refused before it is held in memory whole. */
inline constexpr size_t maximumStateBytes = size_t {1} << 20;

/**
    A restore that tells whether the state took, so that a binding can report a state it could
    not use as a failed load. A binding reaches this through a dynamic_cast of its
    juce::AudioProcessor, as with FormatName.
*/
class StateRestore
{
public:
    virtual ~StateRestore() = default;

    /** Restores the blob and returns true, or changes nothing and returns false when the blob
        is damaged, foreign or larger than maximumStateBytes. */
    virtual bool restoreState (const void* data, size_t sizeInBytes) = 0;
};

/** Tells whether a blob would restore, without restoring it: for a binding whose framework
    restores the state itself and cannot say whether it took. */
class StateCheck
{
public:
    virtual ~StateCheck() = default;

    /** True exactly when restoreState would take the blob. */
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

/** Restores through the processor's StateRestore where it has one; a processor without one is
    given the blob and counted as restored, as the framework's interface cannot say more. */
inline bool restoreState (juce::AudioProcessor& processor, const void* data, size_t sizeInBytes)
{
    if (sizeInBytes > maximumStateBytes)
        return false;

    if (auto* restore = dynamic_cast<StateRestore*> (&processor))
        return restore->restoreState (data, sizeInBytes);

    processor.setStateInformation (data, static_cast<int> (sizeInBytes));
    return true;
}

} // namespace nivra
