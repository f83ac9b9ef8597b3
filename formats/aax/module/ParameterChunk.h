#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::aax
{
/** One AAX parameter's normalised value, as the parameter chunk stores it. */
struct StoredValue
{
    std::string id;
    double value = 0.0;
};

/**
    The parameter chunk ('elck') in this module's own layout, all numbers little-endian:
    a format version (uint32, 1), the number of values (uint32), then per value the
    identifier's length in bytes (uint8, 1 to 255), the identifier in UTF-8 and the
    normalised value (IEEE float64).
*/
juce::MemoryBlock writeParameterChunk (const std::vector<StoredValue>& values);

/** The values of a chunk, or nothing when it is damaged in any way: short or long,
    another version, an empty identifier, or a value that is not a number from 0 to 1. */
std::optional<std::vector<StoredValue>> readParameterChunk (const void* data, size_t size);
} // namespace vantrel::aax
