# Fuzz targets that feed the built modules through their binary interfaces, as hosts do, and
# the tool that writes their seeds from real saved states. Needs the VST3 and CLAP modules and
# their test hosts, so it is included after both. Fuzzing and seed making are Linux's.

if (WIN32)
    return()
endif()

# The CLAP test host (its sources listed in cmake/Clap.cmake) as a library of its own, so that
# it compiles once for these programs.
add_library (ClapTestHost STATIC ${VANTREL_CLAP_TEST_HOST_SOURCES})
vantrel_strict_warnings (${VANTREL_CLAP_TEST_HOST_SOURCES})
target_link_libraries (ClapTestHost PUBLIC VantrelClapAbi VantrelModuleLibrary)
target_include_directories (ClapTestHost PUBLIC "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions (ClapTestHost PRIVATE VANTREL_CLAP_MODULE="$<TARGET_FILE:Vantrel_CLAP>")
add_dependencies (ClapTestHost Vantrel_CLAP)

# vantrel_hosts_modules (<target>): loads the built modules through our own test hosts.
function (vantrel_hosts_modules target)
    target_link_libraries (${target} PRIVATE Vst3TestHost ClapTestHost)
    target_include_directories (${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
endfunction()

vantrel_add_fuzz_target (fuzz_vst3_state fuzz/FuzzVst3State.cpp
    CORPUS fuzz/corpus/vst3_state
    DICT fuzz/state_blob.dict)
vantrel_hosts_modules (fuzz_vst3_state)
vantrel_vst3_interface_code (fuzz/FuzzVst3State.cpp)

# Counts allocations and locks on the audio thread, in the module too: the module reaches the
# counting lock functions only through the program's exported symbols.
vantrel_add_fuzz_target (fuzz_vst3_process fuzz/FuzzVst3Process.cpp
    CORPUS fuzz/corpus/vst3_process)
vantrel_hosts_modules (fuzz_vst3_process)
vantrel_vst3_interface_code (fuzz/FuzzVst3Process.cpp)
target_sources (fuzz_vst3_process PRIVATE tests/helpers/RealtimeCounters.cpp tests/helpers/RealtimeCounters.h)
set_target_properties (fuzz_vst3_process PROPERTIES ENABLE_EXPORTS ON)

vantrel_add_fuzz_target (fuzz_clap_state fuzz/FuzzClapState.cpp
    CORPUS fuzz/corpus/clap_state
    DICT fuzz/state_blob.dict)
vantrel_hosts_modules (fuzz_clap_state)

# The events a host hands process() and params.flush(). Counts allocations and locks on the
# audio thread (RealtimeCounters), and exports its counting entry points so that the loaded
# module's calls reach them.
vantrel_add_fuzz_target (fuzz_clap_process fuzz/FuzzClapProcess.cpp
    CORPUS fuzz/corpus/clap_process)
vantrel_hosts_modules (fuzz_clap_process)
target_sources (fuzz_clap_process PRIVATE tests/helpers/RealtimeCounters.cpp tests/helpers/RealtimeCounters.h)
target_link_libraries (fuzz_clap_process PRIVATE ${CMAKE_DL_LIBS})
set_target_properties (fuzz_clap_process PROPERTIES ENABLE_EXPORTS ON)

vantrel_add_fuzz_target (fuzz_clap_params_text fuzz/FuzzClapParamsText.cpp
    CORPUS fuzz/corpus/clap_params_text)
vantrel_hosts_modules (fuzz_clap_params_text)

# Writes both corpora from the built modules:
#   vantrel-module-state-seeds fuzz/corpus/vst3_state fuzz/corpus/clap_state
add_executable (vantrel-module-state-seeds fuzz/MakeModuleStateSeeds.cpp)
target_link_libraries (vantrel-module-state-seeds PRIVATE VantrelPlugin)
target_include_directories (vantrel-module-state-seeds PRIVATE "${PROJECT_SOURCE_DIR}/fuzz")
vantrel_hosts_modules (vantrel-module-state-seeds)
vantrel_strict_warnings (fuzz/MakeModuleStateSeeds.cpp)
vantrel_vst3_interface_code (fuzz/MakeModuleStateSeeds.cpp)

# The LV2 module's state restore, through the LV2 test host (lilv, as hosts load the bundle).
# Debian's lilv and LV2 headers come before the framework's copies on the plug-in library's
# include path, as in the inspector.
if (TARGET Lv2TestHost)
    vantrel_add_fuzz_target (fuzz_lv2_state fuzz/FuzzLv2State.cpp
        CORPUS fuzz/corpus/lv2_state)
    target_include_directories (fuzz_lv2_state SYSTEM BEFORE PRIVATE
        ${LILV_INCLUDE_DIRS}
        "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/lv2")
    target_link_libraries (fuzz_lv2_state PRIVATE Lv2TestHost)

    # Writes its seeds from states the built module saved:
    #   vantrel-lv2-state-seeds fuzz/corpus/state_blob fuzz/corpus/lv2_state
    add_executable (vantrel-lv2-state-seeds fuzz/MakeLv2StateSeeds.cpp)
    target_include_directories (vantrel-lv2-state-seeds SYSTEM BEFORE PRIVATE ${LILV_INCLUDE_DIRS})
    target_link_libraries (vantrel-lv2-state-seeds PRIVATE Lv2TestHost)
    vantrel_strict_warnings (fuzz/MakeLv2StateSeeds.cpp)

    # The LV2 module's run callback with arbitrary atom input, through the bundle as lilv finds
    # it. It counts allocations and locks in the run callback as Lv2RealtimeTests does: the
    # counting entry points are exported from the program, so the loaded module's calls reach them.
    vantrel_add_fuzz_target (fuzz_lv2_run fuzz/FuzzLv2Run.cpp
        CORPUS fuzz/corpus/lv2_run
        MODULE_ONLY)
    target_sources (fuzz_lv2_run PRIVATE fuzz/FuzzChecks.h fuzz/Lv2RunInput.cpp fuzz/Lv2RunInput.h
        tests/helpers/RealtimeCounters.cpp tests/helpers/RealtimeCounters.h)
    vantrel_strict_warnings (fuzz/Lv2RunInput.cpp)
    target_include_directories (fuzz_lv2_run PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries (fuzz_lv2_run PRIVATE Lv2TestHost ${CMAKE_DL_LIBS})
    set_target_properties (fuzz_lv2_run PROPERTIES ENABLE_EXPORTS ON)
endif()
