# The LV2 module (Linux): the framework's LV2 binding over the one static library, behind entry
# points of ours (formats/lv2/Lv2Entry.cpp) whose run callback neither allocates nor locks.
# After each link the framework's helper loads the built module and writes the bundle's Turtle
# from what the module itself reports, so the description cannot disagree with the binary.
# Also the inspector's LV2 view and the test host, both through lilv as hosts discover bundles.

if (NOT TARGET Vantrel_LV2)
    return()
endif()

# The binding is compiled in a source of ours (formats/framework/Lv2Client.cpp) instead of the
# framework's own, as the VST3 module's is (Vst3Client.cpp): what it is built with stays there.
vantrel_framework_lv2_client (Vantrel_LV2)
# The entry points and descriptors, the instance with its run path, its parameters' traffic, the
# options, the state restore and the run path's atom reading and writing in files of their own.
set (VANTREL_LV2_ENTRY_SOURCES
    formats/lv2/Lv2Entry.cpp
    formats/lv2/Lv2Instance.cpp
    formats/lv2/Lv2Instance.h
    formats/lv2/Lv2MessageThreadLock.h
    formats/lv2/Lv2NotifyWriter.cpp
    formats/lv2/Lv2NotifyWriter.h
    formats/lv2/Lv2Options.cpp
    formats/lv2/Lv2Options.h
    formats/lv2/Lv2Parameters.cpp
    formats/lv2/Lv2Parameters.h
    formats/lv2/Lv2PatchReader.cpp
    formats/lv2/Lv2PatchReader.h
    formats/lv2/Lv2PatchUrids.h
    formats/lv2/Lv2State.cpp
    formats/lv2/Lv2State.h)
target_sources (Vantrel_LV2 PRIVATE ${VANTREL_LV2_ENTRY_SOURCES})
vantrel_strict_warnings (${VANTREL_LV2_ENTRY_SOURCES})
# The framework's copy of the LV2 headers, on the module's include path, is not written for our
# warning set: read as system headers there (a folder given both ways counts as a system one).
set_property (SOURCE ${VANTREL_LV2_ENTRY_SOURCES} APPEND PROPERTY COMPILE_OPTIONS
    -isystem "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/lv2")

# The helper's Turtle cannot be told the plug-in's class or licence, writes whole numbers as
# integer literals for the float parameter's range and "<>" for an empty homepage or e-mail:
# a tool of ours (tools/lv2turtle) finishes its dsp.ttl after it, through Debian's serd, the
# Turtle library lilv reads with. Our POST_BUILD step comes after the framework's, which was
# added with the target.
find_package (PkgConfig REQUIRED)
pkg_check_modules (SERD REQUIRED IMPORTED_TARGET serd-0)
add_executable (vantrel-lv2-turtle tools/lv2turtle/Main.cpp)
vantrel_strict_warnings (tools/lv2turtle/Main.cpp)
target_compile_features (vantrel-lv2-turtle PRIVATE cxx_std_17)
target_link_libraries (vantrel-lv2-turtle PRIVATE PkgConfig::SERD)
add_dependencies (Vantrel_LV2 vantrel-lv2-turtle)
set (VANTREL_LV2_CLASS "http://lv2plug.in/ns/lv2core#UtilityPlugin")
# As LICENSE and packaging/debian/copyright (GPL-3+) have it.
set (VANTREL_LV2_LICENCE "https://spdx.org/licenses/GPL-3.0-or-later")
add_custom_command (TARGET Vantrel_LV2 POST_BUILD
    COMMAND vantrel-lv2-turtle "$<TARGET_FILE_DIR:Vantrel_LV2>/dsp.ttl" "${VANTREL_LV2_URI}" "${VANTREL_LV2_CLASS}" "${VANTREL_LV2_LICENCE}"
    VERBATIM)

# Vantrel.so, as in the other bundles, not the library-style name the framework leaves it.
set_target_properties (Vantrel_LV2 PROPERTIES PREFIX "")

# Only the two descriptor entry points (ours; the framework's are renamed and stay inside); the
# framework's helper needs nothing else.
vantrel_module_exports (Vantrel_LV2 Lv2ModuleExportsOnlyItsDescriptors lv2_descriptor lv2ui_descriptor)

# The bundle folder: the module library and the Turtle files written next to it.
set (VANTREL_LV2_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")

install (DIRECTORY "${VANTREL_LV2_BUNDLE}"
    DESTINATION "$ENV{HOME}/.lv2"
    COMPONENT plugins
    USE_SOURCE_PERMISSIONS)

# lilv, the reference host library, as Debian ships it: the inspector and the test host find
# the bundle through it, as LV2 hosts do.
find_package (PkgConfig REQUIRED)
pkg_check_modules (LILV REQUIRED IMPORTED_TARGET lilv-0)

# The framework's module include paths carry its own copy of lilv's and LV2's headers: Debian's
# lilv comes first, so that its header matches the library we link, and the LV2 headers (the
# framework's copy, which is not written for our warning set) are read as system headers.
target_sources (vantrel-inspect PRIVATE tools/hostview/Lv2View.cpp)
vantrel_strict_warnings (tools/hostview/Lv2View.cpp)
target_include_directories (vantrel-inspect SYSTEM BEFORE PRIVATE
    ${LILV_INCLUDE_DIRS}
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/lv2")
target_link_libraries (vantrel-inspect PRIVATE PkgConfig::LILV)
target_compile_definitions (vantrel-inspect PRIVATE VANTREL_INSPECT_LV2=1)

if (BUILD_TESTING OR TARGET vantrel-benchmarks)
    # The test host links nothing of the plug-in: it sees only what LV2 shows it.
    add_library (Lv2TestHost STATIC tests/lv2/Lv2TestHost.h tests/lv2/Lv2TestHost.cpp tests/lv2/Lv2InstancePorts.cpp
        tests/lv2/Lv2Atoms.h tests/lv2/Lv2Atoms.cpp)
    vantrel_strict_warnings (tests/lv2/Lv2TestHost.cpp tests/lv2/Lv2InstancePorts.cpp tests/lv2/Lv2Atoms.cpp)
    target_compile_features (Lv2TestHost PUBLIC cxx_std_17)
    target_include_directories (Lv2TestHost PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tests/lv2")
    target_link_libraries (Lv2TestHost PUBLIC PkgConfig::LILV ${CMAKE_DL_LIBS})
    target_compile_definitions (Lv2TestHost PUBLIC
        VANTREL_LV2_URI="${VANTREL_LV2_URI}"
        VANTREL_LV2_BUNDLE_PARENT="$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel,LIBRARY_OUTPUT_DIRECTORY>>/LV2")
    add_dependencies (Lv2TestHost Vantrel_LV2)
endif()

# The module at rest in the benchmarks. Built apart from the program's other sources, whose
# framework include paths carry the framework's own LV2 headers ahead of Debian's.
if (TARGET vantrel-benchmarks)
    add_library (Lv2IdleBenchmarks OBJECT benchmarks/Lv2IdleBenchmarks.cpp)
    vantrel_strict_warnings (benchmarks/Lv2IdleBenchmarks.cpp)
    target_include_directories (Lv2IdleBenchmarks PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    target_link_libraries (Lv2IdleBenchmarks PRIVATE Lv2TestHost benchmark::benchmark)
    target_link_libraries (vantrel-benchmarks PRIVATE Lv2IdleBenchmarks Lv2TestHost)
endif()

if (BUILD_TESTING)

    # _vantrel_add_lv2_test (<name> <sources>...)
    function (_vantrel_add_lv2_test name)
        add_executable (${name} ${ARGN} tests/helpers/PlainTestMain.cpp)
        vantrel_strict_warnings (${ARGN} tests/helpers/PlainTestMain.cpp)
        target_link_libraries (${name} PRIVATE Lv2TestHost GTest::gtest)
        # The module's framework prints its failed assertions; they fail the test.
        gtest_discover_tests (${name}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 120
            PROPERTIES FAIL_REGULAR_EXPRESSION "JUCE Assertion failure")
    endfunction()

    _vantrel_add_lv2_test (Lv2HostTests
        tests/lv2/Lv2AtomTest.cpp
        tests/lv2/Lv2ConcurrencyTest.cpp
        tests/lv2/Lv2DescriptionTest.cpp
        tests/lv2/Lv2IdleTest.cpp
        tests/lv2/Lv2OptionsTest.cpp
        tests/lv2/Lv2ProcessTest.cpp
        tests/lv2/Lv2StateTest.cpp
        tests/lv2/Lv2ToolsTest.cpp
        tests/lv2/Lv2TurtleStepTest.cpp
        tests/lv2/Lv2UiTest.cpp)
    target_include_directories (Lv2HostTests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    find_package (X11 REQUIRED)
    target_link_libraries (Lv2HostTests PRIVATE X11::X11)

    # Debian's lilv tools (lilv-utils) must list what the test host sees.
    find_program (VANTREL_LV2LS lv2ls REQUIRED)
    find_program (VANTREL_LV2INFO lv2info REQUIRED)
    target_compile_definitions (Lv2HostTests PRIVATE VANTREL_LV2LS="${VANTREL_LV2LS}" VANTREL_LV2INFO="${VANTREL_LV2INFO}")

    # LV2's own core bundle as Debian installs it (lv2-dev, which liblilv-dev brings): the
    # plug-in classes a host knows come from there. And the Turtle step, tested on descriptions
    # of its own.
    find_path (VANTREL_LV2_CORE_BUNDLE lv2core.ttl PATHS /usr/lib/lv2/core.lv2 /usr/local/lib/lv2/core.lv2 NO_DEFAULT_PATH REQUIRED)
    get_filename_component (systemBundles "${VANTREL_LV2_CORE_BUNDLE}" DIRECTORY)
    target_compile_definitions (Lv2HostTests PRIVATE VANTREL_LV2_SYSTEM_BUNDLES="${systemBundles}"
        VANTREL_LV2_TURTLE_TOOL="$<TARGET_FILE:vantrel-lv2-turtle>")

    # Counts allocations and locks in the run callback: replaces the allocator and the mutex
    # entry points, and exports them so the loaded module's calls reach them.
    _vantrel_add_lv2_test (Lv2RealtimeTests tests/lv2/Lv2RealtimeTest.cpp
        tests/helpers/RealtimeCounters.cpp tests/helpers/RealtimeCounters.h)
    set_target_properties (Lv2RealtimeTests PROPERTIES ENABLE_EXPORTS ON)
    target_include_directories (Lv2RealtimeTests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")

    string (REPLACE "." "\\." uri_pattern "${VANTREL_LV2_URI}")

    # The inspector's LV2 view, through lilv as a host discovers the bundle.
    add_test (NAME InspectorReportsLv2Latency
        COMMAND vantrel-inspect --rate 44100 --delay-ms 350 "${VANTREL_LV2_BUNDLE}")
    set_tests_properties (InspectorReportsLv2Latency PROPERTIES
        PASS_REGULAR_EXPRESSION "uri:     ${uri_pattern}\n.*latency: 15434 samples at 44100 Hz \\(350 ms\\)")
endif()
