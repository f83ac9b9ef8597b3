#include "BaselineTable.h"

#include <juce_events/juce_events.h>

// The calling thread is the framework's message thread, as in a host.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    BaselineTable table;
    benchmark::RunSpecifiedBenchmarks (&table);
    benchmark::Shutdown();
    return 0;
}
