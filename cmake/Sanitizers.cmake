# Instrumented builds. Included before the plug-in library, so the framework's code that is
# compiled into it is instrumented along with ours:
#   -DVANTREL_SANITIZERS="address;undefined"   ASan + UBSan (+ LSan), any failure is fatal
#   -DVANTREL_SANITIZERS=thread                ThreadSanitizer
#   -DVANTREL_FUZZING=ON                       libFuzzer coverage too (clang, with ASan + UBSan)

set (VANTREL_SANITIZERS "" CACHE STRING "Sanitizers for every target: \"address;undefined\" or \"thread\"")
option (VANTREL_FUZZING "Instrument for libFuzzer and link the fuzz targets against it (clang only)" OFF)

if (VANTREL_SANITIZERS)
    if (NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message (FATAL_ERROR "VANTREL_SANITIZERS needs gcc or clang, not ${CMAKE_CXX_COMPILER_ID}")
    endif()
    if ("thread" IN_LIST VANTREL_SANITIZERS AND "address" IN_LIST VANTREL_SANITIZERS)
        message (FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
    endif()

    list (JOIN VANTREL_SANITIZERS "," vantrelSanitizerList)
    add_compile_options (-fsanitize=${vantrelSanitizerList} -fno-omit-frame-pointer)
    add_link_options (-fsanitize=${vantrelSanitizerList})

    # UBSan only prints by default; make every finding fail the test that caused it.
    if ("undefined" IN_LIST VANTREL_SANITIZERS)
        add_compile_options (-fno-sanitize-recover=all)
    endif()

    message (STATUS "Sanitizers: ${VANTREL_SANITIZERS}")
endif()

if (VANTREL_FUZZING)
    if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message (FATAL_ERROR "VANTREL_FUZZING needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}")
    endif()
    # Coverage for the fuzzer everywhere; only the fuzz targets link libFuzzer's main. The
    # sanitizer runtime supplies the coverage hooks for every other program of this build.
    add_compile_options (-fsanitize=fuzzer-no-link)
    message (STATUS "Fuzzing: on")
endif()

# The framework links plug-in modules with --no-undefined. A sanitized module takes the
# sanitizer's runtime from the program that loads it, so those symbols stay open until then.
# Deferred to the end of the configuration so it reaches every module, whichever file made it.
function (vantrel_let_modules_take_the_sanitizer_runtime_from_their_host)
    get_property (targets DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach (target IN LISTS targets)
        get_target_property (type ${target} TYPE)
        if (type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
            # A link item after the framework's own flags, so it has the last word.
            target_link_libraries (${target} PRIVATE -Wl,-z,undefs)
        endif()
    endforeach()
endfunction()

if (VANTREL_SANITIZERS OR VANTREL_FUZZING)
    cmake_language (DEFER DIRECTORY "${PROJECT_SOURCE_DIR}"
        CALL vantrel_let_modules_take_the_sanitizer_runtime_from_their_host)
endif()
