# The VST3 module: the framework's binding, whose factory we wrap to add the plug-in
# compatibility class and to check stored states before the framework's audio module reads
# them, and an export list that leaves only the module's entry points.
# Also the VST3 view of the inspector and the tests that host the built module.

set (VANTREL_VST3_SDK_DIR "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")

# vantrel_vst3_interface_code (<sources>...): VST3 interfaces have no virtual destructor
# (objects are released, never deleted through an interface pointer), so the strict set's
# destructor check does not apply to code that implements them.
function (vantrel_vst3_interface_code)
    if (CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        set_property (SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Wno-non-virtual-dtor)
    endif()
endfunction()

set (VANTREL_VST3_SOURCES
    formats/vst3/ComponentGuard.h
    formats/vst3/ComponentGuard.cpp
    formats/vst3/ControllerGuard.h
    formats/vst3/ControllerGuard.cpp
    formats/vst3/DeliveryThread.h
    formats/vst3/DeliveryThread.cpp
    formats/vst3/HostCallGate.h
    formats/vst3/HostCallGate.cpp
    formats/vst3/HostCallScope.h
    formats/vst3/HostCallScope.cpp
    formats/vst3/ParameterChangesGuard.h
    formats/vst3/ParameterChangesGuard.cpp
    formats/vst3/PluginCompatibility.h
    formats/vst3/PluginCompatibility.cpp
    formats/vst3/StateStream.h
    formats/vst3/StateStream.cpp
    formats/vst3/StoredState.h
    formats/vst3/StoredState.cpp
    formats/vst3/Vst3Factory.h
    formats/vst3/Vst3Factory.cpp
    formats/vst3/Vst3Entry.cpp)

target_sources (Vantrel_VST3 PRIVATE ${VANTREL_VST3_SOURCES})
vantrel_strict_warnings (${VANTREL_VST3_SOURCES})
vantrel_vst3_interface_code (${VANTREL_VST3_SOURCES})

# The SDK headers are not written for our warning set.
target_include_directories (Vantrel_VST3 SYSTEM PRIVATE "${VANTREL_VST3_SDK_DIR}")

# The framework's binding compiles in a source of ours (formats/framework/Vst3Client.cpp),
# which hands our factory each component's processor. Its factory export gets another name
# there only; our GetPluginFactory wraps it.
vantrel_framework_vst3_client (Vantrel_VST3)
vantrel_framework_vst3_factory (Vantrel_VST3 formats/vst3/Vst3Entry.cpp)
vantrel_framework_vst3_channel_map_by_reference (Vantrel_VST3)

# Without a list, the renamed framework factory and the C++ library's template
# instantiations would be exported too. On Windows only the framework's source marks an
# export, which our GetPluginFactory takes over (vantrel_framework_vst3_factory).
if (APPLE)
    vantrel_module_exports (Vantrel_VST3 Vst3ModuleExportsOnlyItsEntryPoints GetPluginFactory bundleEntry bundleExit)
elseif (NOT WIN32)
    vantrel_module_exports (Vantrel_VST3 Vst3ModuleExportsOnlyItsEntryPoints GetPluginFactory ModuleEntry ModuleExit)
    # Once loaded, the module stays mapped when the host closes it, as a stock framework module
    # does (the C++ library's unique symbols it exports keep the loader from unmapping it; ours
    # are not exported). A host that closes and reopens it, as scanners do, then pays neither a
    # new mapping, relocation and initialisation nor their undoing.
    target_link_options (Vantrel_VST3 PRIVATE -Wl,-z,nodelete)
endif()

# The inspector's VST3 view reads the factory and an instance through the SDK's interfaces.
target_include_directories (vantrel-inspect SYSTEM PRIVATE "${VANTREL_VST3_SDK_DIR}")

set (VANTREL_VST3_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")

# A host of our own that loads the built bundle and speaks only VST3 to it, shared by the
# tests and the benchmarks. The SDK's implementation files it needs come with the framework's
# VST3 hosting, which VantrelPlugin brings to every program but the modules.
set (VANTREL_VST3_HOST_SOURCES
    tests/vst3/helpers/HostStream.h
    tests/vst3/helpers/HostStream.cpp
    tests/vst3/helpers/PluginInstance.h
    tests/vst3/helpers/PluginInstance.cpp
    tests/vst3/helpers/RestartRecorder.h
    tests/vst3/helpers/RestartRecorder.cpp
    tests/vst3/helpers/Vst3Module.h
    tests/vst3/helpers/Vst3Module.cpp)
add_library (Vst3TestHost STATIC ${VANTREL_VST3_HOST_SOURCES})
vantrel_strict_warnings (${VANTREL_VST3_HOST_SOURCES})
vantrel_vst3_interface_code (${VANTREL_VST3_HOST_SOURCES})
add_dependencies (Vst3TestHost Vantrel_VST3)
target_include_directories (Vst3TestHost PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_include_directories (Vst3TestHost SYSTEM PUBLIC "${VANTREL_VST3_SDK_DIR}")
# Every program that links the host sits in the top of the build folder.
vantrel_module_path (vst3_bundle "${VANTREL_VST3_BUNDLE}" "${CMAKE_BINARY_DIR}")
target_compile_definitions (Vst3TestHost PUBLIC VANTREL_VST3_BUNDLE="${vst3_bundle}")
target_link_libraries (Vst3TestHost PUBLIC VantrelPlugin VantrelModuleLibrary)

# Writes a .vstpreset from what a VST3 module saves at a given delay (the Ardour stage's presets).
if (BUILD_TESTING)
    add_executable (vantrel-vstpreset tools/vstpreset/Main.cpp)
    vantrel_strict_warnings (tools/vstpreset/Main.cpp)
    vantrel_vst3_interface_code (tools/vstpreset/Main.cpp)
    target_link_libraries (vantrel-vstpreset PRIVATE Vst3TestHost)
endif()

if (TARGET vantrel-benchmarks)
    target_sources (vantrel-benchmarks PRIVATE benchmarks/Vst3LoadBenchmarks.cpp benchmarks/IdleBenchmarks.cpp)
    vantrel_strict_warnings (benchmarks/Vst3LoadBenchmarks.cpp benchmarks/IdleBenchmarks.cpp)
    vantrel_vst3_interface_code (benchmarks/Vst3LoadBenchmarks.cpp benchmarks/IdleBenchmarks.cpp)
    target_link_libraries (vantrel-benchmarks PRIVATE Vst3TestHost)
endif()

if (BUILD_TESTING)
    set (bundle "${VANTREL_VST3_BUNDLE}")

    set (VANTREL_VST3_TEST_SOURCES
        tests/vst3/BusArrangementTest.cpp
        tests/vst3/BypassTest.cpp
        tests/vst3/DamagedTrailerTest.cpp
        tests/vst3/FactoryTest.cpp
        tests/vst3/FrameworkHostTest.cpp
        tests/vst3/HostThreadTest.cpp
        tests/vst3/IdleTest.cpp
        tests/vst3/LatencyTest.cpp
        tests/vst3/ParameterTest.cpp
        tests/vst3/ProcessTest.cpp
        tests/vst3/StateTest.cpp
        tests/vst3/StateResultTest.cpp
        tests/vst3/HostCallbackTest.cpp
        tests/vst3/helpers/SingleChange.h
        tests/vst3/helpers/StrictHandler.h
        tests/vst3/helpers/StrictHandler.cpp
        tests/helpers/Watchdog.h
        tests/helpers/Watchdog.cpp
        tests/vst3/helpers/ForeignThreadAssertions.h
        tests/vst3/helpers/SingleChange.h
        tests/vst3/helpers/ForeignThreadAssertions.cpp
        tests/vst3/helpers/StateBytes.h
        tests/vst3/helpers/StateBytes.cpp
        tests/vst3/helpers/Vst3Fixtures.h
        tests/vst3/helpers/Vst3Fixtures.cpp)
    if (NOT WIN32)
        # The editor in a host's X11 window, with the host's run loop.
        list (APPEND VANTREL_VST3_TEST_SOURCES tests/vst3/RunLoopTest.cpp)
    endif()
    if (WIN32)
        # The editor in a host's HWND, and the settings file it writes for the Windows user.
        list (APPEND VANTREL_VST3_TEST_SOURCES
            tests/vst3/EditorViewTest.cpp
            tests/windows/HostWindow.h
            tests/windows/UserSettingsFile.h
            tests/windows/UserSettingsFile.cpp)
    endif()

    vantrel_add_test (Vst3HostTests ${VANTREL_VST3_TEST_SOURCES})
    vantrel_vst3_interface_code (${VANTREL_VST3_TEST_SOURCES})
    target_link_libraries (Vst3HostTests PRIVATE Vst3TestHost)
    if (NOT WIN32)
        vantrel_embeds_editors (Vst3HostTests)
    endif()

    # The inspector's VST3 view: the three classes in order, and the parameter flags.
    add_test (NAME InspectorListsTheThreeVst3Classes COMMAND vantrel-inspect "${bundle}")
    set_tests_properties (InspectorListsTheThreeVst3Classes PROPERTIES PASS_REGULAR_EXPRESSION
        "0  ABCDEF019182FAEB4F726279436D7730  Audio Module Class.*1  ABCDEF011234ABCD4F726279436D7730  Component Controller Class.*2  ABCDEF01C0DEF00D4F726279436D7730  Plugin Compatibility Class")
    add_test (NAME InspectorShowsTheDelayIsNotAutomatable COMMAND vantrel-inspect "${bundle}")
    set_tests_properties (InspectorShowsTheDelayIsNotAutomatable PROPERTIES PASS_REGULAR_EXPRESSION
        "0x190CE9B8 \\(420276664\\)  \"Custom Delay \\(ms\\)\"[^\n]*flags: none\n    0x62797073 \\(1652125811\\)  \"Bypass\"[^\n]*flags: can automate, bypass")

    # VST3 hosts on Linux restore states from a thread other than the plug-in's message thread.
    target_sources (ProcessorTests PRIVATE tests/StateRestoreThreadTest.cpp)
    vantrel_strict_warnings (tests/StateRestoreThreadTest.cpp)
endif()
