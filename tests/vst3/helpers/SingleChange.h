/*
 * Offers one stored value to a plug-in in the two roles the interfaces ask for, the list of
 * changed parameters and the queue of one parameter's points. The plug-in asks the list for entry
 * 0, gets this same object back as the queue, and reads a single point from it. The contents are
 * fixed at construction, so repeated reads give the same answer and both ways of adding data are
 * refused.
 */
#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

/** One parameter change at the start of a block, as a host delivers an edit from its UI.
    Host-owned and used on the stack, so the reference count is not acted on. */
class SingleChange final : public Steinberg::Vst::IParameterChanges, public Steinberg::Vst::IParamValueQueue
{
public:
    SingleChange (Steinberg::Vst::ParamID idIn, Steinberg::Vst::ParamValue valueIn)
        : id (idIn)
        , value (valueIn)
    {
    }
    virtual ~SingleChange() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return 1; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override { return index == 0 ? this : nullptr; }
    /* Refuses to add a parameter and leaves the index argument untouched. */
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32&) override { return nullptr; }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }

    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset, Steinberg::Vst::ParamValue& pointValue) override
    {
        /* Only point 0 exists; for another index both outputs keep what the caller had in them. */
        if (index != 0)
            return Steinberg::kResultFalse;

        /* With 0.25 stored, point 0 reads as 0.25 at sample 0, the first of the block. */
        sampleOffset = 0;
        pointValue = value;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override { return Steinberg::kResultFalse; }

private:
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value;
};
