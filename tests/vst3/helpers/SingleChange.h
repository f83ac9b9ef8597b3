#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

/** One parameter change at the start of a block, as a host delivers an edit from its UI.
    Host-owned and used on the stack, so the reference count is not acted on. */
class SingleChange final : public Steinberg::Vst::IParameterChanges, public Steinberg::Vst::IParamValueQueue
{
public:
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;
    using int32 = Steinberg::int32;

    SingleChange (ParamID idIn, ParamValue valueIn)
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

    int32 PLUGIN_API getParameterCount() override { return 1; }
    IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index == 0 ? this : nullptr; }
    IParamValueQueue* PLUGIN_API addParameterData (const ParamID&, int32&) override { return nullptr; }

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }

    Steinberg::tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, ParamValue& pointValue) override
    {
        if (index != 0)
            return Steinberg::kResultFalse;

        sampleOffset = 0;
        pointValue = value;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API addPoint (int32, ParamValue, int32&) override { return Steinberg::kResultFalse; }

private:
    ParamID id;
    ParamValue value;
};
