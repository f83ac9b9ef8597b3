/*
 * Colours and draws the lines of the information menu. setDarkMode stores the background and text
 * colours, and drawPopupMenuItem looks them up at each drawing. An item is laid out by cutting
 * pieces off one rectangle, icon column first, then submenu arrow, then a margin, so the order of
 * the steps decides where the text ends up.
 */
#include "CustomPopupMenuLookAndFeel.h"

CustomPopupMenuLookAndFeel::CustomPopupMenuLookAndFeel()
{
    // Gives both colours a value before the editor first passes its own mode.
    setDarkMode (false);
}

CustomPopupMenuLookAndFeel::~CustomPopupMenuLookAndFeel() = default;

void CustomPopupMenuLookAndFeel::setDarkMode (bool dark)
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (dark ? 0xff333333 : 0xff000000));
    setColour (juce::PopupMenu::textColourId, juce::Colour (dark ? 0xfffefefe : 0xffffffff));
}

void CustomPopupMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g,
                                                    const juce::Rectangle<int>& area,
                                                    bool isSeparator,
                                                    bool isActive,
                                                    bool isHighlighted,
                                                    bool isTicked,
                                                    bool hasSubMenu,
                                                    const juce::String& text,
                                                    const juce::String& shortcutKeyText,
                                                    const juce::Drawable* icon,
                                                    const juce::Colour*)
{
    // Centres a line one pixel high: in an area 9 high, 9 * 0.5 - 0.5 = 4 rows are removed above
    // it and 4 remain below.
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt ((static_cast<float> (r.getHeight()) * 0.5f) - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);

    // Only an enabled item lights up under the mouse. The colour passed in for a single item is
    // ignored, so the text always takes one of the two menu colours.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        // The menu's lines are read-only facts, not unavailable choices: no dimming.
        g.setColour (findColour (juce::PopupMenu::textColourId));
    }

    // The side margin is a twentieth of the width, 5 pixels at most: 3 for an item 60 wide, 5 from
    // 100 upwards.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Leaves some air around the text: an item 26 high has 24 left after the border, so the font
    // may be about 18.5 high.
    const auto maxFontHeight = static_cast<float> (r.getHeight()) / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // Taken off even without an icon or tick, so that ticked and unticked texts start at the same
    // x.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        // A fifth of the width is left free on each side, and the tick keeps its proportions
        // within the rest.
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    if (hasSubMenu)
    {
        // Measured from the unshrunk menu font. An ascent of 10 gives 6: the arrow reaches 3 above
        // and below the middle and 3.6 to the right. Its strip is removed first so that the text
        // stops before it.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (arrowH)).getX());
        const auto halfH = static_cast<float> (r.getCentreY());

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);

        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // Copied from the font already fitted to the item, so the shortcut is three quarters of
        // the height actually drawn.
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);

        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}
