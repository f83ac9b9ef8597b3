#!/usr/bin/env bash
# The real-host stage: the built modules in the hosts Debian ships. Ardour 7 reports and
# compensates their latency and renders the shift (scripts/test-ardour.sh); jalv, the reference
# LV2 host, publishes the LV2 module's latency on its JACK ports; Audacity applies the LV2
# module to a clip and must hand back the same samples. Every home, display, JACK server and
# temporary folder is the stage's own, under build/hosts (Ardour's under build/ardour).
#   scripts/test-hosts.sh [MODULE...]
# MODULE as for scripts/test-ardour.sh. Default: the Debug build's artefacts. The jalv and
# Audacity rows skip, saying so, when no LV2 bundle is given.
source "$(dirname "$0")/common.sh"

install_packages "${VANTREL_HOST_PACKAGES[@]}"

find_modules "$@"

failed=()
timings=()
timed() {
    local name="$1" start="${SECONDS}"
    shift
    "$@" || failed+=("${name}")
    timings+=("$(printf '  %-8s %4d s' "${name}" $((SECONDS - start)))")
}

timed Ardour "${VANTREL_ROOT}/scripts/test-ardour.sh" ${vst3:+"${vst3}"} ${lv2:+"${lv2}"}

if [ -z "${lv2}" ]; then
    echo "SKIPPED: the jalv and Audacity rows; no Vantrel.lv2 among the modules ($*)"
    printf '%s\n' "${timings[@]}"
    [ "${#failed[@]}" -eq 0 ] || { echo "Real-host stage failed: ${failed[*]}"; exit 1; }
    exit 0
fi

stage_root="${VANTREL_ROOT}/build/hosts"
rm -rf "${stage_root}"
home="${stage_root}/home"
mkdir -p "${home}/.lv2" "${home}/.config" "${home}/.cache" "${home}/.local/share"
export HOME="${home}" XDG_CONFIG_HOME="${home}/.config" XDG_CACHE_HOME="${home}/.cache" XDG_DATA_HOME="${home}/.local/share"
export LV2_PATH="${home}/.lv2"
cp -Rp "${lv2}" "${home}/.lv2/Vantrel.lv2"
uri="$(sed -n 's/^<\([^>]*\)>$/\1/p; s/^<\([^>]*\)> *$/\1/p' "${lv2}/manifest.ttl" | head -n 1)"
[ -n "${uri}" ] || uri="https://orrisby.com/plugins/vantrel"
echo "LV2 module: ${lv2} (${uri})"


# What the stage starts, stopped by their ids when it ends, however it ends.
started=()
stop_started() {
    local pid
    for pid in "${started[@]}"; do
        stop "${pid}"
    done
    started=()
}
trap stop_started EXIT
# forget <pid>: a process the stage has waited for, whose id may come round again.
forget() {
    local kept=() pid
    for pid in "${started[@]}"; do
        [ "${pid}" = "$1" ] || kept+=("${pid}")
    done
    started=("${kept[@]}")
}

# start_display <log>: a private Xvfb; the server picks a free display number itself and tells
# it (-displayfd), so the stage never takes over a display another process runs.
start_display() {
    local log="$1" number="${stage_root}/display.$$.${RANDOM}"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"${number}" >"${log}" 2>&1 &
    started+=($!)
    local waited=0
    while [ ! -s "${number}" ] && [ "${waited}" -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    [ -s "${number}" ] || { echo "FAIL: Xvfb did not start (${log})"; return 1; }
    DISPLAY=":$(tr -d '\n' <"${number}")"
    export DISPLAY
    echo "    private display ${DISPLAY}"
}

# shellcheck source=../tests/jalv/jalv.sh
source "${VANTREL_ROOT}/tests/jalv/jalv.sh"
timed jalv jalv_rows

# shellcheck source=../tests/audacity/audacity.sh
source "${VANTREL_ROOT}/tests/audacity/audacity.sh"
timed Audacity audacity_rows

echo "Real-host stage times:"
printf '%s\n' "${timings[@]}"
if [ "${#failed[@]}" -gt 0 ]; then
    echo "Real-host stage failed: ${failed[*]}"
    exit 1
fi
echo "Real-host stage passed"
