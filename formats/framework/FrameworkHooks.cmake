# The build's hooks into the framework's internals, each checked against the releases below
# (formats/framework/README.md lists them, with what each replaces and why). Included by
# cmake/Framework.cmake once the framework is found.

# Checked: the whole build passes on it. On trial: the hooks handle it, but the build does not
# pass scripts/check-framework.sh on it yet (formats/framework/README.md says what fails); only
# VANTREL_FRAMEWORK_TRIAL, which that script sets, builds against it.
set (VANTREL_FRAMEWORK_CHECKED_VERSIONS 7.0.5 7.0.12)
set (VANTREL_FRAMEWORK_TRIAL_VERSIONS)
option (VANTREL_FRAMEWORK_TRIAL "Build against a framework release whose check does not pass yet" OFF)

if (JUCE_VERSION IN_LIST VANTREL_FRAMEWORK_TRIAL_VERSIONS)
    if (NOT VANTREL_FRAMEWORK_TRIAL)
        message (FATAL_ERROR "JUCE ${JUCE_VERSION}: the framework hooks handle it, but the build does not pass "
            "scripts/check-framework.sh on it yet (formats/framework/README.md). Set VANTREL_FRAMEWORK_TRIAL=ON to try it.")
    endif()
    message (WARNING "JUCE ${JUCE_VERSION} on trial: not every binding builds or passes on it yet")
elseif (NOT JUCE_VERSION IN_LIST VANTREL_FRAMEWORK_CHECKED_VERSIONS)
    string (REPLACE ";" ", " checked "${VANTREL_FRAMEWORK_CHECKED_VERSIONS};${VANTREL_FRAMEWORK_TRIAL_VERSIONS}")
    message (FATAL_ERROR "JUCE ${JUCE_VERSION}: the framework hooks in formats/framework were checked "
        "against JUCE ${checked} only. Check each hook (formats/framework/README.md) against this "
        "release with scripts/check-framework.sh before adding it to VANTREL_FRAMEWORK_CHECKED_VERSIONS.")
endif()

set (VANTREL_FRAMEWORK_HOOKS_DIR "${CMAKE_CURRENT_LIST_DIR}")

# vantrel_waiting_message_thread (<module target> <framework client source>): the framework's
# Linux plug-in message thread, compiled into that module from that client source, waits for
# work instead of polling (WaitingMessageThread.h says how). Elsewhere a no-op.
function (vantrel_waiting_message_thread target clientSource)
    if (NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()

    set (header "${VANTREL_FRAMEWORK_HOOKS_DIR}/WaitingMessageThread.h")
    set (source "${VANTREL_FRAMEWORK_HOOKS_DIR}/WaitingMessageThread.cpp")

    target_sources (${target} PRIVATE "${source}")
    vantrel_strict_warnings ("${source}")
    set_property (SOURCE "${clientSource}" TARGET_DIRECTORY ${target}
        APPEND PROPERTY COMPILE_OPTIONS -include "${header}")
    set_property (SOURCE "${clientSource}" TARGET_DIRECTORY ${target}
        APPEND PROPERTY OBJECT_DEPENDS "${header}")
endfunction()

# vantrel_framework_vst3_client (<VST3 module target>): the framework's VST3 binding is compiled
# in Vst3Client.cpp instead of from the framework's own source, which this marks a header; it
# hands our binding each component's processor (Vst3Client.h). The framework's client source
# has this name in every checked release; the hooks below are set on ours.
set (VANTREL_FRAMEWORK_VST3_CLIENT "${VANTREL_FRAMEWORK_HOOKS_DIR}/Vst3Client.cpp")

function (vantrel_framework_vst3_client target)
    set (framework "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
    if (NOT EXISTS "${framework}")
        message (FATAL_ERROR "JUCE ${JUCE_VERSION}: ${framework} is not where the VST3 client hook expects it")
    endif()
    set_source_files_properties ("${framework}" TARGET_DIRECTORY ${target}
        PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources (${target} PRIVATE "${VANTREL_FRAMEWORK_VST3_CLIENT}" "${VANTREL_FRAMEWORK_HOOKS_DIR}/Vst3Client.h")
endfunction()

# vantrel_framework_vst3_factory (<VST3 module target> <our entry source>): the framework's
# GetPluginFactory is renamed inside the source its VST3 client compiles in (Vst3Client.cpp),
# so that ours (in the entry source, which gets the new name as
# VANTREL_FRAMEWORK_PLUGIN_FACTORY) can hand out a factory wrapping it. The exported function's
# name is the same in every checked release.
function (vantrel_framework_vst3_factory target entrySource)
    set (client "${VANTREL_FRAMEWORK_VST3_CLIENT}")
    set (renamed vantrelFrameworkPluginFactory)
    set_source_files_properties ("${client}" TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_DEFINITIONS "GetPluginFactory=${renamed}")
    set_source_files_properties ("${entrySource}" TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_DEFINITIONS "VANTREL_FRAMEWORK_PLUGIN_FACTORY=${renamed}")

    # On Windows only the framework's source marks an export, which our GetPluginFactory takes
    # over (FrameworkFactoryExport.h says why no .def file does it).
    if (WIN32)
        set_property (SOURCE "${client}" TARGET_DIRECTORY ${target}
            APPEND PROPERTY COMPILE_OPTIONS -include "${VANTREL_FRAMEWORK_HOOKS_DIR}/FrameworkFactoryExport.h")
    endif()

    # The framework's message thread in this module waits instead of polling.
    vantrel_waiting_message_thread (${target} "${client}")
endfunction()

# vantrel_framework_vst3_channel_map_by_reference (<VST3 module target>): the framework's VST3
# wrapper copies each input bus's channel map, which holds a vector, on every process() call: an
# allocation on the audio thread. The source its client compiles in (Vst3Client.cpp) alone
# compiles against a copy of that header, made at configure time in the build folder, that takes
# the map by reference; nothing else in it differs. A release without that line needs no copy;
# one where the header moved stops here.
function (vantrel_framework_vst3_channel_map_by_reference target)
    set (header "juce_audio_processors/format_types/juce_VST3Common.h")
    if (NOT EXISTS "${JUCE_MODULES_DIR}/${header}")
        message (FATAL_ERROR "JUCE ${JUCE_VERSION}: ${header} is not where the VST3 channel-map hook expects it")
    endif()

    file (READ "${JUCE_MODULES_DIR}/${header}" text)
    set (copying "const auto mapping = map[busIndex];")
    string (FIND "${text}" "${copying}" at)
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JUCE_MODULES_DIR}/${header}")
    if (at LESS 0)
        return()
    endif()

    set (fixes "${CMAKE_BINARY_DIR}/framework-fixes")
    string (REPLACE "${copying}" "const auto& mapping = map[busIndex];" text "${text}")
    file (CONFIGURE OUTPUT "${fixes}/${header}" CONTENT "${text}" @ONLY)
    set_property (SOURCE "${VANTREL_FRAMEWORK_VST3_CLIENT}"
        TARGET_DIRECTORY ${target}
        APPEND PROPERTY INCLUDE_DIRECTORIES "${fixes}")
endfunction()

# vantrel_framework_lv2_client (<LV2 module target>): the framework's LV2 binding is compiled
# in Lv2Client.cpp, with renamed entry points, instead of from the framework's own source; it
# hands our binding each instance's processor (Lv2Client.h) and its port order (Lv2PortOrder.h).
function (vantrel_framework_lv2_client target)
    set_source_files_properties ("${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
        TARGET_DIRECTORY ${target}
        PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources (${target} PRIVATE "${VANTREL_FRAMEWORK_HOOKS_DIR}/Lv2Client.cpp"
        "${VANTREL_FRAMEWORK_HOOKS_DIR}/Lv2Client.h" "${VANTREL_FRAMEWORK_HOOKS_DIR}/Lv2PortOrder.h")
    vantrel_waiting_message_thread (${target} "${VANTREL_FRAMEWORK_HOOKS_DIR}/Lv2Client.cpp")
endfunction()

# vantrel_framework_interface (<plug-in library> <interface target>): what the hooks add to the
# interface target that modules, tests and tools link.
#
# The programs that host the modules (tests, tools, benchmarks, fuzzers) use the framework's
# VST3 hosting and run its message loop for a while; the modules use neither. The framework
# compiles once, without them, and these programs get the two pieces from VantrelHostSupport
# instead (HostSupport.cpp, DispatchLoop.cpp). Everything that links the interface target gets
# them but the modules themselves (MODULE libraries), which link it for the plug-in library's
# headers alone.
function (vantrel_framework_interface library interface)
    add_library (VantrelHostSupport STATIC
        "${VANTREL_FRAMEWORK_HOOKS_DIR}/HostSupport.cpp"
        "${VANTREL_FRAMEWORK_HOOKS_DIR}/DispatchLoop.cpp")
    target_link_libraries (VantrelHostSupport PRIVATE ${library})
    target_include_directories (VantrelHostSupport PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions (VantrelHostSupport PRIVATE JUCE_PLUGINHOST_VST3=1)
    # The dispatch loop is declared only where modal loops are; nothing else in its source is.
    set_property (SOURCE "${VANTREL_FRAMEWORK_HOOKS_DIR}/DispatchLoop.cpp" APPEND PROPERTY COMPILE_DEFINITIONS JUCE_MODAL_LOOPS_PERMITTED=1)
    vantrel_strict_warnings ("${VANTREL_FRAMEWORK_HOOKS_DIR}/DispatchLoop.cpp")
    if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
        find_package (X11 REQUIRED)
        target_link_libraries (VantrelHostSupport PRIVATE X11::X11)
    endif()

    set (hosts "$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>")
    target_link_libraries (${interface} INTERFACE "$<${hosts}:VantrelHostSupport>")
    target_compile_definitions (${interface} INTERFACE "$<${hosts}:JUCE_PLUGINHOST_VST3=1;JUCE_MODAL_LOOPS_PERMITTED=1>")
endfunction()
