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

# A stock plug-in of the framework (benchmarks/stock), the baseline of the VST3 module's load
# and unload costs, built the way the plug-in library is. It compiles the framework once more,
# so it is part of the build only where the figures mean something, in Release; elsewhere the
# two benchmarks say it was not built.
juce_add_plugin (VantrelStock
    PRODUCT_NAME              "VantrelStock"
    COMPANY_NAME              "${VANTREL_COMPANY_NAME}"
    VERSION                   "${VANTREL_VERSION}"
    PLUGIN_MANUFACTURER_CODE  "${VANTREL_MANUFACTURER_CODE}"
    PLUGIN_CODE               Stk0
    IS_SYNTH                  FALSE
    NEEDS_MIDI_INPUT          FALSE
    NEEDS_MIDI_OUTPUT         FALSE
    VST3_CATEGORIES           Fx
    COPY_PLUGIN_AFTER_BUILD   FALSE
    FORMATS                   VST3)
target_sources (VantrelStock PRIVATE benchmarks/stock/StockPlugin.cpp)
target_compile_definitions (VantrelStock PUBLIC
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_VST3_CAN_REPLACE_VST2=0)
target_link_libraries (VantrelStock
    PRIVATE
        juce::juce_audio_utils
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags)

if (CMAKE_BUILD_TYPE STREQUAL "Release")
    add_dependencies (vantrel-benchmarks VantrelStock_VST3)
else()
    set_target_properties (VantrelStock VantrelStock_VST3 PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
target_compile_definitions (vantrel-benchmarks PRIVATE
    "VANTREL_STOCK_VST3_BUNDLE=\"$<GENEX_EVAL:$<TARGET_PROPERTY:VantrelStock_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\"")
