# cmake -DMODULE=<binary> -DEXPECTED=<name,name,...> -P CheckModuleExports.cmake
# Fails unless the binary's dynamic symbol table defines exactly the expected names.

cmake_policy (SET CMP0007 NEW)

find_program (NM_PROGRAM nm REQUIRED)
execute_process (COMMAND "${NM_PROGRAM}" -D --defined-only --format=just-symbols "${MODULE}"
    OUTPUT_VARIABLE symbols
    RESULT_VARIABLE failed)

if (failed)
    message (FATAL_ERROR "cannot read the symbols of ${MODULE}")
endif()

string (REPLACE "\n" ";" symbols "${symbols}")
list (REMOVE_ITEM symbols "")
list (SORT symbols)
string (REPLACE "," ";" expected "${EXPECTED}")
list (SORT expected)

if (NOT symbols STREQUAL expected)
    message (FATAL_ERROR "${MODULE} exports:\n  ${symbols}\nexpected exactly:\n  ${expected}")
endif()
message (STATUS "exports exactly: ${symbols}")
