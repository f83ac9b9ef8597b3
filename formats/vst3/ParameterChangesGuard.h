#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>

namespace vantrel::vst3
{
/**
    The host's parameter changes for one block as the framework sees them: the same queues and
    points, but with each value within the normalised range and each offset within the block.
    A host sending a value outside 0 to 1 (or not a number) breaks the interface's contract, and
    the framework's parameters assert on such a value and then take it as it comes.

    A value that is not a number is reported as no point at all; others are clamped. Lives in
    its audio module and is reused for every block, so the audio thread allocates nothing; the
    framework reads one queue at a time, and a few more are kept apart in case it holds on to
    them. Host-side objects: reference counting does nothing.
*/
class ParameterChangesGuard final : public Steinberg::Vst::IParameterChanges
{
public:
    ParameterChangesGuard() = default;
    virtual ~ParameterChangesGuard() = default;

    ParameterChangesGuard (const ParameterChangesGuard&) = delete;
    ParameterChangesGuard& operator= (const ParameterChangesGuard&) = delete;

    /** The host's changes for a block of this many samples, or null for none. */
    Steinberg::Vst::IParameterChanges* guard (Steinberg::Vst::IParameterChanges* host, Steinberg::int32 numSamples) noexcept;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedId, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override;

private:
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        virtual ~Queue() = default;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedId, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override;
        Steinberg::int32 PLUGIN_API getPointCount() override;
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset, Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override;

        Steinberg::Vst::IParamValueQueue* host = nullptr;
        Steinberg::int32 numSamples = 0;
    };

    Steinberg::Vst::IParameterChanges* host = nullptr;
    Steinberg::int32 numSamples = 0;
    std::array<Queue, 16> queues;
};
} // namespace vantrel::vst3
