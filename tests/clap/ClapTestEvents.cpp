// What a host hands process(): event lists, buffers, and an audio thread to run a block on.

#include "ClapTestHost.h"

namespace clap_test
{
namespace
{
    // Each thread has its own flag, so marking the audio thread leaves the main thread unmarked.
    // It is a flag and not a count: keep one AudioThread alive per thread at a time.
    thread_local bool onAudioThread = false;
} // namespace

AudioThread::AudioThread() noexcept { onAudioThread = true; }
AudioThread::~AudioThread() noexcept { onAudioThread = false; }
bool AudioThread::isCurrent() noexcept { return onAudioThread; }

clap_process_t makeProcess (uint32_t frames, const clap_audio_buffer_t& in, clap_audio_buffer_t& out, const clap_input_events_t* inEvents, const clap_output_events_t* outEvents, int64_t steadyTime)
{
    clap_process_t process {};
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.audio_inputs = &in;
    process.audio_outputs = &out;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = inEvents;
    process.out_events = outEvents;
    return process;
}

clap_process_status processOnAudioThread (const clap_plugin_t& plugin, const InputEvents& events, uint32_t frames)
{
    std::vector<float> left (frames), right (frames);
    float* channels[] = {left.data(), right.data()};
    // Input and output share the same two channel arrays, so the block is processed in place.
    clap_audio_buffer_t in {channels, nullptr, 2, 0, 0};
    clap_audio_buffer_t out {channels, nullptr, 2, 0, 0};
    OutputEvents outEvents;
    const auto process = makeProcess (frames, in, out, events.get(), outEvents.get());

    // What the caller gets if start_processing refuses, as process() is then not called.
    clap_process_status status = CLAP_PROCESS_ERROR;
    const auto runBlock = [&]
    {
        // Marked first and unmarked last, so start_processing and stop_processing also count as
        // audio-thread calls.
        const AudioThread marked;
        if (plugin.start_processing (&plugin))
        {
            status = plugin.process (&plugin, &process);
            plugin.stop_processing (&plugin);
        }
    };

    std::thread audio (runBlock);
    audio.join();
    return status;
}

void InputEvents::addParamValue (clap_id id, double value, uint32_t time)
{
    clap_event_param_value_t event {};
    event.header = {sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    event.cookie = nullptr;
    // In CLAP -1 is the wildcard here: the value applies to the whole parameter, not to one note,
    // port, channel or key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    events.push_back (event);
}

uint32_t CLAP_ABI InputEvents::size (const clap_input_events_t* l)
{
    return static_cast<uint32_t> (static_cast<const InputEvents*> (l->ctx)->events.size());
}

const clap_event_header_t* CLAP_ABI InputEvents::get (const clap_input_events_t* l, uint32_t index)
{
    // header is the event's first member, so the plug-in can cast the pointer to the full event.
    // It holds until the next addParamValue, which may move the vector's contents.
    return &static_cast<const InputEvents*> (l->ctx)->events.at (index).header;
}

bool CLAP_ABI OutputEvents::tryPush (const clap_output_events_t* l, const clap_event_header_t* event)
{
    auto& self = *static_cast<OutputEvents*> (l->ctx);

    if (event->type == CLAP_EVENT_PARAM_VALUE)
    {
        const auto& value = *reinterpret_cast<const clap_event_param_value_t*> (event);
        // Copies the fields, as the event belongs to the plug-in and need not outlive this call.
        // Other event types are accepted but not kept.
        self.events.push_back ({event->type, value.param_id, value.value});
    }
    else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END)
    {
        const auto& gesture = *reinterpret_cast<const clap_event_param_gesture_t*> (event);
        self.events.push_back ({event->type, gesture.param_id, 0.0});
    }

    return true;
}
} // namespace clap_test
