# The framework comes from Debian's juce-modules-source. Its package file accepts only an
# exact version request, so we find it unversioned and check the version ourselves. It is
# module sources plus a helper tool run during the build, so it comes from the build machine
# (Debian's multiarch folder) also when cross-compiling: the native juceaide then generates
# the resources of the Windows build too.

find_package (JUCE CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH
    PATHS "/usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake")

set (VANTREL_JUCE_VERSION_REQUIRED 7.0.5)
if (NOT JUCE_VERSION VERSION_EQUAL VANTREL_JUCE_VERSION_REQUIRED)
    message (FATAL_ERROR "Vantrel is built against JUCE ${VANTREL_JUCE_VERSION_REQUIRED}, found ${JUCE_VERSION}")
endif()
message (STATUS "JUCE ${JUCE_VERSION} from ${JUCE_MODULES_DIR}")
