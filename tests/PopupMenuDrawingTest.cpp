/*
 * Draws single popup menu items into transparent images and inspects the pixels, then checks the
 * colours the look and feel reports in each mode. Since the images start out empty, a pixel's
 * alpha tells whether something was drawn there and how strongly. Plain, highlighted and separator
 * items go through the same drawing helper, so differences between two images come from the item's
 * state alone.
 */
#include <gui/CustomLNF.h>
#include <gui/CustomPopupMenuLookAndFeel.h>

#include <gtest/gtest.h>

namespace
{
const juce::Rectangle<int> itemArea {0, 0, 240, 26};

// The state that varies between the drawings. callersColour is the optional text colour a menu's
// creator can pass for an item; null means none was given.
struct ItemState
{
    bool isActive, isHighlighted;
    const juce::Colour* callersColour;
};

// Draws one item with a fixed text and no tick, submenu arrow, shortcut or icon. The image is
// cleared on creation, which the alpha checks depend on.
juce::Image drawItem (CustomPopupMenuLookAndFeel& lookAndFeel, ItemState state, bool isSeparator = false)
{
    juce::Image image {juce::Image::ARGB, itemArea.getWidth(), itemArea.getHeight(), true};
    juce::Graphics g {image};
    lookAndFeel.drawPopupMenuItem (g, itemArea, isSeparator, state.isActive, state.isHighlighted, false, false,
                                   "Build Date: Nov  6 2024 03:18:52", {}, nullptr, state.callersColour);
    return image;
}

// Walks the size of the first image only, so both must be equally large, as images from drawItem
// are.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** The most opaque pixel, which for text is the fully covered inside of a stroke. */
juce::Colour strongestPixel (const juce::Image& image)
{
    juce::Colour strongest = juce::Colours::transparentBlack;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt (x, y);

    return strongest;
}
} // namespace

TEST (PopupMenuDrawingTest, InactiveItemsAreUndimmedAndNeverHighlighted)
{
    CustomPopupMenuLookAndFeel lookAndFeel;
    const auto red = juce::Colour (0xffff0000);

    // The reference image: inactive, not highlighted, no caller's colour. The variants below must
    // match it pixel for pixel.
    const auto plain = drawItem (lookAndFeel, {false, false, nullptr});
    const auto text = strongestPixel (plain);

    EXPECT_EQ (text.getAlpha(), 0xff) << "a dimmed line would be drawn at half opacity";
    // Forcing full alpha keeps this check on the colour itself, so dimming shows up only in the
    // check above.
    EXPECT_EQ (text.withAlpha (1.0f).getARGB(), 0xffffffffu) << "in the menu's text colour";
    EXPECT_EQ (plain.getPixelAt (1, 1).getAlpha(), 0) << "no background behind an item that is not highlighted";

    for (const auto state : {ItemState {false, true, nullptr}, ItemState {false, true, &red}, ItemState {false, false, &red}})
        EXPECT_TRUE (samePixels (drawItem (lookAndFeel, state), plain))
            << "hovering and the caller's colour change nothing (highlighted " << state.isHighlighted << ")";

    EXPECT_TRUE (samePixels (drawItem (lookAndFeel, {true, false, &red}), plain)) << "an active item looks the same";
}

TEST (PopupMenuDrawingTest, ActiveHighlightedItemKeepsTheStockHighlight)
{
    CustomPopupMenuLookAndFeel lookAndFeel;
    const auto image = drawItem (lookAndFeel, {true, true, nullptr});
    const auto highlight = lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId);

    // The filled area runs from (1, 1) to (238, 24) in an item of 240 by 26, so the opposite
    // corners (0, 0) and (239, 25) stay transparent.
    EXPECT_EQ (image.getPixelAt (1, 1), highlight) << "filled inside a one-pixel margin";
    EXPECT_EQ (image.getPixelAt (238, 24), highlight);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (239, 25).getAlpha(), 0);
}

TEST (PopupMenuDrawingTest, SeparatorIsOneLineAtThirtyPercentOfTheTextColour)
{
    for (const auto dark : {false, true})
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        CustomPopupMenuLookAndFeel lookAndFeel;
        lookAndFeel.setDarkMode (dark);
        const auto red = juce::Colour (0xffff0000);

        const auto image = drawItem (lookAndFeel, {true, false, &red}, true);
        const auto lineY = 12; // 26 high: roundToInt (12.5) from the top, ties to even
        const auto text = juce::Colour (dark ? 0xfffefefe : 0xffffffff);

        // Both ends and the middle of the line: 5 to 234 is 230 pixels, the width of 240 less 5 at
        // each side.
        for (const auto x : {5, 120, 234})
        {
            const auto pixel = image.getPixelAt (x, lineY);
            // 30 percent of 255 is 76.5, stored as 76, or 0x4c.
            EXPECT_EQ (pixel.getAlpha(), 0x4c) << "at x " << x;
            // The tolerance allows for rounding, as the image stores colours premultiplied by this
            // low alpha.
            EXPECT_NEAR (pixel.getBrightness(), text.getBrightness(), 0.02f) << "the text colour, not the caller's";
            // Pure red has the same brightness as white, since brightness is the largest channel.
            // Comparing red with blue is what rules out the caller's colour.
            EXPECT_EQ (pixel.getRed(), pixel.getBlue());
        }

        EXPECT_EQ (image.getPixelAt (4, lineY).getAlpha(), 0) << "inset by 5 at each end";
        EXPECT_EQ (image.getPixelAt (235, lineY).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (100, lineY - 1).getAlpha(), 0) << "one pixel high";
        EXPECT_EQ (image.getPixelAt (100, lineY + 1).getAlpha(), 0);
    }
}

TEST (PopupMenuDrawingTest, ModeColoursAndTheControlsMenuColours)
{
    CustomPopupMenuLookAndFeel menu;
    const juce::LookAndFeel_V4 stock;

    const auto expectMenuColours = [&menu] (juce::uint32 background, juce::uint32 text)
    {
        EXPECT_EQ (menu.findColour (juce::PopupMenu::backgroundColourId).getARGB(), background);
        EXPECT_EQ (menu.findColour (juce::PopupMenu::textColourId).getARGB(), text);
    };

    // Light is the starting mode. Going to dark and back shows that both colours are set again on
    // each switch and that no dark value remains.
    expectMenuColours (0xff000000, 0xffffffff);
    menu.setDarkMode (true);
    expectMenuColours (0xff333333, 0xfffefefe);
    menu.setDarkMode (false);
    expectMenuColours (0xff000000, 0xffffffff);

    for (const auto id : {juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::highlightedTextColourId})
        EXPECT_EQ (menu.findColour (id), stock.findColour (id)) << "the highlight keeps the stock scheme";

    // The controls' look and feel has menu colours of its own, including a highlight, apart from
    // the two modes above.
    const CustomLNF controls;
    EXPECT_EQ (controls.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff222222u);
    EXPECT_EQ (controls.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff555555u);
    EXPECT_EQ (controls.findColour (juce::PopupMenu::highlightedTextColourId).getARGB(), 0xfffefefeu);
    EXPECT_EQ (controls.findColour (juce::PopupMenu::textColourId).getARGB(), 0xfffefefeu);
}
