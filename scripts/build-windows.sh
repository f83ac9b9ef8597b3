#!/usr/bin/env bash
# Builds the Windows x64 modules from this tree with MinGW-w64 in build/windows, with the
# programs that check them under Wine, and puts the modules into dist/windows: each folder
# there is copied as it stands into a Windows machine's plug-in folder of that format.
source "$(dirname "$0")/common.sh"

install_packages "${VANTREL_WINDOWS_PACKAGES[@]}"
"${VANTREL_ROOT}/scripts/windows-deps.sh"

build_dir="${VANTREL_ROOT}/build/windows"
dist_dir="${VANTREL_ROOT}/dist/windows"

# The toolchain is fixed when the folder is first configured.
toolchain=()
[ -f "${build_dir}/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE="${VANTREL_ROOT}/cmake/toolchains/x86_64-w64-mingw32.cmake")

configure_and_build "${build_dir}" Release "${toolchain[@]}" -DBUILD_TESTING=ON

rm -rf "${dist_dir}"
cmake --install "${build_dir}" --component windows-dist --prefix "${dist_dir}" > /dev/null

echo
echo "Windows modules in ${dist_dir}:"
(cd "${dist_dir}" && find . -type f | sed 's|^\./|  |' | sort)
