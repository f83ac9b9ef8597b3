/*
 * Writes a slider's value to a parameter when a drag ends rather than while it moves, skipping a
 * value equal to the last one written.
 */
#include "CustomSliderAttachment.h"

CustomSliderAttachment::CustomSliderAttachment (juce::RangedAudioParameter& paramIn, juce::Slider& sliderIn)
    : param (paramIn)
    , slider (sliderIn)
    , lastValue (param.convertFrom0to1 (param.getValue()))
{
    const auto& range = param.getNormalisableRange();
    slider.setRange (static_cast<double> (range.start), static_cast<double> (range.end), 1.0);
    // Set without notification and before the listener is added, so setup writes nothing back to
    // the parameter.
    slider.setValue (static_cast<double> (param.convertFrom0to1 (param.getValue())), juce::dontSendNotification);
    slider.addListener (this);
}

CustomSliderAttachment::~CustomSliderAttachment()
{
    slider.removeListener (this);
}

void CustomSliderAttachment::sliderValueChanged (juce::Slider*)
{
    // Intermediate positions of a drag never reach the parameter.
}

void CustomSliderAttachment::sliderDragEnded (juce::Slider* endedSlider)
{
    if (endedSlider != &slider)
        return;

    const auto value = static_cast<float> (slider.getValue());

    if (value == lastValue)
        return;

    // The parameter takes a normalised value: with a linear range of 0 to 10, 5 is sent as 0.5.
    param.setValueNotifyingHost (param.convertTo0to1 (value));
    lastValue = value;
}
