#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace nivra
{

/**
    The audio of a bypassed processor, delayed by the latency the processor reports: the host
    compensates for that latency whether the processor is bypassed or not, so only a delayed
    bypass leaves the track where it was.

    prepare() sizes the line; everything else runs on the audio thread and neither allocates,
    locks nor blocks, at any block size. Switching into the bypass fades the live audio out
    while the delayed audio starts from silence (nothing played before the switch is in the
    line) and fades in once it arrives; switching back fades the delayed audio out and the live
    audio in. A block straight after prepare() switches without a fade.
*/
class BypassDelay final
{
public:
    /** Not on the audio thread. Room for numChannels channels and delays up to maximumDelay
        samples, fades of fadeLength samples; forgets everything played before. */
    void prepare (int numChannels, int maximumDelay, int fadeLength);

    /** A bypassed block, in place: the input delayed by delay samples (kept within the line). */
    void processBypassed (juce::AudioBuffer<float>& buffer, int delay) noexcept;

    /** Before a block that is not bypassed is processed: takes what the fade back from a bypass
        needs of its input. Nothing is done, and nothing touched, when no fade is due. */
    void beginActive (const juce::AudioBuffer<float>& buffer, int delay) noexcept;

    /** After that block is processed: fades the delayed input into the processed output. */
    void endActive (juce::AudioBuffer<float>& buffer) noexcept;

private:
    enum Mode
    {
        idle,     // not bypassed, no fade due
        prepared, // no block since prepare()
        bypassed,
        resuming // not bypassed, fading back from the bypass
    };

    /** Writes one frame of a channel's input at position and returns the frame delay earlier,
        faded in as the delayed audio arrives; framesWritten counts frames since the switch. */
    float pushAndRead (float* samples, int position, juce::int64 framesWritten, float input, int delay) const noexcept;
    void advance (int numFrames) noexcept;

    // Only prepare() and a block on the audio thread hold it; the audio thread only tries it,
    // so a host that prepares while it processes gets the block passed through unchanged.
    juce::SpinLock lineLock;
    std::atomic<int> mode {prepared};

    juce::AudioBuffer<float> line, resumeInput;
    int length = 0, fade = 1, writePosition = 0;

    // Frames written since the bypass began, up to length + fade: a read further back finds
    // audio from before the switch and gives silence instead.
    int written = 0;
    int liveFadeLeft = 0, resumeFadeLeft = 0, resumeFrames = 0;
};

} // namespace nivra
