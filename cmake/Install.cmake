# `cmake --install <build> --component plugins` puts every module where hosts of the
# current user look for it.

if (WIN32)
    set (VANTREL_USER_PLUGIN_ROOT "$ENV{LOCALAPPDATA}/Programs/Common")
else()
    set (VANTREL_USER_PLUGIN_ROOT "$ENV{HOME}")
endif()

if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set (VANTREL_VST3_INSTALL_DIR "$ENV{HOME}/.vst3")
elseif (APPLE)
    set (VANTREL_VST3_INSTALL_DIR "$ENV{HOME}/Library/Audio/Plug-Ins/VST3")
else()
    set (VANTREL_VST3_INSTALL_DIR "${VANTREL_USER_PLUGIN_ROOT}/VST3")
endif()

install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION "${VANTREL_VST3_INSTALL_DIR}"
    COMPONENT plugins
    USE_SOURCE_PERMISSIONS)

# What a user installs, and the inspector that shows what a host sees of it: what ./build.sh
# builds. The test programs, fuzzers and benchmarks are built by name or by the whole build.
add_custom_target (vantrel-user-build)
add_dependencies (vantrel-user-build Vantrel_VST3 Vantrel_CLAP Vantrel_AAX vantrel-inspect)
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_dependencies (vantrel-user-build Vantrel_LV2)
endif()
