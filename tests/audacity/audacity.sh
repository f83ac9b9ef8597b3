# shellcheck shell=bash disable=SC2154 # stage_root and uri come from scripts/test-hosts.sh
# The Audacity rows of the real-host stage, sourced by scripts/test-hosts.sh (which sets
# stage_root and uri). Audacity 3.2 applies the LV2 module to a clip, driven through its
# mod-script-pipe module, and must hand back the clip's samples unchanged; its plug-in
# registry must list the module as valid. This Audacity never compensates an LV2 plug-in's
# latency, so the clip is not expected to move.

audacity_tool="${VANTREL_ROOT}/tests/audacity/audacity.py"

audacity_rows() {
    local root="${stage_root}/audacity"
    local module_file=/usr/lib/audacity/modules/mod-script-pipe.so
    mkdir -p "${root}/home/.config/audacity" "${root}/home/.local/share" "${root}/home/.cache" "${root}/tmp" "${root}/work"
    # A configuration as a second start leaves it, so no first-run dialog waits for a click:
    # the script pipe enabled (with the module's time, or Audacity asks again), a private
    # temporary folder, and "other uncompressed" export as Sun AU with float samples
    # (SF_FORMAT_AU | SF_FORMAT_FLOAT), since a .wav export is always 16-bit.
    cat >"${root}/home/.config/audacity/audacity.cfg" <<CONFIG
PrefsVersion=1.1.1r1
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=${module_file}
[ModuleDateTime]
mod-script-pipe=$(TZ=UTC date -r "${module_file}" +%Y-%m-%dT%H:%M:%S)
[Directories]
TempDir=${root}/tmp
[FileFormats]
ExportFormat_SF1=196614
CONFIG
    python3 "${audacity_tool}" clip "${root}/work/clip.wav" 48000

    echo "--- audacity-apply"
    local rc=0
    # Audacity names its script pipes in /tmp after the user alone; a private /tmp (its own
    # mount namespace) keeps another Audacity of this user off them.
    if unshare -m true 2>/dev/null; then
        echo "    private /tmp: ${root}/tmp"
        unshare -m bash "${VANTREL_ROOT}/tests/audacity/inside.sh" "${root}" private "${uri}" || rc=1
    elif compgen -G "/tmp/audacity_script_pipe.*.$(id -u)" >/dev/null; then
        echo "FAIL audacity-apply: no private /tmp here (unshare -m refused) and another Audacity's script pipes are in /tmp"
        return 1
    else
        echo "    no private /tmp here (unshare -m refused); /tmp holds no other Audacity's script pipes"
        bash "${VANTREL_ROOT}/tests/audacity/inside.sh" "${root}" shared "${uri}" || rc=1
    fi
    python3 "${audacity_tool}" registry "${root}/home/.config/audacity/pluginregistry.cfg" "${uri}" || rc=1
    if [ -f "${root}/work/render.au" ]; then
        python3 "${audacity_tool}" compare "${root}/work/clip.wav" "${root}/work/render.au" || rc=1
    else
        echo "FAIL audacity-apply: Audacity exported nothing"
        rc=1
    fi
    [ "${rc}" -eq 0 ] || echo "FAIL audacity-apply; Audacity's output is in ${root}/audacity.log"
    return "${rc}"
}
