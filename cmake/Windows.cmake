# Windows x64 modules, cross-built from this same tree with
# cmake/toolchains/x86_64-w64-mingw32.cmake (scripts/build-windows.sh). Every module target
# states what it is on Windows with the two functions below; off Windows they do nothing,
# so their calls need no guard.

# vantrel_windows_resources (<target> VERSION_RESOURCE ON|OFF MANIFEST common-controls|plain)
#   Compiles the module's version resource (from the identity values at the top of the build
#   description) and its manifest into it: "common-controls" asks for the invoker's execution
#   level and common controls 6.0.0.0, "plain" for the execution level only.
function (vantrel_windows_resources target)
    cmake_parse_arguments (PARSE_ARGV 1 ARG "" "VERSION_RESOURCE;MANIFEST" "")

    if (NOT DEFINED ARG_VERSION_RESOURCE OR NOT ARG_MANIFEST MATCHES "^(common-controls|plain)$")
        message (FATAL_ERROR "vantrel_windows_resources (${target} VERSION_RESOURCE ON|OFF MANIFEST common-controls|plain)")
    endif()

    if (NOT WIN32)
        return()
    endif()

    set (rc_file "${CMAKE_BINARY_DIR}/windows/${target}.rc")
    set (manifest "${VANTREL_WINDOWS_RESOURCE_DIR}/${ARG_MANIFEST}.manifest")

    set (rc "// Generated for ${target} from the build description; edit the values there.\n")
    string (APPEND rc "LANGUAGE 0x09, 0x01\n\n")

    if (ARG_VERSION_RESOURCE)
        _vantrel_version_resource (version_block)
        string (APPEND rc "${version_block}\n")
    endif()

    # ID 2 is the manifest the loader applies to a DLL as it loads it.
    string (APPEND rc "2 24 \"${manifest}\"\n")

    file (CONFIGURE OUTPUT "${rc_file}" CONTENT "${rc}")
    target_sources (${target} PRIVATE "${rc_file}")
    set_source_files_properties ("${rc_file}" PROPERTIES OBJECT_DEPENDS "${manifest}")
endfunction()

# vantrel_windows_deliverable (<target> FOLDER <folder> [BUNDLE <bundle folder>])
#   Puts the module into dist/windows/<folder> (copied as it stands into the matching plug-in
#   folder of a Windows machine) and into the module checks that run under Wine
#   (tests/windows/ModuleFileTest.cpp, which holds what each module file must carry). A
#   target made by the framework's plug-in helper, or given a BUNDLE, delivers its bundle
#   folder, any other its module file.
function (vantrel_windows_deliverable target)
    cmake_parse_arguments (PARSE_ARGV 1 ARG "" "FOLDER;BUNDLE" "")

    if (NOT ARG_FOLDER)
        message (FATAL_ERROR "vantrel_windows_deliverable (${target} FOLDER <folder>)")
    endif()

    if (NOT WIN32)
        return()
    endif()

    if (ARG_BUNDLE)
        set (bundle "${ARG_BUNDLE}")
    else()
        get_target_property (bundle ${target} JUCE_PLUGIN_ARTEFACT_FILE)
    endif()

    if (bundle)
        install (DIRECTORY "$<GENEX_EVAL:${bundle}>"
            DESTINATION "${ARG_FOLDER}"
            COMPONENT windows-dist
            EXCLUDE_FROM_ALL)
    else()
        install (FILES "$<TARGET_FILE:${target}>"
            DESTINATION "${ARG_FOLDER}"
            COMPONENT windows-dist
            EXCLUDE_FROM_ALL)
    endif()

    set_property (GLOBAL APPEND PROPERTY VANTREL_WINDOWS_DELIVERABLES ${target})
endfunction()

# The VERSIONINFO block: fixed file version from the version string, product version,
# flags, OS and type left 0, one US English / Windows-1252 string table.
function (_vantrel_version_resource out_var)
    string (REPLACE "." ";" numbers "${VANTREL_VERSION}")
    list (APPEND numbers 0 0 0)
    list (SUBLIST numbers 0 4 numbers)
    string (REPLACE ";" "," VANTREL_RC_FILE_VERSION "${numbers}")

    # Resource strings double their quotes.
    foreach (name COMPANY_NAME DESCRIPTION VERSION PRODUCT_NAME)
        string (REPLACE "\"" "\"\"" VANTREL_RC_${name} "${VANTREL_${name}}")
    endforeach()

    file (READ "${VANTREL_WINDOWS_RESOURCE_DIR}/VersionInfo.rc.in" template)
    string (CONFIGURE "${template}" block @ONLY)
    set (${out_var} "${block}" PARENT_SCOPE)
endfunction()

set (VANTREL_WINDOWS_RESOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/windows")

# vantrel_module_path (<out var> <path> <program folder>)
#   The path a test host is compiled with to find a built module. Under Wine a Linux path
#   means nothing, so the Windows build gives it relative to the test program's folder
#   (getTestProgramFolder() / path); the Linux build keeps it absolute.
function (vantrel_module_path out_var path program_folder)
    if (WIN32)
        set (${out_var} "$<PATH:RELATIVE_PATH,${path},${program_folder}>" PARENT_SCOPE)
    else()
        set (${out_var} "${path}" PARENT_SCOPE)
    endif()
endfunction()

# Loads a module as a host does on either system: the test hosts and the inspector's AAX view
# share it. Links nothing of the plug-in.
add_library (VantrelModuleLibrary STATIC tests/helpers/ModuleLibrary.h tests/helpers/ModuleLibrary.cpp)
target_include_directories (VantrelModuleLibrary PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tests/helpers")
target_compile_features (VantrelModuleLibrary PUBLIC cxx_std_17)
target_link_libraries (VantrelModuleLibrary PUBLIC ${CMAKE_DL_LIBS})
vantrel_strict_warnings (tests/helpers/ModuleLibrary.cpp)

if (NOT WIN32)
    return()
endif()

if (NOT MINGW)
    message (FATAL_ERROR "The Windows modules are built with MinGW-w64: cmake/toolchains/x86_64-w64-mingw32.cmake")
endif()

enable_language (RC)

# Static libraries only, so the modules import nothing but system DLLs.
set (CMAKE_FIND_LIBRARY_SUFFIXES .a)

# Debian's framework uses system zlib, libpng and libjpeg in place of its bundled copies;
# scripts/windows-deps.sh cross-builds the two that Debian has no MinGW package for.
find_package (ZLIB REQUIRED)
find_package (PNG REQUIRED)
find_package (JPEG REQUIRED)
target_link_libraries (Vantrel PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)

set_property (SOURCE "${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp" APPEND PROPERTY
    COMPILE_OPTIONS -include "${VANTREL_WINDOWS_RESOURCE_DIR}/JpegBoolean.h")

# Debian's framework reads FLAC and Ogg Vorbis through system libraries that MinGW does not
# have; the plug-in reads no audio files. The framework's DirectWrite fonts do not build with
# MinGW (it would switch them off with a warning): text is drawn through GDI.
target_compile_definitions (Vantrel PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0 JUCE_USE_DIRECTWRITE=0)

vantrel_windows_resources (Vantrel_VST3 VERSION_RESOURCE ON MANIFEST common-controls)
vantrel_windows_deliverable (Vantrel_VST3 FOLDER VST3)

# The checks run over every deliverable, so they are set up once all module targets exist.
cmake_language (DEFER CALL include WindowsTests)
