/*
 * Turns the C calls a CLAP host makes on one plug-in instance into calls on a
 * juce::AudioProcessor. The host calls through a table of free functions, which find the instance
 * in plugin_data and forward to its methods. The processor is created and destroyed through
 * core::callOnMessageThread, while process() works directly on the calling thread with storage
 * that activate() has sized. The active flag and maxFramesCount tie the two together: process()
 * refuses a block unless both allow it.
 */
#include "ClapWrapper.h"
#include "ClapExtensions.h"

#include <core/MessageThreadCalls.h>

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <FrameworkPluginFilter.h>
#include <nivra/FormatName.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vantrel::clap
{
namespace
{
    ClapWrapper& wrapperOf (const clap_plugin_t* plugin) { return ClapWrapper::from (plugin); }

    bool CLAP_ABI pluginInit (const clap_plugin_t* p) { return wrapperOf (p).init(); }
    // The clap_plugin_t is a member of the wrapper, so this ends both, and the host may not use p
    // afterwards.
    void CLAP_ABI pluginDestroy (const clap_plugin_t* p) { delete &wrapperOf (p); }
    bool CLAP_ABI pluginActivate (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames) { return wrapperOf (p).activate (rate, minFrames, maxFrames); }
    void CLAP_ABI pluginDeactivate (const clap_plugin_t* p) { wrapperOf (p).deactivate(); }
    bool CLAP_ABI pluginStartProcessing (const clap_plugin_t* p) { return wrapperOf (p).startProcessing(); }
    void CLAP_ABI pluginStopProcessing (const clap_plugin_t* p) { wrapperOf (p).stopProcessing(); }
    void CLAP_ABI pluginReset (const clap_plugin_t* p) { wrapperOf (p).reset(); }
    const void* CLAP_ABI pluginGetExtension (const clap_plugin_t* p, const char* id) { return wrapperOf (p).getExtension (id); }
    void CLAP_ABI pluginOnMainThread (const clap_plugin_t* p) { wrapperOf (p).onMainThread(); }

    clap_process_status CLAP_ABI pluginProcess (const clap_plugin_t* p, const clap_process_t* process)
    {
        return process != nullptr ? wrapperOf (p).process (*process) : CLAP_PROCESS_ERROR;
    }

    bool equals (const char* a, const char* b) { return std::strcmp (a, b) == 0; }

    // JUCE passes one buffer for both directions, so it must be as wide as the wider one: 1 input
    // and 2 outputs give 2 channels.
    int numChannelsOf (const juce::AudioProcessor& processor)
    {
        return std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    }
} // namespace

// The plug-in table stores this, so the object must stay at its address. The processor has to
// exist before parameters and editor, which are built on it; the order of the members in the class
// sees to that.
ClapWrapper::ClapWrapper (const clap_host_t& hostIn, const clap_plugin_descriptor_t& descriptor)
    : host (hostIn)
    , plugin {&descriptor, this, pluginInit, pluginDestroy, pluginActivate, pluginDeactivate, pluginStartProcessing, pluginStopProcessing, pluginReset, pluginProcess, pluginGetExtension, pluginOnMainThread}
    , processor (createProcessor())
    , parameters (*processor)
    , editor (*processor, host)
{
    processor->addListener (this);

    // Added after the wrapper, so that it hears of a change first, as listeners are called
    // last-added first: a restart request goes before a rescan the same change asks for.
    latency = std::make_unique<LatencyBridge> (*processor, host, [this]
                                               { return mayCallHostNow (Task::latencyChanged); });
}

ClapWrapper::~ClapWrapper()
{
    // run() drops every task from here on, so changes the processor announces during teardown no
    // longer reach the host as rescans or dirty marks.
    beingDestroyed = true;

    // Hosts must deactivate first; one that does not still gets a released processor.
    if (active)
        deactivate();

    // The editor belongs to the processor and has to go while the processor still exists.
    editor.destroy();

    // The latency bridge was built on the processor and goes before it, and the listener is
    // removed while there is still a processor to remove it from.
    const auto release = [this]
    {
        latency.reset();
        processor->removeListener (this);
        processor.reset();
    };
    core::callOnMessageThread (release);

    // Leaves the module's message loop before the framework may shut down.
    messageLoop.reset();
}

std::unique_ptr<juce::AudioProcessor> ClapWrapper::createProcessor()
{
    // No format type: the processor reports the undefined wrapper type, and shows CLAP by name.
    std::unique_ptr<juce::AudioProcessor> created;
    // The lambda fills a local through a reference, which relies on callOnMessageThread()
    // returning only once it has run.
    const auto create = [&]
    {
        created = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Undefined);
        // The cast gives null for a processor without this interface, which is then left as it is.
        if (auto* named = dynamic_cast<nivra::FormatName*> (created.get()))
            named->setFormatName ("CLAP");
    };
    core::callOnMessageThread (create);
    return created;
}

// Valid only for a clap_plugin_t built by the constructor, which puts this into plugin_data.
// Neither p nor its data is checked.
ClapWrapper& ClapWrapper::from (const clap_plugin_t* p) noexcept
{
    return *static_cast<ClapWrapper*> (p->plugin_data);
}

//==============================================================================
bool ClapWrapper::init()
{
    // CLAP allows a plug-in to ask for host extensions only from init() on, so this cannot move to
    // the constructor. The track info read below depends on it.
    host.fetchExtensions();
    messageLoop = std::make_unique<MessageLoopClient> (host);

    resetBusesToDefault();
    passTrackInfo();
    return true;
}

void ClapWrapper::resetBusesToDefault()
{
    // A layout needs an entry for each bus, so a bus that is off by default is added as disabled
    // and not left out. A stereo effect with an optional side chain gets the inputs stereo,
    // disabled and the output stereo.
    juce::AudioProcessor::BusesLayout layout;

    for (const auto isInput : {true, false})
    {
        auto& sets = isInput ? layout.inputBuses : layout.outputBuses;

        for (int i = 0; i < processor->getBusCount (isInput); ++i)
        {
            const auto* bus = processor->getBus (isInput, i);
            sets.add (bus->isEnabledByDefault() ? bus->getDefaultLayout() : juce::AudioChannelSet::disabled());
        }
    }

    processor->setBusesLayout (layout);
}

void ClapWrapper::passTrackInfo()
{
    const auto* trackInfo = host.trackInfo;
    if (trackInfo == nullptr || trackInfo->get == nullptr)
        return;

    // Later revisions of the interface append fields, which newer hosts fill in.
    struct
    {
        clap_track_info_t info;
        char room[256];
    } padded {};

    // A host that answers false leaves the processor's earlier track properties in place.
    if (!trackInfo->get (host.get(), &padded.info))
        return;

    const auto& info = padded.info;
    juce::AudioProcessor::TrackProperties properties;

    // strnlen stops at the end of the array, so a name that fills it without a terminator is still
    // read within bounds.
    if ((info.flags & CLAP_TRACK_INFO_HAS_TRACK_NAME) != 0)
        properties.name = juce::String::fromUTF8 (info.name, static_cast<int> (strnlen (info.name, sizeof (info.name))));

    if ((info.flags & CLAP_TRACK_INFO_HAS_TRACK_COLOR) != 0)
        properties.colour = juce::Colour (info.color.red, info.color.green, info.color.blue, info.color.alpha);

    const auto pass = [&]
    { processor->updateTrackProperties (properties); };
    core::callOnMessageThread (pass);
}

//==============================================================================
bool ClapWrapper::activate (double sampleRate, uint32_t, uint32_t maxFrames)
{
    // JUCE counts samples in int, so a block above 2147483647 frames would not survive the cast
    // below.
    const auto largestBlock = static_cast<uint32_t> (std::numeric_limits<int>::max());

    // The negated comparison refuses zero, negative rates and NaN, and isfinite() adds infinity.
    // An active wrapper must be deactivated before it can be activated again.
    if (active || !(sampleRate > 0.0) || !std::isfinite (sampleRate) || maxFrames == 0 || maxFrames > largestBlock)
        return false;

    const auto blockSize = static_cast<int> (maxFrames);
    const auto numChannels = numChannelsOf (*processor);

    // process() stores one pointer per channel in this fixed array of 64, so a wider processor is
    // refused here, once, and not in each block.
    if (static_cast<size_t> (numChannels) > channelPointers.size())
        return false;

    // Sized for each channel at full block length, since a host may leave out any of its output
    // channels.
    spareChannels.setSize (numChannels, blockSize);
    midi.ensureSize (2048);
    maxFramesCount = maxFrames;

    // process() builds float buffers only, so the precision is settled before the processor
    // prepares itself.
    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);

    // The processor announces its latency in here, while still inactive; the host hears of it
    // below, once.
    processor->prepareToPlay (sampleRate, blockSize);
    // process() refuses blocks until this is set, so it comes after prepareToPlay().
    active = true;
    latency->activated();
    return true;
}

void ClapWrapper::deactivate()
{
    // A repeated call does nothing, so resources are released once per activation.
    if (!active)
        return;

    // Cleared first, so that a later process() answers with an error and does not reach a released
    // processor.
    active = false;
    latency->deactivated();
    processor->releaseResources();
}

bool ClapWrapper::startProcessing()
{
    // The flag decides how changes made by the plug-in travel: while it is set they wait for the
    // output events of the next process(), otherwise the wrapper asks the host for a flush.
    processing = true;
    return true;
}

void ClapWrapper::stopProcessing()
{
    processing = false;
}

void ClapWrapper::reset()
{
    processor->reset();
}

//==============================================================================
void ClapWrapper::applyHostEvents (const clap_input_events_t* events)
{
    // When listeners still have to hear of values, the main thread tells them at once; another
    // thread asks for the callback, and onMainThread() delivers them there.
    if (!parameters.applyHostEvents (events))
        return;

    if (host.isMainThread())
        deliverHostValues();
    else
        host.requestCallback();
}

void ClapWrapper::deliverHostValues()
{
    parameters.deliverHostValues();
}

clap_process_status ClapWrapper::process (const clap_process_t& p)
{
    // Parameter changes apply before the block; their listeners hear of them on the
    // main thread, so this thread only stores values.
    if (parameters.applyHostEvents (p.in_events))
        host.requestCallback();

    // Events in both directions are handled before the checks below, so parameter changes still
    // pass when the block itself is refused.
    parameters.writeOutputEvents (p.out_events);

    // The spare channels and the processor were prepared for maxFramesCount frames; a longer block
    // would run past them.
    if (!active || p.frames_count > maxFramesCount)
        return CLAP_PROCESS_ERROR;

    const auto numFrames = static_cast<int> (p.frames_count);
    const auto numChannels = numChannelsOf (*processor);
    const auto* in = p.audio_inputs_count > 0 && p.audio_inputs != nullptr ? p.audio_inputs : nullptr;
    const auto* out = p.audio_outputs_count > 0 && p.audio_outputs != nullptr ? p.audio_outputs : nullptr;
    // A missing port, or one without 32-bit data, counts as zero channels, so the loop below falls
    // back on silence or spare storage.
    const auto numIn = in != nullptr && in->data32 != nullptr ? static_cast<int> (in->channel_count) : 0;
    const auto numOut = out != nullptr && out->data32 != nullptr ? static_cast<int> (out->channel_count) : 0;

    // The processor works in place on the host's output channels; channels the host
    // did not give us are processed in spare storage and dropped.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* channel = ch < numOut ? out->data32[ch] : nullptr;
        if (channel == nullptr)
            channel = spareChannels.getWritePointer (ch);

        const auto* source = ch < numIn ? in->data32[ch] : nullptr;

        // A channel without input must start silent, as the output may hold anything. With 2
        // channels, a mono input and a stereo output, channel 0 is copied and channel 1 cleared. A
        // host that passes the same memory for both needs no copy.
        if (source == nullptr)
            juce::FloatVectorOperations::clear (channel, numFrames);
        else if (source != channel)
            std::memmove (channel, source, sizeof (float) * static_cast<size_t> (numFrames));

        channelPointers[static_cast<size_t> (ch)] = channel;
    }

    // Outputs beyond the processor's width would otherwise play whatever they held: with 2
    // channels processed and 6 given, channels 2 to 5 are cleared.
    for (int ch = numChannels; ch < numOut; ++ch)
        if (out->data32[ch] != nullptr)
            juce::FloatVectorOperations::clear (out->data32[ch], numFrames);

    // The buffer refers to the channels gathered above and owns no samples, so the processor
    // writes straight into the host's memory.
    juce::AudioBuffer<float> buffer (channelPointers.data(), numChannels, numFrames);
    // Without this, events the processor added in the last block would come back as input.
    midi.clear();

    if (processor->isSuspended())
        buffer.clear();
    else
        processor->processBlock (buffer, midi);

    return CLAP_PROCESS_CONTINUE;
}

//==============================================================================
const void* ClapWrapper::getExtension (const char* id) const
{
    // Null is CLAP's answer for an extension that is not offered, here and at the end.
    if (id == nullptr)
        return nullptr;

    if (equals (id, CLAP_EXT_AUDIO_PORTS))
        return audioPortsExtension();
    // Hosts may know the extension by its draft id only, so both ids lead to the same table.
    if (equals (id, CLAP_EXT_AUDIO_PORTS_ACTIVATION) || equals (id, CLAP_EXT_AUDIO_PORTS_ACTIVATION_COMPAT))
        return audioPortsActivationExtension();
    if (equals (id, CLAP_EXT_NOTE_PORTS))
        return notePortsExtension();
    if (equals (id, CLAP_EXT_PARAMS))
        return paramsExtension();
    if (equals (id, CLAP_EXT_STATE))
        return stateExtension();
    if (equals (id, CLAP_EXT_LATENCY))
        return latencyExtension();
    if (equals (id, CLAP_EXT_TAIL))
        return tailExtension();
    if (equals (id, CLAP_EXT_RENDER))
        return renderExtension();
    if (equals (id, CLAP_EXT_TRACK_INFO) || equals (id, CLAP_EXT_TRACK_INFO_COMPAT))
        return trackInfoExtension();
    // Depends on the processor, so that a host is not offered a window that create() would refuse.
    if (equals (id, CLAP_EXT_GUI) && processor->hasEditor())
        return guiExtension();
    if (equals (id, CLAP_EXT_TIMER_SUPPORT))
        return timerSupportExtension();
#if JUCE_LINUX || JUCE_BSD
    // How a Linux host runs the framework's messages for us; see MessageLoop.h.
    if (equals (id, CLAP_EXT_POSIX_FD_SUPPORT))
        return posixFdSupportExtension();
#endif
    return nullptr;
}
} // namespace vantrel::clap
