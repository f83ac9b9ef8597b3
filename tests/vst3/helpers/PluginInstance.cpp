/*
 * Brings up a plug-in's component and controller in the order a host does, and takes them down
 * again. The constructor creates and initialises both parts, installs the component handler,
 * connects the two and copies the component's state to the controller. After that, edits go to the
 * controller, while states are saved from the component and loaded into both. States travel
 * through a HostStream, which has to be rewound between writing and reading.
 */
#include "PluginInstance.h"

#include "HostStream.h"

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <atomic>

using namespace Steinberg;

namespace
{
/** A host's connection proxy: passes messages on to its peer and shows nothing else of it. */
class ConnectionProxy final : public Vst::IConnectionPoint
{
public:
    explicit ConnectionProxy (Vst::IConnectionPoint* destinationIn)
        : destination (destinationIn)
    {
    }
    virtual ~ConnectionProxy() = default;

    tresult PLUGIN_API queryInterface (const TUID queriedId, void** obj) override
    {
        // Only the connection point is answered for, so a part cannot reach its peer's other
        // interfaces through the proxy.
        if (FUnknownPrivate::iidEqual (queriedId, Vst::IConnectionPoint::iid) || FUnknownPrivate::iidEqual (queriedId, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Vst::IConnectionPoint*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++refCount; }

    uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;

        if (remaining == 0)
            delete this;

        return remaining;
    }

    // The peer is fixed at construction, so connecting and disconnecting are accepted without
    // effect.
    tresult PLUGIN_API connect (Vst::IConnectionPoint*) override { return kResultTrue; }
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint*) override { return kResultTrue; }
    tresult PLUGIN_API notify (Vst::IMessage* message) override { return destination->notify (message); }

private:
    std::atomic<uint32> refCount {1};
    IPtr<Vst::IConnectionPoint> destination;
};
} // namespace

// Any failed step sets error and returns with ready still false. The accessors dereference their
// parts unchecked, so callers must ask isReady() first.
PluginInstance::PluginInstance (Vst3Module& module, Connection connection, IPtr<Vst::IComponentHandler> hostHandler)
    : hostApplication (std::make_unique<Vst::HostApplication>())
    , hostContext (static_cast<FUnknown*> (hostApplication.get()))
    , handler (owned (new RestartRecorder()))
    , givenHandler (std::move (hostHandler))
{
    auto& factory = module.getFactory();
    const auto componentClass = module.findClass (kVstAudioEffectClass);

    if (!componentClass.has_value())
    {
        error = "no audio module class";
        return;
    }

    Vst::IComponent* createdComponent = nullptr;
    factory.createInstance (componentClass->toTUID(), Vst::IComponent::iid, reinterpret_cast<void**> (&createdComponent));
    // createInstance hands over a reference that is already counted; owned() takes it without
    // adding one.
    componentPart = owned (createdComponent);

    if (componentPart == nullptr || componentPart->initialize (hostContext) != kResultOk)
    {
        error = "the audio module could not be created or initialised";
        return;
    }

    processorPart = queryVst3<Vst::IAudioProcessor> (componentPart);

    TUID controllerClass;
    Vst::IEditController* createdController = nullptr;

    // If the component names no controller class, createdController stays null and the check below
    // reports it.
    if (componentPart->getControllerClassId (controllerClass) == kResultOk)
        factory.createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&createdController));

    controllerPart = owned (createdController);

    if (processorPart == nullptr || controllerPart == nullptr || controllerPart->initialize (hostContext) != kResultOk)
    {
        error = "no audio processor, or the edit controller could not be created or initialised";
        return;
    }

    // With a handler from the caller, the plug-in's restart requests go there and the recorder
    // sees none of them.
    controllerPart->setComponentHandler (givenHandler != nullptr ? givenHandler.get() : static_cast<Vst::IComponentHandler*> (handler.get()));
    // Set before connecting, so that a restart request raised from then on can already have its
    // latency read.
    handler->watch (processorPart);
    // The lambda holds a plain pointer, so the destructor has to clear it before the controller
    // goes.
    handler->setHostIdle ([controller = controllerPart.get()]
                          { controller->getParameterCount(); });
    connect (connection);

    // Hosts bring the controller up to date with the component's state.
    HostStream* state = new HostStream();
    componentPart->getState (state);
    // getState leaves the position behind the last byte written; without the rewind the controller
    // would read nothing.
    state->seek (0, IBStream::kIBSeekSet, nullptr);
    controllerPart->setComponentState (state);
    state->release();

    ready = componentPoint != nullptr && controllerPoint != nullptr;
}

// Also runs after a constructor that stopped halfway, hence the null checks. The parts are
// disconnected before either is terminated.
PluginInstance::~PluginInstance()
{
    if (active)
        deactivate();

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (toController);
        controllerPoint->disconnect (toComponent);
    }

    // From here on a late restart request no longer queries the processor, and idling no longer
    // calls the controller.
    handler->watch (nullptr);
    handler->setHostIdle (nullptr);

    if (controllerPart != nullptr)
    {
        controllerPart->setComponentHandler (nullptr);
        controllerPart->terminate();
    }

    if (componentPart != nullptr)
        componentPart->terminate();
}

void PluginInstance::connect (Connection connection)
{
    componentPoint = queryVst3<Vst::IConnectionPoint> (componentPart);
    controllerPoint = queryVst3<Vst::IConnectionPoint> (controllerPart);

    if (componentPoint == nullptr || controllerPoint == nullptr)
        return;

    if (connection == Connection::direct)
    {
        toController = controllerPoint;
        toComponent = componentPoint;
    }
    else
    {
        // Each proxy is named after the side it leads to: the component is given toController,
        // which forwards to the controller's point.
        toController = owned (static_cast<Vst::IConnectionPoint*> (new ConnectionProxy (controllerPoint)));
        toComponent = owned (static_cast<Vst::IConnectionPoint*> (new ConnectionProxy (componentPoint)));
    }

    // Both ends are ready before the first connect call, since a part may send a message as soon
    // as it is connected.
    componentPoint->connect (toController);
    controllerPoint->connect (toComponent);
}

// VST3 allows setupProcessing only while the component is inactive, so an active instance is
// switched off first. If the setup is refused, it stays inactive.
bool PluginInstance::activate (double sampleRate, int32 blockSize)
{
    if (active)
        deactivate();

    // The framework processes a bus only once the host has activated it.
    for (const auto direction : {Vst::kInput, Vst::kOutput})
        for (int32 bus = 0; bus < componentPart->getBusCount (Vst::kAudio, direction); ++bus)
            componentPart->activateBus (Vst::kAudio, direction, bus, true);

    Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, blockSize, sampleRate};

    if (processorPart->setupProcessing (setup) != kResultOk)
        return false;

    active = componentPart->setActive (true) == kResultOk;
    return active;
}

void PluginInstance::deactivate()
{
    componentPart->setActive (false);
    active = false;
}

// Tells the controller alone; the edit shows up in saveState() only if the plug-in itself passes
// it on to its component.
void PluginInstance::editParameter (Vst::ParamID id, Vst::ParamValue normalized)
{
    controllerPart->setParamNormalized (id, normalized);
}

// Returns a copy, because the stream and its bytes go when the function ends.
std::vector<char> PluginInstance::saveState()
{
    IPtr<HostStream> stream = owned (new HostStream());
    componentPart->getState (stream);
    return stream->getBytes();
}

// The result is the component's alone. The controller is given the same bytes afterwards, even if
// the component refused them.
tresult PluginInstance::loadState (const std::vector<char>& bytes)
{
    IPtr<HostStream> stream = owned (new HostStream (bytes));
    const auto result = componentPart->setState (stream);

    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    controllerPart->setComponentState (stream);
    return result;
}
