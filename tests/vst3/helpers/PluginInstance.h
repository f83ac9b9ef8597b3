#pragma once

#include "RestartRecorder.h"
#include "Vst3Module.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <memory>
#include <string>
#include <vector>

namespace Steinberg::Vst
{
class HostApplication;
} // namespace Steinberg::Vst

/** Queries an interface of a VST3 object; null if it has none. */
template <typename Interface>
Steinberg::IPtr<Interface> queryVst3 (Steinberg::FUnknown* object)
{
    Interface* result = nullptr;

    if (object == nullptr || object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != Steinberg::kResultOk)
        return nullptr;

    return Steinberg::owned (result);
}

/**
    One plug-in instance set up as a host sets it up: the audio module created from the
    factory and initialised, its edit controller created from the class ID it names,
    initialised and given the host's component handler, the two connected and the
    component's state handed to the controller. Destruction tears it down in reverse.
*/
class PluginInstance final
{
public:
    /** Direct: each side gets the other's connection point. Proxied: each side gets a host
        object that only forwards messages, as hosts that run the parts apart do. */
    enum class Connection
    {
        direct,
        proxied
    };

    /** The controller gets hostHandler as the host's component handler when one is given,
        otherwise the restart recorder. */
    explicit PluginInstance (Vst3Module& module, Connection connection = Connection::direct, Steinberg::IPtr<Steinberg::Vst::IComponentHandler> hostHandler = nullptr);
    ~PluginInstance();

    bool isReady() const noexcept { return ready; }
    const std::string& getError() const noexcept { return error; }

    Steinberg::Vst::IComponent& component() const noexcept { return *componentPart; }
    Steinberg::Vst::IAudioProcessor& processor() const noexcept { return *processorPart; }
    Steinberg::Vst::IEditController& controller() const noexcept { return *controllerPart; }
    RestartRecorder& restarts() const noexcept { return *handler; }

    /** Activates every audio bus, calls setupProcessing with the rate and block size, then
        setActive (true); deactivates first when active. */
    bool activate (double sampleRate, Steinberg::int32 blockSize = 512);
    void deactivate();

    /** The user moves a parameter in the host's own editor: the host tells the controller. */
    void editParameter (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalized);

    std::vector<char> saveState();

    /** Loads into the audio module, then hands the module's state to the controller. */
    Steinberg::tresult loadState (const std::vector<char>& bytes);

private:
    void connect (Connection connection);

    // The SDK's host application object does not count references; it is deleted here, after
    // the plug-in's parts are gone.
    std::unique_ptr<Steinberg::Vst::HostApplication> hostApplication;
    Steinberg::IPtr<Steinberg::FUnknown> hostContext;
    Steinberg::IPtr<RestartRecorder> handler;
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler> givenHandler;
    Steinberg::IPtr<Steinberg::Vst::IComponent> componentPart;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorPart;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPart;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> toController, toComponent;
    bool active = false, ready = false;
    std::string error;
};
