#pragma once

// What the CLAP fuzz targets build from their input: a reader of the input's bytes, and event
// lists as a careless or hostile host hands them over.

#include <abi/clap_abi.h>
#include <clap/ClapTestHost.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace vantrel::fuzz
{

/** The input, a byte at a time; zeros once it runs out. */
class FuzzInput
{
public:
    FuzzInput (const std::uint8_t* dataIn, std::size_t sizeIn) noexcept
        : data (dataIn)
        , size (sizeIn)
    {
    }

    bool empty() const noexcept { return position >= size; }
    std::uint8_t byte() noexcept { return position < size ? data[position++] : 0; }

    template <typename Value>
    Value bytesOf() noexcept
    {
        Value value {};
        const auto n = std::min (sizeof (Value), size - std::min (size, position));
        std::memcpy (&value, data + position, n);
        position += n;
        return value;
    }

    /** 0 to limit - 1, for limit > 0. */
    std::uint32_t below (std::uint32_t limit) noexcept { return bytesOf<std::uint16_t>() % limit; }

    /** A value a host might send: plain ones, edges, and any double at all. */
    double value() noexcept
    {
        constexpr double special[] = {0.0, 1.0, 0.5, -0.0, -1.0, 2.0, 1e300, -1e300, 5e-324,
                                      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(), 0.999999, 1.0000001, 0.0005};
        const auto kind = byte();

        if (kind < 128)
            return static_cast<double> (kind) / 127.0;
        if (kind < 200)
            return special[kind % std::size (special)];
        return bytesOf<double>();
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

/** An input event list whose events each live in an allocation of exactly the size their
    header claims (at least a header), so that reading past an event's own size is caught. */
class FuzzedEvents
{
public:
    void read (FuzzInput& input)
    {
        const auto count = input.byte() % 24u;
        nullEntries = (input.byte() & 0x0fu) == 0;

        for (std::uint32_t i = 0; i < count; ++i)
            add (input);
    }

    const clap_input_events_t* get() const noexcept { return &list; }

private:
    void add (FuzzInput& input)
    {
        constexpr std::uint16_t types[] = {CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_MOD,
                                           CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_GESTURE_END, CLAP_EVENT_NOTE_ON, CLAP_EVENT_MIDI,
                                           CLAP_EVENT_TRANSPORT, 0xffff};
        const auto kind = input.byte();
        const auto type = kind < 240 ? types[kind % std::size (types)] : static_cast<std::uint16_t> (kind);

        const auto shape = input.byte();
        const std::uint32_t sizes[] = {sizeof (clap_event_param_value_t), sizeof (clap_event_param_value_t), sizeof (clap_event_param_value_t),
                                       sizeof (clap_event_header_t), sizeof (clap_event_param_value_t) - 1, sizeof (clap_event_param_value_t) + 8,
                                       sizeof (clap_event_param_gesture_t), 0, 1, 300};
        const auto claimed = sizes[shape % std::size (sizes)];
        const auto space = (shape & 0x80u) != 0 ? static_cast<std::uint16_t> (input.byte()) : CLAP_CORE_EVENT_SPACE_ID;

        // Times out of order and past the block too.
        const auto time = (shape & 0x40u) != 0 ? input.bytesOf<std::uint32_t>() : input.byte();
        const auto flags = (shape & 0x20u) != 0 ? input.bytesOf<std::uint32_t>() : 0u;
        const auto id = input.byte() < 200 ? clap_test::delayParamId : input.bytesOf<clap_id>();

        clap_event_param_value_t event {};
        event.header = {claimed, time, space, type, flags};
        event.param_id = id;
        event.cookie = nullptr;
        event.note_id = -1;
        event.port_index = static_cast<std::int16_t> (input.byte() % 3) - 1;
        event.channel = -1;
        event.key = -1;
        event.value = input.value();

        const auto bytes = std::max<std::size_t> (claimed, sizeof (clap_event_header_t));
        auto stored = std::make_unique<unsigned char[]> (bytes);
        std::memcpy (stored.get(), &event, std::min (bytes, sizeof (event)));
        events.push_back (std::move (stored));
    }

    static std::uint32_t CLAP_ABI sizeOf (const clap_input_events_t* l)
    {
        return static_cast<std::uint32_t> (static_cast<const FuzzedEvents*> (l->ctx)->events.size());
    }

    static const clap_event_header_t* CLAP_ABI eventAt (const clap_input_events_t* l, std::uint32_t index)
    {
        const auto& self = *static_cast<const FuzzedEvents*> (l->ctx);
        if (index >= self.events.size() || (self.nullEntries && index % 3 == 1))
            return nullptr;
        return reinterpret_cast<const clap_event_header_t*> (self.events[index].get());
    }

    std::vector<std::unique_ptr<unsigned char[]>> events;
    bool nullEntries = false;
    clap_input_events_t list {this, sizeOf, eventAt};
};

/** An output list of fixed room that allocates nothing, so that it can be used on an audio
    thread whose allocations are counted; it refuses events once full. */
class FixedOutputEvents
{
public:
    explicit FixedOutputEvents (std::size_t roomIn) noexcept
        : room (std::min (roomIn, stored.size()))
    {
    }

    const clap_output_events_t* get() const noexcept { return &list; }

    /** Every event pushed was a whole core parameter event: value or gesture, of its size. */
    bool wellFormed() const noexcept { return !malformed; }

private:
    static bool CLAP_ABI tryPush (const clap_output_events_t* l, const clap_event_header_t* event)
    {
        auto& self = *static_cast<FixedOutputEvents*> (l->ctx);

        if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID)
        {
            self.malformed = true;
            return false;
        }

        const auto isValue = event->type == CLAP_EVENT_PARAM_VALUE && event->size == sizeof (clap_event_param_value_t);
        const auto isGesture = (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END) && event->size == sizeof (clap_event_param_gesture_t);
        if (!isValue && !isGesture)
            self.malformed = true;

        if (isValue)
        {
            const auto& value = *reinterpret_cast<const clap_event_param_value_t*> (event);
            if (!std::isfinite (value.value) || value.value < 0.0 || value.value > 1.0)
                self.malformed = true;
        }

        if (self.used >= self.room)
            return false;

        std::memcpy (&self.stored[self.used++], event, std::min<std::size_t> (event->size, sizeof (clap_event_param_value_t)));
        return true;
    }

    std::array<clap_event_param_value_t, 8> stored {};
    const std::size_t room;
    std::size_t used = 0;
    bool malformed = false;
    clap_output_events_t list {this, tryPush};
};

} // namespace vantrel::fuzz
