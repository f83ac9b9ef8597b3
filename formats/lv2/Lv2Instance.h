#pragma once

#include "Lv2NotifyWriter.h"
#include "Lv2Parameters.h"
#include "Lv2PatchUrids.h"

#include <Lv2PortOrder.h>
#include <core/LatencyAnnouncer.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace vantrel::lv2
{
/**
    One instance of the module as its host sees it: the ports, the run callback that neither
    allocates nor locks, the parameters' traffic and the latency port. It sits beside the
    framework binding's instance, which owns the processor and handles everything else.
*/
class Instance final : private juce::AudioProcessorListener
{
public:
    /** The processor is the framework instance's, prepared for blocks of maxBlock. Throws
        when the instance cannot be made. */
    Instance (LV2_Handle frameworkHandle, juce::AudioProcessor& processor, const LV2_URID_Map& map, int maxBlock);
    ~Instance() override;

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    LV2_Handle getFrameworkHandle() const noexcept { return frameworkHandle; }
    juce::AudioProcessor& getProcessor() noexcept { return processor; }
    Parameters& getParameters() noexcept { return parameters; }
    const LV2_URID_Map& getMap() const noexcept { return hostMap; }
    const NumberUrids& getNumberUrids() const noexcept { return patchUrids; }

    void connect (uint32_t port, void* data) noexcept;

    /** The audio thread: no allocation, no lock, no call that may block. */
    void run (uint32_t frames) noexcept;

private:
    void readHostChanges (uint32_t frames) noexcept;
    void processAudio (uint32_t frames) noexcept;
    void writePluginChanges() noexcept;
    bool showLatency (int samples) noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    const LV2_Handle frameworkHandle;
    juce::AudioProcessor& processor;
    const PatchUrids patchUrids;
    NotifyWriter writer;
    Parameters parameters;
    const framework::Lv2PortOrder ports;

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

    std::atomic<bool> stateChanged {false};
    bool stateChangeOwed = false;

    // What the latency port shows from the next block on.
    std::atomic<int> shownLatency {0};
    core::LatencyAnnouncer latencyAnnouncer;

    // For the state interface.
    const LV2_URID_Map hostMap;
};
} // namespace vantrel::lv2
