#!/usr/bin/env bash
# Builds the Linux release packages (scripts/package.sh, from a Release build) and checks them
# as a user's machine sees them: the Debian package's contents, control data and lintian's
# verdict; that it installs, that the installed modules load in our hosts from the system
# folders, and that it purges leaving nothing behind; that the archive unpacks to the tree its
# INSTALL text documents and its modules load; and that SHA256SUMS verifies.
# Installs and purges the package on this machine (as root, or through sudo): it refuses to
# start when the package or any of its files is there already.
source "$(dirname "$0")/common.sh"

install_packages "${VANTREL_PACKAGE_PACKAGES[@]}" "${VANTREL_PACKAGE_TEST_PACKAGES[@]}"

build_dir="${VANTREL_ROOT}/build/release"
dist_dir="${VANTREL_ROOT}/dist"
work_dir="${VANTREL_ROOT}/build/package-test"

# The same Release build as ./build.sh's, but only what the packages and their checks need.
cmake -S "${VANTREL_ROOT}" -B "${build_dir}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "${build_dir}" --parallel "${VANTREL_JOBS:-$(nproc)}" --target vantrel-package-modules
"${VANTREL_ROOT}/scripts/package.sh"

source "${build_dir}/packaging/identity.sh"
name="${VANTREL_PRODUCT_NAME}"
package="${VANTREL_PACKAGE_NAME}"
deb="${dist_dir}/${package}_${VANTREL_VERSION}_amd64.deb"
archive_name="${name}-${VANTREL_VERSION}-linux-x86_64"
archive="${dist_dir}/${archive_name}.tar.gz"
inspect="${build_dir}/vantrel-inspect"

rm -rf "${work_dir}"
mkdir -p "${work_dir}"

source "${VANTREL_ROOT}/scripts/checks.sh"

# expect_same <what> <expected file> <actual file>
expect_same() {
    if diff -u "$2" "$3" > "${work_dir}/diff"; then
        pass "$1"
    else
        fail "$1"
        cat "${work_dir}/diff"
    fi
}

# expect_loads <module>: the module loads in our host of its format and reports the whole
# second of latency at 48 kHz that a new instance starts with.
expect_loads() {
    local output
    if output="$("${inspect}" --rate 48000 "$1" 2>&1)" &&
        grep -q "latency: 48000 samples at 48000 Hz (1000 ms)" <<< "${output}"; then
        pass "loads with latency 48000 at 48 kHz: $1"
    else
        fail "loads with latency 48000 at 48 kHz: $1"
        echo "${output}" | tail -n 20
    fi
}

# The LV2 module goes into the packages whenever the build makes one; its files are whatever
# the framework's helper wrote into the built bundle.
lv2_bundle="${build_dir}/Vantrel_artefacts/Release/LV2/${name}.lv2"
lv2_files() {
    [ -d "${lv2_bundle}" ] || return 0
    echo "$1/"
    (cd "${lv2_bundle}" && find . -mindepth 1 \( -type d -printf "$1/%P/\n" \) -o \( -type f -printf "$1/%P\n" \))
}

# --- The Debian package -------------------------------------------------------------------------
{
    printf '%s\n' ./ ./usr/ ./usr/lib/ \
        ./usr/lib/clap/ "./usr/lib/clap/${name}.clap" \
        ./usr/lib/vst3/ "./usr/lib/vst3/${name}.vst3/" "./usr/lib/vst3/${name}.vst3/Contents/" \
        "./usr/lib/vst3/${name}.vst3/Contents/x86_64-linux/" "./usr/lib/vst3/${name}.vst3/Contents/x86_64-linux/${name}.so" \
        ./usr/share/ ./usr/share/doc/ "./usr/share/doc/${package}/" \
        "./usr/share/doc/${package}/changelog.gz" "./usr/share/doc/${package}/copyright"
    if [ -d "${lv2_bundle}" ]; then
        echo ./usr/lib/lv2/
        lv2_files "./usr/lib/lv2/${name}.lv2"
    fi
} | LC_ALL=C sort > "${work_dir}/deb-expected"
dpkg-deb --contents "${deb}" | awk '{ print $6 }' | LC_ALL=C sort > "${work_dir}/deb-actual"
expect_same "the package holds exactly the expected tree" "${work_dir}/deb-expected" "${work_dir}/deb-actual"

if dpkg-deb --contents "${deb}" | awk '$2 != "root/root" || ($1 !~ /^-rw-r--r--$/ && $1 !~ /^drwxr-xr-x$/)' | grep -q .; then
    fail "every file is root's, 0644, every folder 0755"
    dpkg-deb --contents "${deb}" | awk '$2 != "root/root" || ($1 !~ /^-rw-r--r--$/ && $1 !~ /^drwxr-xr-x$/)'
else
    pass "every file is root's, 0644, every folder 0755"
fi

field() { dpkg-deb --field "${deb}" "$1"; }
while IFS='|' read -r key expected; do
    expect_equal "control field ${key}" "$(field "${key}")" "${expected}"
done << EOF
Package|${package}
Version|${VANTREL_VERSION}
Architecture|amd64
Section|sound
Priority|optional
Maintainer|${VANTREL_PACKAGE_MAINTAINER}
Homepage|${VANTREL_COMPANY_WEBSITE}
EOF

# Every library a module links against must come from a package the Depends field names.
mkdir -p "${work_dir}/deb-root"
dpkg-deb --extract "${deb}" "${work_dir}/deb-root"
depends="$(field Depends)"
# The package names in Depends, alternatives included, without version relations.
field Depends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | sed '/^$/d' > "${work_dir}/depends"
modules=()
while IFS= read -r -d '' file; do
    if [ "$(head -c 4 "${file}" | od -An -c | tr -d ' ')" = '177ELF' ]; then modules+=("${file}"); fi
done < <(find "${work_dir}/deb-root" -type f -print0 | sort -z)
for module in "${modules[@]}"; do
    shown="${module#"${work_dir}/deb-root"}"
    if readelf --sections --wide "${module}" | grep -Eq '\.symtab|\.debug_'; then
        fail "stripped: ${shown}"
    else
        pass "stripped: ${shown}"
    fi
    for library in $(readelf --dynamic "${module}" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path="$(ldconfig -p | awk -v lib="${library}" '$1 == lib && /x86-64/ && !found { print $NF; found = 1 }')"
        # dpkg knows a library by the path its package gives, with or without the /usr of a
        # merged /usr.
        owner=""
        for candidate in "${path}" "$(realpath "${path}")" "${path#/usr}" "/usr${path}"; do
            owner="$(dpkg-query --search "${candidate}" 2> /dev/null | sed -n '1s/:.*//p')" || true
            if [ -n "${owner}" ]; then break; fi
        done
        if [ -n "${owner}" ] && grep -Fxq "${owner}" "${work_dir}/depends"; then
            pass "${library} of ${shown##*/} comes with a dependency (${owner})"
        else
            fail "${library} of ${shown##*/} (package '${owner}') is not among the dependencies: ${depends}"
        fi
    done
done

# The package carries no overrides: every tag lintian finds, pedantic ones included, is shown;
# errors and warnings fail.
if lintian --info --pedantic --fail-on error,warning "${deb}"; then
    pass "lintian reports no errors or warnings"
else
    fail "lintian reports no errors or warnings"
fi

# --- Install, load from the system folders, purge -------------------------------------------------
installed_paths() {
    sed -n 's|^\./\(.\+[^/]\)/\?$|/\1|p' "${work_dir}/deb-expected" | while IFS= read -r path; do
        if [ -e "${path}" ]; then echo "${path}"; fi
    done
}

if dpkg-query --show "${package}" > /dev/null 2>&1; then
    fail "${package} is installed on this machine already: purge it before these tests"
else
    # Folders other packages share, like /usr/lib, are there before and after.
    installed_paths > "${work_dir}/paths-before"
    if grep -Eq "${name}\.|/${package}$|/${package}/" "${work_dir}/paths-before"; then
        fail "files of ${package} exist without the package; not installing over them"
        cat "${work_dir}/paths-before"
    else
        trap 'as_root dpkg --purge "${package}" > /dev/null 2>&1 || true' EXIT
        if as_root dpkg --install "${deb}"; then
            pass "dpkg --install"
        else
            fail "dpkg --install"
        fi
        if [ "$(dpkg-query --show --showformat='${Status}' "${package}" 2> /dev/null)" = "install ok installed" ]; then
            pass "installed"
        else
            fail "installed"
        fi

        expect_loads "/usr/lib/vst3/${name}.vst3"
        expect_loads "/usr/lib/clap/${name}.clap"
        if [ -d "${lv2_bundle}" ]; then expect_loads "/usr/lib/lv2/${name}.lv2"; fi

        if as_root dpkg --purge "${package}"; then
            pass "dpkg --purge"
        else
            fail "dpkg --purge"
        fi
        trap - EXIT
        if dpkg-query --show "${package}" > /dev/null 2>&1; then
            fail "purged: dpkg still knows ${package}"
        else
            pass "purged: dpkg knows nothing of ${package}"
        fi
        installed_paths > "${work_dir}/paths-after"
        expect_same "the purge leaves the system folders as they were" "${work_dir}/paths-before" "${work_dir}/paths-after"
    fi
fi

# --- The archive -------------------------------------------------------------------------------
{
    printf '%s\n' "${archive_name}/" "${archive_name}/INSTALL" "${archive_name}/LICENSE" \
        "${archive_name}/licenses/" "${archive_name}/licenses/BebasNeue.LICENSE.txt" "${archive_name}/licenses/Roboto.LICENSE.txt" \
        "${archive_name}/CLAP/" "${archive_name}/CLAP/${name}.clap" \
        "${archive_name}/VST3/" "${archive_name}/VST3/${name}.vst3/" "${archive_name}/VST3/${name}.vst3/Contents/" \
        "${archive_name}/VST3/${name}.vst3/Contents/x86_64-linux/" "${archive_name}/VST3/${name}.vst3/Contents/x86_64-linux/${name}.so"
    if [ -d "${lv2_bundle}" ]; then
        echo "${archive_name}/LV2/"
        lv2_files "${archive_name}/LV2/${name}.lv2"
    fi
} | LC_ALL=C sort > "${work_dir}/archive-expected"
tar --list --gzip --file "${archive}" | LC_ALL=C sort > "${work_dir}/archive-actual"
expect_same "the archive holds exactly the expected tree" "${work_dir}/archive-expected" "${work_dir}/archive-actual"

mkdir -p "${work_dir}/unpacked"
tar --extract --gzip --file "${archive}" --directory "${work_dir}/unpacked"
unpacked="${work_dir}/unpacked/${archive_name}"

# INSTALL's table names each module by its path in the archive, with the folders it goes to.
sed -n 's/^  \(\(VST3\|CLAP\|LV2\)\/[^ ]*\) .*/\1/p' "${unpacked}/INSTALL" | LC_ALL=C sort > "${work_dir}/install-documented"
(cd "${unpacked}" && find . -mindepth 2 -maxdepth 2 \( -path './VST3/*' -o -path './CLAP/*' -o -path './LV2/*' \) -printf '%P\n' |
    LC_ALL=C sort) > "${work_dir}/install-present"
expect_same "INSTALL documents every module in the archive, and no other" "${work_dir}/install-documented" "${work_dir}/install-present"
while IFS= read -r module; do
    folder="$(basename "$(dirname "${module}")" | tr '[:upper:]' '[:lower:]')"
    if grep -Eq "^  ${module} +~/\.${folder}/ +/usr/lib/${folder}/$" "${unpacked}/INSTALL"; then
        pass "INSTALL gives ~/.${folder}/ and /usr/lib/${folder}/ for ${module}"
    else
        fail "INSTALL gives ~/.${folder}/ and /usr/lib/${folder}/ for ${module}"
    fi
    expect_loads "${unpacked}/${module}"
done < "${work_dir}/install-present"

if cmp -s "${unpacked}/CLAP/${name}.clap" "${work_dir}/deb-root/usr/lib/clap/${name}.clap" &&
    cmp -s "${unpacked}/VST3/${name}.vst3/Contents/x86_64-linux/${name}.so" \
        "${work_dir}/deb-root/usr/lib/vst3/${name}.vst3/Contents/x86_64-linux/${name}.so"; then
    pass "the archive's modules are the package's"
else
    fail "the archive's modules are the package's"
fi

# --- Checksums -----------------------------------------------------------------------------------
if (cd "${dist_dir}" && sha256sum --check --strict --quiet SHA256SUMS); then
    pass "sha256sum --check SHA256SUMS"
else
    fail "sha256sum --check SHA256SUMS"
fi
(cd "${dist_dir}" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort) > "${work_dir}/dist-files"
sed 's/^[0-9a-f]\{64\}  //' "${dist_dir}/SHA256SUMS" | LC_ALL=C sort > "${work_dir}/sums-files"
expect_same "SHA256SUMS covers every file in dist/" "${work_dir}/dist-files" "${work_dir}/sums-files"

finish_checks package
