// The module's LV2 entry points. They hand out the framework binding's descriptors with its
// run callback replaced by ours (Lv2Instance.h): the binding's takes the processor's callback
// lock every block, applies a host's parameter change on the audio thread (whose listeners lock
// and allocate) and grows its buffer whenever a block is longer than the one before. The
// instantiation reads the host's options itself (Lv2Options.h), and the state restore is ours
// (Lv2State.h). Everything else (the Turtle, saving state, the editor) is the framework's.

#include "Lv2Instance.h"
#include "Lv2MessageThreadLock.h"
#include "Lv2Options.h"
#include "Lv2State.h"

#include <Lv2Client.h>

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <exception>
#include <vector>

namespace
{
using vantrel::lv2::Instance;

Instance& instance (LV2_Handle handle) noexcept { return *static_cast<Instance*> (handle); }

const LV2_Descriptor& framework() noexcept { return *vantrelFrameworkLv2Descriptor (0); }

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    const auto& binding = framework();

    // The binding refuses hosts' options it cannot read and asserts on them: it is given a copy
    // it can, with the block length this instance is prepared for.
    const vantrel::lv2::FrameworkFeatures forFramework (features);
    if (forFramework.getMap() == nullptr)
        return nullptr;

    auto* handle = binding.instantiate (&binding, sampleRate, bundlePath, forFramework.get());

    if (handle == nullptr)
        return nullptr;

    try
    {
        // The framework prepared the processor for this length; longer blocks go in pieces.
        auto& processor = vantrel::framework::lv2ProcessorOf (handle);
        return new Instance (handle, processor, *forFramework.getMap(), forFramework.getMaxBlock());
    }
    catch (const std::exception&)
    {
        // Out of memory or descriptors: no instance.
        binding.cleanup (handle);
        return nullptr;
    }
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    instance (handle).connect (port, data);
    framework().connect_port (instance (handle).getFrameworkHandle(), port, data);
}

void activate (LV2_Handle handle) { framework().activate (instance (handle).getFrameworkHandle()); }

void run (LV2_Handle handle, uint32_t frames) { instance (handle).run (frames); }

void deactivate (LV2_Handle handle) { framework().deactivate (instance (handle).getFrameworkHandle()); }

void cleanup (LV2_Handle handle)
{
    auto* ours = &instance (handle);
    auto* frameworkHandle = ours->getFrameworkHandle();

    // The host's thread takes the processor apart while the message thread may be running one
    // of its updates (a restore on a host thread posts one); under the message thread's lock it
    // is not. Held until the lock is released, the last instance stops the message thread and
    // the framework only then.
    const auto hold = vantrel::framework::holdLv2Framework();
    const vantrel::lv2::MessageThreadLock lock;

    // Ours first: it leaves the processor and the message thread before they go.
    delete ours;
    framework().cleanup (frameworkHandle);
}

const LV2_State_Interface* frameworkState()
{
    return static_cast<const LV2_State_Interface*> (framework().extension_data (LV2_STATE__interface));
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags, const LV2_Feature* const* features)
{
    // A value the host sent just before is part of what it saves.
    instance (handle).getParameters().applyHostValues();
    return frameworkState()->save (instance (handle).getFrameworkHandle(), store, state, flags, features);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
    // Applied first, so that a value sent before the restore cannot land after it.
    auto& ours = instance (handle);
    ours.getParameters().applyHostValues();

    // Ours, not the binding's (see Lv2State.h); the binding's restore holds nothing else.
    const auto status = vantrel::lv2::restoreState (ours.getProcessor(), ours.getMap(), ours.getNumberUrids(), retrieve, state);

    if (status == LV2_STATE_SUCCESS)
        ours.getParameters().announceAll();

    return status;
}

const void* extensionData (const char* uri)
{
    // The state interface is handed our instance; everything else takes no instance.
    static const LV2_State_Interface state {saveState, restoreState};

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return frameworkState() != nullptr ? &state : nullptr;

    return framework().extension_data (uri);
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath, LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // The host gives the editor our instance; the framework's editor wants its own.
    std::vector<LV2_Feature> copies;
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
    {
        copies.push_back (**feature);
        if (std::strcmp (copies.back().URI, LV2_INSTANCE_ACCESS_URI) == 0 && copies.back().data != nullptr)
            copies.back().data = instance (copies.back().data).getFrameworkHandle();
    }

    std::vector<const LV2_Feature*> list;
    for (const auto& feature : copies)
        list.push_back (&feature);
    list.push_back (nullptr);

    const auto* ui = vantrelFrameworkLv2UiDescriptor (0);
    return ui->instantiate (ui, pluginUri, bundlePath, write, controller, widget, list.data());
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0 || vantrelFrameworkLv2Descriptor (0) == nullptr)
        return nullptr;

    static const LV2_Descriptor descriptor {framework().URI, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto* ui = vantrelFrameworkLv2UiDescriptor (index);
    if (ui == nullptr)
        return nullptr;

    static const LV2UI_Descriptor descriptor = [ui]
    {
        auto ours = *ui;
        ours.instantiate = instantiateUi;
        return ours;
    }();
    return &descriptor;
}
