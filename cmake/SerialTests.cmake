# Tests that need the display to themselves run alone under ctest -j: the idle tests count every
# wake-up of their process, and another test's windows wake the framework's display connection;
# the CLAP repaint test reads its window's pixels back, which another test's window may cover.
#
# A test says so in its own declaration: the line right above its TEST, TEST_F or TEST_P reads
#
#     // ctest: RUN_SERIAL, as <why>.
#
# and every test discovered from it (each parameter included) runs alone; renaming the test
# keeps it. The sources are read when ctest runs, after discovery, so a new mark needs no
# reconfigure; a mark with no test under it stops ctest.
if (NOT BUILD_TESTING)
    return()
endif()

set (_serial_properties "${CMAKE_CURRENT_BINARY_DIR}/SerialTestProperties.cmake")
file (WRITE "${_serial_properties}" [=[
# _vantrel_serial_tests (<discovered names> <sources>...): RUN_SERIAL on the discovered tests
# declared under a mark in the sources.
function (_vantrel_serial_tests discovered)
    foreach (source IN LISTS ARGN)
        if (NOT source MATCHES "\\.(cpp|h)$" OR NOT EXISTS "${source}")
            continue()
        endif()
        file (STRINGS "${source}" marks REGEX "// ctest: RUN_SERIAL")
        if (NOT marks)
            continue()
        endif()
        file (STRINGS "${source}" lines)
        set (marked FALSE)
        foreach (line IN LISTS lines)
            if (marked)
                if (NOT line MATCHES "^[ \t]*TEST(_F|_P)?[ \t]*\\([ \t]*([A-Za-z0-9_]+)[ \t]*,[ \t]*([A-Za-z0-9_]+)[ \t]*\\)")
                    message (FATAL_ERROR "${source}: \"// ctest: RUN_SERIAL\" is not right above a TEST, TEST_F or TEST_P: ${line}")
                endif()
                # A parameterised test is named Prefix/Suite.Name/Parameter.
                set (pattern "^([^/]+/)?${CMAKE_MATCH_2}\\.${CMAKE_MATCH_3}(/.+)?$")
                foreach (name IN LISTS discovered)
                    if (name MATCHES "${pattern}")
                        set_tests_properties ("${name}" PROPERTIES RUN_SERIAL TRUE)
                    endif()
                endforeach()
                set (marked FALSE)
            elseif (line MATCHES "^[ \t]*// ctest: RUN_SERIAL")
                set (marked TRUE)
            endif()
        endforeach()
    endforeach()
endfunction()
]=])

# Each program whose tests were discovered (its <name>_TESTS list; a build without a suite
# lists none of its tests), with its sources.
get_property (_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
foreach (_target IN LISTS _targets)
    get_target_property (_type ${_target} TYPE)
    if (NOT _type STREQUAL "EXECUTABLE")
        continue()
    endif()
    get_target_property (_sources ${_target} SOURCES)
    set (_paths)
    foreach (_source IN LISTS _sources)
        get_filename_component (_path "${_source}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
        list (APPEND _paths "${_path}")
    endforeach()
    file (APPEND "${_serial_properties}"
        "if (DEFINED ${_target}_TESTS)\n    _vantrel_serial_tests (\"\${${_target}_TESTS}\" \"${_paths}\")\nendif()\n")
endforeach()
set_property (DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_serial_properties}")
