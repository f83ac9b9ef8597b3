// Hook: the framework's LV2 binding, compiled here rather than through the framework's target,
// so this tree decides what it is built with (its message thread is the one other Linux modules
// run their editors on). Its two entry points are renamed: ours (formats/lv2/Lv2Entry.cpp) hand
// out descriptors that forward to them, with a run callback of our own.
#define lv2_descriptor vantrelFrameworkLv2Descriptor
#define lv2ui_descriptor vantrelFrameworkLv2UiDescriptor
#include <juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp>
#undef lv2_descriptor
#undef lv2ui_descriptor

#include "FrameworkVersion.h"
#include "Lv2Client.h"
#include "Lv2PortOrder.h"

namespace
{
using FrameworkPort = juce::lv2_client::PortKind;
using OurPort = vantrel::framework::Lv2PortOrder::Control;

constexpr bool sameIndex (FrameworkPort theirs, OurPort ours)
{
    return static_cast<int> (theirs) == static_cast<int> (ours);
}

// The binding numbers its control ports after the audio ones by this enumeration's order.
static_assert (sameIndex (FrameworkPort::seqInput, OurPort::atomIn));
static_assert (sameIndex (FrameworkPort::seqOutput, OurPort::atomOut));
static_assert (sameIndex (FrameworkPort::latencyOutput, OurPort::latency));
static_assert (sameIndex (FrameworkPort::freeWheelingInput, OurPort::freeWheeling));
static_assert (sameIndex (FrameworkPort::enabledInput, OurPort::enabled));
static_assert (static_cast<int> (FrameworkPort::enabledInput) + 1 == static_cast<int> (vantrel::framework::Lv2PortOrder::numControls));

// Hook: the binding's instance keeps its processor in a private member, and nothing of the
// framework hands it out. An explicit instantiation may name a private member, so this one
// passes the member's address to a friend; a release that renames or retypes the member stops
// the compile here.
using FrameworkInstance = juce::lv2_client::LV2PluginInstance;
using ProcessorMember = std::unique_ptr<juce::AudioProcessor> FrameworkInstance::*;

ProcessorMember processorMember() noexcept;

template <ProcessorMember member>
struct ProcessorAccess
{
    friend ProcessorMember processorMember() noexcept { return member; }
};

template struct ProcessorAccess<&FrameworkInstance::processor>;
} // namespace

namespace vantrel::framework
{
/** What the framework's instance needs to run: the framework and its message thread. Held
    across a cleanup, so that the last instance stops neither while its processor is being
    destroyed under the message thread's lock. */
std::shared_ptr<void> holdLv2Framework()
{
#if JUCE_VERSION == VANTREL_JUCE_7_0_5
    using MessageThread = juce::MessageThread;
#else
    using MessageThread = juce::detail::MessageThread;
#endif

    struct Hold
    {
        juce::ScopedJuceInitialiser_GUI framework;
        // Declared last, so it stops before the framework shuts down, as in the binding.
        juce::SharedResourcePointer<MessageThread> messageThread;
    };

    return std::make_shared<Hold>();
}

juce::AudioProcessor& lv2ProcessorOf (LV2_Handle frameworkInstance) noexcept
{
    // The binding's instantiate returns its instance as the handle, and casts it back so.
    auto& instance = *static_cast<FrameworkInstance*> (frameworkInstance);
    return *(instance.*processorMember());
}
} // namespace vantrel::framework
