#pragma once

#include <cstddef>

namespace nivra
{

/** Whether text, up to its first zero byte or maxBytes, is UTF-8 as RFC 3629 has it: no
    overlong form, surrogate or code point above U+10FFFF, and no sequence cut off.

    Check outside text with this before making a juce::String of it. The framework's own check
    lets overlong forms through, and its strings size a copy by re-encoding the characters but
    then copy the original bytes, so an overlong character (an encoded zero above all) overruns
    the copy. */
inline bool isShortestFormUtf8 (const char* text, std::size_t maxBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (std::size_t i = 0; i < maxBytes && bytes[i] != 0;)
    {
        const auto lead = bytes[i];
        const auto extra = lead < 0x80 ? 0 : lead < 0xc2 ? -1
                                         : lead < 0xe0   ? 1
                                         : lead < 0xf0   ? 2
                                         : lead < 0xf5   ? 3
                                                         : -1;
        if (extra < 0 || static_cast<std::size_t> (extra) >= maxBytes - i)
            return false;

        // The second byte's range rules out overlong forms, surrogates and code points above U+10FFFF.
        const auto low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90
                                                            : 0x80;
        const auto high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f
                                                             : 0xbf;
        for (auto n = 1; n <= extra; ++n)
            if (bytes[i + static_cast<std::size_t> (n)] < (n == 1 ? low : 0x80) || bytes[i + static_cast<std::size_t> (n)] > (n == 1 ? high : 0xbf))
                return false;

        i += static_cast<std::size_t> (extra) + 1;
    }

    return true;
}

} // namespace nivra
