# shellcheck shell=bash
# What the real-host stages share, sourced by them (scripts/common.sh sources it too).

# find_modules [module or folder...]: sets vst3 and lv2 to the Vantrel.vst3 and Vantrel.lv2
# bundles among the arguments, or in the folders given (or their VST3/ and LV2/), by default the
# Debug build's.
# shellcheck disable=SC2034 # vst3 and lv2 are the caller's
find_modules() {
    vst3="" lv2=""
    [ $# -gt 0 ] || set -- "${VANTREL_ROOT}/build/debug/Vantrel_artefacts/Debug"
    local module candidate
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
}

# stop <pid>: asked to end, then made to after 10 s.
stop() {
    local _ state
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 100); do
        # Ended but not yet waited for, it is a zombie (Z).
        state="$(sed 's/.*) //; s/ .*//' "/proc/$1/stat" 2>/dev/null || true)"
        if [ -z "${state}" ] || [ "${state}" = Z ]; then
            break
        fi
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
