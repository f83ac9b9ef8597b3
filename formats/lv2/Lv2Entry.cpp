// The module's LV2 entry points. They hand out the framework binding's descriptors with its
// run callback replaced by ours: the binding's takes the processor's callback lock every block,
// applies a host's parameter change on the audio thread (whose listeners lock and allocate) and
// grows its buffer whenever a block is longer than the one before. The instantiation reads the
// host's options itself (Lv2Options.h), and the state restore is ours (Lv2State.h). Everything
// else (the Turtle, saving state, the editor) is the framework's.

#include "Lv2MessageThreadLock.h"
#include "Lv2NotifyWriter.h"
#include "Lv2Options.h"
#include "Lv2PatchReader.h"
#include "Lv2PatchUrids.h"
#include "Lv2State.h"

#include <nivra/ConstructionRecord.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The framework binding's entry points, renamed where it is compiled (Lv2Client.cpp).
extern "C" const LV2_Descriptor* vantrelFrameworkLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* vantrelFrameworkLv2UiDescriptor (uint32_t index);

namespace vantrel::lv2
{
// In the binding's source: keeps the framework and its message thread running while held.
std::shared_ptr<void> holdFramework();
} // namespace vantrel::lv2

namespace
{
// Set while a host's value is applied, so the plug-in does not echo it back to the host.
thread_local bool applyingHostValue = false;

/** One parameter's traffic in both directions, passed between threads through atomics. */
struct ParameterSlot
{
    juce::AudioProcessorParameter* parameter = nullptr;
    juce::RangedAudioParameter* ranged = nullptr;
    LV2_URID urid = 0;
    // From the host's patch:Set on the audio thread to the message thread: the audio thread
    // counts each value it stores, the message thread the last count it has applied, so the
    // audio thread knows a value is still on its way until it is in the parameter.
    std::atomic<float> hostValue {0.0f};
    std::atomic<uint32_t> hostCount {0};
    std::atomic<uint32_t> appliedCount {0};
    // From a change the plug-in made itself (its editor, a state load) to the next block's output.
    std::atomic<bool> pluginChanged {false};
    // The audio thread's own: the value is owed to the host (asked for, changed, or never sent),
    // naming the plug-in as subject when a patch:Get that named it asked.
    bool owed = false;
    bool owedNamingSubject = false;
};

class Plugin;

/**
    What the message thread's descriptor callback reaches: it may still run once after the
    instance has unregistered it, so it holds this, not the instance, and the instance detaches
    itself here under the lock before it goes.
*/
struct Mailbox
{
    explicit Mailbox (int fdIn) noexcept
        : fd (fdIn)
    {
    }

    ~Mailbox() { ::close (fd); }

    Mailbox (const Mailbox&) = delete;
    Mailbox& operator= (const Mailbox&) = delete;

    const int fd;
    std::mutex lock;
    Plugin* owner = nullptr;
};

class Plugin final : private juce::AudioProcessorParameter::Listener, private juce::AudioProcessorListener
{
public:
    Plugin (LV2_Handle frameworkHandleIn, juce::AudioProcessor& processorIn, const LV2_URID_Map& map, int maxBlock, std::shared_ptr<Mailbox> mailboxIn)
        : frameworkHandle (frameworkHandleIn)
        , processor (processorIn)
        , patchUrids (map, JucePlugin_LV2URI)
        , writer (const_cast<LV2_URID_Map&> (map), patchUrids)
        , numInputs (processorIn.getTotalNumInputChannels())
        , numOutputs (processorIn.getTotalNumOutputChannels())
        , audioInputs (static_cast<size_t> (numInputs), nullptr)
        , audioOutputs (static_cast<size_t> (numOutputs), nullptr)
        , audio (std::max (numInputs, numOutputs), maxBlock)
        , mailbox (std::move (mailboxIn))
        , hostMap (map)
    {
        audio.clear();

        const auto& parameters = processor.getParameters();
        slots = std::make_unique<ParameterSlot[]> (static_cast<size_t> (parameters.size()));
        numSlots = static_cast<size_t> (parameters.size());

        for (size_t i = 0; i < numSlots; ++i)
        {
            auto& slot = slots[i];
            slot.parameter = parameters[static_cast<int> (i)];
            slot.ranged = dynamic_cast<juce::RangedAudioParameter*> (slot.parameter);

            // The IRI the framework's Turtle gives the parameter: the plug-in's URI, a colon
            // and the escaped parameter ID.
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (slot.parameter))
            {
                const auto iri = juce::String (JucePlugin_LV2URI) + ":" + juce::URL::addEscapeChars (withId->paramID, true);
                slot.urid = map.map (map.handle, iri.toRawUTF8());
            }

            slot.parameter->addListener (this);
        }

        reportedLatency = processor.getLatencySamples();
        processor.addListener (this);

        mailbox->owner = this;
        juce::LinuxEventLoop::registerFdCallback (mailbox->fd, [box = mailbox] (int)
                                                  { deliver (*box); });
        // The framework's message thread may be asleep on the descriptors it knew before; a
        // message wakes it, and it watches ours from its next wait on.
        juce::MessageManager::callAsync ([] {});
    }

    ~Plugin() override
    {
        juce::LinuxEventLoop::unregisterFdCallback (mailbox->fd);

        {
            const std::lock_guard<std::mutex> detach (mailbox->lock);
            mailbox->owner = nullptr;
        }

        processor.removeListener (this);
        for (size_t i = 0; i < numSlots; ++i)
            slots[i].parameter->removeListener (this);
    }

    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

    LV2_Handle getFrameworkHandle() const noexcept { return frameworkHandle; }

    void connect (uint32_t port, void* data) noexcept
    {
        const auto inputs = static_cast<uint32_t> (numInputs);
        const auto firstControl = inputs + static_cast<uint32_t> (numOutputs);

        if (port < inputs)
            audioInputs[port] = static_cast<const float*> (data);
        else if (port < firstControl)
            audioOutputs[port - inputs] = static_cast<float*> (data);
        // The framework's port order after the audio: atom in, atom out, latency, free-wheeling, enabled.
        else if (port == firstControl)
            atomIn = static_cast<const LV2_Atom_Sequence*> (data);
        else if (port == firstControl + 1)
            atomOut = static_cast<LV2_Atom_Sequence*> (data);
        else if (port == firstControl + 2)
            latency = static_cast<float*> (data);
        else if (port == firstControl + 3)
            freeWheeling = static_cast<const float*> (data);
        else if (port == firstControl + 4)
            enabled = static_cast<const float*> (data);
    }

    /** The audio thread: no allocation, no lock, no call that may block. */
    void run (uint32_t frames) noexcept
    {
        readHostChanges (frames);

        const auto isFreeWheeling = freeWheeling != nullptr && *freeWheeling > 0.5f;
        if (isFreeWheeling != wasFreeWheeling)
        {
            // An atomic store in the framework.
            processor.setNonRealtime (isFreeWheeling);
            wasFreeWheeling = isFreeWheeling;
        }

        processAudio (frames);
        writePluginChanges();

        if (latency != nullptr)
            *latency = static_cast<float> (reportedLatency.load (std::memory_order_relaxed));
    }

    /** Applies the values hosts have sent and the message thread has not yet: on the message
        thread when woken, and before a state is saved or restored, which must see them. */
    static void applyHostValues (Mailbox& box)
    {
        const std::lock_guard<std::mutex> applying (box.lock);

        if (box.owner == nullptr)
            return;

        const juce::ScopedValueSetter<bool> fromHost (applyingHostValue, true);
        auto& self = *box.owner;

        for (size_t i = 0; i < self.numSlots; ++i)
        {
            auto& slot = self.slots[i];

            const auto count = slot.hostCount.load (std::memory_order_acquire);
            if (count == slot.appliedCount.load (std::memory_order_relaxed))
                continue;

            const auto normalised = self.normalisedHostValue (slot);

            if (normalised != slot.parameter->getValue())
                slot.parameter->setValueNotifyingHost (normalised);

            // Only once the parameter holds it: until then the audio thread answers with it.
            slot.appliedCount.store (count, std::memory_order_release);
        }
    }

    Mailbox& getMailbox() noexcept { return *mailbox; }

    juce::AudioProcessor& getProcessor() noexcept { return processor; }
    const LV2_URID_Map& getMap() const noexcept { return hostMap; }
    const vantrel::lv2::NumberUrids& getNumberUrids() const noexcept { return patchUrids; }

    /** Any thread: the next block tells the host every property's value, as after a restore,
        which a host's view of them may no longer match. */
    void announceValues() noexcept { announceAll.store (true, std::memory_order_release); }

private:
    static void deliver (Mailbox& box)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto bytes = ::read (box.fd, &count, sizeof (count));
        applyHostValues (box);
    }

    void readHostChanges (uint32_t frames) noexcept
    {
        if (atomIn == nullptr)
            return;

        auto anyChange = false;
        vantrel::lv2::PatchReader reader (atomIn, frames, patchUrids);

        while (const auto message = reader.next())
        {
            for (size_t i = 0; i < numSlots; ++i)
            {
                auto& slot = slots[i];

                if (message->kind == vantrel::lv2::PatchMessage::Kind::get)
                {
                    // Answered at the end of the block, with the value the block ends with.
                    if (slot.urid != 0 && (message->property == 0 || message->property == slot.urid))
                    {
                        slot.owed = true;
                        slot.owedNamingSubject = slot.owedNamingSubject || message->namesSubject;
                    }
                    continue;
                }

                if (slot.urid != message->property)
                    continue;

                // Within float's range first: a larger double has no float to convert to.
                constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
                slot.hostValue.store (static_cast<float> (juce::jlimit (-largest, largest, message->value)), std::memory_order_relaxed);
                slot.hostCount.store (slot.hostCount.load (std::memory_order_relaxed) + 1, std::memory_order_release);
                anyChange = true;
            }
        }

        if (anyChange)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto bytes = ::write (mailbox->fd, &one, sizeof (one));
        }
    }

    /** The host's latest value as the parameter takes it (clamped, snapped), normalised. */
    float normalisedHostValue (const ParameterSlot& slot) const noexcept
    {
        const auto value = slot.hostValue.load (std::memory_order_relaxed);
        return slot.ranged != nullptr ? slot.ranged->convertTo0to1 (value) : juce::jlimit (0.0f, 1.0f, value);
    }

    /** The value a host is told: one it sent that the message thread has not applied yet,
        otherwise the parameter's own. Reads atomics only. */
    float currentValue (const ParameterSlot& slot) const noexcept
    {
        const auto pending = slot.hostCount.load (std::memory_order_relaxed) != slot.appliedCount.load (std::memory_order_acquire);
        const auto normalised = pending ? normalisedHostValue (slot) : slot.parameter->getValue();
        return slot.ranged != nullptr ? slot.ranged->convertFrom0to1 (normalised) : normalised;
    }

    void processAudio (uint32_t frames) noexcept
    {
        const auto isEnabled = enabled == nullptr || *enabled > 0.5f;
        const auto room = static_cast<uint32_t> (audio.getNumSamples());

        // No callback lock around the processor: nothing in this module suspends processing,
        // and the binding's run, the only other taker, is never called. Blocks longer than the
        // host announced are processed in pieces the processor was prepared for.
        for (uint32_t done = 0; done < frames;)
        {
            const auto length = std::min (frames - done, room);

            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            {
                auto* destination = audio.getWritePointer (channel);
                const auto* source = channel < numInputs ? audioInputs[static_cast<size_t> (channel)] : nullptr;

                if (source != nullptr)
                    std::copy (source + done, source + done + length, destination);
                else
                    std::fill (destination, destination + length, 0.0f);
            }

            // A view of the first frames of the preallocated buffer: no allocation for the
            // few channels the processor has.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), static_cast<int> (length));

            if (isEnabled)
                processor.processBlock (block, midi);
            else
                processor.processBlockBypassed (block, midi);

            for (int channel = 0; channel < numOutputs; ++channel)
            {
                if (auto* destination = audioOutputs[static_cast<size_t> (channel)])
                {
                    const auto* source = block.getReadPointer (channel);
                    std::copy (source, source + length, destination + done);
                }
            }

            done += length;
        }
    }

    void writePluginChanges() noexcept
    {
        // With nothing to write to, everything owed stays owed.
        if (atomOut == nullptr)
            return;

        const auto all = announceAll.exchange (false, std::memory_order_acquire);
        for (size_t i = 0; i < numSlots; ++i)
        {
            auto& slot = slots[i];
            if (slot.pluginChanged.exchange (false, std::memory_order_acquire) || all)
                slot.owed = slot.urid != 0;
        }

        stateChangeOwed = stateChanged.exchange (false, std::memory_order_acquire) || stateChangeOwed;

        if (!writer.begin (atomOut))
            return;

        // Whatever finds no room goes out with a later block.
        for (size_t i = 0; i < numSlots; ++i)
        {
            auto& slot = slots[i];
            if (slot.owed && writer.patchSet (slot.urid, currentValue (slot), slot.owedNamingSubject))
                slot.owed = slot.owedNamingSubject = false;
        }

        if (stateChangeOwed && writer.stateChanged())
            stateChangeOwed = false;

        writer.finish();
    }

    void parameterValueChanged (int index, float) override
    {
        if (applyingHostValue || index < 0 || static_cast<size_t> (index) >= numSlots)
            return;

        slots[static_cast<size_t> (index)].pluginChanged.store (true, std::memory_order_release);
    }

    void parameterGestureChanged (int, bool) override {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Parameters travel as patch:Set, the latency through its port: a host learns of any
        // other change to the saved state this way.
        if (details.nonParameterStateChanged)
            stateChanged.store (true, std::memory_order_release);

        // Read here, on the thread that has just set it: the framework keeps it in a plain int.
        if (details.latencyChanged)
            reportedLatency.store (processor.getLatencySamples(), std::memory_order_relaxed);
    }

    const LV2_Handle frameworkHandle;
    juce::AudioProcessor& processor;
    const vantrel::lv2::PatchUrids patchUrids;
    vantrel::lv2::NotifyWriter writer;
    const int numInputs, numOutputs;

    std::vector<const float*> audioInputs;
    std::vector<float*> audioOutputs;
    const LV2_Atom_Sequence* atomIn = nullptr;
    LV2_Atom_Sequence* atomOut = nullptr;
    float* latency = nullptr;
    const float* freeWheeling = nullptr;
    const float* enabled = nullptr;

    juce::AudioBuffer<float> audio;
    // The processor takes no MIDI: this stays empty and never allocates.
    juce::MidiBuffer midi;
    bool wasFreeWheeling = false;

    std::unique_ptr<ParameterSlot[]> slots;
    size_t numSlots = 0;
    std::atomic<bool> stateChanged {false};
    bool stateChangeOwed = false;
    // Set when the instance is made and by a restore: the host's view starts from what it is told.
    std::atomic<bool> announceAll {true};
    std::atomic<int> reportedLatency {0};

    const std::shared_ptr<Mailbox> mailbox;

    // For the state interface.
    const LV2_URID_Map hostMap;
};

Plugin& plugin (LV2_Handle handle) noexcept { return *static_cast<Plugin*> (handle); }

const LV2_Descriptor& framework() noexcept { return *vantrelFrameworkLv2Descriptor (0); }

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    const auto& binding = framework();

    // The binding refuses hosts' options it cannot read and asserts on them: it is given a copy
    // it can, with the block length this instance is prepared for.
    const vantrel::lv2::FrameworkFeatures forFramework (features);
    if (forFramework.getMap() == nullptr)
        return nullptr;

    // The framework creates the processor inside its instantiate, on this thread.
    nivra::lastProcessorConstructedOnThisThread() = nullptr;
    auto* handle = binding.instantiate (&binding, sampleRate, bundlePath, forFramework.get());
    auto* processor = std::exchange (nivra::lastProcessorConstructedOnThisThread(), nullptr);

    if (handle == nullptr)
        return nullptr;

    const auto wakeFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

    if (processor != nullptr && wakeFd >= 0)
    {
        try
        {
            auto mailbox = std::make_shared<Mailbox> (wakeFd);
            // The framework prepared the processor for this length; longer blocks go in pieces.
            return new Plugin (handle, *processor, *forFramework.getMap(), forFramework.getMaxBlock(), std::move (mailbox));
        }
        catch (const std::exception&)
        {
            // Out of memory: no instance, as below.
            binding.cleanup (handle);
            return nullptr;
        }
    }

    if (wakeFd >= 0)
        ::close (wakeFd);
    binding.cleanup (handle);
    return nullptr;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    plugin (handle).connect (port, data);
    framework().connect_port (plugin (handle).getFrameworkHandle(), port, data);
}

void activate (LV2_Handle handle) { framework().activate (plugin (handle).getFrameworkHandle()); }

void run (LV2_Handle handle, uint32_t frames) { plugin (handle).run (frames); }

void deactivate (LV2_Handle handle) { framework().deactivate (plugin (handle).getFrameworkHandle()); }

void cleanup (LV2_Handle handle)
{
    auto* instance = &plugin (handle);
    auto* frameworkHandle = instance->getFrameworkHandle();

    // The host's thread takes the processor apart while the message thread may be running one
    // of its updates (a restore on a host thread posts one); under the message thread's lock it
    // is not. Held until the lock is released, the last instance stops the message thread and
    // the framework only then.
    const auto hold = vantrel::lv2::holdFramework();
    const vantrel::lv2::MessageThreadLock lock;

    // Ours first: it leaves the processor and the message thread before they go.
    delete instance;
    framework().cleanup (frameworkHandle);
}

const LV2_State_Interface* frameworkState()
{
    return static_cast<const LV2_State_Interface*> (framework().extension_data (LV2_STATE__interface));
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags, const LV2_Feature* const* features)
{
    // A value the host sent just before is part of what it saves.
    Plugin::applyHostValues (plugin (handle).getMailbox());
    return frameworkState()->save (plugin (handle).getFrameworkHandle(), store, state, flags, features);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
    // Applied first, so that a value sent before the restore cannot land after it.
    auto& instance = plugin (handle);
    Plugin::applyHostValues (instance.getMailbox());

    // Ours, not the binding's (see Lv2State.h); the binding's restore holds nothing else.
    const auto status = vantrel::lv2::restoreState (instance.getProcessor(), instance.getMap(), instance.getNumberUrids(), retrieve, state);

    if (status == LV2_STATE_SUCCESS)
        instance.announceValues();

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
            copies.back().data = plugin (copies.back().data).getFrameworkHandle();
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
