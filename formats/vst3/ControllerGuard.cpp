/*
 * Puts an object of its own between a host and the framework's edit controller, and a HostCallGate
 * between the framework and the host's component handler. Host calls come in through the
 * interfaces queryInterface answers and are forwarded, many inside a HostCallScope; calls in the
 * other direction go through the gate, as the framework is given that and not the handler.
 * setComponentHandler makes the gate, and it is closed when the handler is replaced, when the
 * controller terminates and when this object is destroyed. wrap must succeed first, as the
 * forwarding methods count on the interfaces it collects.
 */
#include "ControllerGuard.h"

#include "HostCallScope.h"

namespace vantrel::vst3
{
using namespace Steinberg;

namespace
{
    // Turns both a refusal and a null result into null. On success the reference counted by
    // queryInterface passes to the returned pointer.
    template <typename Interface>
    IPtr<Interface> queryFramework (Vst::IEditController& controller)
    {
        void* result = nullptr;

        if (controller.queryInterface (Interface::iid, &result) != kResultOk || result == nullptr)
            return nullptr;

        return owned (static_cast<Interface*> (result));
    }

    using Kind = HostCallScope::Kind;
} // namespace

// Takes over the caller's reference to the framework, also when it returns null for a framework
// that lacks an interface. The caller must not release it again in that case.
ControllerGuard* ControllerGuard::wrap (Vst::IEditController* framework)
{
    if (framework == nullptr)
        return nullptr;

    auto* guard = new ControllerGuard();
    guard->controller = owned (framework);
    guard->controller2 = queryFramework<Vst::IEditController2> (*framework);
    guard->connection = queryFramework<Vst::IConnectionPoint> (*framework);
    guard->midiMapping = queryFramework<Vst::IMidiMapping> (*framework);
    guard->units = queryFramework<Vst::IUnitInfo> (*framework);
    guard->channelContext = queryFramework<Vst::ChannelContext::IInfoListener> (*framework);

    // The five queried interfaces are required together, because the methods below use them
    // without a test. One missing, say IMidiMapping, refuses the whole controller.
    if (guard->controller2 == nullptr || guard->connection == nullptr || guard->midiMapping == nullptr || guard->units == nullptr || guard->channelContext == nullptr)
    {
        // Release, not delete, is used here too: it drops the guard's only reference, and the
        // destructor gives back what was collected so far.
        guard->release();
        return nullptr;
    }

    return guard;
}

// Covers a host that lets go without calling terminate. The framework may hold the gate longer
// than this object lives, so dropping the pointer would not be enough. After a terminate this
// closes the same gate again, so close has to accept a second call.
ControllerGuard::~ControllerGuard()
{
    if (gate != nullptr)
        gate->close();
}

tresult PLUGIN_API ControllerGuard::queryInterface (const TUID queriedId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    // Counts the reference on this object, then stores the pointer for the exact base class asked
    // for. The fallthrough at the end differs: there the framework's object does its own counting.
    const auto answer = [this, obj] (auto* self) -> tresult
    {
        addRef();
        *obj = self;
        return kResultOk;
    };

    // Asking for FUnknown gives the IEditController base whichever interface the question came
    // through, so the object keeps one identity. IPluginBase is a base of IEditController and
    // needs no cast of its own.
    if (FUnknownPrivate::iidEqual (queriedId, FUnknown::iid) || FUnknownPrivate::iidEqual (queriedId, IPluginBase::iid) || FUnknownPrivate::iidEqual (queriedId, Vst::IEditController::iid))
        return answer (static_cast<Vst::IEditController*> (this));

    if (FUnknownPrivate::iidEqual (queriedId, Vst::IEditController2::iid))
        return answer (static_cast<Vst::IEditController2*> (this));

    if (FUnknownPrivate::iidEqual (queriedId, Vst::IConnectionPoint::iid))
        return answer (static_cast<Vst::IConnectionPoint*> (this));

    if (FUnknownPrivate::iidEqual (queriedId, Vst::IMidiMapping::iid))
        return answer (static_cast<Vst::IMidiMapping*> (this));

    if (FUnknownPrivate::iidEqual (queriedId, Vst::IUnitInfo::iid))
        return answer (static_cast<Vst::IUnitInfo*> (this));

    if (FUnknownPrivate::iidEqual (queriedId, Vst::ChannelContext::IInfoListener::iid))
        return answer (static_cast<Vst::ChannelContext::IInfoListener*> (this));

    // The framework's component asks the controller it is connected to for the framework's
    // own controller object this way.
    return controller->queryInterface (queriedId, obj);
}

uint32 PLUGIN_API ControllerGuard::addRef()
{
    return ++refCount;
}

// Nothing may touch a member after the delete, hence the local for the return value.
uint32 PLUGIN_API ControllerGuard::release()
{
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API ControllerGuard::initialize (FUnknown* context)
{
    const HostCallScope scope;
    return controller->initialize (context);
}

tresult PLUGIN_API ControllerGuard::terminate()
{
    const HostCallScope scope;
    // Runs before the gate is closed, so what the framework tells the host while shutting down can
    // still pass. The result is kept because closing follows.
    const auto result = controller->terminate();

    // After terminate the host may release its handler; nothing more goes to it.
    if (gate != nullptr)
        gate->close();

    return result;
}

tresult PLUGIN_API ControllerGuard::setComponentState (IBStream* state)
{
    // The framework's controller reads the processor here and asks the host to reread every
    // parameter: a state load, whose restarts the host must not get before it returns.
    const HostCallScope scope (Kind::loadsState);
    return controller->setComponentState (state);
}

// The controller's own state, apart from the component's state that setComponentState receives.
// Both count as state loads.
tresult PLUGIN_API ControllerGuard::setState (IBStream* state)
{
    const HostCallScope scope (Kind::loadsState);
    return controller->setState (state);
}

tresult PLUGIN_API ControllerGuard::getState (IBStream* state)
{
    const HostCallScope scope;
    return controller->getState (state);
}

// Even plain queries such as this open a scope here, while many of the component's queries do not.
// Check each method before moving a call in or out of one.
int32 PLUGIN_API ControllerGuard::getParameterCount()
{
    const HostCallScope scope;
    return controller->getParameterCount();
}

tresult PLUGIN_API ControllerGuard::getParameterInfo (int32 paramIndex, Vst::ParameterInfo& info)
{
    const HostCallScope scope;
    return controller->getParameterInfo (paramIndex, info);
}

tresult PLUGIN_API ControllerGuard::getParamStringByValue (Vst::ParamID id, Vst::ParamValue valueNormalized, Vst::String128 string)
{
    const HostCallScope scope;
    return controller->getParamStringByValue (id, valueNormalized, string);
}

tresult PLUGIN_API ControllerGuard::getParamValueByString (Vst::ParamID id, Vst::TChar* string, Vst::ParamValue& valueNormalized)
{
    const HostCallScope scope;
    return controller->getParamValueByString (id, string, valueNormalized);
}

// This conversion and its inverse below are forwarded without a scope, unlike the text conversions
// above.
Vst::ParamValue PLUGIN_API ControllerGuard::normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    return controller->normalizedParamToPlain (id, valueNormalized);
}

Vst::ParamValue PLUGIN_API ControllerGuard::plainParamToNormalized (Vst::ParamID id, Vst::ParamValue plainValue)
{
    return controller->plainParamToNormalized (id, plainValue);
}

Vst::ParamValue PLUGIN_API ControllerGuard::getParamNormalized (Vst::ParamID id)
{
    const HostCallScope scope;
    return controller->getParamNormalized (id);
}

// Takes the kind that ComponentGuard uses for switching on, not the plain one: a new value can set
// work going in the module.
tresult PLUGIN_API ControllerGuard::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    const HostCallScope scope (Kind::startsWork);
    return controller->setParamNormalized (id, value);
}

// Moves the framework from one host handler to the next. With handler A set and B arriving, A's
// gate is closed, B gets a new gate and the framework is given that. With null arriving, A's gate
// is closed and the framework is given null.
tresult PLUGIN_API ControllerGuard::setComponentHandler (Vst::IComponentHandler* handler)
{
    const HostCallScope scope;

    // Comes before the assignment, which loses this pointer to the old gate. The framework still
    // holds that gate until the call below, and it must no longer lead to the earlier handler.
    if (gate != nullptr)
        gate->close();

    gate = handler != nullptr ? HostCallGate::create (*handler) : nullptr;
    return controller->setComponentHandler (gate);
}

// The view goes to the host as the framework made it, so later calls on it do not pass through
// this object. The scope covers only its creation.
IPlugView* PLUGIN_API ControllerGuard::createView (FIDString name)
{
    const HostCallScope scope;
    return controller->createView (name);
}

// This and the next two methods belong to IEditController2, so they go through the separate
// pointer for it.
tresult PLUGIN_API ControllerGuard::setKnobMode (Vst::KnobMode mode)
{
    const HostCallScope scope;
    return controller2->setKnobMode (mode);
}

tresult PLUGIN_API ControllerGuard::openHelp (TBool onlyCheck)
{
    const HostCallScope scope;
    return controller2->openHelp (onlyCheck);
}

tresult PLUGIN_API ControllerGuard::openAboutBox (TBool onlyCheck)
{
    const HostCallScope scope;
    return controller2->openAboutBox (onlyCheck);
}

// The framework gets the other side as the host passed it. If that is a ComponentGuard, requests
// for private interfaces are answered by the last line of its queryInterface.
tresult PLUGIN_API ControllerGuard::connect (Vst::IConnectionPoint* other)
{
    const HostCallScope scope;
    return connection->connect (other);
}

tresult PLUGIN_API ControllerGuard::disconnect (Vst::IConnectionPoint* other)
{
    const HostCallScope scope;
    return connection->disconnect (other);
}

tresult PLUGIN_API ControllerGuard::notify (Vst::IMessage* message)
{
    const HostCallScope scope;
    return connection->notify (message);
}

tresult PLUGIN_API ControllerGuard::getMidiControllerAssignment (int32 busIndex, int16 channel, Vst::CtrlNumber midiControllerNumber, Vst::ParamID& id)
{
    return midiMapping->getMidiControllerAssignment (busIndex, channel, midiControllerNumber, id);
}

int32 PLUGIN_API ControllerGuard::getUnitCount()
{
    const HostCallScope scope;
    return units->getUnitCount();
}

// Opens no scope, though the count above and the program list queries below do.
tresult PLUGIN_API ControllerGuard::getUnitInfo (int32 unitIndex, Vst::UnitInfo& info)
{
    return units->getUnitInfo (unitIndex, info);
}

int32 PLUGIN_API ControllerGuard::getProgramListCount()
{
    const HostCallScope scope;
    return units->getProgramListCount();
}

tresult PLUGIN_API ControllerGuard::getProgramListInfo (int32 listIndex, Vst::ProgramListInfo& info)
{
    const HostCallScope scope;
    return units->getProgramListInfo (listIndex, info);
}

tresult PLUGIN_API ControllerGuard::getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name)
{
    const HostCallScope scope;
    return units->getProgramName (listId, programIndex, name);
}

tresult PLUGIN_API ControllerGuard::getProgramInfo (Vst::ProgramListID listId, int32 programIndex, Vst::CString attributeId, Vst::String128 attributeValue)
{
    return units->getProgramInfo (listId, programIndex, attributeId, attributeValue);
}

tresult PLUGIN_API ControllerGuard::hasProgramPitchNames (Vst::ProgramListID listId, int32 programIndex)
{
    return units->hasProgramPitchNames (listId, programIndex);
}

tresult PLUGIN_API ControllerGuard::getProgramPitchName (Vst::ProgramListID listId, int32 programIndex, int16 midiPitch, Vst::String128 name)
{
    return units->getProgramPitchName (listId, programIndex, midiPitch, name);
}

Vst::UnitID PLUGIN_API ControllerGuard::getSelectedUnit()
{
    return units->getSelectedUnit();
}

tresult PLUGIN_API ControllerGuard::selectUnit (Vst::UnitID unitId)
{
    const HostCallScope scope;
    return units->selectUnit (unitId);
}

tresult PLUGIN_API ControllerGuard::getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel, Vst::UnitID& unitId)
{
    return units->getUnitByBus (type, dir, busIndex, channel, unitId);
}

// Loads data from a stream, so it takes the same kind as the two state setters above.
tresult PLUGIN_API ControllerGuard::setUnitProgramData (int32 listOrUnitId, int32 programIndex, IBStream* data)
{
    const HostCallScope scope (Kind::loadsState);
    return units->setUnitProgramData (listOrUnitId, programIndex, data);
}

tresult PLUGIN_API ControllerGuard::setChannelContextInfos (Vst::IAttributeList* list)
{
    const HostCallScope scope;
    return channelContext->setChannelContextInfos (list);
}
} // namespace vantrel::vst3
