/*
 * Turns the features a host passes at instantiation into the null-terminated list given to the
 * framework binding. The constructor finds the symbol map, copies the host's options behind its
 * own maximum block length entry, then builds a list that points at that copy. readWholeNumber
 * decodes the host's maximum on the way. The list points into the object's own members and at the
 * host's features, so both must outlive its use.
 */
#include "Lv2Options.h"

#include <lv2/buf-size/buf-size.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vantrel::lv2
{
std::optional<int64_t> readWholeNumber (const NumberUrids& urids, uint32_t type, uint32_t size, const void* value)
{
    // Type 0 is the URID of a failed mapping; without this check it would match any number type
    // that also failed to map.
    if (value == nullptr || type == 0)
        return {};

    // Copied out: a host's option value need not be aligned for its type.
    const auto integer = [&]() -> std::optional<int64_t>
    {
        // The size alone picks the width, so an atom:Int of 8 bytes is read as an int64_t.
        if (size == sizeof (int32_t))
        {
            int32_t number = 0;
            std::memcpy (&number, value, sizeof (number));
            return number;
        }

        if (size == sizeof (int64_t))
        {
            int64_t number = 0;
            std::memcpy (&number, value, sizeof (number));
            return number;
        }

        return {};
    };

    const auto real = [] (double number) -> std::optional<int64_t>
    {
        // Within int64's range first: a larger double has no int64 to convert to.
        constexpr auto largest = 9.2e18;
        if (!std::isfinite (number) || std::abs (number) > largest)
            return {};
        // The cast drops the fraction: 512.9 gives 512 and -2.7 gives -2.
        return static_cast<int64_t> (number);
    };

    if (type == urids.atomInt || type == urids.atomLong)
        return integer();

    if (type == urids.atomFloat && size == sizeof (float))
    {
        float number = 0.0f;
        std::memcpy (&number, value, sizeof (number));
        return real (number);
    }

    if (type == urids.atomDouble && size == sizeof (double))
    {
        double number = 0.0;
        std::memcpy (&number, value, sizeof (number));
        return real (number);
    }

    return {};
}

namespace
{
    const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
    {
        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, uri) == 0)
                return *feature;

        return nullptr;
    }
} // namespace

FrameworkFeatures::FrameworkFeatures (const LV2_Feature* const* hostFeatures)
{
    if (const auto* mapFeature = findFeature (hostFeatures, LV2_URID__map))
        map = static_cast<const LV2_URID_Map*> (mapFeature->data);

    // The list stays empty here, without even its closing null, so getMap must be checked before
    // get is used.
    if (map == nullptr)
        return;

    const NumberUrids numbers (*map);
    const auto maxBlockKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto* optionsFeature = findFeature (hostFeatures, LV2_OPTIONS__options);
    const auto* hostOptions = optionsFeature != nullptr ? static_cast<const LV2_Options_Option*> (optionsFeature->data) : nullptr;

    // Ours first, where the binding looks; then the host's, up to its terminator (a zero key or
    // value: the binding stops at the latter, so a copy holds neither before the end).
    options.push_back ({LV2_OPTIONS_INSTANCE, 0, maxBlockKey, sizeof (int32_t), numbers.atomInt, &maxBlock});
    std::optional<int64_t> hostMax;

    for (const auto* option = hostOptions; option != nullptr && option->key != 0 && option->value != nullptr; ++option)
    {
        // The host's maximum is never copied, only read. The first value of 1 or more wins: 0 then
        // 512 gives 512, while 512 then 1024 stays 512.
        if (option->key != maxBlockKey)
            options.push_back (*option);
        else if (!hostMax.has_value() || *hostMax < 1)
            hostMax = readWholeNumber (numbers, option->type, option->size, option->value);
    }

    options.push_back ({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

    // The first option holds maxBlock's address, so setting it now also sets what the binding
    // reads. The limit is applied in 64 bits, before narrowing: 100000 becomes 65536.
    if (hostMax.has_value() && *hostMax >= 1)
        maxBlock = static_cast<int32_t> (std::min<int64_t> (*hostMax, largestMaxBlock));

    // Reserved, so that the pointers taken below stay put.
    added.reserve (2);
    for (auto* const* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
        if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, LV2_OPTIONS__options) != 0)
            list.push_back (*feature);

    // The options have their terminator and grow no more, so this pointer into them stays valid.
    added.push_back ({LV2_OPTIONS__options, options.data()});
    list.push_back (&added.back());

    if (findFeature (hostFeatures, LV2_BUF_SIZE__boundedBlockLength) == nullptr)
    {
        added.push_back ({LV2_BUF_SIZE__boundedBlockLength, nullptr});
        list.push_back (&added.back());
    }

    list.push_back (nullptr);
}
} // namespace vantrel::lv2
