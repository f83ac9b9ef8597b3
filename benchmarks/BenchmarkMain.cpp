#include "BaselineTable.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

// The calling thread is the framework's message thread, as in a host.
int main (int argc, char** argv)
{
    // Editors read and write the per-user settings file; keep the user's own out of reach.
    const juce::TemporaryFile settingsHome;
    settingsHome.getFile().createDirectory();
    ::setenv ("XDG_CONFIG_HOME", settingsHome.getFile().getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI framework;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    BaselineTable table;
    benchmark::RunSpecifiedBenchmarks (&table);
    benchmark::Shutdown();
    return 0;
}
