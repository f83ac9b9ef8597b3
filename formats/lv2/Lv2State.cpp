#include "Lv2State.h"

#include "Lv2Options.h"

#include <nivra/StateRestore.h>

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace vantrel::lv2
{
namespace
{
    // The framework's text form of a binary block: six bits a character, least significant
    // first, from this alphabet.
    constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    int sixBitsOf (char c) noexcept
    {
        if (c == 0)
            return -1;

        const auto* found = std::strchr (alphabet, c);
        return found != nullptr ? static_cast<int> (found - alphabet) : -1;
    }

    // The keys the binding saves under: the plug-in's URI, a colon and a name.
    std::string keyFor (const char* name) { return std::string (JucePlugin_LV2URI) + ":" + name; }
} // namespace

size_t maximumStateTextBytes() noexcept
{
    // The count's digits, the dot, the characters and the terminating zero.
    return 8 + (nivra::maximumStateBytes * 8 + 5) / 6 + 1;
}

std::optional<std::vector<char>> decodeStateText (const char* text, size_t size)
{
    if (text == nullptr || size > maximumStateTextBytes())
        return {};

    // As a string: up to the first zero byte.
    const auto length = static_cast<size_t> (std::find (text, text + size, '\0') - text);

    size_t position = 0;
    size_t count = 0;
    for (; position < length && text[position] >= '0' && text[position] <= '9'; ++position)
    {
        count = count * 10 + static_cast<size_t> (text[position] - '0');
        if (count > nivra::maximumStateBytes)
            return {};
    }

    if (position == 0 || position >= length || text[position] != '.')
        return {};

    std::vector<char> bytes (count, 0);
    size_t bit = 0;

    for (++position; position < length; ++position)
    {
        const auto value = sixBitsOf (text[position]);
        if (value < 0)
            return {};

        // Bits past the count are dropped, as the binding's reader drops them.
        for (int i = 0; i < 6 && bit / 8 < count; ++i, ++bit)
            if ((value >> i) & 1)
                bytes[bit / 8] = static_cast<char> (bytes[bit / 8] | (1 << (bit % 8)));
    }

    return bytes;
}

LV2_State_Status restoreState (juce::AudioProcessor& processor, const LV2_URID_Map& map, const NumberUrids& numbers, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (retrieve == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    const auto urid = [&map] (const std::string& uri)
    { return map.map (map.handle, uri.c_str()); };

    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;

    // A preset the bundle describes names a program. One of another type or out of range is
    // not one of ours: the state text decides, as in the binding.
    if (const auto* program = retrieve (handle, urid (keyFor ("Program")), &size, &type, &flags); program != nullptr && (type == numbers.atomInt || type == numbers.atomLong))
    {
        const auto index = readWholeNumber (numbers, type, static_cast<uint32_t> (std::min<size_t> (size, UINT32_MAX)), program);

        if (index.has_value() && *index >= 0 && *index < processor.getNumPrograms())
        {
            processor.setCurrentProgram (static_cast<int> (*index));
            return LV2_STATE_SUCCESS;
        }
    }

    size = 0;
    type = 0;
    const auto* text = retrieve (handle, urid (keyFor ("StateString")), &size, &type, &flags);

    if (text == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;

    // The flags say how long the value may be kept and whether it travels; it is read here
    // and dropped, so any will do.
    if (type != urid (LV2_ATOM__String))
        return LV2_STATE_ERR_BAD_TYPE;

    const auto blob = decodeStateText (static_cast<const char*> (text), size);

    if (!blob.has_value() || !nivra::restoreState (processor, blob->data(), blob->size()))
        return LV2_STATE_ERR_UNKNOWN;

    return LV2_STATE_SUCCESS;
}
} // namespace vantrel::lv2
