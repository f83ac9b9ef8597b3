# GoogleTest suites, run by CTest. A failed framework assertion only prints a line, so
# that line fails the test too.

find_package (GTest REQUIRED)
include (GoogleTest)

add_library (VantrelTestMain STATIC tests/helpers/JuceTestMain.cpp)
target_link_libraries (VantrelTestMain PUBLIC VantrelPlugin GTest::gtest)
vantrel_strict_warnings (tests/helpers/JuceTestMain.cpp)

# vantrel_add_test (<name> <sources>...): a suite with the framework's message thread
# running on its main thread.
function (vantrel_add_test name)
    add_executable (${name} ${ARGN})
    target_link_libraries (${name} PRIVATE VantrelTestMain)
    target_include_directories (${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    vantrel_strict_warnings (${ARGN})
    # Labelled with the program's name: ctest -L AaxHostTests runs one program's tests.
    set (properties FAIL_REGULAR_EXPRESSION "JUCE Assertion failure" LABELS ${name})
    if (WIN32)
        # Windows tests share the user's own settings folder (see SettingsSandbox).
        list (APPEND properties RESOURCE_LOCK vantrel-user-settings)
    endif()

    # The listing may take a while where test programs start under Wine.
    gtest_discover_tests (${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES ${properties})
endfunction()

# vantrel_embeds_editors (<suite>): the suite's test host makes a top-level window of its own
# to embed the editor in, as a host does: an HWND on Windows, where the first editor also writes
# the user's settings file, and an X11 window elsewhere.
function (vantrel_embeds_editors name)
    if (WIN32)
        target_sources (${name} PRIVATE tests/windows/HostWindow.h tests/windows/UserSettingsFile.h tests/windows/UserSettingsFile.cpp)
        vantrel_strict_warnings (tests/windows/UserSettingsFile.cpp)
        target_link_libraries (${name} PRIVATE user32 shell32)
    else()
        find_package (X11 REQUIRED)
        target_link_libraries (${name} PRIVATE X11::X11)
    endif()
endfunction()

vantrel_add_test (ProcessorTests
    tests/BusLayoutTest.cpp
    tests/BypassTest.cpp
    tests/LatencyTest.cpp
    tests/PresetTest.cpp
    tests/ProcessorBaseTest.cpp
    tests/ResourcesTest.cpp
    tests/StateRoundTripTest.cpp
    tests/StateRestoreResultTest.cpp
    tests/helpers/ProcessorFixture.h)

# The format-neutral core beneath the bindings; its sleep and own message thread are Linux's.
set (VANTREL_CORE_TESTS tests/core/LatencyAnnouncerTest.cpp tests/core/ParameterMailboxTest.cpp)
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list (APPEND VANTREL_CORE_TESTS tests/core/DescriptorSleepTest.cpp)
endif()
vantrel_add_test (CoreTests ${VANTREL_CORE_TESTS})

# The inspector against the VST3 module it would be pointed at after installing.
add_test (NAME InspectorReportsTruncatedLatency
    COMMAND vantrel-inspect --rate 44100 --delay-ms 350 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
set_tests_properties (InspectorReportsTruncatedLatency PROPERTIES
    PASS_REGULAR_EXPRESSION "latency: 15434 samples at 44100 Hz \\(350 ms\\)")
add_test (NAME InspectorReportsLatencyAt48k
    COMMAND vantrel-inspect --rate 48000 --delay-ms 9 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
set_tests_properties (InspectorReportsLatencyAt48k PROPERTIES
    PASS_REGULAR_EXPRESSION "latency: 431 samples at 48000 Hz \\(9 ms\\)")

target_compile_definitions (ProcessorTests PRIVATE
    VANTREL_RESOURCES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/resources")

# Replaces the allocator and the mutex entry points with counting versions (RealtimeCounters),
# so it is a program of its own; the entry points it replaces are glibc's.
if (NOT WIN32)
    vantrel_add_test (RealtimeSafetyTests tests/realtime/RealtimeSafetyTest.cpp
        tests/helpers/RealtimeCounters.cpp tests/helpers/RealtimeCounters.h)
    target_link_libraries (RealtimeSafetyTests PRIVATE ${CMAKE_DL_LIBS})
endif()
