/*
 * Stands between a host and the framework's component: wrap builds the object, queryInterface
 * hands the host pointers to it, and calls then go on to the framework through five references
 * collected once at the start. Two of the forwarded calls change what the framework receives:
 * setState passes a checked copy of the state, and process swaps in parameter changes within range
 * for the length of one block. Many of the others open a HostCallScope first, whose kind tells a
 * plain call from one that loads state or starts work. The reference count decides when the
 * framework's references are given back.
 */
#include "ComponentGuard.h"

#include "HostCallScope.h"
#include "StateStream.h"
#include "StoredState.h"

#include <nivra/StateRestore.h>

namespace vantrel::vst3
{
using namespace Steinberg;

namespace
{
    // Asks the framework's component for one more interface. A refusal and a null result both come
    // back as null, so wrap needs to test only the pointer.
    template <typename Interface>
    IPtr<Interface> queryFramework (Vst::IComponent& component)
    {
        void* result = nullptr;

        if (component.queryInterface (Interface::iid, &result) != kResultOk || result == nullptr)
            return nullptr;

        // A successful queryInterface has already counted a reference for its caller. owned takes
        // that one over; adding another here would keep the framework alive for good.
        return owned (static_cast<Interface*> (result));
    }

    using Kind = HostCallScope::Kind;
} // namespace

// The guard returned has a count of one, which belongs to the caller. The interfaces are fetched
// once here, so the forwarding methods use them without a null test.
ComponentGuard* ComponentGuard::wrap (Vst::IComponent* framework, juce::AudioProcessor* audioProcessor)
{
    if (framework == nullptr)
        return nullptr;

    auto* guard = new ComponentGuard();
    guard->audioProcessor = audioProcessor;
    // Held before the queries, so that from here on deleting the guard also releases the
    // framework.
    guard->component = owned (framework);
    guard->processor = queryFramework<Vst::IAudioProcessor> (*framework);
    guard->units = queryFramework<Vst::IUnitInfo> (*framework);
    guard->connection = queryFramework<Vst::IConnectionPoint> (*framework);
    guard->contextRequirements = queryFramework<Vst::IProcessContextRequirements> (*framework);

    // audioProcessor is left out of this test: it may be null, and setState then skips the check
    // that needs it.
    if (guard->processor == nullptr || guard->units == nullptr || guard->connection == nullptr || guard->contextRequirements == nullptr)
    {
        // Takes the count from one to zero, which deletes the guard, and its IPtr members give
        // back what they hold. If only IUnitInfo were lacking, four references would go back: the
        // one passed in and three from the queries.
        guard->release();
        return nullptr;
    }

    return guard;
}

tresult PLUGIN_API ComponentGuard::queryInterface (const TUID queriedId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    // self is already cast to one base class, because the bases lie at different addresses inside
    // the object. Storing a plain this as void* could give the caller the wrong function table.
    const auto answer = [this, obj] (auto* self) -> tresult
    {
        addRef();
        *obj = self;
        return kResultOk;
    };

    // FUnknown is a base of each interface inherited here, so one path has to be picked, and the
    // same one each time: callers compare FUnknown pointers to tell whether two interfaces are one
    // object. IPluginBase is a base of IComponent and shares its cast.
    if (FUnknownPrivate::iidEqual (queriedId, FUnknown::iid) || FUnknownPrivate::iidEqual (queriedId, IPluginBase::iid) || FUnknownPrivate::iidEqual (queriedId, Vst::IComponent::iid))
        return answer (static_cast<Vst::IComponent*> (this));

    if (FUnknownPrivate::iidEqual (queriedId, Vst::IAudioProcessor::iid))
        return answer (static_cast<Vst::IAudioProcessor*> (this));

    if (FUnknownPrivate::iidEqual (queriedId, Vst::IUnitInfo::iid))
        return answer (static_cast<Vst::IUnitInfo*> (this));

    if (FUnknownPrivate::iidEqual (queriedId, Vst::IConnectionPoint::iid))
        return answer (static_cast<Vst::IConnectionPoint*> (this));

    if (FUnknownPrivate::iidEqual (queriedId, Vst::IProcessContextRequirements::iid))
        return answer (static_cast<Vst::IProcessContextRequirements*> (this));

    // The framework's controller asks the component it is connected to for the framework's
    // own processor object this way.
    return component->queryInterface (queriedId, obj);
}

uint32 PLUGIN_API ComponentGuard::addRef()
{
    return ++refCount;
}

// The new count is kept in a local, as the member is gone after the delete. The decrement is
// atomic, so of two threads releasing at once just one sees zero.
uint32 PLUGIN_API ComponentGuard::release()
{
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

// The scope is a local, so it ends after the framework has returned. The other scoped methods rely
// on the same order.
tresult PLUGIN_API ComponentGuard::initialize (FUnknown* context)
{
    const HostCallScope scope;
    return component->initialize (context);
}

tresult PLUGIN_API ComponentGuard::terminate()
{
    const HostCallScope scope;
    return component->terminate();
}

tresult PLUGIN_API ComponentGuard::getControllerClassId (TUID classId)
{
    return component->getControllerClassId (classId);
}

tresult PLUGIN_API ComponentGuard::setIoMode (Vst::IoMode mode)
{
    const HostCallScope scope;
    return component->setIoMode (mode);
}

int32 PLUGIN_API ComponentGuard::getBusCount (Vst::MediaType type, Vst::BusDirection dir)
{
    return component->getBusCount (type, dir);
}

// A query without a scope; the framework writes its answer straight into the host's structure.
tresult PLUGIN_API ComponentGuard::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus)
{
    return component->getBusInfo (type, dir, index, bus);
}

tresult PLUGIN_API ComponentGuard::getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo)
{
    return component->getRoutingInfo (inInfo, outInfo);
}

tresult PLUGIN_API ComponentGuard::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    const HostCallScope scope;
    return component->activateBus (type, dir, index, state);
}

tresult PLUGIN_API ComponentGuard::setActive (TBool state)
{
    // Preparing recomputes the latency; the framework reports that from its message thread.
    const HostCallScope scope (state ? Kind::startsWork : Kind::plain);
    return component->setActive (state);
}

// Each refusal returns before the framework is called. A null stream gives kInvalidArgument, a
// state that fails a check kResultFalse.
tresult PLUGIN_API ComponentGuard::setState (IBStream* state)
{
    const HostCallScope scope (Kind::loadsState);
    if (state == nullptr)
        return kInvalidArgument;

    // The framework gets exactly the bytes that were checked, not a second read of the
    // host's stream.
    const auto stored = StoredState::read (*state, nivra::maximumStateBytes);

    if (!stored.has_value() || !stored->isWhole())
        return kResultFalse;

    // Only the processor's part, at the front of the bytes, is tried here. With 1000 bytes stored
    // and a blob size of 960, the processor is asked about the first 960, while the framework
    // later gets all 1000.
    if (audioProcessor != nullptr && !nivra::canRestoreState (*audioProcessor, stored->getBytes().data(), stored->processorBlobSize()))
        return kResultFalse;

    // owned takes over the new stream's first reference, so it is released on return unless the
    // framework has added its own. stored is declared earlier and so outlives this pointer.
    const IPtr<IBStream> checked = owned (static_cast<IBStream*> (new StateStream (stored->getBytes())));
    return component->setState (checked);
}

tresult PLUGIN_API ComponentGuard::getState (IBStream* state)
{
    const HostCallScope scope;
    return component->getState (state);
}

tresult PLUGIN_API ComponentGuard::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns, Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    const HostCallScope scope;
    return processor->setBusArrangements (inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API ComponentGuard::getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr)
{
    return processor->getBusArrangement (dir, index, arr);
}

tresult PLUGIN_API ComponentGuard::canProcessSampleSize (int32 symbolicSampleSize)
{
    return processor->canProcessSampleSize (symbolicSampleSize);
}

uint32 PLUGIN_API ComponentGuard::getLatencySamples()
{
    return processor->getLatencySamples();
}

tresult PLUGIN_API ComponentGuard::setupProcessing (Vst::ProcessSetup& setup)
{
    const HostCallScope scope;
    return processor->setupProcessing (setup);
}

tresult PLUGIN_API ComponentGuard::setProcessing (TBool state)
{
    return processor->setProcessing (state);
}

tresult PLUGIN_API ComponentGuard::process (Vst::ProcessData& data)
{
    // The framework reads the host's parameter values unchecked; it gets them within range.
    auto* hostChanges = data.inputParameterChanges;
    // The replacement belongs to this object and serves one block at a time.
    data.inputParameterChanges = inputChanges.guard (hostChanges, data.numSamples);
    const auto result = processor->process (data);
    // data is the host's structure, so its own pointer goes back before the host sees it again.
    data.inputParameterChanges = hostChanges;
    return result;
}

uint32 PLUGIN_API ComponentGuard::getTailSamples()
{
    return processor->getTailSamples();
}

int32 PLUGIN_API ComponentGuard::getUnitCount()
{
    return units->getUnitCount();
}

tresult PLUGIN_API ComponentGuard::getUnitInfo (int32 unitIndex, Vst::UnitInfo& info)
{
    return units->getUnitInfo (unitIndex, info);
}

int32 PLUGIN_API ComponentGuard::getProgramListCount()
{
    return units->getProgramListCount();
}

tresult PLUGIN_API ComponentGuard::getProgramListInfo (int32 listIndex, Vst::ProgramListInfo& info)
{
    return units->getProgramListInfo (listIndex, info);
}

tresult PLUGIN_API ComponentGuard::getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name)
{
    return units->getProgramName (listId, programIndex, name);
}

tresult PLUGIN_API ComponentGuard::getProgramInfo (Vst::ProgramListID listId, int32 programIndex, Vst::CString attributeId, Vst::String128 attributeValue)
{
    return units->getProgramInfo (listId, programIndex, attributeId, attributeValue);
}

tresult PLUGIN_API ComponentGuard::hasProgramPitchNames (Vst::ProgramListID listId, int32 programIndex)
{
    return units->hasProgramPitchNames (listId, programIndex);
}

tresult PLUGIN_API ComponentGuard::getProgramPitchName (Vst::ProgramListID listId, int32 programIndex, int16 midiPitch, Vst::String128 name)
{
    return units->getProgramPitchName (listId, programIndex, midiPitch, name);
}

Vst::UnitID PLUGIN_API ComponentGuard::getSelectedUnit()
{
    return units->getSelectedUnit();
}

tresult PLUGIN_API ComponentGuard::selectUnit (Vst::UnitID unitId)
{
    const HostCallScope scope;
    return units->selectUnit (unitId);
}

tresult PLUGIN_API ComponentGuard::getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel, Vst::UnitID& unitId)
{
    return units->getUnitByBus (type, dir, busIndex, channel, unitId);
}

// The scope is of the same kind as in setState, though the data is that of one program or unit.
tresult PLUGIN_API ComponentGuard::setUnitProgramData (int32 listOrUnitId, int32 programIndex, IBStream* data)
{
    const HostCallScope scope (Kind::loadsState);
    return units->setUnitProgramData (listOrUnitId, programIndex, data);
}

tresult PLUGIN_API ComponentGuard::connect (Vst::IConnectionPoint* other)
{
    const HostCallScope scope;
    return connection->connect (other);
}

tresult PLUGIN_API ComponentGuard::disconnect (Vst::IConnectionPoint* other)
{
    const HostCallScope scope;
    return connection->disconnect (other);
}

tresult PLUGIN_API ComponentGuard::notify (Vst::IMessage* message)
{
    const HostCallScope scope;
    return connection->notify (message);
}

// Has to be the framework's answer, since process hands the context on to the framework.
uint32 PLUGIN_API ComponentGuard::getProcessContextRequirements()
{
    return contextRequirements->getProcessContextRequirements();
}
} // namespace vantrel::vst3
