#pragma once

#include "../interface/AaxInterface.h"
#include "ChunkStore.h"
#include "LatencyReporter.h"
#include "ModuleRuntime.h"
#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace vantrel::aax
{
/**
    One AAX plug-in instance: a processor made for the AAX format, the parameters the
    host sees, the two state chunks, the latency reports and the audio path with the
    binding's bypass.

    The processor is made and destroyed on the module's message thread, and its state
    is restored there, so its parameter callbacks run inside the restore as they would
    in a host that restores on its user-interface thread.
*/
class PluginInstance final : public EffectParameters
{
public:
    /** Chunk 0: the AAX parameter values. Chunk 1: the processor's state, as it is. */
    static constexpr TypeId parameterChunkId = fourCharCode ("elck");
    static constexpr TypeId stateChunkId = fourCharCode ("juce");

    /** The creator handed to the host in the effect description. */
    static EffectParameters* create();

    //==============================================================================
    Result initialize (Controller* controller, StemFormat input, StemFormat output) override;
    Result setAudioConfiguration (double sampleRate, std::int32_t maximumBlockSize) override;
    void process (const float* const* inputs, float* const* outputs, std::int32_t numSamples) override;

    std::int32_t parameterCount() const override;
    Result parameterInfo (std::int32_t index, ParameterInfo& info) const override;
    Result parameterNormalizedValue (const char* id, double& value) const override;
    Result setParameterNormalizedValue (const char* id, double value) override;
    Result parameterValueString (const char* id, double value, std::int32_t maxLength, char* text, std::int32_t capacity) const override;

    std::int32_t chunkCount() const override;
    Result chunkIdFromIndex (std::int32_t index, TypeId& id) const override;
    Result chunkSize (TypeId id, std::uint32_t& size) override;
    Result chunk (TypeId id, void* data, std::uint32_t capacity, std::uint32_t& size) override;
    Result setChunk (TypeId id, const void* data, std::uint32_t size) override;

    void release() override;

    //==============================================================================
    /** Message thread: the processor, for the window that shows its editor. */
    juce::AudioProcessor& getProcessor() noexcept { return *processor; }

private:
    PluginInstance();
    ~PluginInstance() override;

    /** Message thread: closes the editor and destroys the processor. */
    void tearDown();

    /** Message thread: hands the state to the processor, then shows the host its values;
        false, changing nothing, for a state the processor cannot use. */
    bool restoreState (const void* data, size_t size);

    std::optional<juce::MemoryBlock> currentChunk (TypeId id);

    // Counted until the framework it holds has been shut down, should this be the last holder.
    const LiveObject liveObject;
    const juce::SharedResourcePointer<ModuleRuntime> runtime;

    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ParameterTable> parameters;
    std::unique_ptr<LatencyReporter> latency;
    ChunkStore keptChunks;

    std::atomic<bool> initialised {false};
    std::atomic<bool> prepared {false};
    int numInputChannels = 0, numOutputChannels = 0, maximumBlock = 0;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginInstance)
    JUCE_DECLARE_NON_COPYABLE (PluginInstance)
};
} // namespace vantrel::aax
