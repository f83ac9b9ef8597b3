#!/usr/bin/env bash
# Installs what the tests need, builds everything with assertions on and runs the whole suite.
# Extra arguments go to ctest, e.g. ./test.sh -R Latency. With --sanitizers first, it then runs
# the suite under AddressSanitizer + UBSan, the concurrency suite under ThreadSanitizer and a
# short run of every fuzz target. Last it builds the Windows modules and runs their checks under
# Wine (VANTREL_SKIP_WINDOWS=1 skips that stage); extra arguments go to its ctest as well.
source "$(dirname "$0")/scripts/common.sh"

install_packages "${VANTREL_BUILD_PACKAGES[@]}" "${VANTREL_TEST_PACKAGES[@]}"

stage() {
    local name="$1" start="${SECONDS}"
    shift
    echo "=== ${name}"
    "$@"
    timings+=("$(printf '%-34s %5d s' "${name}" $((SECONDS - start)))")
}

debug_suite() {
    local build_dir="${VANTREL_ROOT}/build/debug"
    configure_and_build "${build_dir}" Debug -DBUILD_TESTING=ON

    # Editors and menus need a display; a private virtual one keeps the tests headless.
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        ctest --test-dir "${build_dir}" --output-on-failure --timeout 300 "$@"
}

# No test may touch the real user's settings file, whatever module it loads.
export XDG_CONFIG_HOME="${VANTREL_ROOT}/build/test-config-home"
mkdir -p "${XDG_CONFIG_HOME}"

sanitizers=0
if [ "${1:-}" = "--sanitizers" ]; then
    sanitizers=1
    shift
fi

timings=()
stage "Debug build and suite" debug_suite "$@"

if [ "${sanitizers}" -eq 1 ]; then
    stage "ASan + UBSan build and suite" "${VANTREL_ROOT}/scripts/sanitize.sh" asan
    stage "TSan build and concurrency suite" "${VANTREL_ROOT}/scripts/sanitize.sh" tsan
    stage "Fuzz targets" "${VANTREL_ROOT}/scripts/fuzz.sh"
fi

if [ "${VANTREL_SKIP_WINDOWS:-0}" != 1 ]; then
    stage "Windows build and Wine suite" "${VANTREL_ROOT}/scripts/test-windows.sh" "$@"
fi

printf '%s\n' "${timings[@]}"
