#!/usr/bin/env bash
# Runs Audacity for the real-host stage on a display of its own and drives it through its
# script pipe: tests/audacity/audacity.sh calls it inside a mount namespace of its own.
#   inside.sh <folder> <private|shared> <uri>
# private: the folder's tmp/ becomes this namespace's /tmp, where Audacity makes its pipes.
set -euo pipefail
root="$1" tmp_mode="$2" uri="$3"
tool="$(dirname "$0")/audacity.py"
# shellcheck source=/dev/null # scripts/stage-support.sh
source "$(dirname "$0")/../../scripts/stage-support.sh"

if [ "${tmp_mode}" != shared ]; then
    # A folder under /tmp (a checkout there) would vanish beneath the private /tmp: the entry
    # of /tmp that holds it is bound back in at the same path first.
    case "${root}" in
        /tmp/*)
            top="${root#/tmp/}"
            top="${top%%/*}"
            mkdir -p "${root}/tmp/${top}"
            mount --bind "/tmp/${top}" "${root}/tmp/${top}"
            ;;
    esac
    # Recursive, so that the folder bound back in comes along.
    mount --rbind "${root}/tmp" /tmp
fi
export HOME="${root}/home" XDG_CONFIG_HOME="${root}/home/.config" XDG_DATA_HOME="${root}/home/.local/share"
export XDG_CACHE_HOME="${root}/home/.cache" TMPDIR="${root}/tmp" TZ=UTC
# Audacity 3.2.4 crashes at start when the folder it starts in holds an lv2/ folder.
cd "${root}/work"

pids=()
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    local pid
    for pid in "${pids[@]}"; do stop "${pid}"; done
    # Shared, the pipes are the ones this Audacity made (the caller checked none were there).
    [ "${tmp_mode}" != shared ] || rm -f "/tmp/audacity_script_pipe.to.$(id -u)" "/tmp/audacity_script_pipe.from.$(id -u)"
}
trap cleanup EXIT

# The server picks a free display itself (-displayfd): never one another process runs.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"${root}/display" >"${root}/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "${root}/display" ] && break
    sleep 0.1
done
[ -s "${root}/display" ] || { echo "FAIL: Xvfb did not start (${root}/xvfb.log)"; exit 1; }
DISPLAY=":$(tr -d '\n' <"${root}/display")"
export DISPLAY
echo "    private display ${DISPLAY}"

# start_audacity <log>: Audacity on the display, once its project window is up.
start_audacity() {
    audacity >"$1" 2>&1 &
    pids+=($!)
    audacity_pid=$!
    local _
    for _ in $(seq 900); do
        xwininfo -root -tree 2>/dev/null | grep -q '"Audacity": ("audacity"' && return 0
        sleep 0.1
    done
    echo "FAIL: no Audacity window within 90 s ($1)"
    return 1
}

# The first start finds the module and has it checked in a helper process, which loads the
# script module too and makes the pipes anew under the first process's reader: that start is
# only for the registry. The second finds the module registered and answers on its pipe.
start="${SECONDS}"
start_audacity "${root}/audacity-first.log"
for _ in $(seq 600); do
    grep -q "^Path=${uri}\$" "${XDG_CONFIG_HOME}/audacity/pluginregistry.cfg" 2>/dev/null && break
    sleep 0.1
done
# The check runs in a child "audacity --host"; the registry is complete once it has ended.
for _ in $(seq 600); do
    pgrep -P "${audacity_pid}" -f -- '--host' >/dev/null || break
    sleep 0.1
done
echo "    first start: the module in Audacity's registry after $((SECONDS - start)) s"
stop "${audacity_pid}"
# The stopped start's unsaved project would greet the next one with a recovery dialog.
rm -f "${root}/tmp/"*.aup3unsaved*

start="${SECONDS}"
start_audacity "${root}/audacity.log"
sleep 1
rc=0
timeout 240 python3 "${tool}" drive 60 \
    "Import2: Filename=${root}/work/clip.wav" \
    "SelectAll:" \
    "Vantrel:" \
    "Export2: Filename=${root}/work/render.au NumChannels=2" || rc=$?
echo "    second start: Audacity started, applied the module and exported in $((SECONDS - start)) s"
if [ "${rc}" -ne 0 ]; then
    # A dialog that waits for a click is the usual reason; name the windows on the display.
    echo "    the windows on ${DISPLAY}:"
    xwininfo -root -tree 2>/dev/null | grep -v 'has no name' | grep '"' | sed 's/^ */      /' | head -n 12 || true
fi
exit "${rc}"
