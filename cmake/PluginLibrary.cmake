# The one static library: framework modules, the maker's library, the processor, the editor
# and the embedded resources compile here once. Every format module, test, benchmark and
# tool links it through the VantrelPlugin interface target.

# LV2 is a Linux module here; its Turtle is written by running the built module at build time.
set (VANTREL_FRAMEWORK_FORMATS VST3)
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list (APPEND VANTREL_FRAMEWORK_FORMATS LV2)
endif()

juce_add_plugin (Vantrel
    PRODUCT_NAME              "${VANTREL_PRODUCT_NAME}"
    DESCRIPTION               "${VANTREL_DESCRIPTION}"
    COMPANY_NAME              "${VANTREL_COMPANY_NAME}"
    COMPANY_WEBSITE           "${VANTREL_COMPANY_WEBSITE}"
    COMPANY_EMAIL             "${VANTREL_COMPANY_EMAIL}"
    VERSION                   "${VANTREL_VERSION}"
    PLUGIN_MANUFACTURER_CODE  "${VANTREL_MANUFACTURER_CODE}"
    PLUGIN_CODE               "${VANTREL_PLUGIN_CODE}"
    IS_SYNTH                  FALSE
    NEEDS_MIDI_INPUT          FALSE
    NEEDS_MIDI_OUTPUT         FALSE
    IS_MIDI_EFFECT            FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES           ${VANTREL_VST3_CATEGORIES}
    AAX_IDENTIFIER            "${VANTREL_AAX_IDENTIFIER}"
    LV2URI                    "${VANTREL_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD   FALSE
    FORMATS                   ${VANTREL_FRAMEWORK_FORMATS})

# Values the framework's plug-in definitions do not carry.
string (REPLACE ";" "\", \"" VANTREL_CLAP_FEATURES_LIST "${VANTREL_CLAP_FEATURES}")
configure_file (cmake/VantrelIdentity.h.in "${CMAKE_BINARY_DIR}/generated/VantrelIdentity.h" @ONLY)

include (Resources)

set (VANTREL_OWN_SOURCES
    modules/nivra/BypassDelay.h
    modules/nivra/BypassDelay.cpp
    modules/nivra/FormatName.h
    modules/nivra/ParameterState.h
    modules/nivra/ParameterState.cpp
    modules/nivra/PluginBase.h
    modules/nivra/StateRestore.h
    modules/nivra/Utf8.h
    source/VantrelTest.h
    source/VantrelTest.cpp
    source/PluginEditor.h
    source/PluginEditor.cpp
    source/CustomSliderAttachment.h
    source/CustomSliderAttachment.cpp
    source/gui/CustomLNF.h
    source/gui/CustomLNF.cpp
    source/gui/CustomPopupMenuLookAndFeel.h
    source/gui/CustomPopupMenuLookAndFeel.cpp
    source/gui/DarkModeButton.h
    source/gui/DarkModeButton.cpp
    source/gui/LogoOverlay.h
    source/gui/LogoOverlay.cpp)

# The format-neutral core every binding runs on (formats/core/README.md).
set (VANTREL_CORE_SOURCES
    formats/core/DescriptorSleep.h
    formats/core/DescriptorSleep.cpp
    formats/core/LatencyAnnouncer.h
    formats/core/LatencyAnnouncer.cpp
    formats/core/MessageThreadCalls.h
    formats/core/MessageThreadCalls.cpp
    formats/core/ModuleMessageThread.h
    formats/core/ModuleMessageThread.cpp
    formats/core/ParameterMailbox.h
    formats/core/ParameterMailbox.cpp)

target_sources (Vantrel PRIVATE ${VANTREL_OWN_SOURCES} ${VANTREL_CORE_SOURCES})
vantrel_strict_warnings (${VANTREL_OWN_SOURCES} ${VANTREL_CORE_SOURCES})

target_include_directories (Vantrel PUBLIC
    "${CMAKE_CURRENT_SOURCE_DIR}/formats"
    "${CMAKE_CURRENT_SOURCE_DIR}/formats/framework"
    "${CMAKE_CURRENT_SOURCE_DIR}/modules"
    "${CMAKE_CURRENT_SOURCE_DIR}/source"
    "${CMAKE_BINARY_DIR}/generated")

target_compile_definitions (Vantrel PUBLIC
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    # No curl or gtk web view on these machines; the plug-in needs neither.
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Debian's framework checks for the LV2 URI before it reads its generated definition and
# falls back to the bare product name, a relative URI; defined here, every source sees ours.
if ("LV2" IN_LIST VANTREL_FRAMEWORK_FORMATS)
    target_compile_definitions (Vantrel PUBLIC "JucePlugin_LV2URI=\"${VANTREL_LV2_URI}\"")
endif()

target_link_libraries (Vantrel
    PRIVATE
        VantrelResources
        juce::juce_audio_utils
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags)

# Consumers outside the framework's plug-in helper see the module headers through this
# target; linking the modules themselves again would compile them a second time.
add_library (VantrelPlugin INTERFACE)
target_link_libraries (VantrelPlugin INTERFACE Vantrel VantrelResources)
target_include_directories (VantrelPlugin INTERFACE
    $<TARGET_PROPERTY:Vantrel,INCLUDE_DIRECTORIES>
    "${CMAKE_BINARY_DIR}/juce_binarydata_VantrelResources/JuceLibraryCode")
# Debian's framework decodes images with the system's libpng and libjpeg; a framework source
# tree brings its own copies.
if (TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries (VantrelPlugin INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

# The framework's VST3 hosting and its timed message loop, for the programs that host the
# modules only (formats/framework).
vantrel_framework_interface (Vantrel VantrelPlugin)
