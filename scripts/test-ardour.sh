#!/usr/bin/env bash
# The real-DAW stage: Debian's Ardour 7, headless through ardour7-lua on its Dummy backend, puts
# the VST3 and LV2 modules on a track at 48 kHz and must compensate exactly the latency they
# report, by default and after a delay change; the VST3 module also gets a preset loaded
# through Ardour's preset menu while the session runs. Everything Ardour reads or writes
# (home, configuration, caches, the installed modules, sessions) lives in build/ardour.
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

vst3="" lv2=""
[ $# -gt 0 ] || set -- "${VANTREL_ROOT}/build/debug/Vantrel_artefacts/Debug"
for module in "$@"; do
    case "${module}" in
        *.vst3) vst3="${module}" ;;
        *.lv2) lv2="${module}" ;;
        *)
            for candidate in "${module}/Vantrel.vst3" "${module}/VST3/Vantrel.vst3"; do
                [ -d "${candidate}" ] && vst3="${candidate}"
            done
            for candidate in "${module}/Vantrel.lv2" "${module}/LV2/Vantrel.lv2"; do
                [ -d "${candidate}" ] && lv2="${candidate}"
            done
            ;;
    esac
done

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

echo "VST3 module: ${vst3}"
echo "LV2 module:  ${lv2:-none}"

# A headless session reads plug-ins from Ardour's cache only; Ardour's own scanner fills it,
# as the first start of the application does.
timeout 120 env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "${home}/.vst3/Vantrel.vst3"

failed=()

# step <name> <seconds> <session.lua arguments...>: one fresh ardour7-lua process. A run that
# outlives its seconds is stopped (a deadlock must fail the stage, not hang it), after its
# threads and where each waits in the kernel are printed.
step() {
    local name="$1" seconds="$2"
    shift 2
    local log="${stage_root}/${name}.log" start="${SECONDS}"
    echo "--- ${name}"
    ardour7-lua "${step_script}" "$@" >"${log}" 2>&1 </dev/null &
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
        return
    fi
    local rc=0
    wait "${pid}" || rc=$?
    grep '^\[ardour-stage\]\|^\[ERROR\]\|^Error' "${log}" || true
    if [ "${rc}" -ne 0 ] || ! grep -q '^\[ardour-stage\] all checks passed' "${log}"; then
        echo "FAIL ${name} (exit ${rc}); the whole output is in ${log}"
        failed+=("${name}")
    fi
    echo "    ${name}: $((SECONDS - start)) s"
}

sessions="${stage_root}/sessions"
mkdir -p "${sessions}"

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

    presets="${home}/.vst3/presets/Orrisby/Vantrel"
    mkdir -p "${presets}"
    "${preset_tool}" --delay-ms 350 "${home}/.vst3/Vantrel.vst3" "${presets}/Vantrel 350 ms.vstpreset"
    step vst3-preset-350ms 45 preset "${sessions}/vst3" "Vantrel 350 ms" 12000 16800
fi

if [ -n "${lv2}" ]; then
    # LV2: the default, the delay set through the control Ardour shows for it, and that delay
    # again from the saved session.
    step lv2-default 120 create "${sessions}/lv2" LV2 48000
    step lv2-parameter-250ms 120 parameter "${sessions}/lv2" 250 48000 12000
    step lv2-session-250ms 120 reload "${sessions}/lv2" 12000
else
    echo "SKIPPED: the LV2 rows; no Vantrel.lv2 among the modules ($*)"
fi

if [ "${#failed[@]}" -gt 0 ]; then
    echo "Ardour stage failed: ${failed[*]}"
    exit 1
fi
echo "Ardour stage passed"
