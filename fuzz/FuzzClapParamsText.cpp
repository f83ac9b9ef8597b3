// Whatever a CLAP host asks the built module's params.value_to_text() and text_to_value():
// a text is written only within the room given, ends in a zero byte and is UTF-8; a value read
// from text is within 0 to 1; a text the module wrote reads back to a value that writes the
// same text; unknown ids are refused; and the framework never asserts.
//
// Input: a sequence of requests, each a byte choosing the call and the id, then for
// value_to_text a value and a room of 0 to 63 bytes, for text_to_value a length and the text.

#include "ClapFuzzInput.h"
#include "FuzzSupport.h"

#include <clap/ClapTestHost.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using namespace clap_test;
using vantrel::fuzz::check;

namespace
{
const clap_plugin_params_t& paramsOf (const TestHost& host) { return host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); }

bool isUtf8 (const char* text)
{
    return juce::CharPointer_UTF8::isValidString (text, static_cast<int> (std::strlen (text)));
}

/** Writes into an allocation of exactly the room given, so that writing past it is caught. */
bool valueToText (const TestHost& host, clap_id id, double value, uint32_t room, std::string& text)
{
    auto buffer = std::make_unique<char[]> (std::max<uint32_t> (room, 1));
    std::memset (buffer.get(), 'x', std::max<uint32_t> (room, 1));

    if (!paramsOf (host).value_to_text (&host.plugin(), id, value, buffer.get(), room))
    {
        check (buffer[0] == 'x', "a refused text writes nothing");
        return false;
    }

    check (room > 0, "no text is written into no room");
    check (std::memchr (buffer.get(), 0, room) != nullptr, "a text ends in a zero byte within its room");
    check (isUtf8 (buffer.get()), "a text is UTF-8");
    text = buffer.get();
    return true;
}

void warmUp()
{
    TestHost host;
    host.createPlugin();
    std::string text;
    valueToText (host, delayParamId, 0.5, 32, text);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantrel::fuzz::startMessageThread (warmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    vantrel::fuzz::FuzzInput input (data, size);

    TestHost host;
    host.createPlugin();
    const auto& params = paramsOf (host);

    for (int request = 0; request < 32 && !input.empty(); ++request)
    {
        const auto kind = input.byte();
        const auto known = (kind & 0x70u) != 0x70u;
        const auto id = known ? delayParamId : input.bytesOf<clap_id>();
        const auto isKnown = id == delayParamId;

        if ((kind & 1u) == 0)
        {
            const auto value = input.value();
            const auto room = static_cast<uint32_t> (input.byte() % 64u);
            std::string text;
            const auto written = valueToText (host, id, value, room, text);
            check (isKnown || !written, "an unknown id has no text");

            // With room enough, the text reads back to a value whose text it is.
            if (written && std::isfinite (value) && room >= 32)
            {
                double readBack = -1.0;
                check (params.text_to_value (&host.plugin(), id, text.c_str(), &readBack), "the module reads its own text");
                std::string again;
                check (valueToText (host, id, readBack, 64, again) && again == text, "its own text reads back to the same text");
            }
        }
        else
        {
            // The text in an allocation of exactly its length and a zero byte.
            const auto length = input.byte() % 48u;
            auto text = std::make_unique<char[]> (length + 1);
            for (uint32_t i = 0; i < length; ++i)
                text[i] = static_cast<char> (input.byte());
            text[length] = 0;

            double value = -7.0;
            const auto read = params.text_to_value (&host.plugin(), id, (kind & 0x0eu) == 0x0eu ? nullptr : text.get(), &value);
            check (isKnown || !read, "an unknown id reads no text");
            if (read)
                check (std::isfinite (value) && value >= 0.0 && value <= 1.0, "a value read from text is within 0 to 1");
            else
                check (value == -7.0, "a text that is not read leaves the value alone");
        }
    }

    check (host.recorded().breaches.empty(), "the plug-in keeps the interface's rules");
    return 0;
}
