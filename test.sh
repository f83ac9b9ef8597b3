#!/usr/bin/env bash
# Installs what the tests need, builds everything with assertions on and runs the suite.
source "$(dirname "$0")/scripts/common.sh"

install_packages "${VANTREL_BUILD_PACKAGES[@]}" "${VANTREL_TEST_PACKAGES[@]}"

build_dir="${VANTREL_ROOT}/build/debug"
configure_and_build "${build_dir}" Debug -DBUILD_TESTING=ON

# No test may touch the real user's settings file, whatever module it loads.
export XDG_CONFIG_HOME="${build_dir}/test-config-home"
mkdir -p "${XDG_CONFIG_HOME}"

# Editors and menus need a display; a private virtual one keeps the tests headless.
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    ctest --test-dir "${build_dir}" --output-on-failure --timeout 300 "$@"
