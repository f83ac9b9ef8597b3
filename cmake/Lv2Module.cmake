# The LV2 module (Linux): the framework's LV2 binding over the one static library. After each
# link the framework's helper loads the built module and writes the bundle's Turtle from what
# the module itself reports, so the description cannot disagree with the binary.
# Also the inspector's LV2 view and the test host, both through lilv as hosts discover bundles.

if (NOT TARGET Vantrel_LV2)
    return()
endif()

set (VANTREL_LV2_CLIENT_SOURCE "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
set_source_files_properties ("${VANTREL_LV2_CLIENT_SOURCE}"
    TARGET_DIRECTORY Vantrel_LV2
    PROPERTIES HEADER_FILE_ONLY TRUE)
target_sources (Vantrel_LV2 PRIVATE formats/lv2/Lv2Client.cpp)

# Vantrel.so, as in the other bundles, not the library-style name the framework leaves it.
set_target_properties (Vantrel_LV2 PROPERTIES PREFIX "")

# Only the two descriptor entry points; the framework's helper needs nothing else.
set (exportList "${CMAKE_CURRENT_SOURCE_DIR}/formats/lv2/Lv2Exports.map")
target_link_options (Vantrel_LV2 PRIVATE "LINKER:--version-script=${exportList}")
set_property (TARGET Vantrel_LV2 APPEND PROPERTY LINK_DEPENDS "${exportList}")

# The bundle folder: the module library and the Turtle files written next to it.
set (VANTREL_LV2_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")

install (DIRECTORY "${VANTREL_LV2_BUNDLE}"
    DESTINATION "$ENV{HOME}/.lv2"
    COMPONENT plugins
    USE_SOURCE_PERMISSIONS)
