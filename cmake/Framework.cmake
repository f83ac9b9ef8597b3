# The framework: Debian's juce-modules-source, or a JUCE source tree named by
# VANTREL_JUCE_SOURCE_DIR (scripts/check-framework.sh), added through the framework's own CMake.
#
# Debian's package file accepts only an exact version request, so we find it unversioned and
# the hooks check the version themselves. It is module sources plus a helper tool run during
# the build, so it comes from the build machine (Debian's multiarch folder) also when
# cross-compiling: the native juceaide then generates the resources of the Windows build too.

set (VANTREL_JUCE_SOURCE_DIR "" CACHE PATH "A JUCE source tree to build against instead of Debian's package")

if (VANTREL_JUCE_SOURCE_DIR)
    if (NOT EXISTS "${VANTREL_JUCE_SOURCE_DIR}/modules/juce_core/juce_core.h")
        message (FATAL_ERROR "VANTREL_JUCE_SOURCE_DIR=${VANTREL_JUCE_SOURCE_DIR} holds no JUCE source tree")
    endif()
    add_subdirectory ("${VANTREL_JUCE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
    # The framework's project() sets its version in its own folder only.
    get_directory_property (JUCE_VERSION DIRECTORY "${VANTREL_JUCE_SOURCE_DIR}" DEFINITION JUCE_VERSION)
else()
    find_package (JUCE CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH
        PATHS "/usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake")
endif()

message (STATUS "JUCE ${JUCE_VERSION} from ${JUCE_MODULES_DIR}")

# Stops here on a release the hooks were not checked against.
include ("${PROJECT_SOURCE_DIR}/formats/framework/FrameworkHooks.cmake")
