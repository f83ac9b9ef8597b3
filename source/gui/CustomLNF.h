#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look and feel of the editor's preset box and delay slider: the stock drawing, dark
    drop-down lists, and a text box above or below a slider that starts a tenth of its width
    left of the slider's centre, where the editor's "Latency:" and "ms" captions expect it.
*/
class CustomLNF final : public juce::LookAndFeel_V4
{
public:
    CustomLNF();
    ~CustomLNF() override;

    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLNF)
};
