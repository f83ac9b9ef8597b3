# The CLAP module: the processor bound to CLAP 1.2 by our own layer in formats/clap, with
# our own declarations of the interface in formats/clap/abi.

set (VANTREL_CLAP_SOURCES
    formats/clap/ClapEngineExtensions.cpp
    formats/clap/ClapEntry.cpp
    formats/clap/ClapExtensions.h
    formats/clap/ClapFactory.cpp
    formats/clap/ClapFactory.h
    formats/clap/ClapGuiExtensions.cpp
    formats/clap/ClapHost.cpp
    formats/clap/ClapHost.h
    formats/clap/ClapParamsExtension.cpp
    formats/clap/ClapPortsExtensions.cpp
    formats/clap/ClapStateExtension.cpp
    formats/clap/ClapWrapper.cpp
    formats/clap/ClapWrapper.h
    formats/clap/ClapWrapperTasks.cpp
    formats/clap/DescriptorWatcher.cpp
    formats/clap/DescriptorWatcher.h
    formats/clap/EditorBridge.cpp
    formats/clap/EditorBridge.h
    formats/clap/LatencyBridge.cpp
    formats/clap/LatencyBridge.h
    formats/clap/MessageLoop.cpp
    formats/clap/MessageLoop.h
    formats/clap/ModuleLoop.cpp
    formats/clap/ModuleLoop.h
    formats/clap/ParameterBridge.cpp
    formats/clap/ParameterBridge.h
    formats/clap/abi/layout_checks.c
    formats/windows/ModuleInstance.cpp)

# The interface declarations alone, for the module and for the hosts we test it with.
add_library (VantrelClapAbi INTERFACE)
target_include_directories (VantrelClapAbi INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/formats/clap")

add_library (Vantrel_CLAP MODULE ${VANTREL_CLAP_SOURCES})
vantrel_strict_warnings (${VANTREL_CLAP_SOURCES})
target_link_libraries (Vantrel_CLAP PRIVATE VantrelPlugin VantrelClapAbi)

set_target_properties (Vantrel_CLAP PROPERTIES
    OUTPUT_NAME Vantrel
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Vantrel_artefacts/$<CONFIG>/CLAP"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)

# clap_entry is the only symbol the module exports, also for the standard library templates
# instantiated in it.
vantrel_module_exports (Vantrel_CLAP ClapModuleExportsOnlyClapEntry clap_entry)

add_dependencies (Vantrel_All Vantrel_CLAP)

vantrel_windows_resources (Vantrel_CLAP VERSION_RESOURCE OFF MANIFEST common-controls)
vantrel_windows_deliverable (Vantrel_CLAP FOLDER CLAP)

if (CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_SYSTEM_NAME MATCHES ".*BSD")
    set (VANTREL_CLAP_INSTALL_DIR "$ENV{HOME}/.clap")
elseif (APPLE)
    set (VANTREL_CLAP_INSTALL_DIR "$ENV{HOME}/Library/Audio/Plug-Ins/CLAP")
else()
    set (VANTREL_CLAP_INSTALL_DIR "${VANTREL_USER_PLUGIN_ROOT}/CLAP")
endif()

install (TARGETS Vantrel_CLAP
    LIBRARY DESTINATION "${VANTREL_CLAP_INSTALL_DIR}" COMPONENT plugins
    RUNTIME DESTINATION "${VANTREL_CLAP_INSTALL_DIR}" COMPONENT plugins)

# The inspector's CLAP view loads the module as a host does.
target_sources (vantrel-inspect PRIVATE tools/hostview/ClapView.cpp)
vantrel_strict_warnings (tools/hostview/ClapView.cpp)
target_link_libraries (vantrel-inspect PRIVATE VantrelClapAbi VantrelModuleLibrary)

# Our CLAP test host, for the tests, the benchmarks and the fuzz targets (cmake/ModuleFuzz.cmake).
set (VANTREL_CLAP_TEST_HOST_SOURCES
    tests/clap/ClapHostCallbacks.cpp
    tests/clap/ClapTestEvents.cpp
    tests/clap/ClapTestHost.cpp
    tests/clap/ClapTestHost.h
    tests/clap/SleepingHost.cpp)

# The module at rest, per run loop the host lends it, and its state loads, through the test host.
if (TARGET vantrel-benchmarks AND NOT WIN32)
    target_sources (vantrel-benchmarks PRIVATE benchmarks/ClapIdleBenchmarks.cpp benchmarks/ClapStateBenchmarks.cpp ${VANTREL_CLAP_TEST_HOST_SOURCES})
    vantrel_strict_warnings (benchmarks/ClapIdleBenchmarks.cpp benchmarks/ClapStateBenchmarks.cpp ${VANTREL_CLAP_TEST_HOST_SOURCES})
    target_include_directories (vantrel-benchmarks PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    target_link_libraries (vantrel-benchmarks PRIVATE VantrelClapAbi VantrelModuleLibrary)
    target_compile_definitions (vantrel-benchmarks PRIVATE VANTREL_CLAP_MODULE="$<TARGET_FILE:Vantrel_CLAP>")
    add_dependencies (vantrel-benchmarks Vantrel_CLAP)
endif()

if (BUILD_TESTING)
    vantrel_add_test (ClapHostTests
        ${VANTREL_CLAP_TEST_HOST_SOURCES}
        tests/clap/ClapDescriptorTest.cpp
        tests/clap/ClapExtensionsTest.cpp
        tests/clap/ClapLatencyTest.cpp
        tests/clap/ClapHostHabitsTest.cpp
        tests/clap/ClapStateTest.cpp
        tests/clap/ClapAudioTest.cpp
        tests/clap/ClapParameterEventsTest.cpp
        tests/clap/ClapEditorTest.cpp
        tests/clap/X11HostWindow.h
        tests/clap/ClapIdleTest.cpp
        tests/helpers/Watchdog.cpp
        tests/helpers/Watchdog.h)
    target_link_libraries (ClapHostTests PRIVATE VantrelClapAbi VantrelModuleLibrary)
    vantrel_embeds_editors (ClapHostTests)
    vantrel_module_path (clap_module "$<TARGET_FILE:Vantrel_CLAP>" "$<TARGET_FILE_DIR:ClapHostTests>")
    target_compile_definitions (ClapHostTests PRIVATE VANTREL_CLAP_MODULE="${clap_module}" CLAP_TEST_HOST_FAILS_TESTS=1)
    add_dependencies (ClapHostTests Vantrel_CLAP)

    # The inspector against the CLAP module it would be pointed at after installing.
    add_test (NAME InspectorReportsClapLatency
        COMMAND vantrel-inspect --rate 44100 --delay-ms 350 "$<TARGET_FILE:Vantrel_CLAP>")
    set_tests_properties (InspectorReportsClapLatency PROPERTIES
        PASS_REGULAR_EXPRESSION "latency: 15434 samples at 44100 Hz \\(350 ms\\)")
    add_test (NAME InspectorShowsTheClapParameter
        COMMAND vantrel-inspect --rate 48000 --delay-ms 9 "$<TARGET_FILE:Vantrel_CLAP>")
    set_tests_properties (InspectorShowsTheClapParameter PROPERTIES
        PASS_REGULAR_EXPRESSION "id:          org\\.Orrisby\\.Vantrel.*0x990ce9b8  \"Custom Delay \\(ms\\)\"  value 1000  range 0\\.\\.1  default 1  flags none.*latency: 431 samples at 48000 Hz \\(9 ms\\)")
endif()
