#pragma once

// The URIDs the module works with, each mapped once: the number types where an instance is made,
// and with them those the run path reads and writes patch messages with, once per instance.

#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

namespace vantrel::lv2
{
/** The atom types a number comes in. */
struct NumberUrids
{
    explicit NumberUrids (const LV2_URID_Map& map)
        : atomFloat (map.map (map.handle, LV2_ATOM__Float))
        , atomDouble (map.map (map.handle, LV2_ATOM__Double))
        , atomInt (map.map (map.handle, LV2_ATOM__Int))
        , atomLong (map.map (map.handle, LV2_ATOM__Long))
    {
    }

    const LV2_URID atomFloat, atomDouble, atomInt, atomLong;
};

struct PatchUrids : NumberUrids
{
    PatchUrids (const LV2_URID_Map& map, const char* pluginUri)
        : NumberUrids (map)
        , sequence (map.map (map.handle, LV2_ATOM__Sequence))
        , frameTime (map.map (map.handle, LV2_ATOM__frameTime))
        , beatTime (map.map (map.handle, LV2_ATOM__beatTime))
        , object (map.map (map.handle, LV2_ATOM__Object))
        , blank (map.map (map.handle, LV2_ATOM__Blank))
        , urid (map.map (map.handle, LV2_ATOM__URID))
        , patchSet (map.map (map.handle, LV2_PATCH__Set))
        , patchGet (map.map (map.handle, LV2_PATCH__Get))
        , patchSubject (map.map (map.handle, LV2_PATCH__subject))
        , patchProperty (map.map (map.handle, LV2_PATCH__property))
        , patchValue (map.map (map.handle, LV2_PATCH__value))
        , stateChanged (map.map (map.handle, LV2_STATE__StateChanged))
        , plugin (map.map (map.handle, pluginUri))
    {
    }

    const LV2_URID sequence, frameTime, beatTime, object, blank, urid;
    const LV2_URID patchSet, patchGet, patchSubject, patchProperty, patchValue, stateChanged, plugin;
};
} // namespace vantrel::lv2
