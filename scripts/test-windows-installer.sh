#!/usr/bin/env bash
# Makes the Windows installer from dist/windows (scripts/package-windows.sh) and checks it under
# Wine in a private, new prefix, as a user's machine would see it: its version resource; a
# silent install over an earlier version replaces it, puts each module where it belongs and
# registers the uninstaller; the installed VST3 and CLAP modules load in our Windows hosts; a
# second install over the first works; the silent uninstall removes exactly what was installed
# and leaves the user's settings file and other plug-ins alone.
# Needs the Windows build (scripts/build-windows.sh) and a display (test-windows.sh runs it
# under xvfb-run).
source "$(dirname "$0")/common.sh"

install_packages "${VANTREL_INSTALLER_PACKAGES[@]}" "${VANTREL_INSTALLER_TEST_PACKAGES[@]}"

build_dir="${VANTREL_ROOT}/build/windows"
dist_dir="${VANTREL_ROOT}/dist/windows"
work_dir="${VANTREL_ROOT}/build/installer-test"

source "${build_dir}/packaging/identity.sh"
name="${VANTREL_PRODUCT_NAME}"
company="${VANTREL_COMPANY_NAME}"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${company} ${name}"

rm -rf "${work_dir}"
mkdir -p "${work_dir}"
installer="${work_dir}/${name}-${VANTREL_VERSION}-windows-x64-setup.exe"
"${VANTREL_ROOT}/scripts/package-windows.sh" "${installer}"

# An earlier version to install over: another version number, a CLAP module that differs, and
# a file in the VST3 bundle that the current version does not have.
earlier_modules="${work_dir}/earlier-modules"
earlier_identity="${work_dir}/EarlierIdentity.nsh"
earlier_installer="${work_dir}/${name}-0.9.0-windows-x64-setup.exe"
mkdir -p "${earlier_modules}"
cp -a "${dist_dir}/VST3" "${dist_dir}/CLAP" "${earlier_modules}/"
printf 'earlier' >> "${earlier_modules}/CLAP/${name}.clap"
mkdir -p "${earlier_modules}/VST3/${name}.vst3/Contents/Resources"
echo "only in the earlier version" > "${earlier_modules}/VST3/${name}.vst3/Contents/Resources/earlier.txt"
sed -e 's/^!define VANTREL_VERSION .*/!define VANTREL_VERSION "0.9.0"/' \
    -e 's/^!define VANTREL_VERSION_QUAD .*/!define VANTREL_VERSION_QUAD "0.9.0.0"/' \
    "${build_dir}/packaging/Identity.nsh" > "${earlier_identity}"
"${VANTREL_ROOT}/scripts/package-windows.sh" --modules "${earlier_modules}" --identity "${earlier_identity}" \
    "${earlier_installer}" > /dev/null

source "${VANTREL_ROOT}/scripts/checks.sh"

# --- The installer's version resource --------------------------------------------------------------
python3 "${VANTREL_ROOT}/tests/packaging/pe_version.py" "${installer}" > "${work_dir}/version" || true
quad="$(sed -n 's/^!define VANTREL_VERSION_QUAD "\(.*\)"/\1/p' "${build_dir}/packaging/Identity.nsh")"
for line in "FileVersion ${quad}" "ProductVersion ${quad}" "string CompanyName ${company}" \
    "string ProductName ${name}" "string FileVersion ${VANTREL_VERSION}" "string ProductVersion ${VANTREL_VERSION}"; do
    if grep -Fxq "${line}" "${work_dir}/version"; then
        pass "version resource: ${line}"
    else
        fail "version resource: ${line}"
        cat "${work_dir}/version"
    fi
done

# --- A private Wine prefix -------------------------------------------------------------------------
export WINEPREFIX="${work_dir}/wineprefix"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"${VANTREL_ROOT}/scripts/wine-run.sh" --init
trap 'wineserver --kill 2> /dev/null || true' EXIT

# run <program> [arguments...]: runs a Windows program and waits for every program it started.
run() {
    local status=0
    wine "$@" > "${work_dir}/run.log" 2>&1 || status=$?
    wineserver --wait
    return "${status}"
}
unix_path() { winepath --unix "$1" 2> /dev/null | tr -d '\r'; }
windows_env() { wine cmd /c echo "%$1%" 2> /dev/null | tr -d '\r'; }

common_files="$(windows_env CommonProgramFiles)"
vst3_dir="$(unix_path "${common_files}\\VST3")"
clap_dir="$(unix_path "${common_files}\\CLAP")"
settings_file="$(unix_path "$(windows_env APPDATA)\\${company}\\${name}\\PluginSettings.json")"
install_dir="$(unix_path "$(windows_env ProgramFiles)\\${company}\\${name}")"

# What the user has before: a settings file, and another maker's plug-ins in the same folders.
mkdir -p "$(dirname "${settings_file}")" "${vst3_dir}/Other.vst3/Contents/x86_64-win" "${clap_dir}"
printf '{\n  "darkMode": true\n}' > "${settings_file}"
cp "${settings_file}" "${work_dir}/settings-before"
echo other > "${vst3_dir}/Other.vst3/Contents/x86_64-win/Other.vst3"
echo other > "${clap_dir}/Other.clap"
(cd "$(dirname "${vst3_dir}")" && find VST3 CLAP | LC_ALL=C sort) > "${work_dir}/folders-before"

# A wine process now and then starts too slowly to answer on a loaded machine, so a query that
# gives nothing is asked again before it counts as missing.
registry_value() {
    local attempt value=""
    for attempt in 1 2 3; do
        value="$(wine reg query "${uninstall_key}" /v "$1" /reg:64 2> /dev/null | tr -d '\r' |
            awk -v key="$1" '$1 == key && !found { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print; found = 1 }' || true)"
        [ -n "${value}" ] && break
    done
    echo "${value}"
}

# expect_installed <version>: the modules are the ones in dist/windows and nothing else of
# ours is there, and the uninstall entry describes this version.
expect_installed() {
    local version="$1"
    if diff -r "${dist_dir}/VST3/${name}.vst3" "${vst3_dir}/${name}.vst3" > "${work_dir}/diff" &&
        cmp -s "${dist_dir}/CLAP/${name}.clap" "${clap_dir}/${name}.clap"; then
        pass "the VST3 bundle and the CLAP module are the ones in dist/windows"
    else
        fail "the VST3 bundle and the CLAP module are the ones in dist/windows"
        cat "${work_dir}/diff"
    fi
    if [ -e "$(unix_path "${common_files}\\Avid")" ]; then
        fail "no AAX module installed"
    else
        pass "no AAX module installed"
    fi

    # Add/Remove Programs gives sizes in kilobytes; NSIS counts each file rounded up.
    local kilobytes
    kilobytes="$(find "${vst3_dir}/${name}.vst3" "${clap_dir}/${name}.clap" -type f -printf '%s\n' |
        awk '{ sum += int(($1 + 1023) / 1024) } END { print sum }')"
    while IFS='|' read -r key expected; do
        expect_equal "uninstall entry ${key}" "$(registry_value "${key}")" "${expected}"
    done << EOF
DisplayName|${name}
DisplayVersion|${version}
Publisher|${company}
QuietUninstallString|"$(windows_env ProgramFiles)\\${company}\\${name}\\Uninstall.exe" /S
EOF
    local size
    size="$(registry_value EstimatedSize)"
    if [ -n "${size}" ] && [ "$((size))" -eq "${kilobytes}" ]; then
        pass "uninstall entry EstimatedSize: ${kilobytes} KB, the installed modules"
    else
        fail "uninstall entry EstimatedSize: '${size}', the installed modules are ${kilobytes} KB"
    fi
    if [ -f "${install_dir}/Uninstall.exe" ]; then
        pass "the uninstaller is in place"
    else
        fail "the uninstaller is in place"
    fi
}

# expect_loads <module>: the installed module loads in our Windows host of its format.
expect_loads() {
    if run "${build_dir}/vantrel-inspect.exe" --rate 48000 "$1" &&
        grep -q "latency: 48000 samples at 48000 Hz (1000 ms)" "${work_dir}/run.log"; then
        pass "loads with latency 48000 at 48 kHz: $1"
    else
        fail "loads with latency 48000 at 48 kHz: $1"
        tail -n 20 "${work_dir}/run.log"
    fi
}

# --- Install over an earlier version --------------------------------------------------------------
if run "${earlier_installer}" /S && [ "$(registry_value DisplayVersion)" = 0.9.0 ] &&
    [ -f "${vst3_dir}/${name}.vst3/Contents/Resources/earlier.txt" ]; then
    pass "the earlier version installs"
else
    fail "the earlier version installs"
fi

if run "${installer}" /S; then
    pass "silent install over the earlier version"
else
    fail "silent install over the earlier version"
fi
expect_installed "${VANTREL_VERSION}"
expect_loads "${common_files}\\VST3\\${name}.vst3"
expect_loads "${common_files}\\CLAP\\${name}.clap"

# --- Install again over the same version ----------------------------------------------------------
if run "${installer}" /S; then
    pass "silent install over the same version"
else
    fail "silent install over the same version"
fi
expect_installed "${VANTREL_VERSION}"

# --- Uninstall -------------------------------------------------------------------------------------
# As Add/Remove Programs runs it: the uninstaller copies itself away and returns at once; run()
# waits for the copy.
if run "${install_dir}/Uninstall.exe" /S; then
    pass "silent uninstall"
else
    fail "silent uninstall"
fi
(cd "$(dirname "${vst3_dir}")" && find VST3 CLAP | LC_ALL=C sort) > "${work_dir}/folders-after"
if diff -u "${work_dir}/folders-before" "${work_dir}/folders-after"; then
    pass "the plug-in folders hold what they held before the first install"
else
    fail "the plug-in folders hold what they held before the first install"
fi
if wine reg query "${uninstall_key}" /reg:64 > /dev/null 2>&1; then
    fail "the uninstall entry is gone"
else
    pass "the uninstall entry is gone"
fi
if [ -e "${install_dir}" ] || [ -e "$(dirname "${install_dir}")" ]; then
    fail "the uninstaller's folder is gone"
else
    pass "the uninstaller's folder is gone"
fi
if cmp -s "${work_dir}/settings-before" "${settings_file}"; then
    pass "the user's settings file is kept as it was"
else
    fail "the user's settings file is kept as it was"
fi

finish_checks installer
