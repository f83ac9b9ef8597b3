#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** The binding's trailer marker, the last bytes of every state it saves. */
inline constexpr const char* trailerMarker = "JUCEPrivateData";
inline constexpr size_t markerSize = 15;

uint64_t readLittleEndian (const char* data, size_t size);
void appendLittleEndian (std::vector<char>& bytes, uint64_t value, size_t size);

/** A saved state cut into the processor's blob and the binding's trailer. */
struct SavedState
{
    std::vector<char> blob;
    std::string xml;
    std::vector<char> privateData;
    std::string problem; // empty when the layout is as expected
};

SavedState split (const std::vector<char>& bytes);

/** The processor's envelope around the given text, as the framework writes it. */
std::vector<char> envelope (const std::string& xml);

/** The binding's trailer around the given private data, with the given length field. */
std::vector<char> trailer (const std::vector<char>& privateData, uint64_t lengthField);

std::vector<char> concat (std::vector<char> first, const std::vector<char>& second);
