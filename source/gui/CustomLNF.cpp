/*
 * Gives the preset box's drop-down list its colours and works out where a slider's text box and
 * track go. The layout first shrinks the text box to the room available, then places it, then cuts
 * its strip off the track and finally indents the track for the thumb. Bar sliders leave early, as
 * their text lies over the bar itself.
 */
#include "CustomLNF.h"

CustomLNF::CustomLNF()
{
    // Set once and not by mode, so the list stays dark when the editor switches its own colours.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff222222));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff555555));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xfffefefe));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xfffefefe));
}

CustomLNF::~CustomLNF() = default;

juce::Slider::SliderLayout CustomLNF::getSliderLayout (juce::Slider& slider)
{
    const auto position = slider.getTextBoxPosition();
    const auto sideways = position == juce::Slider::TextBoxLeft || position == juce::Slider::TextBoxRight;

    // The track keeps at least this much room beside or under the text box.
    const auto minXSpace = sideways ? 30 : 0;
    const auto minYSpace = sideways ? 0 : 15;

    const auto bounds = slider.getLocalBounds();
    const auto width = bounds.getWidth();
    const auto height = bounds.getHeight();

    // The outer limit stops a slider smaller than the reserved space from giving a negative size:
    // sideways at width 20, 20 - 30 = -10 becomes 0.
    const auto boxWidth = juce::jmax (0, juce::jmin (slider.getTextBoxWidth(), width - minXSpace));
    const auto boxHeight = juce::jmax (0, juce::jmin (slider.getTextBoxHeight(), height - minYSpace));

    juce::Slider::SliderLayout layout;

    if (position != juce::Slider::NoTextBox)
    {
        if (slider.isBar())
        {
            layout.textBoxBounds = bounds;
        }
        else
        {
            // The editor's slider is 260 by 75 with a 60 by 30 box below: x is 130 - 6 = 124 and y
            // is 75 - 30 = 45. With the slider at 170, 445 the box covers 294 to 354 across,
            // between the two captions that paint draws.
            const auto offCentreX = width / 2 - boxWidth / 10;
            const auto centredY = (height - boxHeight) / 2;

            switch (position)
            {
                case juce::Slider::TextBoxLeft:
                    layout.textBoxBounds = {0, centredY, boxWidth, boxHeight};
                    break;
                case juce::Slider::TextBoxRight:
                    layout.textBoxBounds = {width - boxWidth, centredY, boxWidth, boxHeight};
                    break;
                case juce::Slider::TextBoxAbove:
                    layout.textBoxBounds = {offCentreX, 0, boxWidth, boxHeight};
                    break;
                case juce::Slider::TextBoxBelow:
                    layout.textBoxBounds = {offCentreX, height - boxHeight, boxWidth, boxHeight};
                    break;
                case juce::Slider::NoTextBox:
                    break;
            }
        }
    }

    layout.sliderBounds = bounds;

    if (slider.isBar())
    {
        layout.sliderBounds.reduce (1, 1);
        return layout;
    }

    // The whole strip goes, not just the box's own width: a box 30 high below a slider 75 high
    // leaves the track 45.
    switch (position)
    {
        case juce::Slider::TextBoxLeft:
            layout.sliderBounds.removeFromLeft (boxWidth);
            break;
        case juce::Slider::TextBoxRight:
            layout.sliderBounds.removeFromRight (boxWidth);
            break;
        case juce::Slider::TextBoxAbove:
            layout.sliderBounds.removeFromTop (boxHeight);
            break;
        case juce::Slider::TextBoxBelow:
            layout.sliderBounds.removeFromBottom (boxHeight);
            break;
        case juce::Slider::NoTextBox:
            break;
    }

    // Keeps the thumb inside the bounds at both ends of its travel. Rotary sliders are neither
    // horizontal nor vertical and keep their full area.
    const auto thumbIndent = getSliderThumbRadius (slider);

    if (slider.isHorizontal())
        layout.sliderBounds.reduce (thumbIndent, 0);
    else if (slider.isVertical())
        layout.sliderBounds.reduce (0, thumbIndent);

    return layout;
}
