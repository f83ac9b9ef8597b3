# Fails unless the module's dynamic symbol table defines exactly the VST3 entry points of
# this platform: any other symbol would be ours or the C++ library's leaking out.
# Usage: cmake -DNM=<nm> -DMODULE=<module binary> -P CheckExports.cmake

execute_process (COMMAND "${NM}" -D --defined-only --format=posix "${MODULE}"
    OUTPUT_VARIABLE table
    RESULT_VARIABLE status)

if (NOT status EQUAL 0)
    message (FATAL_ERROR "nm could not read ${MODULE}")
endif()

string (REGEX REPLACE "\n$" "" table "${table}")
string (REPLACE "\n" ";" lines "${table}")

set (exported)
foreach (line IN LISTS lines)
    string (REGEX REPLACE " .*" "" name "${line}")
    list (APPEND exported "${name}")
endforeach()
list (SORT exported)

set (expected GetPluginFactory ModuleEntry ModuleExit)

if (NOT exported STREQUAL expected)
    message (FATAL_ERROR "exported: ${exported}\nexpected: ${expected}")
endif()

message (STATUS "exported: ${exported}")
