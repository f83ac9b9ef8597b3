/*
 * Plays the input back late by the caller's delay while bypassed, and fades between that and live
 * or processed audio when bypass starts or ends. Each channel has a ring buffer, and all channels
 * share one write position and one count of frames written. An active block needs beginActive
 * before its audio is processed in place and endActive after, because the first captures the raw
 * input that the second mixes in. The mode carries the state between blocks, and prepare holds the
 * lock that the block methods only try to take.
 */
#include "BypassDelay.h"

namespace nivra
{

void BypassDelay::prepare (int numChannels, int maximumDelay, int fadeLength)
{
    const juce::SpinLock::ScopedLockType held (lineLock);

    // One frame more than the longest delay, because the current input is stored before the read:
    // a delay of 0 reads the frame just written.
    length = juce::jmax (0, maximumDelay) + 1;
    fade = juce::jmax (1, fadeLength);
    line.setSize (juce::jmax (0, numChannels), length);
    line.clear();
    resumeInput.setSize (juce::jmax (0, numChannels), fade);

    // The cleared line counts as written: a bypass from the first block plays its delay's
    // worth of silence, then the input, with no fade.
    writePosition = 0;
    written = length + fade;
    liveFadeLeft = resumeFadeLeft = resumeFrames = 0;
    mode = prepared;
}

float BypassDelay::pushAndRead (float* samples, int position, juce::int64 framesWritten, float input, int delay) const noexcept
{
    samples[position] = input;

    // Before the switch: nothing of it may be heard, whatever the line still holds.
    if (framesWritten < delay)
        return 0.0f;

    // Wraps backwards: with length 5, position 1 and delay 3, the read is at 3.
    const auto readPosition = position >= delay ? position - delay : position - delay + length;
    jassert (juce::isPositiveAndBelow (readPosition, length) && juce::isPositiveAndBelow (position, length));
    const auto delayed = samples[readPosition];
    const auto arrived = framesWritten - delay;

    // Fades in the first frames to arrive: with a fade of 3 they get 1/4, 2/4 and 3/4, then full
    // level.
    return arrived >= fade ? delayed : delayed * static_cast<float> (arrived + 1) / static_cast<float> (fade + 1);
}

void BypassDelay::advance (int numFrames) noexcept
{
    writePosition = static_cast<int> ((writePosition + static_cast<juce::int64> (numFrames)) % length);
    // Capped so the count can't overflow. At the cap even the longest delay, length - 1, leaves
    // fade + 1 frames arrived, so the output stays at full level.
    written = static_cast<int> (juce::jmin (static_cast<juce::int64> (written) + numFrames, static_cast<juce::int64> (length + fade)));
}

void BypassDelay::processBypassed (juce::AudioBuffer<float>& buffer, int delay) noexcept
{
    const juce::SpinLock::ScopedTryLockType held (lineLock);

    // Not prepared, or being prepared: the audio passes as it is.
    if (!held.isLocked() || length == 0)
        return;

    delay = juce::jlimit (0, length - 1, delay);

    // Coming from active audio, the line holds old samples. Setting the count to 0 silences them
    // without clearing the buffer. From prepared or bypassed, the line simply continues.
    if (const auto previous = mode.exchange (bypassed); previous == idle || previous == resuming)
    {
        written = 0;
        liveFadeLeft = fade;
        resumeFadeLeft = 0;
    }

    const auto numFrames = buffer.getNumSamples();

    for (int channel = 0; channel < juce::jmin (buffer.getNumChannels(), line.getNumChannels()); ++channel)
    {
        auto* io = buffer.getWritePointer (channel);
        auto* samples = line.getWritePointer (channel);
        auto position = writePosition;

        for (int i = 0; i < numFrames; ++i)
        {
            const auto input = io[i];
            const auto delayed = pushAndRead (samples, position, written + static_cast<juce::int64> (i), input, delay);
            const auto liveLeft = liveFadeLeft - i;
            // With a fade of 3 the live input gets 3/4, 2/4, 1/4. At delay 0 this and the rising
            // delayed signal add up to 1; longer delays leave the delayed part silent at first.
            io[i] = liveLeft > 0 ? delayed + input * static_cast<float> (liveLeft) / static_cast<float> (fade + 1) : delayed;

            if (++position == length)
                position = 0;
        }
    }

    // Moved once after the loop, since every channel must start from the same position and count.
    advance (numFrames);
    liveFadeLeft = juce::jmax (0, liveFadeLeft - numFrames);
}

void BypassDelay::beginActive (const juce::AudioBuffer<float>& buffer, int delay) noexcept
{
    auto current = mode.load (std::memory_order_relaxed);

    if (current == idle)
        return;

    if (current == prepared)
    {
        mode.compare_exchange_strong (current, idle);
        return;
    }

    const juce::SpinLock::ScopedTryLockType held (lineLock);

    if (!held.isLocked())
        return;

    // Read again under the lock, as prepare may have reset the mode since the first look.
    if (mode == bypassed)
    {
        mode = resuming;
        resumeFadeLeft = fade;
        liveFadeLeft = 0;
    }
    else if (mode != resuming)
    {
        return;
    }

    delay = juce::jlimit (0, length - 1, delay);
    // Never more than fade frames, which is the size of resumeInput; a longer fade carries on in
    // the next block.
    resumeFrames = juce::jmin (resumeFadeLeft, buffer.getNumSamples());

    for (int channel = 0; channel < juce::jmin (buffer.getNumChannels(), line.getNumChannels()); ++channel)
    {
        const auto* input = buffer.getReadPointer (channel);
        auto* samples = line.getWritePointer (channel);
        auto* delayed = resumeInput.getWritePointer (channel);
        auto position = writePosition;

        for (int i = 0; i < resumeFrames; ++i)
        {
            delayed[i] = pushAndRead (samples, position, written + static_cast<juce::int64> (i), input[i], delay);

            if (++position == length)
                position = 0;
        }
    }

    advance (resumeFrames);
}

void BypassDelay::endActive (juce::AudioBuffer<float>& buffer) noexcept
{
    if (mode.load (std::memory_order_relaxed) != resuming)
        return;

    const juce::SpinLock::ScopedTryLockType held (lineLock);

    if (!held.isLocked())
        return;

    if (mode == resuming)
    {
        for (int channel = 0; channel < juce::jmin (buffer.getNumChannels(), resumeInput.getNumChannels()); ++channel)
        {
            auto* io = buffer.getWritePointer (channel);
            const auto* delayed = resumeInput.getReadPointer (channel);

            for (int i = 0; i < juce::jmin (resumeFrames, buffer.getNumSamples()); ++i)
            {
                // The delayed share falls across blocks: with a fade of 3 it is 3/4, 2/4, 1/4, and
                // the processed audio gets the rest.
                const auto weight = static_cast<float> (resumeFadeLeft - i) / static_cast<float> (fade + 1);
                io[i] = io[i] * (1.0f - weight) + delayed[i] * weight;
            }
        }

        resumeFadeLeft -= resumeFrames;

        if (resumeFadeLeft <= 0)
            mode = idle;
    }

    resumeFrames = 0;
}

} // namespace nivra
