#include "Lv2Parameters.h"

#include <core/DescriptorSleep.h>

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

namespace vantrel::lv2
{
/**
    What the message thread's descriptor callback reaches: it may still run once after the
    parameters have unregistered it, so it holds this, not them, and they detach themselves
    here under the lock before they go.
*/
struct Parameters::Wake
{
    Wake()
        : fd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }

    ~Wake()
    {
        if (fd >= 0)
            ::close (fd);
    }

    Wake (const Wake&) = delete;
    Wake& operator= (const Wake&) = delete;

    const int fd;
    std::mutex lock;
    Parameters* owner = nullptr;
};

Parameters::Parameters (juce::AudioProcessor& processor, const LV2_URID_Map& map)
    : mailbox (static_cast<size_t> (processor.getParameters().size()))
    , slots (std::make_unique<Slot[]> (mailbox.size()))
    , wake (std::make_shared<Wake>())
{
    if (wake->fd < 0)
        throw std::system_error (errno, std::generic_category(), "eventfd");

    const auto& parameters = processor.getParameters();

    for (size_t i = 0; i < mailbox.size(); ++i)
    {
        auto& slot = slots[i];
        slot.parameter = parameters[static_cast<int> (i)];
        slot.ranged = dynamic_cast<juce::RangedAudioParameter*> (slot.parameter);

        // The IRI the framework's Turtle gives the parameter: the plug-in's URI, a colon and
        // the escaped parameter ID.
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (slot.parameter))
        {
            const auto iri = juce::String (JucePlugin_LV2URI) + ":" + juce::URL::addEscapeChars (withId->paramID, true);
            slot.urid = map.map (map.handle, iri.toRawUTF8());
        }

        slot.parameter->addListener (this);
    }

    wake->owner = this;
    juce::LinuxEventLoop::registerFdCallback (wake->fd, [kept = wake] (int)
                                              { deliver (*kept); });
    // The framework's message thread may be asleep on the descriptors it knew before; woken,
    // it watches ours from its next sleep on.
    core::messageThreadSleep().wake();
}

Parameters::~Parameters()
{
    juce::LinuxEventLoop::unregisterFdCallback (wake->fd);

    {
        const std::lock_guard<std::mutex> detach (wake->lock);
        wake->owner = nullptr;
    }

    for (size_t i = 0; i < mailbox.size(); ++i)
        slots[i].parameter->removeListener (this);
}

void Parameters::receive (const PatchMessage& message) noexcept
{
    for (size_t i = 0; i < mailbox.size(); ++i)
    {
        auto& slot = slots[i];

        if (message.kind == PatchMessage::Kind::get)
        {
            // Answered at the end of the block, with the value the block ends with.
            if (slot.urid != 0 && (message.property == 0 || message.property == slot.urid))
            {
                slot.owed = true;
                slot.owedNamingSubject = slot.owedNamingSubject || message.namesSubject;
            }
            continue;
        }

        if (slot.urid != message.property)
            continue;

        // Within float's range first: a larger double has no float to convert to.
        constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
        mailbox.postHostValue (i, static_cast<float> (juce::jlimit (-largest, largest, message.value)));
        anyReceived = true;
    }
}

void Parameters::wakeForReceived() noexcept
{
    if (!std::exchange (anyReceived, false))
        return;

    const std::uint64_t one = 1;
    [[maybe_unused]] const auto bytes = ::write (wake->fd, &one, sizeof (one));
}

void Parameters::collectChanges() noexcept
{
    if (allOwed.exchange (false, std::memory_order_acquire))
    {
        for (size_t i = 0; i < mailbox.size(); ++i)
            slots[i].owed = slots[i].urid != 0;
    }

    // The value itself is read when it is written: a host's pending one comes first.
    mailbox.takePluginChanges ([this] (size_t index, const core::ParameterMailbox::PluginChange& change)
                               { slots[index].owed = slots[index].owed || (change.valueChanged && slots[index].urid != 0); });
}

void Parameters::writeOwed (NotifyWriter& writer) noexcept
{
    for (size_t i = 0; i < mailbox.size(); ++i)
    {
        auto& slot = slots[i];
        if (slot.owed && writer.patchSet (slot.urid, currentValue (i), slot.owedNamingSubject))
            slot.owed = slot.owedNamingSubject = false;
    }
}

void Parameters::applyHostValues()
{
    apply (*wake);
}

void Parameters::deliver (Wake& box)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto bytes = ::read (box.fd, &count, sizeof (count));
    apply (box);
}

void Parameters::apply (Wake& box)
{
    const std::lock_guard<std::mutex> applying (box.lock);

    if (box.owner == nullptr)
        return;

    auto& self = *box.owner;

    // Taken only once the parameter holds it: until then the audio thread answers with it.
    self.mailbox.takeHostValues ([&self] (size_t index, float value)
                                 { self.applyHostValue (index, value); });
}

void Parameters::applyHostValue (size_t index, float value)
{
    auto& parameter = *slots[index].parameter;
    const auto normalisedValue = normalised (slots[index], value);

    if (normalisedValue != parameter.getValue())
        parameter.setValueNotifyingHost (normalisedValue);
}

float Parameters::normalised (const Slot& slot, float value) const noexcept
{
    // As the parameter takes it: clamped and snapped.
    return slot.ranged != nullptr ? slot.ranged->convertTo0to1 (value) : juce::jlimit (0.0f, 1.0f, value);
}

float Parameters::currentValue (size_t index) const noexcept
{
    // One the host sent that the message thread has not applied yet, otherwise the
    // parameter's own. Reads atomics only.
    const auto& slot = slots[index];
    const auto value = mailbox.isHostValuePending (index) ? normalised (slot, mailbox.latestHostValue (index)) : slot.parameter->getValue();
    return slot.ranged != nullptr ? slot.ranged->convertFrom0to1 (value) : value;
}

void Parameters::parameterValueChanged (int index, float value)
{
    if (core::ParameterMailbox::isTakingHostValues() || index < 0)
        return;

    mailbox.postPluginValue (static_cast<size_t> (index), value);
}
} // namespace vantrel::lv2
