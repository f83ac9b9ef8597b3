#pragma once

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

/**
    A VST3 host of our own, small enough to read in one sitting: it loads a module with the
    system's loader, calls its entry points and talks to the plug-in only through the VST3
    interfaces, as a real host does. The host objects live on the stack of the test and
    outlive every plug-in object that holds them, so their reference counts are fixed.
*/
// COM-style interfaces: objects are released through them, never deleted.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace vst3host
{
using namespace Steinberg;

/** The host context handed to initialize(). */
class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override;
    tresult PLUGIN_API createInstance (TUID cid, TUID iid, void** obj) override;

    tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** Records what the edit controller tells the host. */
class ComponentHandler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override;

    tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    /** How many restart requests carried the latency-changed flag. */
    int latencyRestarts() const;

    std::vector<int32> restartFlags;
};

/** The host's side of a saved project: a growable byte stream. */
class MemoryStream final : public IBStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<char> content)
        : data (std::move (content))
    {
    }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell (int64* pos) override;

    tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::vector<char> data;

private:
    size_t position = 0;
};

/** One parameter change at the start of a block, as the host sends it to process(). */
class SingleParameterChange final : public Vst::IParameterChanges, public Vst::IParamValueQueue
{
public:
    SingleParameterChange (Vst::ParamID id, Vst::ParamValue value)
        : parameterId (id)
        , parameterValue (value)
    {
    }

    int32 PLUGIN_API getParameterCount() override { return 1; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    Vst::ParamID PLUGIN_API getParameterId() override { return parameterId; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    Vst::ParamID parameterId;
    Vst::ParamValue parameterValue;
};

/** A reference a plug-in handed out, released when it goes. */
template <typename Interface>
class Ref
{
public:
    Ref() = default;
    explicit Ref (Interface* object)
        : pointer (object)
    {
    }
    Ref (Ref&& other) noexcept
        : pointer (other.pointer)
    {
        other.pointer = nullptr;
    }
    Ref& operator= (Ref&& other) noexcept
    {
        std::swap (pointer, other.pointer);
        return *this;
    }
    ~Ref()
    {
        if (pointer != nullptr)
            pointer->release();
    }

    Interface* get() const { return pointer; }
    Interface* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }

    /** The same object through another of its interfaces, or an empty reference. */
    template <typename Other>
    Ref<Other> query() const
    {
        void* result = nullptr;
        if (pointer == nullptr || pointer->queryInterface (Other::iid, &result) != kResultOk)
            return {};
        return Ref<Other> (static_cast<Other*> (result));
    }

private:
    Interface* pointer = nullptr;
};

/** The module file inside a VST3 bundle folder, where a 64-bit Windows host looks. */
std::filesystem::path moduleFileInBundle (const std::filesystem::path& bundle);

/** A class ID in the string form hosts print. */
std::string classIdString (const TUID cid);

std::string toUtf8 (const Vst::TChar* text);

/** Delivers the window messages the plug-in posted, until done() or the timeout. */
bool pumpMessagesUntil (const std::function<bool()>& done, std::chrono::milliseconds timeout);
void pumpMessagesFor (std::chrono::milliseconds duration);

/** One plug-in instance set up as a host sets it up: component and controller created,
    initialised and connected, the controller given the host's handler. */
class PluginInstance
{
public:
    PluginInstance (IPluginFactory& factory, const TUID componentClass, HostApplication& host, ComponentHandler& handler);
    ~PluginInstance();

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

    /** Sets up processing at the given rate, 32-bit, and activates the component. */
    void activate (double sampleRate, int32 maxBlockSize);
    void deactivate();

    /** Processes stereo buffers of numSamples, with an optional parameter change. */
    tresult process (float* const* inputs, float* const* outputs, int32 numSamples, Vst::IParameterChanges* changes = nullptr);

    /** A change from the host's own controls: the controller is told, and the next
        block carries it to the processor. */
    void changeParameter (Vst::ParamID id, Vst::ParamValue value, int32 blockSize);

    std::vector<char> saveState();
    void loadState (const std::vector<char>& state);

    Ref<Vst::IComponent> component;
    Ref<Vst::IAudioProcessor> processor;
    Ref<Vst::IEditController> controller;

private:
    Ref<Vst::IConnectionPoint> componentConnection;
    Ref<Vst::IConnectionPoint> controllerConnection;
    bool active = false;
};
} // namespace vst3host

#pragma GCC diagnostic pop
