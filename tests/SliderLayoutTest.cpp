/*
 * Checks where the custom look and feel puts a slider's text box and track, once against fixed
 * rectangles and once against the framework's stock layout. Each row builds a slider, asks both
 * for a layout and compares them, so the fixed numbers catch a change in either, and the
 * comparison shows that only the box's x may differ.
 */
#include <gui/CustomLNF.h>

#include <gtest/gtest.h>

namespace
{
using Box = juce::Rectangle<int>;

struct LayoutCase
{
    const char* name;
    juce::Slider::SliderStyle style;
    juce::Slider::TextEntryBoxPosition position;
    int width, height, boxWidth, boxHeight;
    // For a 260 by 75 slider with a 60 by 30 box below, the box starts at 260 / 2 - 60 / 10 = 124
    // and at 75 - 30 = 45. The track keeps the upper 45 and loses 12 at each end, leaving 236. A
    // box wider than the slider is cut first: 60 becomes 50 in a width of 50, so x is 25 - 5 = 20.
    Box textBox, track;
};

void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

class SliderLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};
} // namespace

TEST_P (SliderLayoutTest, PlacesTextBoxAndTrack)
{
    const auto c = GetParam();
    CustomLNF lookAndFeel;
    juce::Slider slider {c.style, c.position};
    // Repeats the position because the constructor sets no box size, and the size has to be known
    // before the layout is asked for.
    slider.setTextBoxStyle (c.position, false, c.boxWidth, c.boxHeight);
    slider.setBounds (0, 0, c.width, c.height);

    const auto layout = lookAndFeel.getSliderLayout (slider);

    EXPECT_EQ (layout.textBoxBounds, c.textBox) << layout.textBoxBounds.toString();
    EXPECT_EQ (layout.sliderBounds, c.track) << layout.sliderBounds.toString();

    // Only a box above or below moves off the stock position, and only sideways.
    juce::LookAndFeel_V4 stock;
    const auto stockLayout = stock.getSliderLayout (slider);
    // A bar is left out even with its box set below, since there the box covers the whole slider.
    const auto movesSideways = !slider.isBar() && (c.position == juce::Slider::TextBoxAbove || c.position == juce::Slider::TextBoxBelow);

    EXPECT_EQ (layout.sliderBounds, stockLayout.sliderBounds);
    // Setting x to 0 on both sides leaves y, width and height to compare.
    EXPECT_EQ (layout.textBoxBounds.withX (0), stockLayout.textBoxBounds.withX (0));
    if (!movesSideways)
    {
        EXPECT_EQ (layout.textBoxBounds.getX(), stockLayout.textBoxBounds.getX());
    }
}

// The box above or below starts w / 10 left of the centre, in truncating integer steps.
INSTANTIATE_TEST_SUITE_P (
    Cases,
    SliderLayoutTest,
    ::testing::Values (
        LayoutCase {"EditorsDelaySlider", juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow, 260, 75, 60, 30, {124, 45, 60, 30}, {12, 0, 236, 45}},
        LayoutCase {"AboveOddSizes", juce::Slider::LinearHorizontal, juce::Slider::TextBoxAbove, 261, 75, 63, 30, {124, 0, 63, 30}, {12, 30, 237, 45}},
        LayoutCase {"BelowTooLowForTheBox", juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow, 200, 20, 60, 30, {94, 15, 60, 5}, {10, 0, 180, 15}},
        LayoutCase {"BelowWiderThanTheSlider", juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow, 50, 60, 60, 20, {20, 40, 50, 20}, {12, 0, 26, 40}},
        LayoutCase {"LeftKeepsThirtyForTheTrack", juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft, 100, 40, 80, 20, {0, 10, 70, 20}, {82, 0, 6, 40}},
        LayoutCase {"Right", juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight, 200, 40, 50, 20, {150, 10, 50, 20}, {12, 0, 126, 40}},
        LayoutCase {"BarCoversTheSlider", juce::Slider::LinearBar, juce::Slider::TextBoxBelow, 200, 30, 60, 20, {0, 0, 200, 30}, {1, 1, 198, 28}},
        LayoutCase {"VerticalWithoutBox", juce::Slider::LinearVertical, juce::Slider::NoTextBox, 40, 200, 60, 20, {0, 0, 0, 0}, {0, 12, 40, 176}},
        LayoutCase {"VerticalAbove", juce::Slider::LinearVertical, juce::Slider::TextBoxAbove, 80, 200, 60, 20, {34, 0, 60, 20}, {0, 32, 80, 156}},
        LayoutCase {"RotaryGetsNoIndent", juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow, 100, 100, 60, 20, {44, 80, 60, 20}, {0, 0, 100, 80}}),
    [] (const auto& row)
    { return std::string (row.param.name); });
