# Toolchain-wide settings: language level, compiler cache and our own warning set.

set (CMAKE_CXX_STANDARD 17)
set (CMAKE_CXX_STANDARD_REQUIRED ON)
set (CMAKE_CXX_EXTENSIONS OFF)
set (CMAKE_EXPORT_COMPILE_COMMANDS ON)

if (NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set (CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# A clean framework build is slow on small machines; the cache makes rebuilds and
# fresh build folders cheap.
find_program (CCACHE_PROGRAM ccache)
if (CCACHE_PROGRAM)
    set (CMAKE_C_COMPILER_LAUNCHER   "${CCACHE_PROGRAM}")
    set (CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

option (VANTREL_WARNINGS_AS_ERRORS "Treat warnings in our own sources as errors" ON)

# Strict warnings for our own sources only: the framework's module sources are compiled in
# the same targets and keep the framework's own settings.
set (VANTREL_WARNING_FLAGS)
if (CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # The C++-only ones are kept away from the few C sources (the CLAP interface checks).
    set (VANTREL_WARNING_FLAGS
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wsign-compare
        -Wunused-parameter -Wuninitialized -Wcast-align -Wswitch-enum -Wredundant-decls
        $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
        $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>
        $<$<COMPILE_LANGUAGE:CXX>:-Wreorder>
        $<$<COMPILE_LANGUAGE:CXX>:-Wzero-as-null-pointer-constant>
        -Wno-implicit-fallthrough -Wno-ignored-qualifiers)
    if (VANTREL_WARNINGS_AS_ERRORS)
        list (APPEND VANTREL_WARNING_FLAGS -Werror)
    endif()
elseif (MSVC)
    set (VANTREL_WARNING_FLAGS /W4)
    if (VANTREL_WARNINGS_AS_ERRORS)
        list (APPEND VANTREL_WARNING_FLAGS /WX)
    endif()
endif()

# Applies the strict set to the given source files (our own code, never framework code).
function (vantrel_strict_warnings)
    set_property (SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${VANTREL_WARNING_FLAGS})
endfunction()
