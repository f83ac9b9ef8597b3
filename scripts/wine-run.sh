#!/usr/bin/env bash
# wine-run.sh <program.exe> [arguments...]: runs a Windows program under Wine in the
# project's own prefix (build/wineprefix unless WINEPREFIX says otherwise), made on first use.
# The cross build names it as its emulator, so CTest runs every Windows test through it.
# Programs that open windows need a display: run CTest under xvfb-run, as test.sh does.
#
# wine-run.sh --init only makes the prefix; wine-run.sh --stop ends its Wine processes.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

export WINEPREFIX="${WINEPREFIX:-${root}/build/wineprefix}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or browser engine: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

init_prefix() {
    [ -f "${WINEPREFIX}/.vantrel-ready" ] && return 0
    mkdir -p "$(dirname "${WINEPREFIX}")"
    (
        # Tests started in parallel make the prefix once.
        flock 9
        if [ ! -f "${WINEPREFIX}/.vantrel-ready" ]; then
            echo "Making the Wine prefix ${WINEPREFIX}" >&2
            # No display: wineboot then shows no dialogs.
            DISPLAY= wineboot --init > /dev/null 2>&1
            # A crash prints its backtrace and ends the program: no dialog waits for a click.
            DISPLAY= wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1
            wineserver --wait
            touch "${WINEPREFIX}/.vantrel-ready"
        fi
    ) 9> "${WINEPREFIX}.lock"
}

case "${1:-}" in
    --init)
        init_prefix
        ;;
    --stop)
        # Only this prefix's server and the programs it runs.
        [ -d "${WINEPREFIX}" ] && wineserver --kill 2> /dev/null || true
        ;;
    "")
        echo "usage: $0 <program.exe> [arguments...] | --init | --stop" >&2
        exit 2
        ;;
    *)
        init_prefix
        # Debian's wineserver quits with its last program, and each test program would then
        # wait seconds for the whole session to start again: keep it for a while between them.
        wineserver --persistent=30 > /dev/null 2>&1 || true

        # The session's own processes outlive the program and inherit its output: collect the
        # output in a file, so whoever reads ours sees its end when the program ends.
        output="$(mktemp)"
        trap 'rm -f "${output}"' EXIT
        status=0
        wine "$@" > "${output}" 2>&1 || status=$?
        cat "${output}"
        exit "${status}"
        ;;
esac
