#pragma once

// What the module takes from a host's options at instantiation, read the way tolerant plug-ins
// read them: hosts in the field send the block lengths as atom:Int or atom:Long of 4 or 8 bytes
// whatever the label says, and some send none at all. No option is needed to run (longer
// blocks are processed in pieces), so none of them can refuse an instance.

#include "Lv2PatchUrids.h"

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel::lv2
{
/** A whole number held in a value of the given atom type and size: atom:Int and atom:Long of 4
    or 8 bytes either way, atom:Float and atom:Double of their own sizes (whole or not, rounded
    towards zero), nothing for any other type or size or a value that is not finite. */
std::optional<int64_t> readWholeNumber (const NumberUrids& urids, uint32_t type, uint32_t size, const void* value);

/**
    The features handed to the framework binding's instantiate, which refuses an instance
    without a bounded-block-length feature or a 4-byte maximum block length: the host's
    features, with its options replaced by a copy that starts with a maximum the module can use
    and the bounded-block-length feature added when the host left it out. Valid while this
    lives.
*/
class FrameworkFeatures
{
public:
    /** The block length prepared for when the host gives no usable maximum. */
    static constexpr int32_t defaultMaxBlock = 8192;
    /** The longest block prepared for: a longer maximum is processed in pieces of this. */
    static constexpr int32_t largestMaxBlock = 65536;

    explicit FrameworkFeatures (const LV2_Feature* const* hostFeatures);

    FrameworkFeatures (const FrameworkFeatures&) = delete;
    FrameworkFeatures& operator= (const FrameworkFeatures&) = delete;

    /** The host's symbol map, or null when it gave none: the one feature an instance needs. */
    const LV2_URID_Map* getMap() const noexcept { return map; }

    /** The block length the instance is prepared for: the host's maximum within 1 to
        largestMaxBlock, or defaultMaxBlock when it gave none that is 1 or more. */
    int32_t getMaxBlock() const noexcept { return maxBlock; }

    const LV2_Feature* const* get() const noexcept { return list.data(); }

private:
    const LV2_URID_Map* map = nullptr;
    int32_t maxBlock = defaultMaxBlock;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> added;
    std::vector<const LV2_Feature*> list;
};
} // namespace vantrel::lv2
