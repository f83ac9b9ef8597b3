// The framework's LV2 binding, compiled here rather than through the framework's target, so
// this tree decides what it is built with (its message thread is the one other Linux modules
// run their editors on).
#include <juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp>
