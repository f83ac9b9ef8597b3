# shellcheck shell=bash disable=SC2154 # stage_root and uri come from scripts/test-hosts.sh
# The jalv rows of the real-host stage, sourced by scripts/test-hosts.sh (which sets stage_root,
# uri, started and start_display). jalv 1.6 runs the LV2 module as a client of a JACK server
# on the dummy driver that the stage starts under its own name, and must publish the module's
# latency on the module's JACK ports: jalv 1.6.6 writes it on the inputs' capture side and the
# outputs' playback side.

jack_rate=48000

# port_latencies <client>: one line a port, "<port> capture <min> <max> playback <min> <max>".
port_latencies() {
    jack_lsp -s "${JACK_DEFAULT_SERVER}" -l "$1:" 2>/dev/null | awk '
        /^[^ \t]/ { port = $1 }
        /port capture latency/ { capture[port] = $6 " " $7 }
        /port playback latency/ { playback[port] = $6 " " $7 }
        END { for (p in capture) print p, "capture", capture[p], "playback", playback[p] }' | sort
}

# jalv_row <name> <expected> <jalv program and arguments...>: the program loads the module as
# the JACK client <name>; each audio port's written side must read <expected> on both ends
# of its range within 20 s.
jalv_row() {
    local name="$1" expected="$2"
    shift 2
    local log="${stage_root}/${name}.log" client="vantrel-${name}" line
    echo "--- ${name}"
    # jalv's console reads commands from stdin and ends at its end; the stage holds it open.
    local input="${stage_root}/${name}.stdin" keep
    mkfifo "${input}"
    "$@" -n "${client}" -x "${uri}" <"${input}" >"${log}" 2>&1 &
    local pid=$!
    started+=("${pid}")
    exec {keep}>"${input}"
    local waited=0 seen="" good=0
    while [ "${waited}" -lt 200 ]; do
        seen="$(port_latencies "${client}")"
        good="$(awk -v want="${expected}" '
            $1 ~ /:audio_in_/ && $3 == want && $4 == want { n++ }
            $1 ~ /:audio_out_/ && $6 == want && $7 == want { n++ }
            END { print n + 0 }' <<<"${seen}")"
        [ "${good}" -eq 4 ] && break
        sleep 0.1
        waited=$((waited + 1))
    done
    while read -r line; do echo "    ${line}"; done <<<"${seen:-(no ports of ${client})}"
    exec {keep}>&-
    stop "${pid}"
    forget "${pid}"
    if [ "${good}" -eq 4 ]; then
        echo "ok   ${name}: the inputs' capture and the outputs' playback latency are ${expected}"
        return 0
    fi
    echo "FAIL ${name}: expected ${expected} on the inputs' capture and the outputs' playback side of"
    echo "     all four audio ports, ${good} of 4 had it within 20 s; jalv's output is in ${log}:"
    sed 's/^/     /' "${log}" | tail -n 8
    return 1
}

jalv_rows() {
    export JACK_DEFAULT_SERVER="vantrel-stage-$$"
    # A client must never start a server of its own, under any name.
    export JACK_NO_START_SERVER=1
    jackd --no-realtime -n "${JACK_DEFAULT_SERVER}" -d dummy -r "${jack_rate}" -p 1024 \
        >"${stage_root}/jackd.log" 2>&1 &
    local jackd_pid=$!
    started+=("${jackd_pid}")
    if ! timeout 10 jack_wait -s "${JACK_DEFAULT_SERVER}" -w >/dev/null 2>&1; then
        echo "FAIL: the private JACK server ${JACK_DEFAULT_SERVER} did not start (${stage_root}/jackd.log)"
        return 1
    fi
    echo "    private JACK server ${JACK_DEFAULT_SERVER} on the dummy driver at ${jack_rate} Hz"
    # The GTK front end needs a display, and the modules' framework opens one (:0 when DISPLAY
    # is unset) even under the console front end.
    start_display "${stage_root}/xvfb-jalv.log" || return 1
    local rc=0
    jalv_row jalv-default 48000 jalv || rc=1
    # jalv 1.6.6's console never hands a property to the plug-in (it applies what its UI side
    # queues only when a UI runs); its GTK front end with the generic controls does, as a
    # user's -c setting or a move of its control.
    jalv_row jalv-350ms 16800 jalv.gtk3 -g -c vantrel_customDelayMS=350 || rc=1
    stop_started
    unset JACK_DEFAULT_SERVER DISPLAY
    return "${rc}"
}
