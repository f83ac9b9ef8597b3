#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

/**
    Console output as usual, then one table that sets every benchmark "Name/args" against
    "Name_Baseline/args" from the same run, so figures from different machines compare.
    Benchmarks that count wake-ups rather than time (a "wakeUpsPerSecond" counter) get a
    table of their own, set against their baselines the same way.
*/
class BaselineTable final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::vector<std::string> order;
    std::map<std::string, double> nanoseconds;
    std::vector<std::string> wakeUpOrder;
    std::map<std::string, double> wakeUps;
};
