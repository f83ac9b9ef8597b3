/*
 * Turns the interface's enumerations and 32-bit codes into text for a host to print. The
 * enumeration switches have no default, so a compiler that warns about unhandled enumerators can
 * point at one added later. A value outside the enumeration falls past its switch to a line that
 * prints the number, so every input gives some text.
 */
#include "HostText.h"

#include <cstdio>

namespace vantrel::aax::host
{
std::string toString (StemFormat format)
{
    switch (format)
    {
        case StemFormat::none:
            return "none";
        case StemFormat::mono:
            return "mono";
        case StemFormat::stereo:
            return "stereo";
        case StemFormat::lcr:
            return "LCR";
        case StemFormat::lcrs:
            return "LCRS";
        case StemFormat::quad:
            return "quad";
        case StemFormat::surround50:
            return "5.0";
        case StemFormat::surround51:
            return "5.1";
        case StemFormat::surround60:
            return "6.0";
        case StemFormat::surround61:
            return "6.1";
        case StemFormat::surround70Sdds:
            return "7.0 SDDS";
        case StemFormat::surround71Sdds:
            return "7.1 SDDS";
        case StemFormat::surround70Dts:
            return "7.0 DTS";
        case StemFormat::surround71Dts:
            return "7.1 DTS";
        case StemFormat::surround702:
            return "7.0.2";
        case StemFormat::surround712:
            return "7.1.2";
        case StemFormat::ambisonics1:
            return "ambisonics 1";
        case StemFormat::ambisonics2:
            return "ambisonics 2";
        case StemFormat::ambisonics3:
            return "ambisonics 3";
    }

    // Hex keeps the two halves of the value apart: position 18 with 3 channels would print as
    // "format 0x00120003".
    return "format " + hex32 (static_cast<std::uint32_t> (format));
}

std::string toString (Property property)
{
    switch (property)
    {
        case Property::manufacturerId:
            return "manufacturer ID";
        case Property::productId:
            return "product ID";
        case Property::canBypass:
            return "can bypass";
        case Property::inputStemFormat:
            return "input stem format";
        case Property::outputStemFormat:
            return "output stem format";
        case Property::plugInIdNative:
            return "native plug-in ID";
        case Property::plugInIdAudioSuite:
            return "AudioSuite plug-in ID";
        case Property::multiMonoSupport:
            return "multi-mono";
        case Property::observesTransportState:
            return "observes transport";
    }

    // The last named property is 9, so a 10 from a module prints as "property 10".
    return "property " + std::to_string (static_cast<int> (property));
}

std::string toString (Result result)
{
    switch (result)
    {
        case Result::ok:
            return "ok";
        case Result::notNow:
            return "not now";
        case Result::invalidArgument:
            return "invalid argument";
        case Result::unknownId:
            return "unknown ID";
        case Result::bufferTooSmall:
            return "buffer too small";
        case Result::unsupported:
            return "unsupported";
        case Result::invalidData:
            return "invalid data";
        case Result::notReady:
            return "not ready";
        case Result::internalError:
            return "internal error";
    }

    // The cast is to a signed type, so an unknown failure code keeps its sign, as in "result -8".
    return "result " + std::to_string (static_cast<int> (result));
}

std::string fourCharText (std::uint32_t code)
{
    std::string text;

    // Walks from the most significant byte down, the order fourCharCode packs them in: 0x6A636262
    // gives 'j', 'c', 'b', 'b'.
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = static_cast<char> ((code >> shift) & 0xffu);
        // Only printable ASCII passes, and the result is four characters long for any code:
        // 0x41004280 becomes "A?B?". Bytes from 0x80 up fail one of the two tests whether char is
        // signed or not.
        text += (c >= 0x20 && c < 0x7f) ? c : '?';
    }

    return text;
}

std::string hex32 (std::uint32_t value)
{
    // Two characters for "0x", eight digits and the terminating NUL make exactly 11.
    char text[11];
    std::snprintf (text, sizeof (text), "0x%08X", value);
    return text;
}
} // namespace vantrel::aax::host
