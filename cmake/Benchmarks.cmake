# Google Benchmark in a program of its own, so the test suite stays fast. Figures are only
# meaningful from a Release build: build/release/vantrel-benchmarks.

find_package (benchmark QUIET)

if (NOT benchmark_FOUND)
    message (STATUS "Google Benchmark not found: vantrel-benchmarks is not built")
    return()
endif()

set (VANTREL_BENCHMARK_SOURCES
    benchmarks/BaselineTable.cpp
    benchmarks/BenchmarkMain.cpp
    benchmarks/EditorBenchmarks.cpp
    benchmarks/ProcessorBenchmarks.cpp)

add_executable (vantrel-benchmarks ${VANTREL_BENCHMARK_SOURCES} benchmarks/BaselineTable.h)
vantrel_strict_warnings (${VANTREL_BENCHMARK_SOURCES})
target_link_libraries (vantrel-benchmarks PRIVATE VantrelPlugin benchmark::benchmark)

# A stock plug-in of the framework, the baseline of the VST3 module's load and unload costs.
add_subdirectory (benchmarks/stock)
