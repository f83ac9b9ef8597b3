#!/usr/bin/env bash
# Builds the Windows modules and runs every check of the Windows build under Wine, in the
# project's own Wine prefix and a private virtual display, then the installer's checks in a
# prefix of their own (scripts/test-windows-installer.sh). Extra arguments go to CTest.
source "$(dirname "$0")/common.sh"

"${VANTREL_ROOT}/scripts/build-windows.sh"

wine_run="${VANTREL_ROOT}/scripts/wine-run.sh"
"${wine_run}" --init
# Ends the Wine session these tests started, whatever their outcome.
trap '"${wine_run}" --stop' EXIT

# Two at a time: each test spends most of its time starting a program under Wine, not on the
# processor. Tests that share the Windows user's settings folder hold a lock, so they still
# run one at a time.
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    ctest --test-dir "${VANTREL_ROOT}/build/windows" --output-on-failure --timeout 300 --parallel 2 "$@"

xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    "${VANTREL_ROOT}/scripts/test-windows-installer.sh"
