# The AAX module, built on our own stand-in for the AAX host interface (formats/aax; the
# SDK is not public): the bundle, its install rule, the host side that the inspector and the
# test host load it with, and the test host itself.

set (VANTREL_AAX_DIR "${CMAKE_CURRENT_SOURCE_DIR}/formats/aax")

# Host side: loads a module bundle and records its description. Links nothing of the plug-in.
set (VANTREL_AAX_INTERFACE_HEADERS
    formats/aax/interface/AaxEntryPoints.h
    formats/aax/interface/AaxHost.h
    formats/aax/interface/AaxInterface.h
    formats/aax/interface/AaxPlugin.h
    formats/aax/interface/AaxTypes.h)

set (VANTREL_AAX_HOST_SOURCES
    ${VANTREL_AAX_INTERFACE_HEADERS}
    formats/aax/host/DescriptionRecorder.h
    formats/aax/host/DescriptionRecorder.cpp
    formats/aax/host/HostText.h
    formats/aax/host/HostText.cpp
    formats/aax/host/LoadedModule.h
    formats/aax/host/LoadedModule.cpp)

add_library (VantrelAaxHost STATIC ${VANTREL_AAX_HOST_SOURCES})
target_include_directories (VantrelAaxHost PUBLIC "${VANTREL_AAX_DIR}")
target_link_libraries (VantrelAaxHost PUBLIC VantrelModuleLibrary)
vantrel_strict_warnings (${VANTREL_AAX_HOST_SOURCES})

# The bundle around the binary follows each platform's convention for AAX plug-ins.
if (WIN32)
    set (VANTREL_AAX_BINARY_DIR "Contents/x64")
    set (VANTREL_AAX_BINARY_SUFFIX ".aaxplugin")
    set (VANTREL_AAX_INSTALL_DIR "${VANTREL_USER_PLUGIN_ROOT}/Avid/Audio/Plug-Ins")
elseif (APPLE)
    set (VANTREL_AAX_BINARY_DIR "Contents/MacOS")
    set (VANTREL_AAX_BINARY_SUFFIX "")
    set (VANTREL_AAX_INSTALL_DIR "$ENV{HOME}/Library/Application Support/Avid/Audio/Plug-Ins")
else()
    set (VANTREL_AAX_BINARY_DIR "Contents/${CMAKE_SYSTEM_PROCESSOR}-linux")
    set (VANTREL_AAX_BINARY_SUFFIX ".so")
    set (VANTREL_AAX_INSTALL_DIR "$ENV{HOME}/.aax")
endif()

set (VANTREL_AAX_BUNDLE "${CMAKE_BINARY_DIR}/Vantrel_artefacts/$<CONFIG>/AAX/${VANTREL_PRODUCT_NAME}.aaxplugin")

set (VANTREL_AAX_MODULE_SOURCES
    ${VANTREL_AAX_INTERFACE_HEADERS}
    formats/aax/module/AaxEntry.cpp
    formats/aax/module/ChunkStore.h
    formats/aax/module/ChunkStore.cpp
    formats/aax/module/EffectDescription.h
    formats/aax/module/EffectDescription.cpp
    formats/aax/module/LatencyReporter.h
    formats/aax/module/LatencyReporter.cpp
    formats/aax/module/ModuleRuntime.h
    formats/aax/module/ModuleRuntime.cpp
    formats/aax/module/ParameterChunk.h
    formats/aax/module/ParameterChunk.cpp
    formats/aax/module/ParameterTable.h
    formats/aax/module/ParameterTable.cpp
    formats/aax/module/PluginGui.h
    formats/aax/module/PluginGui.cpp
    formats/aax/module/PluginInstance.h
    formats/aax/module/PluginInstance.cpp
    formats/aax/module/StemFormats.h
    formats/aax/module/StemFormats.cpp
    formats/windows/ModuleInstance.cpp)

add_library (Vantrel_AAX MODULE ${VANTREL_AAX_MODULE_SOURCES})
target_link_libraries (Vantrel_AAX PRIVATE VantrelPlugin)
vantrel_strict_warnings (${VANTREL_AAX_MODULE_SOURCES})

set_target_properties (Vantrel_AAX PROPERTIES
    OUTPUT_NAME "${VANTREL_PRODUCT_NAME}"
    PREFIX ""
    SUFFIX "${VANTREL_AAX_BINARY_SUFFIX}"
    # A generator expression keeps multi-config generators from adding a folder per config.
    LIBRARY_OUTPUT_DIRECTORY "$<1:${VANTREL_AAX_BUNDLE}/${VANTREL_AAX_BINARY_DIR}>"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE
    VANTREL_AAX_BUNDLE_DIR "${VANTREL_AAX_BUNDLE}")

# Only the seven entry points leave the module: the framework inside must never bind to a
# host's own copy of it.
vantrel_module_exports (Vantrel_AAX AaxModuleExportsOnlyTheEntryPoints
    ACFStartup ACFRegisterPlugin ACFRegisterComponent ACFGetClassFactory ACFCanUnloadNow ACFShutdown ACFGetSDKVersion)

vantrel_windows_resources (Vantrel_AAX VERSION_RESOURCE ON MANIFEST plain)
vantrel_windows_deliverable (Vantrel_AAX FOLDER AAX BUNDLE "${VANTREL_AAX_BUNDLE}")

install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_AAX,VANTREL_AAX_BUNDLE_DIR>>"
    DESTINATION "${VANTREL_AAX_INSTALL_DIR}"
    COMPONENT plugins
    USE_SOURCE_PERMISSIONS)

# The inspector's AAX view loads the module through the host side.
target_sources (vantrel-inspect PRIVATE tools/hostview/AaxView.cpp)
target_link_libraries (vantrel-inspect PRIVATE VantrelAaxHost)
vantrel_strict_warnings (tools/hostview/AaxView.cpp)

if (TARGET vantrel-benchmarks)
    target_sources (vantrel-benchmarks PRIVATE benchmarks/AaxIdleBenchmarks.cpp)
    vantrel_strict_warnings (benchmarks/AaxIdleBenchmarks.cpp)
    target_link_libraries (vantrel-benchmarks PRIVATE VantrelAaxHost)
    add_dependencies (vantrel-benchmarks Vantrel_AAX)
    vantrel_module_path (aax_bench_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_AAX,VANTREL_AAX_BUNDLE_DIR>>" "${CMAKE_BINARY_DIR}")
    set_property (SOURCE benchmarks/AaxIdleBenchmarks.cpp APPEND PROPERTY COMPILE_DEFINITIONS VANTREL_AAX_BUNDLE="${aax_bench_bundle}")
endif()

if (BUILD_TESTING)
    vantrel_add_test (AaxHostTests
        tests/aax/AaxTestHost.h
        tests/aax/AaxTestHost.cpp
        tests/aax/ModuleEntryTest.cpp
        tests/aax/EffectDescriptionTest.cpp
        tests/aax/ParameterTest.cpp
        tests/aax/LatencyReportTest.cpp
        tests/aax/LatencyCallbackTest.cpp
        tests/helpers/Watchdog.h
        tests/helpers/Watchdog.cpp
        tests/aax/ChunkTest.cpp
        tests/aax/BypassTest.cpp
        tests/aax/EditorWindowTest.cpp
        tests/aax/IdleTest.cpp)
    target_link_libraries (AaxHostTests PRIVATE VantrelAaxHost)
    vantrel_embeds_editors (AaxHostTests)
    vantrel_module_path (aax_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_AAX,VANTREL_AAX_BUNDLE_DIR>>" "$<TARGET_FILE_DIR:AaxHostTests>")
    target_compile_definitions (AaxHostTests PRIVATE VANTREL_AAX_BUNDLE="${aax_bundle}")
    add_dependencies (AaxHostTests Vantrel_AAX)


    add_test (NAME InspectorReportsAaxLatency
        COMMAND vantrel-inspect --rate 44100 --delay-ms 350 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_AAX,VANTREL_AAX_BUNDLE_DIR>>")
    set_tests_properties (InspectorReportsAaxLatency PROPERTIES
        PASS_REGULAR_EXPRESSION "latency: 15434 samples at 44100 Hz \\(350 ms\\)"
        FAIL_REGULAR_EXPRESSION "JUCE Assertion failure")
endif()
