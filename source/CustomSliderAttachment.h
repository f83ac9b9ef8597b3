#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Carries a slider's value into a parameter once per user gesture: when a drag is
    released, per mouse-wheel step and when a typed value is accepted. It opens no change
    gesture and never moves the slider; whoever owns the slider follows the parameter.
*/
class CustomSliderAttachment final : public juce::Slider::Listener
{
public:
    /** Gives the slider the parameter's range in whole steps and its current value. */
    CustomSliderAttachment (juce::RangedAudioParameter& param, juce::Slider& slider);
    ~CustomSliderAttachment() override;

    void sliderValueChanged (juce::Slider* changedSlider) override;
    void sliderDragEnded (juce::Slider* endedSlider) override;

private:
    juce::RangedAudioParameter& param;
    juce::Slider& slider;

    // In the parameter's own units: the value written last, or the one found at construction.
    float lastValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomSliderAttachment)
};
