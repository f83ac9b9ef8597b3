#!/usr/bin/env bash
# Makes the release packages in dist/ from the Release build (build/release, as ./build.sh
# leaves it): the Debian package, the Linux archive and SHA256SUMS over everything in dist/;
# with --windows also the Windows installer, from the modules in dist/windows
# (scripts/build-windows.sh). Names and version come from the build's packaging/identity.sh,
# written from the values at the top of CMakeLists.txt.
#   scripts/package.sh [--windows]
source "$(dirname "$0")/common.sh"

windows=false
for arg in "$@"; do
    case "${arg}" in
        --windows) windows=true ;;
        *)
            echo "usage: $0 [--windows]" >&2
            exit 2
            ;;
    esac
done

install_packages "${VANTREL_PACKAGE_PACKAGES[@]}"
if [ "${windows}" = true ]; then
    install_packages "${VANTREL_INSTALLER_PACKAGES[@]}"
fi

build_dir="${VANTREL_ROOT}/build/release"
work_dir="${VANTREL_ROOT}/build/package"
dist_dir="${VANTREL_ROOT}/dist"

if [ ! -f "${build_dir}/packaging/identity.sh" ]; then
    echo "No Release build in ${build_dir}: run ./build.sh first" >&2
    exit 1
fi
source "${build_dir}/packaging/identity.sh"

deb_file="${VANTREL_PACKAGE_NAME}_${VANTREL_VERSION}_amd64.deb"
archive_name="${VANTREL_PRODUCT_NAME}-${VANTREL_VERSION}-linux-x86_64"
installer_file="${VANTREL_PRODUCT_NAME}-${VANTREL_VERSION}-windows-x64-setup.exe"

changelog="${VANTREL_ROOT}/packaging/debian/changelog"
changelog_version="$(dpkg-parsechangelog -l "${changelog}" -S Version)"
if [ "${changelog_version}" != "${VANTREL_VERSION}" ]; then
    echo "packaging/debian/changelog ends at ${changelog_version}, the build is ${VANTREL_VERSION}: add an entry for it" >&2
    exit 1
fi
# Every file in the packages carries the date of the last release entry, so the same tree
# gives the same bytes.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "${changelog}" -S Timestamp)}"

rm -rf "${work_dir}"
mkdir -p "${work_dir}" "${dist_dir}"
# Only this script's own outputs: dist/windows belongs to the Windows build.
rm -f "${dist_dir}"/*.deb "${dist_dir}"/*.tar.gz "${dist_dir}"/*-setup.exe "${dist_dir}/SHA256SUMS"

# --- The modules, laid out as the system-wide folders hold them, stripped ---------------------
root="${work_dir}/deb-root"
DESTDIR="${root}" cmake --install "${build_dir}" --component linux-package --prefix /usr > /dev/null

modules=()
while IFS= read -r -d '' file; do
    if [ "$(head -c 4 "${file}" | od -An -c | tr -d ' ')" = '177ELF' ]; then
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "${file}"
        modules+=("${file}")
    fi
done < <(find "${root}" -type f -print0 | sort -z)

for needed in "lib/vst3/${VANTREL_PRODUCT_NAME}.vst3" "lib/clap/${VANTREL_PRODUCT_NAME}.clap"; do
    if [ ! -e "${root}/usr/${needed}" ]; then
        echo "The build installed no ${needed}" >&2
        exit 1
    fi
done
formats=(VST3 CLAP)
formats_text="VST3 and CLAP"
if [ -d "${root}/usr/lib/lv2/${VANTREL_PRODUCT_NAME}.lv2" ]; then
    formats+=(LV2)
    formats_text="VST3, CLAP and LV2"
fi

# --- The Debian package ------------------------------------------------------------------------
doc_dir="${root}/usr/share/doc/${VANTREL_PACKAGE_NAME}"
install -d "${doc_dir}"
install -m 644 "${VANTREL_ROOT}/packaging/debian/copyright" "${doc_dir}/copyright"
# A package without a Debian revision is native: its changelog is changelog.gz.
gzip -9n < "${changelog}" > "${doc_dir}/changelog.gz"

# dpkg's tools read the package description and history from a debian/ folder.
control_dir="${work_dir}/source"
mkdir -p "${control_dir}/debian" "${root}/DEBIAN"
cp "${build_dir}/packaging/debian/control" "${control_dir}/debian/control"
cp "${changelog}" "${control_dir}/debian/changelog"

find "${root}" -type d -exec chmod 755 {} +
find "${root}" -type f -exec chmod 644 {} +
find "${root}" -exec touch --no-dereference --date="@${SOURCE_DATE_EPOCH}" {} +

(
    cd "${control_dir}" || exit
    # The dependencies are what the modules link against, as dpkg-shlibdeps finds them.
    dpkg-shlibdeps -Tdebian/substvars "${modules[@]}"
    dpkg-gencontrol -p"${VANTREL_PACKAGE_NAME}" -P"${root}" -Tdebian/substvars \
        -V"vantrel:Formats=${formats_text}" -Vmisc:Depends=
)
(cd "${root}" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)
chmod 644 "${root}/DEBIAN/control" "${root}/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "${root}" "${dist_dir}/${deb_file}" > /dev/null

# --- The Linux archive ---------------------------------------------------------------------------
archive_root="${work_dir}/archive/${archive_name}"
mkdir -p "${archive_root}/licenses"
for format in "${formats[@]}"; do
    folder="$(echo "${format}" | tr '[:upper:]' '[:lower:]')"
    cp -a "${root}/usr/lib/${folder}" "${archive_root}/${format}"
done
install -m 644 "${VANTREL_ROOT}/LICENSE" "${archive_root}/LICENSE"
install -m 644 "${VANTREL_ROOT}/resources/BebasNeue.LICENSE.txt" "${VANTREL_ROOT}/resources/Roboto.LICENSE.txt" \
    "${archive_root}/licenses/"

{
    cat << EOF
${VANTREL_PRODUCT_NAME} ${VANTREL_VERSION} for Linux x86-64 (${formats_text})

Copy each module into the folder its hosts scan, for you alone or for every user of the
machine (as root), then let your host rescan its plug-ins:

  Module                     For you                  For every user
EOF
    for format in "${formats[@]}"; do
        folder="$(echo "${format}" | tr '[:upper:]' '[:lower:]')"
        module="${format}/${VANTREL_PRODUCT_NAME}.${folder}"
        # shellcheck disable=SC2088 # the text names the user's folder, not this machine's
        printf '  %-26s %-24s %s\n' "${module}" "~/.${folder}/" "/usr/lib/${folder}/"
    done
    cat << EOF

For example, for you alone:

EOF
    for format in "${formats[@]}"; do
        folder="$(echo "${format}" | tr '[:upper:]' '[:lower:]')"
        echo "  mkdir -p ~/.${folder} && cp -r ${format}/${VANTREL_PRODUCT_NAME}.${folder} ~/.${folder}/"
    done
    cat << EOF

To remove ${VANTREL_PRODUCT_NAME}, delete the same files or folders again. Your light/dark
choice stays in ~/.config/${VANTREL_COMPANY_NAME}/${VANTREL_PRODUCT_NAME}/; delete that too if you wish.
On Debian and Ubuntu, ${deb_file} installs the same modules for every user.

There is no AAX module: it is unsigned and built on a stand-in for the AAX interface, so no
AAX host could load it.

${VANTREL_PRODUCT_NAME} is free software under the GNU General Public License, version 3 or later
(LICENSE). The two fonts embedded in the modules keep their own licences (licenses/).
EOF
} > "${archive_root}/INSTALL"

find "${work_dir}/archive" -exec touch --no-dereference --date="@${SOURCE_DATE_EPOCH}" {} +
tar --create --gzip --file "${dist_dir}/${archive_name}.tar.gz" --directory "${work_dir}/archive" \
    --sort=name --owner=0 --group=0 --numeric-owner --mode='u+rwX,go+rX,go-w' "${archive_name}"

# --- The Windows installer -----------------------------------------------------------------------
if [ "${windows}" = true ]; then
    "${VANTREL_ROOT}/scripts/package-windows.sh" "${dist_dir}/${installer_file}"
fi

# --- Checksums -----------------------------------------------------------------------------------
(cd "${dist_dir}" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
    xargs -d '\n' sha256sum > SHA256SUMS)

echo
echo "Packages in ${dist_dir}:"
(cd "${dist_dir}" && find . -maxdepth 1 -type f -printf '  %P\n' | LC_ALL=C sort)
