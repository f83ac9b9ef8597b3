#!/usr/bin/env bash
# Builds the fuzz targets (build/asan: clang with ASan + UBSan and libFuzzer) and runs each for
# a bounded time from a fresh copy of its committed seed corpus. A crash, leak, timeout or broken
# invariant fails the run; the input that caused it is kept under build/asan/fuzz-runs/<target>/.
#   scripts/fuzz.sh [seconds per target, default 45] [extra libFuzzer flags...]
source "$(dirname "$0")/common.sh"

seconds="${1:-45}"
shift $(($# > 0 ? 1 : 0))

install_packages "${VANTREL_BUILD_PACKAGES[@]}" "${VANTREL_TEST_PACKAGES[@]}"

configure_asan
cmake --build "${VANTREL_ASAN_DIR}" --parallel "$(nproc)" --target vantrel-fuzz-targets

manifests=("${VANTREL_ASAN_DIR}"/fuzz-targets/*.txt)
if [ ! -e "${manifests[0]}" ]; then
    echo "no fuzz targets in ${VANTREL_ASAN_DIR}" >&2
    exit 1
fi

failed=()
for manifest in "${manifests[@]}"; do
    name="$(basename "${manifest}" .txt)"
    { read -r program; read -r seeds; read -r dictionary; } < "${manifest}"

    work="${VANTREL_ASAN_DIR}/fuzz-runs/${name}"
    rm -rf "${work}"
    mkdir -p "${work}/corpus" "${work}/findings"
    cp -R "${seeds}/." "${work}/corpus/"

    flags=(-max_total_time="${seconds}" -timeout=10 -rss_limit_mb=2048 -max_len=4096
           -print_final_stats=1 -artifact_prefix="${work}/findings/")
    [ -z "${dictionary}" ] || flags+=(-dict="${dictionary}")

    echo "== ${name}: ${seconds} s from $(ls "${seeds}" | wc -l) seeds"
    if "${program}" "${flags[@]}" "$@" "${work}/corpus" > "${work}/log" 2>&1 \
        && [ -z "$(ls -A "${work}/findings")" ]; then
        grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "${work}/log" || true
        echo "   corpus now $(ls "${work}/corpus" | wc -l) inputs, no findings"
    else
        tail -n 60 "${work}/log"
        echo "   FAILED: findings in ${work}/findings" >&2
        failed+=("${name}")
    fi
done

if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi
