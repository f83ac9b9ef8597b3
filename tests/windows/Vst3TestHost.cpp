/*
 * Plays the host's side of VST3 for the tests. PluginInstance creates a component and its
 * controller from the factory, connects them, and drives them through activation, processing and
 * state calls. The plug-in calls back into HostApplication and ComponentHandler, and the latter
 * records restart requests for tests to count. State travels through MemoryStream, parameter
 * changes through SingleParameterChange. Work the plug-in posts as window messages runs only while
 * a test pumps them, so pump before checking its effects.
 */
#include "Vst3TestHost.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace vst3host
{
namespace
{
    // Shared by the host objects' queryInterface methods: answers for one interface and for
    // FUnknown, and nulls the result otherwise. The cast to Interface comes before the conversion
    // to void*, because a base's address can differ from the object's.
    template <typename Interface, typename Object>
    tresult answerFor (Object* object, const TUID requested, void** obj)
    {
        if (FUnknownPrivate::iidEqual (requested, Interface::iid) || FUnknownPrivate::iidEqual (requested, FUnknown::iid))
        {
            *obj = static_cast<Interface*> (object);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    void copyUtf8 (Vst::String128 destination, const char* text)
    {
        size_t i = 0;
        // Stops at 127 so the terminator still fits in the 128 units. Each char becomes one UTF-16
        // unit, so the text must be plain ASCII.
        for (; text[i] != 0 && i < 127; ++i)
            destination[i] = static_cast<Vst::TChar> (text[i]);
        destination[i] = 0;
    }
} // namespace

//==============================================================================
tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    copyUtf8 (name, "Vantrel test host");
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** obj)
{
    // The plug-in's component and controller live in one module and connect directly.
    *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API HostApplication::queryInterface (const TUID requested, void** obj)
{
    return answerFor<Vst::IHostApplication> (this, requested, obj);
}

//==============================================================================
tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    // Stored one entry per call and not merged, so that restarts can be counted.
    restartFlags.push_back (flags);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::queryInterface (const TUID requested, void** obj)
{
    return answerFor<Vst::IComponentHandler> (this, requested, obj);
}

int ComponentHandler::latencyRestarts() const
{
    // One call may combine several flags, hence the bit test: a call with kLatencyChanged |
    // kParamValuesChanged and another with kParamValuesChanged alone count as 1.
    return static_cast<int> (std::count_if (restartFlags.begin(), restartFlags.end(), [] (int32 flags)
                                            { return (flags & Vst::kLatencyChanged) != 0; }));
}

//==============================================================================
tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // A negative request counts as zero, and a long one is cut to what is left: with 10 bytes,
    // position 8 and a request for 4, it reads 2 and still returns kResultOk. The subtraction
    // relies on position never passing the size.
    const auto count = std::min (static_cast<size_t> (std::max (numBytes, 0)), data.size() - position);
    std::memcpy (buffer, data.data() + position, count);
    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    const auto count = static_cast<size_t> (std::max (numBytes, 0));
    // Grows only when the write passes the end, so overwriting in the middle keeps the tail. With
    // 10 bytes at position 8, writing 4 gives 12 bytes.
    data.resize (std::max (data.size(), position + count));
    std::memcpy (data.data() + position, buffer, count);
    position += count;

    if (numBytesWritten != nullptr)
        *numBytesWritten = static_cast<int32> (count);

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than current or end is taken as counting from the start.
    const auto base = mode == kIBSeekCur   ? static_cast<int64> (position)
                      : mode == kIBSeekEnd ? static_cast<int64> (data.size())
                                           : int64 {0};
    const auto target = base + pos;

    // Keeps position within the data, as read() needs. The end itself is allowed, and a refused
    // seek leaves position unchanged.
    if (target < 0 || target > static_cast<int64> (data.size()))
        return kInvalidArgument;

    position = static_cast<size_t> (target);

    if (result != nullptr)
        *result = target;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = static_cast<int64> (position);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::queryInterface (const TUID requested, void** obj)
{
    return answerFor<IBStream> (this, requested, obj);
}

//==============================================================================
Vst::IParamValueQueue* PLUGIN_API SingleParameterChange::getParameterData (int32 index)
{
    // The object is both the list of changes and the single queue in it, so it hands out itself.
    return index == 0 ? static_cast<Vst::IParamValueQueue*> (this) : nullptr;
}

tresult PLUGIN_API SingleParameterChange::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index != 0)
        return kResultFalse;

    // Offset 0 makes the value apply from the first sample of the block.
    sampleOffset = 0;
    value = parameterValue;
    return kResultTrue;
}

tresult PLUGIN_API SingleParameterChange::queryInterface (const TUID requested, void** obj)
{
    // Handled apart because answerFor serves one interface. FUnknown is then answered through
    // IParameterChanges alone, so the same pointer comes back each time.
    if (FUnknownPrivate::iidEqual (requested, Vst::IParamValueQueue::iid))
    {
        *obj = static_cast<Vst::IParamValueQueue*> (this);
        return kResultOk;
    }

    return answerFor<Vst::IParameterChanges> (this, requested, obj);
}

//==============================================================================
std::filesystem::path moduleFileInBundle (const std::filesystem::path& bundle)
{
    // The binary has the bundle's own name: X.vst3 holds Contents/x86_64-win/X.vst3. The path must
    // not end in a separator, or filename() would be empty.
    return bundle / "Contents" / "x86_64-win" / bundle.filename();
}

// On Windows the first eight bytes follow the COM GUID layout, one 32-bit and two 16-bit
// little-endian numbers; the rest print in order. Bytes 01 EF CD AB therefore become "ABCDEF01".
std::string classIdString (const TUID cid)
{
    // TUID holds plain char, which may be signed. Without the inner cast a byte such as 0xEF would
    // be sign-extended and fill the higher digits with ones.
    const auto byte = [&cid] (int index)
    { return static_cast<unsigned> (static_cast<unsigned char> (cid[index])); };

    char text[33];
    std::snprintf (text, sizeof (text), "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X",
                   byte (0) | byte (1) << 8 | byte (2) << 16 | byte (3) << 24,
                   byte (4) | byte (5) << 8,
                   byte (6) | byte (7) << 8,
                   byte (8), byte (9), byte (10), byte (11), byte (12), byte (13), byte (14), byte (15));
    return text;
}

std::string toUtf8 (const Vst::TChar* text)
{
    const auto* wide = reinterpret_cast<const wchar_t*> (text);
    // A length of -1 makes the call count the terminator too: "Bypass" gives 7, and the last
    // resize leaves 6. Should the call return 0, the minimum of 1 makes the result an empty
    // string.
    const auto length = ::WideCharToMultiByte (CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string result (static_cast<size_t> (std::max (length, 1)), '\0');
    ::WideCharToMultiByte (CP_UTF8, 0, wide, -1, result.data(), length, nullptr, nullptr);
    result.resize (result.size() - 1);
    return result;
}

// Must run on the thread that owns the windows, since PeekMessageW sees only the calling thread's
// messages. The condition is tested after the queue is drained and before the deadline, so it is
// checked at least once even with a zero timeout.
bool pumpMessagesUntil (const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;

    for (;;)
    {
        MSG message;
        while (::PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage (&message);
            ::DispatchMessageW (&message);
        }

        if (done())
            return true;

        if (std::chrono::steady_clock::now() >= end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

void pumpMessagesFor (std::chrono::milliseconds duration)
{
    // A condition that never holds makes the wait last the full duration.
    pumpMessagesUntil ([]
                       { return false; },
                       duration);
}

//==============================================================================
PluginInstance::PluginInstance (IPluginFactory& factory, const TUID componentClass, HostApplication& host, ComponentHandler& handler)
{
    void* object = nullptr;
    if (factory.createInstance (componentClass, Vst::IComponent::iid, &object) != kResultOk || object == nullptr)
        throw std::runtime_error ("the factory made no audio module");

    component = Ref<Vst::IComponent> (static_cast<Vst::IComponent*> (object));
    if (component->initialize (&host) != kResultOk)
        throw std::runtime_error ("the audio module did not initialise");

    processor = component.query<Vst::IAudioProcessor>();

    // As hosts do: every audio bus the plug-in marks default-active is switched on.
    for (const auto direction : {Vst::kInput, Vst::kOutput})
    {
        for (int32 index = 0; index < component->getBusCount (Vst::kAudio, direction); ++index)
        {
            Vst::BusInfo bus {};
            if (component->getBusInfo (Vst::kAudio, direction, index, bus) == kResultOk && (bus.flags & Vst::BusInfo::kDefaultActive) != 0)
                component->activateBus (Vst::kAudio, direction, index, true);
        }
    }

    TUID controllerClass {};
    if (component->getControllerClassId (controllerClass) != kResultOk)
        throw std::runtime_error ("the audio module names no controller");

    // Still holds the component's pointer from above; cleared so that the null check below tests
    // this call's result.
    object = nullptr;
    if (factory.createInstance (controllerClass, Vst::IEditController::iid, &object) != kResultOk || object == nullptr)
        throw std::runtime_error ("the factory made no edit controller");

    controller = Ref<Vst::IEditController> (static_cast<Vst::IEditController*> (object));
    if (controller->initialize (&host) != kResultOk)
        throw std::runtime_error ("the edit controller did not initialise");

    componentConnection = component.query<Vst::IConnectionPoint>();
    controllerConnection = controller.query<Vst::IConnectionPoint>();
    // The connection is optional and made only when both sides offer it. Each side is told of the
    // other, so messages can pass both ways.
    if (componentConnection && controllerConnection)
    {
        componentConnection->connect (controllerConnection.get());
        controllerConnection->connect (componentConnection.get());
    }

    controller->setComponentHandler (&handler);
}

// Undoes the constructor in reverse: processing stops first, then the two halves are disconnected,
// the handler is withdrawn, and both are terminated.
PluginInstance::~PluginInstance()
{
    deactivate();

    if (componentConnection && controllerConnection)
    {
        componentConnection->disconnect (controllerConnection.get());
        controllerConnection->disconnect (componentConnection.get());
    }

    controller->setComponentHandler (nullptr);
    controller->terminate();
    component->terminate();
}

void PluginInstance::activate (double sampleRate, int32 maxBlockSize)
{
    Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate};
    // VST3 expects the setup while the component is inactive, so it comes before setActive. To
    // change the rate, call deactivate() first.
    processor->setupProcessing (setup);
    component->setActive (true);
    processor->setProcessing (true);
    active = true;
}

void PluginInstance::deactivate()
{
    // Makes a second call harmless, as when a test has already deactivated the instance before the
    // destructor does.
    if (!active)
        return;

    processor->setProcessing (false);
    component->setActive (false);
    active = false;
}

// Fixed to one stereo bus each way: both arrays must hold two channel pointers with room for
// numSamples, which should not exceed the block size given to activate().
tresult PluginInstance::process (float* const* inputs, float* const* outputs, int32 numSamples, Vst::IParameterChanges* changes)
{
    Vst::AudioBusBuffers input {};
    input.numChannels = 2;
    input.channelBuffers32 = const_cast<float**> (inputs);

    Vst::AudioBusBuffers output {};
    output.numChannels = 2;
    output.channelBuffers32 = const_cast<float**> (outputs);

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = changes;

    return processor->process (data);
}

// The controller and the processor each need the value: the first gets it directly, the second
// through a block of silence carrying the change. Call it after activate(), as it processes audio.
void PluginInstance::changeParameter (Vst::ParamID id, Vst::ParamValue value, int32 blockSize)
{
    controller->setParamNormalized (id, value);

    // One buffer holds four channels: for a block of 512, inputs start at 0 and 512, outputs at
    // 1024 and 1536.
    std::vector<float> silence (static_cast<size_t> (blockSize) * 4);
    float* inputs[] {silence.data(), silence.data() + blockSize};
    float* outputs[] {silence.data() + 2 * blockSize, silence.data() + 3 * blockSize};
    SingleParameterChange change {id, value};
    process (inputs, outputs, blockSize, &change);
}

std::vector<char> PluginInstance::saveState()
{
    MemoryStream stream;
    if (component->getState (&stream) != kResultOk)
        throw std::runtime_error ("the audio module did not save its state");

    return stream.data;
}

void PluginInstance::loadState (const std::vector<char>& state)
{
    MemoryStream forComponent {state};
    if (component->setState (&forComponent) != kResultOk)
        throw std::runtime_error ("the audio module refused its state");

    // A second stream, because the component's reading has moved the first one's position away
    // from the start.
    MemoryStream forController {state};
    controller->setComponentState (&forController);
}
} // namespace vst3host
