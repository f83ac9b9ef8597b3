#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace nivra
{

/**
    The name of the format a processor is shown as loaded in. A binding for a format the
    framework has no wrapper type for names it here, reaching this through a dynamic_cast of
    its juce::AudioProcessor; any other processor shows the framework's description of its
    wrapper type, which stays as the framework reports it either way.
*/
class FormatName
{
public:
    virtual ~FormatName() = default;

    /** Message thread, before the first editor is made. */
    void setFormatName (const juce::String& name) { formatName = name; }

    juce::String getFormatName (juce::AudioProcessor::WrapperType wrapperType) const
    {
        return formatName.isNotEmpty() ? formatName : juce::String (juce::AudioProcessor::getWrapperTypeDescription (wrapperType));
    }

private:
    juce::String formatName;
};

} // namespace nivra
