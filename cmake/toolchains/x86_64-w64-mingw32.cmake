# 64-bit Windows from Linux with MinGW-w64 (posix thread model), the same tree as the native
# build: `cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake ...`.
# Test programs run under Wine through scripts/wine-run.sh.

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR AMD64)

set (VANTREL_MINGW_TRIPLET x86_64-w64-mingw32)

# The posix thread model gives std::thread and std::mutex; the win32 one has neither in GCC 12.
set (CMAKE_C_COMPILER   ${VANTREL_MINGW_TRIPLET}-gcc-posix)
set (CMAKE_CXX_COMPILER ${VANTREL_MINGW_TRIPLET}-g++-posix)
set (CMAKE_RC_COMPILER  ${VANTREL_MINGW_TRIPLET}-windres)

# Third-party libraries Debian does not ship for MinGW are cross-built once into this prefix
# by scripts/windows-deps.sh.
get_filename_component (_vantrel_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
if (NOT VANTREL_WINDOWS_DEPS)
    set (VANTREL_WINDOWS_DEPS "${_vantrel_root}/build/windows-deps/${VANTREL_MINGW_TRIPLET}")
endif()
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTREL_WINDOWS_DEPS)

set (CMAKE_FIND_ROOT_PATH "/usr/${VANTREL_MINGW_TRIPLET}" "${VANTREL_WINDOWS_DEPS}")
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Hosts load a module with nothing beside it: the C++ runtime, libgcc and winpthread are
# linked in, so modules and test programs import only system DLLs.
foreach (_kind EXE SHARED MODULE)
    set (CMAKE_${_kind}_LINKER_FLAGS_INIT "-static")
    set (CMAKE_${_kind}_LINKER_FLAGS_RELEASE_INIT "-s")
endforeach()

set (CMAKE_CROSSCOMPILING_EMULATOR "${_vantrel_root}/scripts/wine-run.sh")
