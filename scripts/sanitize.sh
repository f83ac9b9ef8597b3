#!/usr/bin/env bash
# The suite under the sanitizers: every test in the AddressSanitizer + UBSan build (clang, in
# build/asan, which also builds the fuzz targets), then the concurrency suite under
# ThreadSanitizer (build/tsan, which builds nothing else).
#   scripts/sanitize.sh [asan] [tsan]    both when none is named
source "$(dirname "$0")/common.sh"

install_packages "${VANTREL_BUILD_PACKAGES[@]}" "${VANTREL_TEST_PACKAGES[@]}"

stages=("$@")
[ "${#stages[@]}" -gt 0 ] || stages=(asan tsan)

run_ctest() {
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        ctest --test-dir "$1" --output-on-failure --timeout 600 "${@:2}"
}

for stage in "${stages[@]}"; do
    case "${stage}" in
        asan)
            configure_asan
            cmake --build "${VANTREL_ASAN_DIR}" --parallel "$(nproc)"
            run_ctest "${VANTREL_ASAN_DIR}"
            ;;
        tsan)
            configure_tsan
            cmake --build "${VANTREL_TSAN_DIR}" --parallel "$(nproc)" --target ConcurrencyTests
            # A race report makes the program fail (halt_on_error), so the test fails with it.
            run_ctest "${VANTREL_TSAN_DIR}" -R '^(ConcurrentHostTest|Restores/HostThreadRestoreTest)\.'
            ;;
        *)
            echo "unknown stage: ${stage} (asan or tsan)" >&2
            exit 2
            ;;
    esac
done
