#!/usr/bin/env bash
# Installs what the tests need, builds everything with assertions on and runs the suite, then
# builds the Windows modules and runs their checks under Wine (VANTREL_SKIP_WINDOWS=1 skips
# that part). Extra arguments go to CTest in both parts.
source "$(dirname "$0")/scripts/common.sh"

install_packages "${VANTREL_BUILD_PACKAGES[@]}" "${VANTREL_TEST_PACKAGES[@]}"

build_dir="${VANTREL_ROOT}/build/debug"
configure_and_build "${build_dir}" Debug -DBUILD_TESTING=ON

# Editors and menus need a display; a private virtual one keeps the tests headless.
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    ctest --test-dir "${build_dir}" --output-on-failure --timeout 300 "$@"

if [ "${VANTREL_SKIP_WINDOWS:-0}" != 1 ]; then
    "${VANTREL_ROOT}/scripts/test-windows.sh" "$@"
fi
