#!/usr/bin/env bash
# Builds the fuzz targets (build/asan: clang with ASan + UBSan and libFuzzer) and runs each for
# a bounded time, on a private virtual display, from a fresh copy of its committed seed corpus.
# A crash, leak, timeout or broken invariant fails the run; the input that caused it is kept
# under build/asan/fuzz-runs/<target>/.
#   scripts/fuzz.sh [seconds per target, default 45] [target filter] [extra libFuzzer flags...]
# The filter is an extended regular expression on the target names, e.g.
#   scripts/fuzz.sh 3600 fuzz_vst3_state        one hour of the VST3 state target alone
#   scripts/fuzz.sh 30 'state$' -jobs=1         every target whose name ends in "state"
source "$(dirname "$0")/common.sh"

seconds=45
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds="$1"
    shift
fi
filter=""
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
    filter="$1"
    shift
fi

install_packages "${VANTREL_BUILD_PACKAGES[@]}" "${VANTREL_TEST_PACKAGES[@]}"

configure_asan > /dev/null
cmake --build "${VANTREL_ASAN_DIR}" --parallel "${VANTREL_JOBS:-$(nproc)}" --target vantrel-fuzz-targets

manifests=()
for manifest in "${VANTREL_ASAN_DIR}"/fuzz-targets/*.txt; do
    [ -e "${manifest}" ] || continue
    name="$(basename "${manifest}" .txt)"
    if [ -z "${filter}" ] || [[ "${name}" =~ ${filter} ]]; then
        manifests+=("${manifest}")
    fi
done
if [ "${#manifests[@]}" -eq 0 ]; then
    echo "no fuzz target in ${VANTREL_ASAN_DIR} matches '${filter}'" >&2
    exit 1
fi

failed=()
summary=()
for manifest in "${manifests[@]}"; do
    name="$(basename "${manifest}" .txt)"
    { read -r program; read -r seeds; read -r dictionary; } < "${manifest}"

    work="${VANTREL_ASAN_DIR}/fuzz-runs/${name}"
    rm -rf "${work}"
    mkdir -p "${work}/corpus" "${work}/findings"
    cp -R "${seeds}/." "${work}/corpus/"

    # A state at the 1 MiB bound takes about 10 s in this instrumented build; a walk over it
    # that is not linear takes minutes.
    flags=(-max_total_time="${seconds}" -timeout=25 -rss_limit_mb=2048 -max_len=4096
           -print_final_stats=1 -artifact_prefix="${work}/findings/")
    [ -z "${dictionary}" ] || flags+=(-dict="${dictionary}")

    echo "== ${name}: ${seconds} s from $(ls "${seeds}" | wc -l) seeds"
    start="${SECONDS}"
    # A private virtual display, as every stage has: without one the framework in a module
    # joins whatever X server is on :0, and that server going away ends the run.
    if xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        "${program}" "${flags[@]}" "$@" "${work}/corpus" > "${work}/log" 2>&1 \
        && [ -z "$(ls -A "${work}/findings")" ] && ! grep -q "JUCE Assertion failure" "${work}/log"; then
        outcome="no findings"
    else
        tail -n 60 "${work}/log"
        echo "   FAILED: findings in ${work}/findings" >&2
        failed+=("${name}")
        outcome="FAILED"
    fi

    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "${work}/log" | tail -n 1)"
    peak="$(sed -n 's/^stat::peak_rss_mb: *//p' "${work}/log" | tail -n 1)"
    summary+=("$(printf '%-22s %10s execs %6d s  corpus %5d inputs  peak %5s MB  %s' "${name}" \
        "${executions:-?}" $((SECONDS - start)) "$(ls "${work}/corpus" | wc -l)" "${peak:-?}" "${outcome}")")
done

echo "== fuzzing summary (corpora under ${VANTREL_ASAN_DIR}/fuzz-runs)"
printf '%s\n' "${summary[@]}"

if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi
