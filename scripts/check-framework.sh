#!/usr/bin/env bash
# Builds the modules and runs the format host tests against another JUCE release, from its
# source tree (a checkout or an unpacked archive of a public tag, kept outside the repository or
# under build/, never committed):
#
#   scripts/check-framework.sh <juce source dir> [ctest arguments...]
#
# It configures a Debug build in build/framework-<version> with VANTREL_JUCE_SOURCE_DIR set, so
# the framework comes from that tree through its own CMake instead of Debian's package, builds
# everything it can (a target that fails does not stop the others), then runs the tests of the
# four format host programs (VST3, CLAP, AAX, LV2) and the inspector's, under a private virtual
# display and settings folder. It ends with what did not build and ctest's summary, and fails if
# anything failed. A release the hooks in formats/framework were not checked against stops at
# the configure, saying so. CI keeps Debian's 7.0.5 and does not run this.
source "$(dirname "$0")/common.sh"

if [ $# -lt 1 ] || [ ! -f "$1/modules/juce_core/juce_core.h" ] || [ ! -f "$1/CMakeLists.txt" ]; then
    echo "usage: $0 <juce source dir> [ctest arguments...]" >&2
    exit 2
fi
juce_dir="$(cd "$1" && pwd)"
shift

install_packages "${VANTREL_BUILD_PACKAGES[@]}" "${VANTREL_TEST_PACKAGES[@]}"

version="$(sed -n 's/^project *( *JUCE *VERSION *\([0-9.]*\).*/\1/p' "${juce_dir}/CMakeLists.txt")"
build_dir="${VANTREL_ROOT}/build/framework-${version:-unknown}"
echo "JUCE ${version:-(version unknown)} from ${juce_dir}, building in ${build_dir}"

cmake -S "${VANTREL_ROOT}" -B "${build_dir}" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
    -DVANTREL_JUCE_SOURCE_DIR="${juce_dir}" -DVANTREL_FRAMEWORK_TRIAL=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

build_log="${build_dir}/check-framework-build.log"
build_failed=0
cmake --build "${build_dir}" --parallel "${VANTREL_JOBS:-$(nproc)}" -- -k > "${build_log}" 2>&1 || build_failed=1

# The test suites of the format host programs that built, by their own listing (ctest's
# regular expressions are too small for every test name).
suites=()
for program in Vst3HostTests ClapHostTests AaxHostTests Lv2HostTests Lv2RealtimeTests; do
    if [ -x "${build_dir}/${program}" ]; then
        while IFS= read -r suite; do
            suites+=("${suite}")
        done < <(xvfb-run -a "${build_dir}/${program}" --gtest_list_tests | awk '/^[^ ].*\.$/ { print $1 }' | sort -u)
    else
        echo "not built: ${program}"
    fi
done

test_failed=0
if [ "${#suites[@]}" -gt 0 ]; then
    # Dots are the only specials in the names.
    regex="^(Inspector|$(printf '%s\n' "${suites[@]}" | sed 's/\./\\./g' | paste -sd '|'))"
    export XDG_CONFIG_HOME="${build_dir}/test-config-home"
    mkdir -p "${XDG_CONFIG_HOME}"
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        ctest --test-dir "${build_dir}" --output-on-failure --timeout 300 -R "${regex}" "$@" || test_failed=1
else
    test_failed=1
fi

echo
if [ "${build_failed}" -ne 0 ]; then
    echo "Targets that did not build (errors in ${build_log}):"
    grep -E "^gmake.*\*\*\* \[.*\] Error|^make.*\*\*\* \[.*\] Error" "${build_log}" | sed -n 's/.*\*\*\* \[\([^]]*\)\].*/  \1/p' | sort -u
    grep -E "error:" "${build_log}" | sort -u | head -20
fi
[ "${build_failed}" -eq 0 ] && [ "${test_failed}" -eq 0 ] && echo "JUCE ${version}: everything built and every format host test passed" && exit 0
echo "JUCE ${version}: $([ "${build_failed}" -eq 0 ] && echo "built" || echo "build failed in part"), $([ "${test_failed}" -eq 0 ] && echo "the tests that built passed" || echo "tests failed")"
exit 1
