#include "Lv2Instance.h"

#include <algorithm>

namespace vantrel::lv2
{
namespace
{
    uint32_t channels (int count) noexcept { return static_cast<uint32_t> (std::max (0, count)); }
} // namespace

Instance::Instance (LV2_Handle frameworkHandleIn, juce::AudioProcessor& processorIn, const LV2_URID_Map& map, int maxBlock)
    : frameworkHandle (frameworkHandleIn)
    , processor (processorIn)
    , patchUrids (map, JucePlugin_LV2URI)
    , writer (const_cast<LV2_URID_Map&> (map), patchUrids)
    , parameters (processorIn, map)
    , ports {channels (processorIn.getTotalNumInputChannels()), channels (processorIn.getTotalNumOutputChannels())}
    , audioInputs (ports.numInputs, nullptr)
    , audioOutputs (ports.numOutputs, nullptr)
    , audio (static_cast<int> (std::max (ports.numInputs, ports.numOutputs)), maxBlock)
    , latencyAnnouncer (processorIn, [this] (int samples)
                        { return showLatency (samples); })
    , hostMap (map)
{
    audio.clear();
    latencyAnnouncer.announce();
    processor.addListener (this);
}

Instance::~Instance()
{
    processor.removeListener (this);
}

void Instance::connect (uint32_t port, void* data) noexcept
{
    using Control = framework::Lv2PortOrder::Control;

    if (ports.isAudioInput (port))
        audioInputs[port] = static_cast<const float*> (data);
    else if (ports.isAudioOutput (port))
        audioOutputs[ports.audioOutputChannel (port)] = static_cast<float*> (data);
    else if (port == ports.indexOf (Control::atomIn))
        atomIn = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == ports.indexOf (Control::atomOut))
        atomOut = static_cast<LV2_Atom_Sequence*> (data);
    else if (port == ports.indexOf (Control::latency))
        latency = static_cast<float*> (data);
    else if (port == ports.indexOf (Control::freeWheeling))
        freeWheeling = static_cast<const float*> (data);
    else if (port == ports.indexOf (Control::enabled))
        enabled = static_cast<const float*> (data);
}

void Instance::run (uint32_t frames) noexcept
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
        *latency = static_cast<float> (shownLatency.load (std::memory_order_relaxed));
}

bool Instance::showLatency (int samples) noexcept
{
    // The host reads the port after each block: it holds the value once a block has written
    // it there, not when it is stored here. Nothing asks what an LV2 host was last told, so
    // the audio thread records nothing of it.
    shownLatency.store (samples, std::memory_order_relaxed);
    return false;
}

void Instance::readHostChanges (uint32_t frames) noexcept
{
    if (atomIn == nullptr)
        return;

    PatchReader reader (atomIn, frames, patchUrids);

    while (const auto message = reader.next())
        parameters.receive (*message);

    parameters.wakeForReceived();
}

void Instance::processAudio (uint32_t frames) noexcept
{
    const auto isEnabled = enabled == nullptr || *enabled > 0.5f;
    const auto room = static_cast<uint32_t> (audio.getNumSamples());
    const auto numInputs = static_cast<int> (ports.numInputs);
    const auto numOutputs = static_cast<int> (ports.numOutputs);

    // No callback lock around the processor: nothing in this module suspends processing, and
    // the binding's run, the only other taker, is never called. Blocks longer than the host
    // announced are processed in pieces the processor was prepared for.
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

        // A view of the first frames of the preallocated buffer: no allocation for the few
        // channels the processor has.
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

void Instance::writePluginChanges() noexcept
{
    // With nothing to write to, everything owed stays owed.
    if (atomOut == nullptr)
        return;

    parameters.collectChanges();
    stateChangeOwed = stateChanged.exchange (false, std::memory_order_acquire) || stateChangeOwed;

    if (!writer.begin (atomOut))
        return;

    // Whatever finds no room goes out with a later block.
    parameters.writeOwed (writer);

    if (stateChangeOwed && writer.stateChanged())
        stateChangeOwed = false;

    writer.finish();
}

void Instance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Parameters travel as patch:Set, the latency through its port (the announcer hears of
    // it): a host learns of any other change to the saved state this way.
    if (details.nonParameterStateChanged)
        stateChanged.store (true, std::memory_order_release);
}
} // namespace vantrel::lv2
