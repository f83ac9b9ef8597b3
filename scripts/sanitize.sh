#!/usr/bin/env bash
# The suite under the sanitizers: every test in the AddressSanitizer + UBSan build (clang, in
# build/asan, which also builds the fuzz targets), then the concurrency suite and the core's
# threaded tests under ThreadSanitizer (build/tsan, which builds nothing else but the LV2 test
# host it includes).
#   scripts/sanitize.sh [asan] [tsan] [ctest arguments for the ASan + UBSan suite...]
# Both stages when none is named.
source "$(dirname "$0")/common.sh"

install_packages "${VANTREL_BUILD_PACKAGES[@]}" "${VANTREL_TEST_PACKAGES[@]}"

stages=()
while [ $# -gt 0 ] && { [ "$1" = asan ] || [ "$1" = tsan ]; }; do
    stages+=("$1")
    shift
done
[ "${#stages[@]}" -gt 0 ] || stages=(asan tsan)

run_ctest() {
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        ctest --test-dir "$1" --output-on-failure --timeout 600 "${@:2}"
}

for stage in "${stages[@]}"; do
    case "${stage}" in
        asan)
            configure_asan
            cmake --build "${VANTREL_ASAN_DIR}" --parallel "${VANTREL_JOBS:-$(nproc)}"
            run_ctest "${VANTREL_ASAN_DIR}" "$@"
            ;;
        tsan)
            configure_tsan
            # The core's own threads, and the LV2 module's test host, where the binding runs
            # on the host's threads.
            targets=(ConcurrencyTests CoreTests)
            [ "$(uname -s)" = Linux ] && targets+=(Lv2HostTests)
            cmake --build "${VANTREL_TSAN_DIR}" --parallel "${VANTREL_JOBS:-$(nproc)}" --target "${targets[@]}"
            # A race report makes the program fail (halt_on_error), so the test fails with it.
            run_ctest "${VANTREL_TSAN_DIR}" -R '^(ConcurrentHostTest|Restores/HostThreadRestoreTest|Lv2Concurrency|LatencyRaceTest|LatencyAnnouncer|ParameterMailbox|DescriptorSleep|OwnMessageThread)\.'
            ;;
        *)
            echo "unknown stage: ${stage} (asan or tsan)" >&2
            exit 2
            ;;
    esac
done
