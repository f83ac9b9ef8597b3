# Sourced by the package and installer checks: every check prints one line, and the script
# fails at its end if any check did.

failures=0
pass() { echo "ok    $*"; }
fail() {
    echo "FAIL  $*"
    failures=$((failures + 1))
}

# expect_equal <what> <actual> <expected>
expect_equal() {
    if [ "$2" = "$3" ]; then
        pass "$1: ${2:-(none)}"
    else
        fail "$1: '$2', expected '$3'"
    fi
}

# finish_checks <what>: the summary line, and a failing exit when any check failed.
finish_checks() {
    if [ "${failures}" -ne 0 ]; then
        echo "${failures} $1 checks failed"
        exit 1
    fi
    echo "All $1 checks passed"
}
