# The framework comes from Debian's juce-modules-source. Its package file accepts only an
# exact version request, so we find it unversioned and check the version ourselves.

find_package (JUCE CONFIG REQUIRED)

set (VANTREL_JUCE_VERSION_REQUIRED 7.0.5)
if (NOT JUCE_VERSION VERSION_EQUAL VANTREL_JUCE_VERSION_REQUIRED)
    message (FATAL_ERROR "Vantrel is built against JUCE ${VANTREL_JUCE_VERSION_REQUIRED}, found ${JUCE_VERSION}")
endif()
message (STATUS "JUCE ${JUCE_VERSION} from ${JUCE_MODULES_DIR}")
