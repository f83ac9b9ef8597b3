#!/usr/bin/env bash
# Installs what the build needs, builds the plug-in modules in Release, installs them for
# the current user and shows what a host sees of them. With --windows it also builds the
# Windows x64 modules into dist/windows (scripts/build-windows.sh); with --package it makes the
# release packages in dist/ (scripts/package.sh): the Debian package, the Linux archive and,
# with --windows as well, the Windows installer.
source "$(dirname "$0")/scripts/common.sh"

windows=false
make_packages=false
for arg in "$@"; do
    case "${arg}" in
        --windows) windows=true ;;
        --package) make_packages=true ;;
        *)
            echo "usage: $0 [--windows] [--package]" >&2
            exit 2
            ;;
    esac
done

install_packages "${VANTREL_BUILD_PACKAGES[@]}"

# Only what the plug-in folders receive, and the inspector (the vantrel-user-build target).
build_dir="${VANTREL_ROOT}/build/release"
cmake -S "${VANTREL_ROOT}" -B "${build_dir}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "${build_dir}" --parallel "${VANTREL_JOBS:-$(nproc)}" --target vantrel-user-build

cmake --install "${build_dir}" --component plugins

echo
"${build_dir}/vantrel-inspect" "${HOME}/.vst3/Vantrel.vst3"
echo
"${build_dir}/vantrel-inspect" "${HOME}/.clap/Vantrel.clap"
echo
"${build_dir}/vantrel-inspect" "${HOME}/.aax/Vantrel.aaxplugin"
echo
"${build_dir}/vantrel-inspect" "${HOME}/.lv2/Vantrel.lv2"

if [ "${windows}" = true ]; then
    echo
    "${VANTREL_ROOT}/scripts/build-windows.sh"
fi

if [ "${make_packages}" = true ]; then
    echo
    package_args=()
    [ "${windows}" = false ] || package_args+=(--windows)
    "${VANTREL_ROOT}/scripts/package.sh" "${package_args[@]}"
fi
