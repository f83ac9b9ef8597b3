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

namespace vantrel::lv2
{
/** What the framework's instance needs to run: the framework and its message thread. Held
    across a cleanup, so that the last instance stops neither while its processor is being
    destroyed under the message thread's lock. */
std::shared_ptr<void> holdFramework()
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
} // namespace vantrel::lv2
