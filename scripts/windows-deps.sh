#!/usr/bin/env bash
# Cross-builds, once, the libraries the Windows build links that Debian has no MinGW package
# for: libpng and libjpeg (the framework's image loaders use system ones) from Debian's own
# source packages, and GoogleTest from the sources libgtest-dev installs. Everything lands in
# build/windows-deps/x86_64-w64-mingw32, which the toolchain file searches; a library
# already there is not built again.
source "$(dirname "$0")/common.sh"

deps_dir="${VANTREL_ROOT}/build/windows-deps"
prefix="${deps_dir}/x86_64-w64-mingw32"
toolchain="${VANTREL_ROOT}/cmake/toolchains/x86_64-w64-mingw32.cmake"
apt_dir="${deps_dir}/apt"

# apt with a private deb-src list, package lists and cache: the system's own sources and
# lists are left as they are.
private_apt() {
    local command="$1"
    shift
    "${command}" \
        -o Dir::Etc::SourceList="${apt_dir}/sources.list" \
        -o Dir::Etc::SourceParts="${apt_dir}/sources.list.d" \
        -o Dir::State::Lists="${apt_dir}/lists" \
        -o Dir::Cache="${apt_dir}/cache" \
        -o APT::Sandbox::User=root \
        -o Debug::NoLocking=true \
        "$@"
}

# The source entries mirror the Debian archives the system installs binaries from.
write_source_list() {
    mkdir -p "${apt_dir}/sources.list.d" "${apt_dir}/lists/partial" "${apt_dir}/cache/archives/partial"
    : > "${apt_dir}/sources.list"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list \
            >> "${apt_dir}/sources.list"
    fi
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "${file}" ] || continue
        # deb822 stanzas: keep the Debian ones and ask for their sources.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /debian-archive-keyring|deb\.debian\.org|\/debian(-security)?([[:space:]]|$)/ {
                 sub(/Types:[^\n]*/, "Types: deb-src"); print }' "${file}" \
            > "${apt_dir}/sources.list.d/$(basename "${file}")"
    done
}

lists_updated=false

# fetch_source <source package>: unpacks the package's source under src/ unless it is there.
fetch_source() {
    local package="$1"
    mkdir -p "${deps_dir}/src"
    ls -d "${deps_dir}/src/${package}"-*/ > /dev/null 2>&1 && return 0

    if [ "${lists_updated}" = false ]; then
        write_source_list
        private_apt apt-get update -qq
        lists_updated=true
    fi

    # Newest first; a mirror that lacks one version's files (security updates are sometimes
    # not mirrored yet) falls back to the next.
    local version
    for version in $(private_apt apt-cache madison "${package}" | awk -F'|' '/Sources/ { gsub(/ /, "", $2); print $2 }'); do
        if (cd "${deps_dir}/src" && private_apt apt-get source -qq "${package}=${version}" >> "${deps_dir}/src/${package}.log" 2>&1); then
            return 0
        fi
        echo "Source of ${package} ${version} not available here, trying an older one"
    done

    echo "No source of ${package} could be fetched" >&2
    return 1
}

source_folder() {
    ls -d "${deps_dir}/src/$1"-*/ | head -n 1
}

# cross_build <name> <source folder> [cmake options...]
cross_build() {
    local name="$1" source="$2"
    shift 2
    echo "Cross-building ${name} for Windows"
    cmake -S "${source}" -B "${deps_dir}/build/${name}" -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="${toolchain}" \
        -DVANTREL_WINDOWS_DEPS="${prefix}" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="${prefix}" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        "$@" > "${deps_dir}/build/${name}.log"
    cmake --build "${deps_dir}/build/${name}" --parallel 2 >> "${deps_dir}/build/${name}.log"
    cmake --install "${deps_dir}/build/${name}" >> "${deps_dir}/build/${name}.log"
}

mkdir -p "${deps_dir}/build"

if [ ! -f "${prefix}/lib/libpng16.a" ]; then
    fetch_source libpng1.6
    cross_build libpng "$(source_folder libpng1.6)" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON
fi

if [ ! -f "${prefix}/lib/libjpeg.a" ]; then
    # The SIMD code needs nasm; the plug-in decodes no JPEG images at all.
    fetch_source libjpeg-turbo
    jpeg_source="$(source_folder libjpeg-turbo)"
    cross_build libjpeg "${jpeg_source}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    # The framework's loader asks for the library's internals; Debian's -dev package
    # installs this header for that reason.
    install -m 644 "${jpeg_source}/jpegint.h" "${prefix}/include/"
fi

if [ ! -f "${prefix}/lib/libgtest.a" ]; then
    cross_build googletest /usr/src/googletest \
        -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
fi
