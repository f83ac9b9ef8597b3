/*
 * Presents the processor's parameters to a CLAP host and carries values both ways. The constructor
 * builds a table in the processor's order and an id-sorted index into it, and later calls only
 * look things up there. Host events are stored in the parameter by applyHostEvents and announced
 * to listeners later by deliverHostValues. Changes from the plug-in go through the pluginChanged
 * functions into the mailbox until writeOutputEvents sends them. One index serves the table, the
 * mailbox and the processor alike.
 */
#include "ParameterBridge.h"

#include <nivra/Utf8.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel::clap
{
namespace
{
    // Joins the names of the enclosing groups with slashes, so groups Main and Filter, listed in
    // that order, give "Main/Filter". A parameter outside any group gets an empty path.
    juce::String groupPath (const juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter)
    {
        juce::StringArray names;
        for (const auto* group : processor.getParameterTree().getGroupsForParameter (&parameter))
            names.add (group->getName());

        return names.joinIntoString ("/");
    }

    template <typename Event>
    Event makeEvent (uint16_t type, clap_id id) noexcept
    {
        // Value initialisation zeroes the fields not set below, so no stray memory reaches the
        // host. The size is that of the whole event, not of the header, as receivers use it to
        // tell how much they may read.
        Event event {};
        event.header.size = sizeof (Event);
        event.header.time = 0;
        event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        event.header.type = type;
        event.header.flags = 0;
        event.param_id = id;
        return event;
    }
} // namespace

ParameterBridge::ParameterBridge (juce::AudioProcessor& processor)
    : mailbox (static_cast<size_t> (processor.getParameters().size()))
{
    for (auto* parameter : processor.getParameters())
    {
        Entry entry;
        entry.parameter = parameter;
        entry.module = groupPath (processor, *parameter);
        // Taken before the push, so it equals the position the entry is about to get.
        entry.index = entries.size();

        // Processors without parameter identifiers fall back to the index, as hosts of
        // other formats see them.
        if (const auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            entry.id = idFor (withId->getParameterID());
        else
            entry.id = static_cast<clap_id> (parameter->getParameterIndex());

        entries.push_back (std::move (entry));
    }

    // A separate pass, because the pointers lead into entries: taken during the loop above, they
    // would dangle as soon as the vector grew and moved its contents.
    for (const auto& entry : entries)
        byId.emplace_back (entry.id, &entry);

    // find does a binary search and depends on this order.
    std::sort (byId.begin(), byId.end(), [] (const auto& a, const auto& b)
               { return a.first < b.first; });
}

clap_id ParameterBridge::idFor (const juce::String& parameterId) noexcept
{
    // Hosts save these ids, so a different hash or a renamed identifier would cut existing
    // projects off from their automation. A negative hash wraps around: -2 becomes 4294967294.
    return static_cast<clap_id> (static_cast<juce::uint32> (parameterId.hashCode()));
}

const ParameterBridge::Entry* ParameterBridge::find (clap_id id) const noexcept
{
    // Finds the first id not below the wanted one, which still has to be compared. With ids 3, 8
    // and 12, a search for 9 lands on 12 and returns null, and a search for 20 reaches the end.
    const auto it = std::lower_bound (byId.begin(), byId.end(), id, [] (const auto& item, clap_id wanted)
                                      { return item.first < wanted; });
    return it != byId.end() && it->first == id ? it->second : nullptr;
}

bool ParameterBridge::isIndex (int parameterIndex) const noexcept
{
    // With four parameters, 0 to 3 pass, while -1 and 4 are refused.
    return parameterIndex >= 0 && static_cast<size_t> (parameterIndex) < entries.size();
}

//==============================================================================
bool ParameterBridge::getInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= entries.size())
        return false;

    const auto& entry = entries[index];
    auto& parameter = *entry.parameter;

    // Clears what the host passed in, so fields not set below read as zero.
    info = {};
    info.id = entry.id;
    info.flags = parameter.isAutomatable() ? static_cast<clap_param_info_flags> (CLAP_PARAM_IS_AUTOMATABLE) : 0u;
    info.cookie = nullptr;
    // Two limits apply: getName counts characters, while copyToUTF8 counts bytes including the
    // terminator, and one character may take several bytes.
    parameter.getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, sizeof (info.name));
    entry.module.copyToUTF8 (info.module, sizeof (info.module));

    // The framework reports no parameter of ours as discrete, so every value crosses
    // the boundary normalised.
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = static_cast<double> (parameter.getDefaultValue());
    return true;
}

bool ParameterBridge::getValue (clap_id id, double& value) const
{
    const auto* entry = find (id);
    if (entry == nullptr)
        return false;

    value = static_cast<double> (entry->parameter->getValue());
    return true;
}

bool ParameterBridge::valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const
{
    const auto* entry = find (id);
    // A capacity of zero has to be refused before the subtraction below, which would wrap around
    // in unsigned arithmetic. NaN is refused because jlimit would let it through.
    if (entry == nullptr || buffer == nullptr || capacity == 0 || !std::isfinite (value))
        return false;

    const auto normalised = static_cast<float> (juce::jlimit (0.0, 1.0, value));
    // One byte is kept for the terminator, so a buffer of 16 asks for at most 15 characters; the
    // byte limit of copyToUTF8 still holds for longer encodings.
    const auto text = entry->parameter->getText (normalised, static_cast<int> (std::min (capacity - 1, 1024u)));
    text.copyToUTF8 (buffer, capacity);
    return true;
}

bool ParameterBridge::textToValue (clap_id id, const char* text, double& value) const
{
    const auto* entry = find (id);
    if (entry == nullptr || text == nullptr)
        return false;

    const auto length = std::strlen (text);
    // The bytes are checked before a String is made from them; on failure the caller's value stays
    // untouched.
    if (!nivra::isShortestFormUtf8 (text, length))
        return false;

    value = static_cast<double> (entry->parameter->getValueForText (juce::String::fromUTF8 (text, static_cast<int> (length))));
    return true;
}

//==============================================================================
bool ParameterBridge::applyHostEvents (const clap_input_events_t* events) noexcept
{
    if (events == nullptr || events->size == nullptr || events->get == nullptr)
        return false;

    auto anyChanged = false;
    const auto count = events->size (events);

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = events->get (events, i);

        // The size is checked before the cast below, since a shorter event would be read past its
        // end. Events of other kinds are skipped without ending the loop.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE || header->size < sizeof (clap_event_param_value_t))
            continue;

        const auto& event = *reinterpret_cast<const clap_event_param_value_t*> (header);
        const auto* entry = find (event.param_id);

        if (entry == nullptr || !std::isfinite (event.value))
            continue;

        // Comparing after the store catches values the parameter snaps to what it had.
        auto& parameter = *entry->parameter;
        const auto before = parameter.getValue();
        // setValue only stores; the listeners' notice waits for deliverHostValues, because this
        // may be the audio thread. Out-of-range input is clamped, so 1.5 is stored as 1.0.
        parameter.setValue (static_cast<float> (juce::jlimit (0.0, 1.0, event.value)));

        // A stepped parameter at 0.5 that receives 0.52 and snaps back to 0.5 posts nothing.
        if (const auto after = parameter.getValue(); after != before)
        {
            mailbox.postHostValue (entry->index, after);
            anyChanged = true;
        }
    }

    return anyChanged;
}

void ParameterBridge::deliverHostValues()
{
    mailbox.takeHostValues ([this] (size_t index, float)
                            {
                                // The value the parameter holds now: the host may have sent another since.
                                auto& parameter = *entries[index].parameter;
                                parameter.sendValueChangedMessageToListeners (parameter.getValue()); });
}

//==============================================================================
bool ParameterBridge::pluginChangedValue (int parameterIndex, float value) noexcept
{
    // Changes reported while deliverHostValues is notifying listeners are the host's own values
    // coming back, and sending them out again would echo them.
    if (!isIndex (parameterIndex) || core::ParameterMailbox::isTakingHostValues())
        return false;

    mailbox.postPluginValue (static_cast<size_t> (parameterIndex), value);
    return true;
}

bool ParameterBridge::pluginChangedGesture (int parameterIndex, bool starting) noexcept
{
    if (!isIndex (parameterIndex))
        return false;

    // Unlike values, gestures are accepted during delivery too.
    mailbox.postPluginGesture (static_cast<size_t> (parameterIndex), starting);
    return true;
}

void ParameterBridge::writeOutputEvents (const clap_output_events_t* events) noexcept
{
    if (events == nullptr || events->try_push == nullptr)
        return;

    // A whole gesture between two calls still reaches the host as begin, value, end.
    mailbox.takePluginChanges ([this, events] (size_t index, const core::ParameterMailbox::PluginChange& change)
                               {
                                   const auto id = entries[index].id;

                                   if (change.gestureBegan)
                                   {
                                       const auto begin = makeEvent<clap_event_param_gesture_t> (CLAP_EVENT_PARAM_GESTURE_BEGIN, id);
                                       events->try_push (events, &begin.header);
                                   }

                                   if (change.valueChanged)
                                   {
                                       auto value = makeEvent<clap_event_param_value_t> (CLAP_EVENT_PARAM_VALUE, id);
                                       value.cookie = nullptr;
                                       // In CLAP, -1 in the note, port, channel and key fields
                                       // matches anything, so the value applies to the parameter
                                       // as a whole and not to a single voice.
                                       value.note_id = -1;
                                       value.port_index = -1;
                                       value.channel = -1;
                                       value.key = -1;
                                       value.value = static_cast<double> (change.value);
                                       events->try_push (events, &value.header);
                                   }

                                   if (change.gestureEnded)
                                   {
                                       const auto end = makeEvent<clap_event_param_gesture_t> (CLAP_EVENT_PARAM_GESTURE_END, id);
                                       events->try_push (events, &end.header);
                                   } });
}
} // namespace vantrel::clap
