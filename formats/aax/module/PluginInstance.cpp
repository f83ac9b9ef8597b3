/*
 * Wraps one processor for the host. It must be given its stem formats by initialize and its rate
 * and block size by setAudioConfiguration before process runs the processor; until then process
 * only copies input to output. The prepared flag links these calls, and each reconfiguration
 * clears it before touching the processor. Parameter calls go to the parameter table, and the
 * state is exchanged as two chunks, one from that table and one from the processor. Calls that set
 * parameters hold back latency reports until their work is done.
 */
#include "PluginInstance.h"

#include "StemFormats.h"

#include <FrameworkPluginFilter.h>
#include <core/MessageThreadCalls.h>
#include <nivra/StateRestore.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vantrel::aax
{
namespace
{
    // The position here is the index the host asks with. The count follows the array, but the
    // chunk functions below compare identifiers themselves, so a further chunk needs a branch in
    // them too.
    constexpr TypeId chunkIds[] {PluginInstance::parameterChunkId, PluginInstance::stateChunkId};
} // namespace

EffectParameters* PluginInstance::create()
{
    try
    {
        return new PluginInstance();
    }
    catch (...)
    {
        return nullptr;
    }
}

// Throws when no processor can be made, which create turns into a null result.
PluginInstance::PluginInstance()
{
    core::callOnMessageThread ([this]
                               { processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_AAX); });

    if (processor == nullptr)
        throw std::runtime_error ("no processor");

    // The table reads the processor's parameters at once, so the processor has to exist first.
    parameters = std::make_unique<ParameterTable> (*processor);
    latency = std::make_unique<LatencyReporter> (*processor);
}

PluginInstance::~PluginInstance() = default;

void PluginInstance::release()
{
    // The runtime this object holds must not end on the message thread it stops, so only
    // the processor goes there; the object itself dies on the host's thread.
    core::callOnMessageThread ([this]
                               { tearDown(); });
    delete this;
}

void PluginInstance::tearDown()
{
    // An open window loses its editor here, before the processor goes.
    masterReference.clear();

    // Deleting the editor here also empties the window's own pointer to it, so the window will not
    // delete it a second time.
    if (auto* editor = processor->getActiveEditor())
    {
        processor->editorBeingDeleted (editor);
        delete editor;
    }

    // Both refer to the processor, and the table's destructor removes itself from the processor's
    // listeners, so they go while it is still alive.
    latency.reset();
    parameters.reset();

    // The exchange tests and clears in one step, so each preparation is matched by one release.
    if (prepared.exchange (false))
        processor->releaseResources();

    processor.reset();
}

//==============================================================================
Result PluginInstance::initialize (Controller* controller, StemFormat input, StemFormat output)
{
    if (controller == nullptr)
        return Result::invalidArgument;

    const auto layout = mainBusesLayout (*processor, channelSetFor (input), channelSetFor (output));

    // Asked before anything is changed: a refused layout leaves a running configuration as it was.
    if (!processor->checkBusesLayoutSupported (layout))
        return Result::unsupported;

    // The layout is changed only while the processor is released. From here on the instance is
    // unprepared, and setAudioConfiguration has to be called again before process uses the
    // processor.
    if (prepared.exchange (false))
        processor->releaseResources();

    if (!processor->setBusesLayout (layout))
        return Result::unsupported;

    // Kept for process, which uses these counts to walk the host's channel arrays.
    numInputChannels = processor->getMainBusNumInputChannels();
    numOutputChannels = processor->getMainBusNumOutputChannels();
    latency->setController (controller);
    initialised = true;
    return Result::ok;
}

Result PluginInstance::setAudioConfiguration (double sampleRate, std::int32_t maximumBlockSize)
{
    if (!initialised)
        return Result::notReady;

    if (!std::isfinite (sampleRate) || sampleRate <= 0.0 || maximumBlockSize <= 0)
        return Result::invalidArgument;

    if (prepared.exchange (false))
        processor->releaseResources();

    maximumBlock = maximumBlockSize;
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor->prepareToPlay (sampleRate, maximumBlockSize);
    // Set only after prepareToPlay has returned, as process takes it as leave to call the
    // processor.
    prepared = true;

    latency->report();
    return Result::ok;
}

void PluginInstance::process (const float* const* inputs, float* const* outputs, std::int32_t numSamples)
{
    if (outputs == nullptr || numSamples <= 0)
        return;

    // The audio arrives in the host's input buffers and leaves in its output buffers;
    // the processor then works in place on the outputs.
    for (int channel = 0; channel < numOutputChannels; ++channel)
    {
        // With one input and two outputs, output 0 receives the input and output 1 is cleared.
        // Inputs beyond the number of outputs are not read.
        const auto* source = (inputs != nullptr && channel < numInputChannels) ? inputs[channel] : nullptr;
        auto* destination = outputs[channel];

        if (source == nullptr)
            juce::FloatVectorOperations::clear (destination, numSamples);
        else if (source != destination)
            std::memmove (destination, source, static_cast<size_t> (numSamples) * sizeof (float));
    }

    // The outputs already hold a copy of the input, so an unprepared instance passes the audio
    // through.
    if (!prepared)
        return;

    // Bypassed, the processor delays the audio by its latency, which the host compensates
    // for either way.
    const auto bypassed = parameters->isBypassed();

    // The processor was promised blocks no longer than maximumBlock, so a longer request is cut
    // up: 1200 samples with a maximum of 512 run as 512, 512 and 176. The step is above zero
    // because a prepared instance has passed the check in setAudioConfiguration.
    for (int start = 0; start < numSamples; start += maximumBlock)
    {
        const auto length = juce::jmin (maximumBlock, numSamples - start);
        // The buffer points into the host's outputs at the slice's offset, so what the processor
        // writes is already in place.
        buffer.setDataToReferTo (outputs, numOutputChannels, start, length);
        // Events the processor left behind in one slice must not be fed to the next.
        midi.clear();

        if (bypassed)
            processor->processBlockBypassed (buffer, midi);
        else
            processor->processBlock (buffer, midi);
    }
}

//==============================================================================
std::int32_t PluginInstance::parameterCount() const
{
    return parameters->size();
}

Result PluginInstance::parameterInfo (std::int32_t index, ParameterInfo& info) const
{
    return parameters->info (index, info);
}

Result PluginInstance::parameterNormalizedValue (const char* id, double& value) const
{
    return parameters->value (id, value);
}

Result PluginInstance::setParameterNormalizedValue (const char* id, double value)
{
    const LatencyReporter::HostCall call (*latency);
    return parameters->setValue (id, value);
}

Result PluginInstance::parameterValueString (const char* id, double value, std::int32_t maxLength, char* text, std::int32_t capacity) const
{
    if (text == nullptr || capacity <= 0)
        return Result::invalidArgument;

    juce::String result;

    if (const auto found = parameters->valueText (id, value, maxLength, result); found != Result::ok)
        return found;

    result = result.substring (0, maxLength);
    const auto bytes = result.getNumBytesAsUTF8();

    // maxLength counts characters but capacity counts bytes, including the terminating zero. "50
    // µs" has 5 characters and 6 bytes, so a capacity of 6 is too small and 7 is enough.
    if (bytes >= static_cast<size_t> (capacity))
        return Result::bufferTooSmall;

    std::memcpy (text, result.toRawUTF8(), bytes + 1);
    return Result::ok;
}

//==============================================================================
std::int32_t PluginInstance::chunkCount() const
{
    return static_cast<std::int32_t> (std::size (chunkIds));
}

Result PluginInstance::chunkIdFromIndex (std::int32_t index, TypeId& id) const
{
    if (index < 0 || index >= chunkCount())
        return Result::invalidArgument;

    id = chunkIds[index];
    return Result::ok;
}

// Called on the message thread. The guard applies to the thread that creates it, so it is made
// here and not in setChunk, which may be on another thread.
bool PluginInstance::restoreState (const void* data, size_t size)
{
    const LatencyReporter::HostCall call (*latency);

    if (!nivra::restoreState (*processor, data, size))
        return false;

    // Brings the host's view in line with the restored processor; after a failed restore this is
    // skipped.
    parameters->pushProcessorValues();
    return true;
}

// An unknown identifier gives no value, which differs from a known chunk that happens to be empty.
std::optional<juce::MemoryBlock> PluginInstance::currentChunk (TypeId id)
{
    juce::MemoryBlock contents;

    if (id == parameterChunkId)
        contents = parameters->saveValues();
    else if (id == stateChunkId)
        processor->getStateInformation (contents);
    else
        return {};

    return contents;
}

Result PluginInstance::chunkSize (TypeId id, std::uint32_t& size)
{
    try
    {
        auto contents = currentChunk (id);

        if (!contents.has_value())
            return Result::unknownId;

        // The interface carries sizes in 32 bits, so a larger block is refused before the cast
        // could cut its size short.
        if (contents->getSize() > std::numeric_limits<std::uint32_t>::max())
            return Result::internalError;

        // Read before the contents are moved into the store.
        size = static_cast<std::uint32_t> (contents->getSize());
        keptChunks.keep (id, std::move (*contents));
        return Result::ok;
    }
    catch (...)
    {
        return Result::internalError;
    }
}

Result PluginInstance::chunk (TypeId id, void* data, std::uint32_t capacity, std::uint32_t& size)
{
    try
    {
        // Checked first so that currentChunk below is certain to return contents, which are then
        // used without another test.
        if (id != parameterChunkId && id != stateChunkId)
            return Result::unknownId;

        if (data == nullptr)
            return Result::invalidArgument;

        // Without a size query on this thread the chunk is taken now.
        auto contents = keptChunks.take (id);

        if (!contents.has_value())
            contents = currentChunk (id);

        // Set before the capacity check, so a host whose buffer is too small still learns the
        // size.
        size = static_cast<std::uint32_t> (contents->getSize());

        if (contents->getSize() > capacity)
            return Result::bufferTooSmall;

        contents->copyTo (data, 0, contents->getSize());
        return Result::ok;
    }
    catch (...)
    {
        return Result::internalError;
    }
}

Result PluginInstance::setChunk (TypeId id, const void* data, std::uint32_t size)
{
    try
    {
        // A null pointer with size 0 goes on as an empty chunk; for the parameter chunk the reader
        // then finds no version and the result is invalidData.
        if (data == nullptr && size > 0)
            return Result::invalidArgument;

        // Refused unread: no chunk of this plug-in comes near the bound.
        if ((id == parameterChunkId || id == stateChunkId) && size > nivra::maximumStateBytes)
            return Result::invalidData;

        // Parameter values are applied on the calling thread, whereas the processor's state is
        // restored on the message thread further down.
        if (id == parameterChunkId)
        {
            const LatencyReporter::HostCall call (*latency);
            return parameters->restoreValues (data, size) ? Result::ok : Result::invalidData;
        }

        if (id != stateChunkId)
            return Result::unknownId;

        const auto restored = core::resultOnMessageThread ([this, data, size]
                                                           { return restoreState (data, size); });
        return restored ? Result::ok : Result::invalidData;
    }
    catch (...)
    {
        return Result::internalError;
    }
}
} // namespace vantrel::aax
