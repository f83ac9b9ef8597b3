# Fuzz targets that feed the built modules through their binary interfaces, as hosts do, and
# the tool that writes their seeds from real saved states. Needs the VST3 and CLAP modules and
# their test hosts, so it is included after both. Fuzzing and seed making are Linux's.

if (WIN32)
    return()
endif()

# The CLAP test host as a library of its own, so that it compiles once for these programs.
set (VANTREL_CLAP_TEST_HOST_SOURCES tests/clap/ClapTestHost.cpp tests/clap/ClapTestHost.h)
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
