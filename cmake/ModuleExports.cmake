# vantrel_module_exports (<module target> <test name> <symbol>...): the module's dynamic symbols
# are exactly these, so nothing of ours, of the framework or of the C++ library meets a host's
# own copy of it; unresolved symbols fail the link, not the host's load. The list is the export
# list on Linux and macOS (Windows modules export what their sources mark) and, with testing on,
# a test that reads the built module's symbol table back against it (where nm reads it).
function (vantrel_module_exports target test)
    set (symbols ${ARGN})

    if (CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_SYSTEM_NAME MATCHES ".*BSD")
        list (JOIN symbols ";\n        " globals)
        set (exportList "${CMAKE_BINARY_DIR}/exports/${target}.map")
        # Rewritten only when the list changes, so a new configure does not relink.
        file (CONFIGURE OUTPUT "${exportList}"
            CONTENT "{\n    global:\n        ${globals};\n    local:\n        *;\n};\n")
        target_link_options (${target} PRIVATE "LINKER:--no-undefined" "LINKER:--version-script=${exportList}")
        set_property (TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${exportList}")

        if (BUILD_TESTING)
            list (JOIN symbols "," expected)
            add_test (NAME ${test}
                COMMAND "${CMAKE_COMMAND}" "-DMODULE=$<TARGET_FILE:${target}>" "-DEXPECTED=${expected}"
                        -P "${PROJECT_SOURCE_DIR}/cmake/CheckModuleExports.cmake")
        endif()
    elseif (APPLE)
        list (TRANSFORM symbols PREPEND "_")
        list (JOIN symbols "\n" names)
        set (exportList "${CMAKE_BINARY_DIR}/exports/${target}.txt")
        file (CONFIGURE OUTPUT "${exportList}" CONTENT "${names}\n")
        target_link_options (${target} PRIVATE "LINKER:-exported_symbols_list,${exportList}")
        set_property (TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${exportList}")
    endif()
endfunction()
