# Fuzz targets, one per input surface, each started from a committed seed corpus. From any
# cmake file included after this one:
#
#   vantrel_add_fuzz_target (<name> <source> CORPUS <seed folder> [DICT <dictionary>] [MODULE_ONLY])
#
# MODULE_ONLY: the target reaches the plug-in only through a built module, and links none of it.
#
# In the libFuzzer build (VANTREL_FUZZING, see Sanitizers.cmake) the target is a libFuzzer
# program, run by scripts/fuzz.sh. In every other build it replays the files and folders named
# on its command line instead. Either way CTest replays the seeds, so every input committed to
# a corpus (findings included) stays a regression test in every build.

add_custom_target (vantrel-fuzz-targets)

if (NOT VANTREL_FUZZING)
    add_library (VantrelFuzzReplay STATIC fuzz/ReplayMain.cpp)
    vantrel_strict_warnings (fuzz/ReplayMain.cpp)
endif()

function (vantrel_add_fuzz_target name source)
    cmake_parse_arguments (PARSE_ARGV 2 FUZZ "MODULE_ONLY" "CORPUS;DICT" "")
    if (NOT FUZZ_CORPUS)
        message (FATAL_ERROR "vantrel_add_fuzz_target (${name}): a CORPUS folder is required")
    endif()

    get_filename_component (corpus "${FUZZ_CORPUS}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
    set (dictionary "")
    if (FUZZ_DICT)
        get_filename_component (dictionary "${FUZZ_DICT}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
    endif()

    add_executable (${name} ${source})
    target_include_directories (${name} PRIVATE "${PROJECT_SOURCE_DIR}/fuzz")
    if (NOT FUZZ_MODULE_ONLY)
        target_link_libraries (${name} PRIVATE VantrelPlugin)
    endif()
    vantrel_strict_warnings (${source})
    add_dependencies (vantrel-fuzz-targets ${name})

    if (VANTREL_FUZZING)
        target_link_options (${name} PRIVATE -fsanitize=fuzzer)
        # Runs every seed once and stops.
        set (replay -runs=0)
    else()
        target_link_libraries (${name} PRIVATE VantrelFuzzReplay)
        set (replay)
    endif()

    # scripts/fuzz.sh finds each target, its seeds and its dictionary through these files.
    file (GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz-targets/${name}.txt"
        CONTENT "$<TARGET_FILE:${name}>\n${corpus}\n${dictionary}\n")

    # Included before CTest, so that format layers can add targets from their own files.
    if (NOT DEFINED BUILD_TESTING OR BUILD_TESTING)
        add_test (NAME ${name}.seeds COMMAND ${name} ${replay} "${corpus}")
        set_tests_properties (${name}.seeds PROPERTIES FAIL_REGULAR_EXPRESSION "JUCE Assertion failure")
    endif()
endfunction()

vantrel_add_fuzz_target (fuzz_state_blob fuzz/FuzzStateBlob.cpp
    CORPUS fuzz/corpus/state_blob
    DICT fuzz/state_blob.dict)

# Writes the state seeds from real processors: vantrel-state-seeds fuzz/corpus/state_blob
add_executable (vantrel-state-seeds fuzz/MakeStateSeeds.cpp)
vantrel_strict_warnings (fuzz/MakeStateSeeds.cpp)
target_link_libraries (vantrel-state-seeds PRIVATE VantrelPlugin)

# It sandboxes the settings folder through XDG_CONFIG_HOME; Windows takes that folder from
# the system with no such switch, and a fuzz run must never reach a real user's settings.
if (NOT WIN32)
    vantrel_add_fuzz_target (fuzz_settings_file fuzz/FuzzSettingsFile.cpp
        CORPUS fuzz/corpus/settings_file)
endif()
