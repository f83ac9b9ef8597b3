/*
 * Keeps one entry per parameter, with the description and the normalised value that the host
 * reads. A host change is written to the parameter first and then read back into the entry; a
 * change from the processor's side arrives through the listener callback and updates the same
 * entry. Values are atomic because these paths may run on different threads, while the list itself
 * is built once in the constructor and keeps its size and order. Saving and restoring go through
 * the same entries by identifier.
 */
#include "ParameterTable.h"

#include "ParameterChunk.h"

#include <cmath>
#include <cstring>

namespace vantrel::aax
{
namespace
{
    constexpr const char* bypassId = "MasterBypassID";

    // AAX hosts show names of up to 31 characters, and a 4-character short form.
    constexpr int nameLength = 31;
    constexpr int shortNameLength = 4;

    // Some AAX control surfaces cannot cope with finer steps.
    constexpr int maximumSteps = 2048;

    // A parameter without an identifier of its own is known by its position, so the fourth one
    // becomes "3".
    juce::String parameterIdOf (juce::AudioProcessorParameter& parameter)
    {
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
            return withId->getParameterID();

        return juce::String (parameter.getParameterIndex());
    }

    std::string utf8 (const juce::String& text) { return text.toStdString(); }
} // namespace

ParameterTable::ParameterTable (juce::AudioProcessor& processorIn)
    : processor (processorIn)
    , bypass (juce::ParameterID {bypassId}, "Master Bypass", false)
{
    // Entries live on the heap because their atomic value cannot be moved when the vector grows.
    // This also keeps the strings at a fixed address for the c_str() pointers placed in the info,
    // so the strings must not change afterwards.
    auto add = [this] (juce::AudioProcessorParameter& parameter, const juce::String& id)
    {
        auto entry = std::make_unique<Entry>();
        entry->source = &parameter;
        entry->id = utf8 (id);
        entry->name = utf8 (parameter.getName (nameLength));
        entry->shortName = utf8 (parameter.getName (shortNameLength));
        entry->value = static_cast<double> (parameter.getValue());

        auto& info = entry->info;
        info.id = entry->id.c_str();
        info.name = entry->name.c_str();
        info.shortName = entry->shortName.c_str();
        // A count of 100000 steps becomes 2048, and a count of 0 becomes 1.
        info.numberOfSteps = static_cast<std::uint32_t> (juce::jlimit (1, maximumSteps, parameter.getNumSteps()));
        info.type = parameter.isDiscrete() ? ParameterType::discrete : ParameterType::continuous;
        info.taper = Taper::linear;
        info.automatable = parameter.isAutomatable();
        info.defaultValue = static_cast<double> (parameter.getDefaultValue());

        entries.push_back (std::move (entry));
    };

    for (auto* parameter : processor.getParameters())
        add (*parameter, parameterIdOf (*parameter));

    // Added last so that the positions before it match the processor's own parameter indices,
    // which the listener callback uses directly.
    add (bypass, bypassId);

    // Only now is the list complete enough for callbacks to index into it.
    processor.addListener (this);
}

ParameterTable::~ParameterTable()
{
    processor.removeListener (this);
}

// Compares whole identifiers, case included, and returns the first match. A null identifier finds
// nothing, so the callers answer it with unknownId.
ParameterTable::Entry* ParameterTable::find (const char* id) const noexcept
{
    if (id == nullptr)
        return nullptr;

    for (const auto& entry : entries)
        if (std::strcmp (entry->id.c_str(), id) == 0)
            return entry.get();

    return nullptr;
}

Result ParameterTable::info (int index, ParameterInfo& info) const
{
    if (index < 0 || index >= size())
        return Result::invalidArgument;

    info = entries[static_cast<size_t> (index)]->info;
    return Result::ok;
}

Result ParameterTable::value (const char* id, double& value) const
{
    const auto* entry = find (id);

    if (entry == nullptr)
        return Result::unknownId;

    value = entry->value.load();
    return Result::ok;
}

Result ParameterTable::setValue (const char* id, double value)
{
    auto* entry = find (id);

    if (entry == nullptr)
        return Result::unknownId;

    // NaN and infinities are refused, while finite values outside the range are clamped, so 1.7 is
    // set as 1.0.
    if (!std::isfinite (value))
        return Result::invalidArgument;

    setFromHost (*entry, juce::jlimit (0.0, 1.0, value));
    return Result::ok;
}

void ParameterTable::setFromHost (Entry& entry, double value)
{
    // The parameter snaps the value to its steps; the host is shown what it holds.
    // The processor's own listeners hear of the change on this thread.
    entry.source->setValueNotifyingHost (static_cast<float> (value));
    // This also covers the bypass, which is not one of the processor's parameters and so gets no
    // callback through the processor's listener. The value passed through a float, so a host that
    // sets 0.1 may read back about 0.1000000015.
    entry.value = static_cast<double> (entry.source->getValue());
}

Result ParameterTable::valueText (const char* id, double value, int maxLength, juce::String& text) const
{
    const auto* entry = find (id);

    if (entry == nullptr)
        return Result::unknownId;

    if (!std::isfinite (value) || maxLength <= 0)
        return Result::invalidArgument;

    // Formats the given value without setting the parameter. The caller still cuts the text to
    // maxLength itself.
    text = entry->source->getText (static_cast<float> (juce::jlimit (0.0, 1.0, value)), maxLength);
    return Result::ok;
}

bool ParameterTable::isBypassed() const noexcept
{
    return bypass.get();
}

void ParameterTable::pushProcessorValues()
{
    for (auto& entry : entries)
        if (entry->source != &bypass)
            entry->value = static_cast<double> (entry->source->getValue());
}

juce::MemoryBlock ParameterTable::saveValues() const
{
    std::vector<StoredValue> values;

    // The bypass is saved here along with the rest, as the processor's own state does not contain
    // it.
    for (const auto& entry : entries)
        values.push_back ({entry->id, entry->value.load()});

    return writeParameterChunk (values);
}

bool ParameterTable::restoreValues (const void* data, size_t size)
{
    // The whole chunk is decoded before the first value is applied. Parameters it does not mention
    // keep their values, and if an identifier occurs twice the later value wins.
    const auto values = readParameterChunk (data, size);

    if (!values.has_value())
        return false;

    // An unchanged value is left alone: setting it again would reach the processor as a
    // change made by the host and mark its delay as a custom one.
    for (const auto& stored : *values)
        if (auto* entry = find (stored.id.c_str()))
            if (stored.value != entry->value.load())
                setFromHost (*entry, stored.value);

    return true;
}

void ParameterTable::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    // The processor's parameters come first, in its own order.
    if (parameterIndex >= 0 && parameterIndex < size())
    {
        // The size includes the bypass, so the range check alone would let its index through; the
        // comparison below keeps its entry out of the processor's reach. The value is read from
        // the parameter and not taken from the callback's argument.
        auto& entry = *entries[static_cast<size_t> (parameterIndex)];
        if (entry.source != &bypass)
            entry.value = static_cast<double> (entry.source->getValue());
    }
}
} // namespace vantrel::aax
