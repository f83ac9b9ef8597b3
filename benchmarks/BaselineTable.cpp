/*
 * Prints the normal console report while collecting one figure per benchmark name, then pairs each
 * measured name with its baseline in Markdown tables. ReportRuns may be called many times and only
 * gathers; Finalize does the pairing, because a baseline may run before or after its partner.
 * Names are kept in order of first appearance, since the maps sort theirs.
 */
#include "BaselineTable.h"

#include <cstdio>

namespace
{
const std::string baselineSuffix = "_Baseline";
const std::string wakeUpsCounter = "wakeUpsPerSecond";

// "ProcessBlock_Baseline/64" -> "ProcessBlock/64"; empty if it is not a baseline.
std::string measuredNameFor (const std::string& name)
{
    // Without a slash this is npos, and substr then takes the whole name.
    const auto slash = name.find ('/');
    const auto stem = name.substr (0, slash);

    // The length test comes first so that the subtraction cannot wrap below zero. It also rejects
    // a name that is nothing but the suffix.
    if (stem.size() <= baselineSuffix.size() || stem.compare (stem.size() - baselineSuffix.size(), baselineSuffix.size(), baselineSuffix) != 0)
        return {};

    return stem.substr (0, stem.size() - baselineSuffix.size()) + (slash == std::string::npos ? "" : name.substr (slash));
}
} // namespace

void BaselineTable::ReportRuns (const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns (runs);

    for (const auto& run : runs)
    {
        // Failed runs have no usable figure, and aggregates such as a mean would overwrite the
        // iteration result.
        if (run.error_occurred || run.run_type != Run::RT_Iteration)
            continue;

        const auto name = run.benchmark_name();
        const auto counter = run.counters.find (wakeUpsCounter);

        if (counter != run.counters.end())
        {
            // A repeated name keeps its one row, and the last value reported wins.
            if (wakeUps.find (name) == wakeUps.end())
                wakeUpOrder.push_back (name);

            wakeUps[name] = counter->second.value;
            continue;
        }

        if (nanoseconds.find (name) == nanoseconds.end())
            order.push_back (name);

        // The multipliers are units per second, so 2.5 ms becomes 2.5 * 1e9 / 1e3 = 2,500,000 ns.
        nanoseconds[name] = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier (benchmark::kNanosecond) / benchmark::GetTimeUnitMultiplier (run.time_unit);
    }
}

void BaselineTable::Finalize()
{
    ConsoleReporter::Finalize();

    std::printf ("\n| Benchmark | Time (ns) | Baseline (ns) | Ratio |\n|---|---:|---:|---:|\n");

    for (const auto& name : order)
    {
        // Baselines appear only as a column, never as a row of their own.
        if (!measuredNameFor (name).empty())
            continue;

        // "ProcessBlock/64" splits into "ProcessBlock" and "/64", which makes the lookup key
        // "ProcessBlock_Baseline/64".
        const auto stem = name.substr (0, name.find ('/'));
        const auto args = name.find ('/') == std::string::npos ? std::string() : name.substr (name.find ('/'));
        const auto baseline = nanoseconds.find (stem + baselineSuffix + args);

        if (baseline == nanoseconds.end())
            std::printf ("| %s | %.0f | | |\n", name.c_str(), nanoseconds[name]);
        else
            std::printf ("| %s | %.1f | %.1f | %.2f |\n", name.c_str(), nanoseconds[name], baseline->second, nanoseconds[name] / baseline->second);
    }

    if (wakeUpOrder.empty())
        return;

    std::printf ("\n| Benchmark | Wake-ups/s | Baseline wake-ups/s |\n|---|---:|---:|\n");

    for (const auto& name : wakeUpOrder)
    {
        if (!measuredNameFor (name).empty())
            continue;

        const auto stem = name.substr (0, name.find ('/'));
        const auto args = name.find ('/') == std::string::npos ? std::string() : name.substr (name.find ('/'));
        const auto baseline = wakeUps.find (stem + baselineSuffix + args);

        if (baseline == wakeUps.end())
            std::printf ("| %s | %.1f | |\n", name.c_str(), wakeUps[name]);
        else
            std::printf ("| %s | %.1f | %.1f |\n", name.c_str(), wakeUps[name], baseline->second);
    }
}
