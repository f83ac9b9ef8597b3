// The vocabulary of our stand-in for the AAX host interface (see AaxInterface.h).
#pragma once

#include <cstdint>

namespace vantrel::aax
{
enum class Result : std::int32_t
{
    ok = 0,
    notNow = 1, // ACFCanUnloadNow: objects of the module are still alive
    invalidArgument = -1,
    unknownId = -2,
    bufferTooSmall = -3,
    unsupported = -4,
    invalidData = -5,
    notReady = -6,
    internalError = -7
};

/** A four-character code, first character in the most significant byte. */
using TypeId = std::uint32_t;

constexpr TypeId fourCharCode (const char (&text)[5]) noexcept
{
    TypeId code = 0;

    for (int i = 0; i < 4; ++i)
        code = (code << 8) | static_cast<unsigned char> (text[i]);

    return code;
}

/** The SDK version this layer speaks for: 2.4, revision 20204000. */
inline constexpr std::uint16_t sdkVersionNumber = 0x0204;
inline constexpr std::uint32_t sdkRevision = 20204000;
inline constexpr std::uint64_t sdkVersion = (static_cast<std::uint64_t> (sdkVersionNumber) << 32) | sdkRevision;

//==============================================================================
/** Channel formats of a stream: the format's position in the list below in the upper
    16 bits, its channel count in the lower 16. */
enum class StemFormat : std::int32_t
{
    none = 0,
    mono = (0 << 16) | 1,
    stereo = (1 << 16) | 2,
    lcr = (2 << 16) | 3,
    lcrs = (3 << 16) | 4,
    quad = (4 << 16) | 4,
    surround50 = (5 << 16) | 5,
    surround51 = (6 << 16) | 6,
    surround60 = (7 << 16) | 6,
    surround61 = (8 << 16) | 7,
    surround70Sdds = (9 << 16) | 7,
    surround71Sdds = (10 << 16) | 8,
    surround70Dts = (11 << 16) | 7,
    surround71Dts = (12 << 16) | 8,
    surround702 = (13 << 16) | 9,
    surround712 = (14 << 16) | 10,
    ambisonics1 = (15 << 16) | 4,
    ambisonics2 = (16 << 16) | 9,
    ambisonics3 = (17 << 16) | 16
};

/** Every format a module may offer, in the order a module tries them. */
inline constexpr StemFormat stemFormats[] {
    StemFormat::mono, StemFormat::stereo, StemFormat::lcr, StemFormat::lcrs, StemFormat::quad,
    StemFormat::surround50, StemFormat::surround51, StemFormat::surround60, StemFormat::surround61,
    StemFormat::surround70Sdds, StemFormat::surround71Sdds, StemFormat::surround70Dts,
    StemFormat::surround71Dts, StemFormat::surround702, StemFormat::surround712,
    StemFormat::ambisonics1, StemFormat::ambisonics2, StemFormat::ambisonics3};

/** Properties of one component (one input/output format pair). */
enum class Property : std::int32_t
{
    manufacturerId = 1,
    productId,
    canBypass,
    inputStemFormat,
    outputStemFormat,
    plugInIdNative,
    plugInIdAudioSuite,
    multiMonoSupport,
    observesTransportState
};

enum class ResourceType : std::int32_t
{
    pageTable = 1
};

enum class ParameterType : std::int32_t
{
    discrete = 0,
    continuous = 1
};

/** How the normalised range 0 to 1 maps onto the control. */
enum class Taper : std::int32_t
{
    linear = 0
};

/** What a host needs to show one parameter. The strings stay valid while the object
    that filled the structure lives. */
struct ParameterInfo
{
    const char* id = nullptr;
    const char* name = nullptr;      // at most 31 characters
    const char* shortName = nullptr; // at most 4 characters
    std::uint32_t numberOfSteps = 0;
    ParameterType type = ParameterType::continuous;
    Taper taper = Taper::linear;
    bool automatable = false;
    double defaultValue = 0.0; // normalised
};
} // namespace vantrel::aax
