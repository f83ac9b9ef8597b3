# The release packages (scripts/package.sh): where the Linux package puts each module, and the
# identity values the packaging scripts read, written from the values at the top of the build
# description so that no package spells a name or version of its own.

string (TOLOWER "${VANTREL_PRODUCT_NAME}" VANTREL_PACKAGE_NAME)
set (VANTREL_PACKAGING_DIR "${CMAKE_BINARY_DIR}/packaging")

# Values for the shell, single-quoted.
set (identity_sh "# Generated from the build description; edit the values there.\n")
foreach (name PRODUCT_NAME COMPANY_NAME COMPANY_WEBSITE VERSION PACKAGE_NAME PACKAGE_MAINTAINER)
    string (REPLACE "'" "'\\''" value "${VANTREL_${name}}")
    string (APPEND identity_sh "VANTREL_${name}='${value}'\n")
endforeach()
file (CONFIGURE OUTPUT "${VANTREL_PACKAGING_DIR}/identity.sh" CONTENT "${identity_sh}")

# The same for the Windows installer: NSIS doubles a dollar sign and escapes a quote.
string (REPLACE "." ";" version_numbers "${VANTREL_VERSION}")
list (APPEND version_numbers 0 0 0)
list (SUBLIST version_numbers 0 4 version_numbers)
string (REPLACE ";" "." VANTREL_VERSION_QUAD "${version_numbers}")
set (identity_nsh "; Generated from the build description; edit the values there.\n")
foreach (name PRODUCT_NAME COMPANY_NAME COMPANY_WEBSITE VERSION VERSION_QUAD)
    string (REPLACE "$" "$$" value "${VANTREL_${name}}")
    string (REPLACE "\"" "$\\\"" value "${value}")
    string (APPEND identity_nsh "!define VANTREL_${name} \"${value}\"\n")
endforeach()
file (CONFIGURE OUTPUT "${VANTREL_PACKAGING_DIR}/Identity.nsh" CONTENT "${identity_nsh}")

if (NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

# `cmake --install <build> --component linux-package --prefix /usr` lays out the modules in the
# system-wide folders Linux hosts scan. The AAX module is not among them: no AAX host loads it.
install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION lib/vst3
    COMPONENT linux-package
    EXCLUDE_FROM_ALL)
install (FILES "$<TARGET_FILE:Vantrel_CLAP>"
    DESTINATION lib/clap
    COMPONENT linux-package
    EXCLUDE_FROM_ALL)
if (TARGET Vantrel_LV2)
    install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Vantrel_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION lib/lv2
        COMPONENT linux-package
        EXCLUDE_FROM_ALL)
endif()

# What the package checks need and no more: the packaged modules and the inspector that loads
# them as a host does (scripts/test-packages.sh builds only this in its Release build).
add_custom_target (vantrel-package-modules)
add_dependencies (vantrel-package-modules Vantrel_VST3 Vantrel_CLAP vantrel-inspect)
if (TARGET Vantrel_LV2)
    add_dependencies (vantrel-package-modules Vantrel_LV2)
endif()

# The Debian package's control data; Homepage only when the maker has a website.
set (VANTREL_DEB_HOMEPAGE "")
if (NOT VANTREL_COMPANY_WEBSITE STREQUAL "")
    set (VANTREL_DEB_HOMEPAGE "\nHomepage: ${VANTREL_COMPANY_WEBSITE}")
endif()
configure_file (packaging/debian/control.in "${VANTREL_PACKAGING_DIR}/debian/control" @ONLY)
