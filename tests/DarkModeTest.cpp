/*
 * Drives the moon and sun switch on its own first, then inside an open editor, comparing the
 * toggle state, the colours shown and the text of the settings file. Icons are judged by counts of
 * dark, light and clear pixels, not by a stored picture. What the settings file holds before
 * openEditor() decides the mode the editor starts in. Clicks arrive as messages, so the message
 * loop has to run between triggerClick() and the checks.
 */
#include "helpers/EditorFixture.h"

namespace
{
struct IconLook
{
    int darkOpaque = 0, lightOpaque = 0, transparent = 0;
};

// Sorts pixels into three groups and leaves the rest uncounted: half-transparent edges and
// middling greys fall in none, so the counts need not add up to the image's area. An opaque pixel
// of brightness 0.1 is dark, one of 0.9 is light, one of 0.5 is neither.
IconLook lookAt (const juce::Image& image)
{
    IconLook look;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel.getAlpha() == 0)
                ++look.transparent;
            else if (pixel.getAlpha() > 0xc0 && pixel.getBrightness() < 0.2f)
                ++look.darkOpaque;
            else if (pixel.getAlpha() > 0xc0 && pixel.getBrightness() > 0.8f)
                ++look.lightOpaque;
        }
    }

    return look;
}

juce::Image snapshotOf (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

// Walks the bounds of a only, so both images must have the same size.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

TEST (DarkModeButtonTest, ShowsTheMoonWhenOffAndTheSunWhenOnWhateverTheMouseDoes)
{
    DarkModeButton button;
    button.setBounds (0, 0, 20, 20);

    EXPECT_EQ (button.getName(), "DarkModeButton");
    EXPECT_EQ (button.getButtonText(), "DarkModeButton");
    EXPECT_TRUE (button.getClickingTogglesState());

    const auto moon = snapshotOf (button);
    const auto moonLook = lookAt (moon);
    EXPECT_GT (moonLook.darkOpaque, 20) << "a black crescent";
    EXPECT_EQ (moonLook.lightOpaque, 0);
    EXPECT_GT (moonLook.transparent, 100) << "the editor shows through around it";

    button.setToggleState (true, juce::dontSendNotification);
    const auto sun = snapshotOf (button);
    const auto sunLook = lookAt (sun);
    EXPECT_GT (sunLook.lightOpaque, 20) << "a white sun";
    EXPECT_EQ (sunLook.darkOpaque, 0);
    EXPECT_GT (sunLook.transparent, 50);

    // The state is set directly, with no real mouse, and the toggle state stays on, so the sun is
    // the right picture for both rounds.
    for (const auto state : {juce::Button::buttonOver, juce::Button::buttonDown})
    {
        button.setState (state);
        EXPECT_TRUE (samePixels (snapshotOf (button), sun)) << "no hover or press look (state " << state << ")";
    }
}

TEST (DarkModeButtonTest, PointingHandWhileTheMouseIsOver)
{
    DarkModeButton button;
    button.setBounds (0, 0, 20, 20);

    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor::NormalCursor);
    // The handlers are called by hand because the button is on no window that could receive mouse
    // events.
    button.mouseEnter (mouseEventAt (button, {5.0f, 5.0f}, {}));
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor::PointingHandCursor);
    button.mouseExit (mouseEventAt (button, {25.0f, 5.0f}, {}));
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor::NormalCursor);
}

TEST (DarkModeButtonTest, ClickingTogglesAndReports)
{
    DarkModeButton button;
    auto clicks = 0;
    button.onClick = [&]
    { ++clicks; };

    button.triggerClick();
    // triggerClick() only posts a message; the toggle happens once the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (button.getToggleState());

    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks, 2);
}

using DarkModeTest = EditorFixture;

TEST_F (DarkModeTest, FirstOpeningIsLightAndCreatesTheFile)
{
    ASSERT_FALSE (sandbox.settingsFile().exists());

    openEditor();

    EXPECT_EQ (sandbox.readSettings(), storedSettings (false));
    EXPECT_FALSE (darkModeButton().getToggleState()) << "light mode shows the moon";
    EXPECT_EQ (presetBox().findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xff000000u);
}

TEST_F (DarkModeTest, StoredDarkModeIsShownWithoutRewritingTheFile)
{
    // This compact text differs from the spaced form that saving writes, so even a rewrite of the
    // same mode would show in the last check.
    sandbox.writeSettings ("{\"darkMode\":true}");

    openEditor();

    EXPECT_TRUE (darkModeButton().getToggleState()) << "dark mode shows the sun";
    EXPECT_EQ (presetBox().findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xff222222u);
    EXPECT_EQ (sandbox.readSettings(), "{\"darkMode\":true}");
}

TEST_F (DarkModeTest, EachSwitchFlipsTheModeAndWritesTheFile)
{
    openEditor();
    auto& button = darkModeButton();
    const auto lightPicture = snapshot();

    button.triggerClick();
    pumpMessages();
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (sandbox.readSettings(), storedSettings (true));
    // A point just above the preset box, where the background shows: black in dark mode.
    EXPECT_EQ (snapshot().getPixelAt (300, 340).getARGB(), 0xff000000u);

    button.triggerClick();
    pumpMessages();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (sandbox.readSettings(), storedSettings (false));
    EXPECT_TRUE (samePixels (snapshot(), lightPicture)) << "two switches bring back the first picture";
}

TEST_F (DarkModeTest, OpenEditorsDoNotFollowEachOther)
{
    openEditor();
    // Both editors open before the click, so both have read light mode from the file they share.
    auto second = std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
    auto otherEditor = std::unique_ptr<juce::AudioProcessorEditor> (second->createEditor());
    auto& otherButton = child<DarkModeButton> (*otherEditor);
    auto& otherBox = child<juce::ComboBox> (*otherEditor);

    darkModeButton().triggerClick();
    pumpMessages();

    EXPECT_TRUE (darkModeButton().getToggleState());
    EXPECT_FALSE (otherButton.getToggleState()) << "the other editor stays light";
    EXPECT_EQ (otherBox.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xff000000u);

    // The old editor is destroyed before createEditor() runs again; a single reset with the new
    // pointer would build the second while the first still lived. From here on otherButton and
    // otherBox refer to destroyed components.
    otherEditor.reset();
    otherEditor.reset (second->createEditor());
    EXPECT_TRUE (child<DarkModeButton> (*otherEditor).getToggleState()) << "reopened, it shows the last choice";

    // An editor must be gone before its processor.
    otherEditor.reset();
}

TEST_F (DarkModeTest, EditorKeepsWorkingWhereNothingCanBeStored)
{
    // A plain file now stands in the folder's place, so the folder cannot be created and saving
    // returns early without an error.
    ASSERT_TRUE (sandbox.blockSettingsFolder().existsAsFile());

    openEditor();
    EXPECT_FALSE (darkModeButton().getToggleState());

    darkModeButton().triggerClick();
    pumpMessages();

    EXPECT_TRUE (darkModeButton().getToggleState()) << "the mode lives on in memory";
    EXPECT_EQ (presetBox().findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xff222222u);

    // With nothing stored, a new editor finds no settings file and falls back to light, although
    // the last one was dark.
    editor.reset();
    openEditor();
    EXPECT_FALSE (darkModeButton().getToggleState()) << "the next editor opens light";
}
