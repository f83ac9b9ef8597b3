/*
 * Tests the logo's click area and the information menu it belongs to: where presses land, what the
 * menu's lines say for different plugin formats, which colours it takes in light and dark mode,
 * and how it closes. Menus are shown inside a plain parent component, so an open menu can be found
 * among that parent's children and drawn into an image. Menu windows and button clicks are
 * finished by messages, which is why the tests pump the message loop between steps.
 */
#include "helpers/EditorFixture.h"

#include <regex>

namespace
{
juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it {menu}; it.next();)
        texts.add (it.getItem().text);
    return texts;
}

// The expected platform part of the third menu line. Order matters: the ARM test for macOS comes
// before the plain one, which then stands for Intel, and whatever matches no branch ends in the
// last one.
constexpr const char* platform =
#if JUCE_LINUX && JUCE_INTEL
    "Linux-Intel";
#elif JUCE_LINUX && JUCE_ARM
    "Linux-ARM";
#elif JUCE_MAC && JUCE_ARM
    "Mac-ARM";
#elif JUCE_MAC
    "Mac-Intel";
#elif JUCE_WINDOWS && JUCE_64BIT
    "Win64-Intel";
#else
    "Win32-Intel";
#endif
} // namespace

TEST (LogoOverlayTest, AnyPressCallsOnClickAndAnEmptyOneIsHarmless)
{
    LogoOverlay overlay;
    overlay.setBounds (0, 0, 168, 59);
    const auto position = juce::Point<float> {10.0f, 10.0f};

    // This press must pass quietly and leave nothing behind, since the count below starts
    // afterwards and expects exactly one click for each of the four modifier sets.
    overlay.mouseDown (mouseEventAt (overlay, position)); // no callable yet

    auto clicks = 0;
    overlay.onClick = [&clicks]
    { ++clicks; };

    for (const auto modifiers : {juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                 juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier),
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)})
        overlay.mouseDown (mouseEventAt (overlay, position, modifiers));

    EXPECT_EQ (clicks, 4);
}

using LogoMenuTest = EditorFixture;

TEST_F (LogoMenuTest, OnlyThePressOnTheLogoReachesTheOverlay)
{
    auto& e = openEditor();
    // getComponentAt finds nothing in a hidden component, so the inside points would fail without
    // this.
    e.setVisible (true); // as in the host's window
    auto& overlay = logoOverlay();

    // The points are the extreme corners: x 216 to 383 and y 39 to 97 make 168 by 59 pixels. The
    // outside points lie one pixel beyond each edge.
    for (const auto inside : {juce::Point<int> {216, 39}, {383, 97}, {300, 70}})
        EXPECT_EQ (e.getComponentAt (inside), &overlay) << inside.toString();

    for (const auto outside : {juce::Point<int> {215, 60}, {384, 60}, {300, 38}, {300, 98}})
        EXPECT_NE (e.getComponentAt (outside), &overlay) << outside.toString();
}

TEST_F (LogoMenuTest, MenuHoldsThreeReadOnlyLines)
{
    openEditor();
    const auto menu = editor->createInfoMenu();

    auto count = 0;
    for (juce::PopupMenu::MenuItemIterator it {menu}; it.next(); ++count)
    {
        const auto& item = it.getItem();
        EXPECT_EQ (item.itemID, -1);
        EXPECT_FALSE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        EXPECT_FALSE (item.isSeparator);
        EXPECT_EQ (item.subMenu, nullptr);
    }
    // Stops here on a wrong count, because the texts below are read by fixed position.
    ASSERT_EQ (count, 3);

    const auto texts = itemTexts (menu);
    EXPECT_EQ (texts[0], "Version: 1.2.4");
    // The form of the compiler's __DATE__ and __TIME__, where a one-digit day is padded with a
    // space, hence the space in the first day position.
    EXPECT_TRUE (std::regex_match (texts[1].toStdString(), std::regex ("Build Date: (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
        << texts[1];
    EXPECT_EQ (texts[2], juce::String ("Undefined ") + platform) << "a processor made without a format binding";
}

namespace
{
struct FormatCase
{
    juce::AudioProcessor::WrapperType wrapperType;
    const char* nameFromBinding; // set by a binding for a format the framework does not know
    const char* name;
};

class InfoMenuFormat : public ::testing::TestWithParam<FormatCase>
{
protected:
    // As a fixture member it exists before the test body creates the processor and outlives it.
    SettingsSandbox sandbox;
};
} // namespace

TEST_P (InfoMenuFormat, ThirdLineNamesTheFormatAndPlatform)
{
    const auto c = GetParam();

    // As each binding does before it creates the processor.
    juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapperType);
    // The processor's base constructor reads the type set just before, so the two calls must stay
    // in this order and on one thread.
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    // Put back so that processors created later in this test program do not inherit this format.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // The cast to a reference throws if the processor does not offer this interface, which fails
    // the test instead of skipping the name.
    if (c.nameFromBinding != nullptr)
        dynamic_cast<nivra::FormatName&> (*plugin).setFormatName (c.nameFromBinding);

    {
        // The caller owns the editor, and it must be gone before its processor; the inner block
        // ends its life first.
        const std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (plugin->createEditor()));
        const auto texts = itemTexts (editor->createInfoMenu());
        EXPECT_EQ (texts[2], juce::String (c.name) + " " + platform);
    }
}

// The names double as test name suffixes, so they must be unique and alphanumeric. Two rows share
// the undefined wrapper type: with a name from the binding the line says CLAP, without one it says
// Undefined.
INSTANTIATE_TEST_SUITE_P (Formats,
                          InfoMenuFormat,
                          ::testing::Values (FormatCase {juce::AudioProcessor::wrapperType_VST3, nullptr, "VST3"},
                                             FormatCase {juce::AudioProcessor::wrapperType_AAX, nullptr, "AAX"},
                                             FormatCase {juce::AudioProcessor::wrapperType_LV2, nullptr, "LV2"},
                                             FormatCase {juce::AudioProcessor::wrapperType_Undefined, "CLAP", "CLAP"},
                                             FormatCase {juce::AudioProcessor::wrapperType_Undefined, nullptr, "Undefined"}),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

namespace
{
/** Holds the editor and shows menus inside itself instead of on the desktop. */
struct MenuHost final : juce::Component
{
    explicit MenuHost (juce::Component& editor)
    {
        setBounds (0, 0, 900, 900);
        addAndMakeVisible (editor);
    }

    // A dismissed menu window goes away through the message loop, so the loop runs while this
    // parent still exists. The editor is then detached, not deleted, as its owner is elsewhere.
    ~MenuHost() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        removeAllChildren();
    }

    // Takes the first visible child other than the editor as the menu, or returns null when no
    // menu is open. A previous menu must therefore be gone before the next is looked up.
    juce::Component* menuWindow (const juce::Component& editor) const
    {
        for (auto* c : getChildren())
            if (c != &editor && c->isVisible())
                return c;
        return nullptr;
    }
};

/** The menu's background and its brightest text pixel. */
std::pair<juce::Colour, juce::Colour> menuColours (juce::Component& window)
{
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const auto background = image.getPixelAt (3, 3);
    auto text = background;

    // Keeps the pixel whose brightness differs most from the background. Antialiased edges lie
    // between the two colours and lose to the inside of a stroke; a menu without text would return
    // the background twice.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (std::abs (image.getPixelAt (x, y).getBrightness() - background.getBrightness()) > std::abs (text.getBrightness() - background.getBrightness()))
                text = image.getPixelAt (x, y);

    return {background, text};
}
} // namespace

TEST_F (LogoMenuTest, MenuColoursFollowTheModeAtEveryOpening)
{
    openEditor();
    MenuHost host {*editor};

    const auto open = [this, &host]
    {
        editor->showInfoMenu (&host);
        // Looked at at once: without a focused desktop window the menu soon closes itself.
        return host.menuWindow (*editor);
    };

    auto* window = open();
    ASSERT_NE (window, nullptr);
    EXPECT_GT (window->getY(), logoOverlay().getY()) << "placed next to the logo";

    auto [background, text] = menuColours (*window);
    EXPECT_EQ (background.getARGB(), 0xff000000u) << "light mode: black";
    EXPECT_EQ (text.getARGB(), 0xffffffffu) << "with white text at full opacity";

    // The first menu has to disappear before the second opens, or the lookup could return the old
    // window. The click is delivered as a message too, so it needs its own pumping before the new
    // mode applies.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    darkModeButton().triggerClick();
    pumpMessages();

    window = open();
    ASSERT_NE (window, nullptr);
    std::tie (background, text) = menuColours (*window);
    EXPECT_EQ (background.getARGB(), 0xff333333u) << "dark mode: dark grey";
    EXPECT_EQ (text.getARGB(), 0xfffefefeu);
}

TEST_F (LogoMenuTest, ClosingTheEditorClosesItsOpenMenuFirst)
{
    openEditor();
    juce::Component host;
    host.setBounds (0, 0, 900, 900);
    host.addAndMakeVisible (*editor);

    // The two children are the editor and the menu window. Nothing below dismisses the menu
    // explicitly, so an empty host shows that destroying the editor did it.
    editor->showInfoMenu (&host);
    ASSERT_EQ (host.getNumChildComponents(), 2) << "the menu window is open";

    editor.reset(); // a menu still holding the editor's look and feel would trip the framework here
    pumpMessages (100);

    EXPECT_EQ (host.getNumChildComponents(), 0) << "the menu window is gone with the editor";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
