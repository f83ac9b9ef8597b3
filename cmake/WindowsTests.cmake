# Checks of the Windows modules, run under Wine by CTest through the toolchain's emulator
# (scripts/wine-run.sh). Included at the end of the top-level build description, once every
# module target has said what it delivers.

if (NOT BUILD_TESTING)
    return()
endif()

# Paths to built modules are given as $<PATH:RELATIVE_PATH>, from CMake 3.24 on.
if (CMAKE_VERSION VERSION_LESS 3.24)
    message (FATAL_ERROR "The Windows checks need CMake 3.24 or newer")
endif()

set (VANTREL_VST3_SDK "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")

# _vantrel_add_host_test (<name> <sources>...): a test program that loads built modules as a
# host does and links none of the plug-in's code.
function (_vantrel_add_host_test name)
    add_executable (${name} ${ARGN} tests/helpers/PlainTestMain.cpp)
    target_link_libraries (${name} PRIVATE GTest::gtest VantrelModuleLibrary)
    target_include_directories (${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests" "${CMAKE_BINARY_DIR}/generated")
    vantrel_strict_warnings (${ARGN} tests/helpers/PlainTestMain.cpp)
    gtest_discover_tests (${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        PROPERTIES RESOURCE_LOCK vantrel-user-settings)
endfunction()

# Every deliverable module file, as a path from the test programs' folder.
set (deliverable_rows "")
get_property (deliverables GLOBAL PROPERTY VANTREL_WINDOWS_DELIVERABLES)

foreach (target IN LISTS deliverables)
    string (APPEND deliverable_rows
        "    {\"${target}\", \"$<PATH:RELATIVE_PATH,$<TARGET_FILE:${target}>,$<TARGET_FILE_DIR:WindowsModuleTests>>\"},\n")
endforeach()

file (GENERATE OUTPUT "${CMAKE_BINARY_DIR}/generated/WindowsDeliverables.inc" CONTENT "${deliverable_rows}")

_vantrel_add_host_test (WindowsModuleTests tests/windows/ModuleFileTest.cpp)
target_link_libraries (WindowsModuleTests PRIVATE version)
add_dependencies (WindowsModuleTests ${deliverables})
