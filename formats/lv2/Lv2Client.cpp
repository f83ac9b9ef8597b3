// The framework's LV2 binding, compiled here rather than through the framework's target, so
// this tree decides what it is built with (its message thread is the one other Linux modules
// run their editors on). Its two entry points are renamed: ours (Lv2Entry.cpp) hand out
// descriptors that forward to them, with a run callback of our own.
#define lv2_descriptor vantrelFrameworkLv2Descriptor
#define lv2ui_descriptor vantrelFrameworkLv2UiDescriptor
#include <juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp>
#undef lv2_descriptor
#undef lv2ui_descriptor
