#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <vector>

/** A rate and a delay, with the latency they make in whole samples (worked out by hand:
    the quotient times the rate, truncated). */
struct BypassDelayCase
{
    double rate;
    int delayMs;
    int samples;
};

inline void PrintTo (const BypassDelayCase& c, std::ostream* os) { *os << c.delayMs << " ms at " << c.rate << " Hz"; }

inline std::vector<BypassDelayCase> bypassDelayCases()
{
    return {{192000.0, 0, 0}, {192000.0, 1000, 192000}, {48000.0, 9, 431}, {44100.0, 350, 15434}, {96000.0, 1, 96}, {22050.0, 40, 882}, {44100.0, 1000, 44100}};
}

/** Two channels of silence with one impulse each, at different places and of different signs,
    long enough for the impulses to come out after the given delay. */
struct ImpulsePair
{
    static constexpr size_t leftAt = 3, rightAt = 5;
    static constexpr float leftValue = 0.5f, rightValue = -0.25f;

    explicit ImpulsePair (size_t delay)
        : left (delay + 64)
        , right (delay + 64)
    {
        left[leftAt] = leftValue;
        right[rightAt] = rightValue;
    }

    std::vector<float> left, right;
};

/** Silence but for value at index at, bit for bit. */
inline ::testing::AssertionResult isImpulseAt (const std::vector<float>& samples, size_t at, float value)
{
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto expected = i == at ? value : 0.0f;
        if (samples[i] != expected)
            return ::testing::AssertionFailure() << "sample " << i << " is " << samples[i] << ", expected " << expected
                                                 << " (the impulse belongs at " << at << ")";
    }
    return ::testing::AssertionSuccess();
}
