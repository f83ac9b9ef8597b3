// Draws the editor offscreen, as the VST3 module shows it, into PNG files for the
// documentation: light mode, dark mode, and light mode with the information menu open.
//
// usage: vantrel-screenshots [output folder]   (default: docs)

#include <PluginEditor.h>

#include <cstdlib>
#include <iostream>

namespace
{
void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out {file};

    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << "wrote " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return true;
}

std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioProcessor& processor, bool darkMode)
{
    // Each editor reads the mode from the settings file when it opens.
    saveDarkModeSetting (darkMode);
    return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
}

juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

/** The real menu window, placed by the framework next to the logo, but made a child of
    an offscreen host instead of a desktop window so it can be drawn into an image. */
juce::Image snapshotWithInfoMenu (PluginEditor& editor)
{
    juce::Component host;
    host.setBounds (editor.getLocalBounds());
    host.addAndMakeVisible (editor);

    editor.showInfoMenu (&host);

    // Drawn at once: without a focused desktop window the menu soon closes itself.
    const auto image = snapshot (host);

    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (100);
    host.removeAllChildren();
    return image;
}

int run (const juce::File& folder)
{
    if (!folder.createDirectory())
    {
        std::cerr << "could not create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // Show the format line as the VST3 module does.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    auto ok = true;

    {
        const auto editor = openEditor (*processor, false);
        ok = writePng (snapshot (*editor), folder.getChildFile ("editor-light.png")) && ok;
    }
    {
        const auto editor = openEditor (*processor, true);
        ok = writePng (snapshot (*editor), folder.getChildFile ("editor-dark.png")) && ok;
    }
    {
        const auto editor = openEditor (*processor, false);
        ok = writePng (snapshotWithInfoMenu (dynamic_cast<PluginEditor&> (*editor)), folder.getChildFile ("editor-menu.png")) && ok;
    }

    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
#if JUCE_LINUX || JUCE_BSD
    // The pictures switch modes through the settings file: use a private one, never the user's.
    const auto settingsRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("vantrel-screenshots-", {}, false);
    settingsRoot.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", settingsRoot.getFullPathName().toRawUTF8(), 1);

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "docs");

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        result = run (folder);
    }

    settingsRoot.deleteRecursively();
    return result;
#else
    juce::ignoreUnused (argc, argv);
    std::cerr << "vantrel-screenshots runs on Linux only: elsewhere it would write the user's settings\n";
    return 1;
#endif
}
