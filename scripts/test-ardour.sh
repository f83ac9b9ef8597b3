#!/usr/bin/env bash
# The real-DAW stage: Debian's Ardour 7, headless through ardour7-lua on its Dummy backend, puts
# the VST3 and LV2 modules on a track at 48 kHz and must compensate exactly the latency they
# report, by default and after a delay change; the VST3 module also gets a preset loaded
# through Ardour's preset menu while the session runs. Then sessions at 44.1, 48 and 96 kHz with
# a click on a plain track and on one with Vantrel, rendered by Ardour's own exporter: Vantrel's
# click must come exactly its latency earlier, the same samples. Everything Ardour reads or
# writes (home, configuration, caches, the installed modules, sessions, renders, its display)
# lives in build/ardour. Part of scripts/test-hosts.sh.
#   scripts/test-ardour.sh [MODULE...]
# MODULE: a Vantrel.vst3 or Vantrel.lv2 bundle, or a folder holding them (directly or in VST3/
# and LV2/ as a build's artefacts do). Default: the Debug build's artefacts. Skips, and says so,
# only when Ardour cannot be installed; the LV2 rows skip when no LV2 bundle is given.
source "$(dirname "$0")/common.sh"

stage_root="${VANTREL_ROOT}/build/ardour"
step_script="${VANTREL_ROOT}/tests/ardour/session.lua"
preset_tool="${VANTREL_ROOT}/build/debug/vantrel-vstpreset"

if ! (install_packages "${VANTREL_ARDOUR_PACKAGES[@]}") || ! command -v ardour7-lua >/dev/null; then
    echo "SKIPPED: the Ardour stage needs Debian's ardour package, which could not be installed"
    exit 0
fi

find_modules "$@"

if [ ! -d "${vst3}" ]; then
    echo "no Vantrel.vst3 bundle among: $*" >&2
    exit 1
fi
# The preset files come from the module itself, through our own VST3 host.
if [ ! -x "${preset_tool}" ]; then
    cmake --build "${VANTREL_ROOT}/build/debug" --target vantrel-vstpreset
fi

# A private home: Ardour's configuration, plug-in cache and presets, and the plug-in's own
# settings file, never the user's. The modules are installed there as a user installs them.
rm -rf "${stage_root}"
home="${stage_root}/home"
mkdir -p "${home}/.vst3" "${home}/.lv2" "${home}/.config/ardour7" "${home}/.cache" "${home}/.local/share"
export HOME="${home}"
export XDG_CONFIG_HOME="${home}/.config" XDG_CACHE_HOME="${home}/.cache" XDG_DATA_HOME="${home}/.local/share"
export LV2_PATH="${home}/.lv2"
unset VST3_PATH
export VANTREL_ARDOUR_ROOT="${stage_root}"

# The framework in our modules opens an X display in every process that loads them (Ardour's,
# the scanner's, the preset writer's) and takes :0 when DISPLAY is unset: a private Xvfb keeps
# them off any display the stage did not start. The server picks a free number itself.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"${stage_root}/display" >"${stage_root}/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill "${xvfb_pid}" 2>/dev/null || true; wait "${xvfb_pid}" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -s "${stage_root}/display" ] && break
    sleep 0.1
done
if [ ! -s "${stage_root}/display" ]; then
    echo "FAIL: Xvfb did not start (${stage_root}/xvfb.log)"
    exit 1
fi
DISPLAY=":$(tr -d '\n' <"${stage_root}/display")"
export DISPLAY

# Copied with their times: Ardour trusts its plug-in cache only when it is newer than the module.
cp -Rp "${vst3}" "${home}/.vst3/Vantrel.vst3"
[ -z "${lv2}" ] || cp -Rp "${lv2}" "${home}/.lv2/Vantrel.lv2"

# Ardour hides its Dummy backend unless told otherwise.
cat >"${XDG_CONFIG_HOME}/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
EOF

echo "Private display: ${DISPLAY}"
echo "VST3 module: ${vst3}"
echo "LV2 module:  ${lv2:-none}"

# A headless session reads plug-ins from Ardour's cache only; Ardour's own scanner fills it,
# as the first start of the application does.
timeout 120 env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "${home}/.vst3/Vantrel.vst3"

failed=()

# run_lua <name> <seconds> <script> <script arguments...>: one fresh ardour7-lua process. A run
# that outlives its seconds is stopped (a deadlock must fail the stage, not hang it), after its
# threads and where each waits in the kernel are printed.
run_lua() {
    local name="$1" seconds="$2" script="$3"
    shift 3
    local log="${stage_root}/${name}.log" start="${SECONDS}"
    echo "--- ${name}"
    ardour7-lua "${script}" "$@" >"${log}" 2>&1 </dev/null &
    local pid=$!
    while kill -0 "${pid}" 2>/dev/null && [ $((SECONDS - start)) -lt "${seconds}" ]; do
        sleep 0.2
    done
    if kill -0 "${pid}" 2>/dev/null; then
        grep '^\[ardour-stage\]' "${log}" || true
        echo "FAIL ${name}: Ardour did not finish within ${seconds} s; its last step above. Its threads:"
        for task in /proc/"${pid}"/task/*; do
            printf '  %-16s %s %s\n' "$(cat "${task}/comm")" "$(sed 's/.*) //; s/ .*//' "${task}/stat")" "$(cat "${task}/wchan")"
        done
        # Where each thread waits, when gdb is at hand (it is not one of the stage's packages).
        if command -v gdb >/dev/null; then
            gdb -p "${pid}" -batch -ex 'thread apply all bt 40' 2>/dev/null | grep '^Thread\|^#' >"${stage_root}/${name}.stacks" || true
            echo "Stacks of the threads in a plug-in or Ardour's plug-in host (all in ${name}.stacks):"
            awk '/^Thread/ { thread = $0; shown = 0; next }
                 /VST3PI::|VST3Plugin::|JuceVST3|ComponentRestarter|ParameterAttachment|vantrel::|VantrelTest::/ {
                     if (!shown) print thread; shown = 1; print "    " substr($0, 1, 160) }' \
                "${stage_root}/${name}.stacks" || true
        fi
        kill -KILL "${pid}"
        wait "${pid}" 2>/dev/null || true
        failed+=("${name} (hung)")
        return 1
    fi
    local rc=0
    wait "${pid}" || rc=$?
    grep '^\[ardour-stage\]\|^\[ERROR\]\|^Error' "${log}" || true
    if [ "${rc}" -ne 0 ] || ! grep -q '^\[ardour-stage\] all checks passed' "${log}"; then
        echo "FAIL ${name} (exit ${rc}); the whole output is in ${log}"
        failed+=("${name}")
        rc=1
    fi
    echo "    ${name}: $((SECONDS - start)) s"
    return "${rc}"
}

# step <name> <seconds> <session.lua arguments...>
step() {
    local name="$1" seconds="$2"
    shift 2
    run_lua "${name}" "${seconds}" "${step_script}" "$@" || true
}

sessions="${stage_root}/sessions"
mkdir -p "${sessions}"
# Where Ardour finds a user's presets for the VST3 module.
presets="${home}/.vst3/presets/Orrisby/Vantrel"

# VST3: the default on a new track; another delay through a saved session whose plug-in state
# the module saved with 250 ms; then a 350 ms preset loaded while the session runs at 48 kHz.
step vst3-default 120 create "${sessions}/vst3" VST3 48000

if [ -f "${sessions}/vst3/vst3.ardour" ]; then
    state="${stage_root}/state-250ms.vstpreset"
    "${preset_tool}" --delay-ms 250 "${home}/.vst3/Vantrel.vst3" "${state}"
    # Ardour keeps a VST3 plug-in's state in the session as the base64 of a preset file.
    if [ "$(grep -c '<chunk>' "${sessions}/vst3/vst3.ardour")" -eq 1 ]; then
        sed -i "s|<chunk>[^<]*</chunk>|<chunk>$(base64 -w0 "${state}")</chunk>|" "${sessions}/vst3/vst3.ardour"
        step vst3-session-250ms 120 reload "${sessions}/vst3" 12000
    else
        echo "FAIL vst3-session-250ms: the saved session does not hold exactly one plug-in state"
        failed+=(vst3-session-250ms)
    fi

    mkdir -p "${presets}"
    "${preset_tool}" --delay-ms 350 "${home}/.vst3/Vantrel.vst3" "${presets}/Vantrel 350 ms.vstpreset"
    step vst3-preset-350ms 45 preset "${sessions}/vst3" "Vantrel 350 ms" 12000 16800
fi

if [ -n "${lv2}" ]; then
    # LV2: the default, the delay set through the control Ardour shows for it, and that delay
    # again from the saved session.
    # VANTREL_ARDOUR_SHOWN_DEFAULT=1 also requires Ardour to show the delay's default (1000)
    # before anything sets it, which needs Ardour to learn the plug-in's value by itself;
    # Debian's Ardour 7.3 shows 0.
    step lv2-default 120 create "${sessions}/lv2" LV2 48000 \
        ${VANTREL_ARDOUR_SHOWN_DEFAULT:+shown-default}
    step lv2-parameter-250ms 120 parameter "${sessions}/lv2" 250 48000 12000
    step lv2-session-250ms 120 reload "${sessions}/lv2" 12000
else
    echo "SKIPPED: the LV2 rows; no Vantrel.lv2 among the modules ($*)"
fi

# Rendering: each row a session at its rate with the click region on both tracks, rendered by
# Ardour's own exporter once per track (the other muted). The plug-in track's click must come
# that many samples earlier than the plain track's, with the same samples around it.
render_script="${VANTREL_ROOT}/tests/ardour/render.lua"
render_tool="${VANTREL_ROOT}/tests/ardour/render.py"
export_seconds=30

# export_render <name> <session folder> <snapshot> <file>: ardour7-export as float WAV. Debian's
# 7.3 exporter now and then aborts as an export ends (its heap) or hangs as it starts, with or
# without a plug-in in the session; such a run is run again, at most three times, and what a
# run that did not end well wrote is never used.
export_render() {
    local name="$1" folder="$2" snapshot="$3" file="$4" attempt rc log runs=4
    for attempt in $(seq "${runs}"); do
        log="${stage_root}/${name}.export-${attempt}.log"
        rm -f "${file}"
        rc=0
        timeout --kill-after=5 "${export_seconds}" ardour7-export -b float -o "${file}" "${folder}" "${snapshot}" \
            >"${log}" 2>&1 </dev/null || rc=$?
        if [ "${rc}" -eq 0 ] && [ -s "${file}" ] && grep -q '^\* Done' "${log}"; then
            [ "${attempt}" -eq 1 ] || echo "    ${name}: run ${attempt} of the exporter succeeded"
            return 0
        fi
        rm -f "${file}"
        local what="exit status ${rc}"
        if [ "${rc}" -eq 124 ] || [ "${rc}" -eq 137 ]; then
            what="no end within ${export_seconds} s, stopped"
        elif [ "${rc}" -gt 128 ]; then
            what="killed by SIG$(kill -l $((rc - 128)))"
        elif [ "${rc}" -eq 0 ]; then
            what="exit status 0 without a finished export"
        fi
        echo "    ${name}: exporter run ${attempt} of ${runs} failed (${what}; ${log}): $(tail -n 2 "${log}" | tr '\n' ' ')"
        [ "${attempt}" -eq "${runs}" ] || echo "    ${name}: RERUN ${attempt} of the exporter (run $((attempt + 1)) of ${runs})"
    done
    return 1
}

# render_row <name> <VST3|LV2> <rate> <delay> <bypass 0|1> <latency> <shift>
# <delay>: LV2, the milliseconds set on Ardour's control; VST3, the label of a preset.
render_row() {
    local name="$1" kind="$2" rate="$3" delay="$4" bypass="$5" latency="$6" shift="$7"
    local folder="${renders}/${name}" start="${SECONDS}"
    if ! run_lua "${name}" 120 "${render_script}" "${folder}" "${kind}" "${rate}" "${delay}" "${bypass}" "${latency}"; then
        return
    fi
    if ! python3 "${render_tool}" session "${folder}" ||
        ! export_render "${name}-plain" "${folder}" "${name}-plain" "${folder}/plain.wav" ||
        ! export_render "${name}-plugin" "${folder}" "${name}-plugin" "${folder}/plugin.wav"; then
        echo "FAIL ${name}: no render"
        failed+=("${name}")
        return
    fi
    if ! python3 "${render_tool}" compare "${folder}/plain.wav" "${folder}/plugin.wav" "${rate}" "${shift}"; then
        echo "FAIL ${name}: the renders above"
        failed+=("${name}")
    fi
    echo "    ${name} rendered: $((SECONDS - start)) s"
}

renders="${stage_root}/renders"
mkdir -p "${renders}" "${presets}"
for ms in 0 9 350 1000; do
    "${preset_tool}" --delay-ms "${ms}" "${home}/.vst3/Vantrel.vst3" "${presets}/Vantrel ${ms} ms.vstpreset"
done
# Rows: rate, delay (ms), host bypass, the latency Ardour must show, how much earlier the click.
# The arithmetic is trunc(ms / 1000 * rate); bypassed, the plug-in keeps its latency and delays
# the audio by it, so the click stays where it was.
render_rows=(
    "48000 350 0 16800 16800"
    "44100 1000 0 44100 44100"
    "96000 9 0 863 863"
    "48000 0 0 0 0"
    "48000 350 1 16800 0"
)
for row in "${render_rows[@]}"; do
    read -r rate ms bypass latency shift <<<"${row}"
    suffix="${rate}-${ms}ms$([ "${bypass}" -eq 0 ] || echo -bypassed)"
    render_row "vst3-render-${suffix}" VST3 "${rate}" "Vantrel ${ms} ms" "${bypass}" "${latency}" "${shift}"
    [ -z "${lv2}" ] || render_row "lv2-render-${suffix}" LV2 "${rate}" "${ms}" "${bypass}" "${latency}" "${shift}"
done

if [ "${#failed[@]}" -gt 0 ]; then
    echo "Ardour stage failed: ${failed[*]}"
    exit 1
fi
echo "Ardour stage passed"
