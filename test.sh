#!/usr/bin/env bash
# Installs what the tests need, checks the sources' formatting, builds everything with assertions
# on and runs the whole suite, then the built modules in real hosts (Ardour, jalv, Audacity),
# the suite under AddressSanitizer + UBSan, the concurrency suite under ThreadSanitizer, a
# short run of every fuzz target, the Linux release packages (installed and purged again on this
# machine), and last the Windows modules' build, their checks and the installer's under Wine.
# This is what CI runs.
#   ./test.sh [--quick] [ctest arguments...]
# --quick stops after the Debug suite, for quick local runs; VANTREL_SKIP_WINDOWS=1 skips only
# the Windows stage. Extra arguments go to ctest for the Debug, ASan + UBSan and Windows suites,
# e.g. ./test.sh --quick -R Latency.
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
    "${VANTREL_ROOT}/scripts/check-format.sh"
    configure_and_build "${build_dir}" Debug -DBUILD_TESTING=ON

    # Editors and menus need a display; a private virtual one keeps the tests headless.
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        ctest --test-dir "${build_dir}" --output-on-failure --timeout 300 "$@"
}

# No test may touch the real user's settings file, whatever module it loads.
export XDG_CONFIG_HOME="${VANTREL_ROOT}/build/test-config-home"
mkdir -p "${XDG_CONFIG_HOME}"

# Every stage by default; --quick keeps only the first.
sanitizers=1
case "${1:-}" in
    --quick) sanitizers=0; shift ;;
    --sanitizers) shift ;; # the default; still accepted
esac

# Seconds each fuzz target runs in the smoke stage.
fuzz_seconds="${VANTREL_FUZZ_SMOKE_SECONDS:-30}"

timings=()
stage "Debug build and suite" debug_suite "$@"

if [ "${sanitizers}" -eq 1 ]; then
    stage "Real hosts with the Debug modules" "${VANTREL_ROOT}/scripts/test-hosts.sh"
    stage "ASan + UBSan build and suite" "${VANTREL_ROOT}/scripts/sanitize.sh" asan "$@"
    stage "TSan build and concurrency suite" "${VANTREL_ROOT}/scripts/sanitize.sh" tsan
    stage "Fuzz smoke (${fuzz_seconds} s a target)" "${VANTREL_ROOT}/scripts/fuzz.sh" "${fuzz_seconds}"
fi

if [ "${sanitizers}" -eq 1 ]; then
    stage "Release packages" "${VANTREL_ROOT}/scripts/test-packages.sh"
fi

if [ "${sanitizers}" -eq 1 ] && [ "${VANTREL_SKIP_WINDOWS:-0}" != 1 ]; then
    stage "Windows build and Wine suite" "${VANTREL_ROOT}/scripts/test-windows.sh" "$@"
fi

printf '%s\n' "${timings[@]}"
