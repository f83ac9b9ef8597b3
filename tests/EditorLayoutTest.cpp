/*
 * Opens the real editor and checks what a user would meet: positions, control settings, the preset
 * and delay shown, colours and painted pixels. Expected values are written out as literals or
 * table rows, so a deliberate design change has to be made here too. Starting states are set
 * before openEditor(), because the editor takes the processor's values and the stored mode as it
 * opens. Painting is judged by colours and pixel counts in areas of a snapshot, not against a
 * reference picture.
 */
#include "helpers/EditorFixture.h"

namespace
{
using EditorLayoutTest = EditorFixture;

// Averages red, green and blue and ignores alpha, returning an opaque colour. The area must not be
// empty, since the sums are divided by its pixel count.
juce::Colour averageColour (const juce::Image& image, juce::Rectangle<int> area)
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
    const auto count = static_cast<float> (area.getWidth() * area.getHeight());

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            r += pixel.getFloatRed();
            g += pixel.getFloatGreen();
            b += pixel.getFloatBlue();
        }
    }

    return juce::Colour::fromFloatRGBA (r / count, g / count, b / count, 1.0f);
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> matches)
{
    auto count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (matches (image.getPixelAt (x, y)))
                ++count;

    return count;
}

// Compares channel by channel and ignores alpha. With 0xfff0f0f0 and a tolerance of 6, each
// channel may lie between 234 and 246.
bool isNear (juce::Colour a, juce::uint32 expected, int tolerance = 2)
{
    const auto b = juce::Colour (expected);
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST_F (EditorLayoutTest, IsAFixed600SquareWithItsChildrenInPlace)
{
    auto& e = openEditor();

    EXPECT_EQ (e.getWidth(), 600);
    EXPECT_EQ (e.getHeight(), 600);
    EXPECT_FALSE (e.isResizable()) << "neither the host nor the user may resize the window";

    EXPECT_EQ (e.getNumChildComponents(), 4);
    // The overlay, box and slider are centred across the 600 pixels: 216 + 168 + 216, 175 + 250 +
    // 175 and 170 + 260 + 170. The button ends at 580, leaving 20 to the right edge, the same as
    // above it.
    EXPECT_EQ (logoOverlay().getBounds(), juce::Rectangle<int> (216, 39, 168, 59));
    EXPECT_EQ (presetBox().getBounds(), juce::Rectangle<int> (175, 364, 250, 40));
    EXPECT_EQ (delaySlider().getBounds(), juce::Rectangle<int> (170, 445, 260, 75));
    EXPECT_EQ (darkModeButton().getBounds(), juce::Rectangle<int> (560, 20, 20, 20));

    for (auto* c : e.getChildren())
        EXPECT_TRUE (c->isVisible()) << c->getName();

    // Both start as the opposite of what is expected, so the checks pass only if the call really
    // fills them in.
    bool allowsOnSelf = false, allowsOnChildren = true;
    logoOverlay().getInterceptsMouseClicks (allowsOnSelf, allowsOnChildren);
    EXPECT_TRUE (allowsOnSelf);
    EXPECT_FALSE (allowsOnChildren);
    EXPECT_FALSE (logoOverlay().isOpaque()) << "the logo underneath must show through";
    EXPECT_NE (logoOverlay().onClick, nullptr) << "a press opens the information menu";
}

TEST_F (EditorLayoutTest, ControlsAreSetUpAsTheReadoutNeeds)
{
    openEditor();
    auto& box = presetBox();
    auto& slider = delaySlider();

    ASSERT_EQ (box.getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (box.getItemText (i), VantrelTest::presetNames[static_cast<size_t> (i)]);
        // Ids run one above the index because a combo box keeps id 0 for "nothing selected".
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_TRUE (box.isItemEnabled (i + 1));
    }
    EXPECT_TRUE (box.getName().isEmpty());

    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.getTextBoxWidth(), 60);
    EXPECT_EQ (slider.getTextBoxHeight(), 30);
    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 1000.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getTextFromValue (250.0), "250") << "the readout shows whole milliseconds, no suffix";

    EXPECT_NE (dynamic_cast<CustomLNF*> (&box.getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<CustomLNF*> (&slider.getLookAndFeel()), nullptr);
    EXPECT_EQ (&box.getLookAndFeel(), &slider.getLookAndFeel()) << "one look and feel serves both controls";
    // The button is left out of the shared look and feel: the cast gives null for any other class.
    EXPECT_EQ (dynamic_cast<CustomLNF*> (&darkModeButton().getLookAndFeel()), nullptr);
}

namespace
{
// A state put into the processor and what the editor must show for it. Indices 0 to 3 select the
// item of the same index; any other, below or above, shows "User Setting" with no item selected.
struct OpeningCase
{
    const char* name;
    int presetIndex;
    int delayMs;
    int selectedIndex; // -1: no item selected
    const char* shownText;
};

void PrintTo (const OpeningCase& c, std::ostream* os) { *os << c.name; }

class EditorOpening : public EditorFixture, public ::testing::WithParamInterface<OpeningCase>
{
};
} // namespace

TEST_P (EditorOpening, ShowsTheProcessorsPresetAndDelay)
{
    const auto c = GetParam();
    setDelay (c.delayMs);
    // Written after the delay, so this is the index in force when the editor opens, whatever
    // setting the delay does to it.
    processor.presetIndex = c.presetIndex;

    openEditor();
    // A combo box can report a change later, through a message. Running the loop first means that
    // a handler applying a preset in answer would be caught by the checks on the processor below.
    pumpMessages(); // the box's own change message must change nothing

    EXPECT_EQ (presetBox().getSelectedItemIndex(), c.selectedIndex);
    // The text and the selection are checked apart, since a combo box can show text that matches
    // none of its items, and its selected index is then -1.
    EXPECT_EQ (presetBox().getText(), c.shownText);
    EXPECT_EQ (delaySlider().getValue(), c.delayMs);
    EXPECT_EQ (processor.presetIndex, c.presetIndex) << "opening the editor must not apply anything";
    EXPECT_EQ (processor.delayParameter->get(), c.delayMs);
}

// GoogleTest allows only letters, digits and underscores in these names, which is why the rows'
// names are run together.
INSTANTIATE_TEST_SUITE_P (States,
                          EditorOpening,
                          ::testing::Values (OpeningCase {"NewInstance", 0, 1000, 0, "Halcyra Strings Lookahead"},
                                             OpeningCase {"DrumKitsLookahead", 3, 120, 3, "Halcyra Drum Kits Lookahead"},
                                             OpeningCase {"Custom", 4, 250, -1, "User Setting"},
                                             OpeningCase {"IndexBelowTheTable", -3, 250, -1, "User Setting"},
                                             OpeningCase {"IndexAboveTheTable", 9, 250, -1, "User Setting"}),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

namespace
{
// One colour id, the control it belongs to and its ARGB value in each mode.
struct ColourCase
{
    bool onSlider;
    int colourId;
    juce::uint32 light, dark;
};

// The box's outline and the text box's highlight and outline have the same value in both modes;
// their rows make sure a switch leaves them alone.
const ColourCase controlColours[] = {
    {false, juce::ComboBox::backgroundColourId, 0xff000000, 0xff222222},
    {false, juce::ComboBox::textColourId, 0xffffffff, 0xfffefefe},
    {false, juce::ComboBox::outlineColourId, 0xff222222, 0xff222222},
    {false, juce::ComboBox::arrowColourId, 0xffffffff, 0xfffefefe},
    {false, juce::ComboBox::focusedOutlineColourId, 0xff000000, 0xfffefefe},
    {true, juce::Slider::backgroundColourId, 0xff000000, 0xff333333},
    {true, juce::Slider::trackColourId, 0xff000000, 0xff333333},
    {true, juce::Slider::textBoxTextColourId, 0xffffffff, 0xfffefefe},
    {true, juce::Slider::textBoxBackgroundColourId, 0xff000000, 0xff222222},
    {true, juce::Slider::textBoxHighlightColourId, 0xff888888, 0xff888888},
    {true, juce::Slider::textBoxOutlineColourId, 0xfffefefe, 0xfffefefe},
};
} // namespace

TEST_F (EditorLayoutTest, ControlColoursFollowTheModeBothWays)
{
    openEditor();

    const auto expectColours = [this] (bool dark)
    {
        for (const auto& c : controlColours)
        {
            // The cast gives both branches a common type, as a slider and a combo box convert to
            // Component but not to each other.
            juce::Component& control = c.onSlider ? static_cast<juce::Component&> (delaySlider()) : presetBox();
            // Adds the row's colour id to a failure message, which otherwise would not tell which
            // row failed.
            SCOPED_TRACE (juce::String::toHexString (c.colourId).toStdString());

            EXPECT_TRUE (control.isColourSpecified (c.colourId)) << "set on the control, not left to the look and feel";
            EXPECT_EQ (control.findColour (c.colourId).getARGB(), dark ? c.dark : c.light) << (dark ? "dark" : "light");
        }
    };

    expectColours (false);
    darkModeButton().triggerClick();
    pumpMessages();
    expectColours (true);
    darkModeButton().triggerClick();
    pumpMessages();
    // The third pass catches a colour that is set on going dark but not put back on returning to
    // light.
    expectColours (false);
}

TEST_F (EditorLayoutTest, PaintsTheModesBackgroundLogoAndTexts)
{
    // The light gradient's outer colour, 0xffd0d4d5, has a brightness of about 0.84, so background
    // never counts as dark.
    const auto isDark = [] (juce::Colour c)
    { return c.getBrightness() < 0.25f; };
    // For the dark picture only: the centre of the light gradient, at about 0.94, would pass as
    // light too.
    const auto isLight = [] (juce::Colour c)
    { return c.getBrightness() > 0.9f; };
    const juce::Rectangle<int> title {200, 152, 200, 54}, description {0, 250, 600, 60};
    const juce::Rectangle<int> logo {216, 39, 168, 59}, latencyCaption {197, 491, 87, 27}, msCaption {370, 491, 32, 27};

    openEditor();
    auto light = snapshot();

    // The point is 40 pixels below the centre, about a tenth of the 424 to a corner. Red falls by
    // 32 from 0xf0 to 0xd0 over that distance, so an even fade has moved it by about 3, within the
    // tolerance of 6.
    EXPECT_TRUE (isNear (light.getPixelAt (300, 340), 0xfff0f0f0, 6)) << "the light gradient starts at the centre: " << light.getPixelAt (300, 340).toString();
    EXPECT_TRUE (isNear (light.getPixelAt (599, 599), 0xffd0d4d5, 4)) << "and reaches its outer colour at the corners";
    EXPECT_TRUE (isNear (averageColour (light, {0, 0, 4, 4}), 0xffd0d4d5, 6));

    // Asks only for some dark pixels in each area, so small differences in how fonts are drawn do
    // not matter.
    for (const auto& area : {title, description, logo, latencyCaption, msCaption})
        EXPECT_GT (countPixels (light, area, isDark), 20) << "black text or logo in " << area.toString();

    // The order matters: an open editor does not reread the file, so it is closed, dark mode is
    // stored, and a new one opened.
    editor.reset();
    sandbox.writeSettings (storedSettings (true));
    openEditor();
    auto dark = snapshot();

    EXPECT_EQ (dark.getPixelAt (300, 340).getARGB(), 0xff000000u);
    EXPECT_EQ (dark.getPixelAt (2, 2).getARGB(), 0xff000000u);

    for (const auto& area : {title, description, logo, latencyCaption, msCaption})
        EXPECT_GT (countPixels (dark, area, isLight), 20) << "near-white text or white logo in " << area.toString();

    // The brightness test above would accept pure white as well. This one needs the exact colour,
    // which pixels fully covered by a letter have; smoothed edges blend with the black behind
    // them.
    EXPECT_EQ (countPixels (dark, title, [] (juce::Colour c)
                            { return c.getARGB() == 0xfffefefe; }) > 0,
               true)
        << "dark-mode text is 0xfffefefe";
}
