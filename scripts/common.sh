# Shared by build.sh and test.sh: package installation and the CMake build.

set -euo pipefail

VANTREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=stage-support.sh
source "${VANTREL_ROOT}/scripts/stage-support.sh"

# Debian packages the build needs; the framework's own -dev dependencies come with
# juce-modules-source.
# liblilv-dev: the inspector's LV2 view finds the bundle through lilv, as LV2 hosts do.
# libserd-dev: the LV2 bundle's Turtle is finished through serd after the framework writes it.
VANTREL_BUILD_PACKAGES=(
    juce-modules-source cmake g++ pkg-config ccache make
    fonts-bebas-neue fonts-roboto-unhinted libbenchmark-dev liblilv-dev libserd-dev
)
# clang builds the AddressSanitizer, ThreadSanitizer and libFuzzer programs; its runtimes
# come with libclang-rt-14-dev. clang-format (14) checks the sources' formatting.
# lilv-utils: lv2ls and lv2info, which must list the LV2 module as the test host sees it.
VANTREL_TEST_PACKAGES=(libgtest-dev xvfb x11-utils xauth clang libclang-rt-14-dev clang-format lilv-utils)
# The real-DAW stage: Ardour 7 with its headless session host ardour7-lua and its exporter
# ardour7-export (scripts/test-ardour.sh); python3 writes the click into the sessions and reads
# the renders; Xvfb is the display the modules' framework opens in Ardour's processes.
VANTREL_ARDOUR_PACKAGES=(ardour python3 xvfb)
# The real-host stage (scripts/test-hosts.sh): Ardour's, then jalv on JACK's dummy driver
# (jackd2 has jack_lsp and jack_wait too), Audacity with its script pipe, each host that needs a
# display on a private Xvfb (x11-utils names the windows of a stalled run); unshare and mount
# give Audacity a /tmp of its own.
VANTREL_HOST_PACKAGES=("${VANTREL_ARDOUR_PACKAGES[@]}" jalv jackd2 audacity xvfb x11-utils util-linux mount)
# The Windows x64 build (MinGW-w64 with posix threads) and Wine to run its checks; dpkg-dev
# unpacks the Debian sources of the image libraries, googletest has the test framework's.
VANTREL_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev googletest
    wine wine64 xvfb xauth
)
# The release packages (scripts/package.sh): dpkg-dev computes the Debian package's
# dependencies and writes its control data; NSIS makes the Windows installer.
VANTREL_PACKAGE_PACKAGES=(dpkg-dev)
VANTREL_INSTALLER_PACKAGES=(nsis)
# Their checks: lintian judges the Debian package; python3 reads the installer's version
# resource.
VANTREL_PACKAGE_TEST_PACKAGES=(lintian)
VANTREL_INSTALLER_TEST_PACKAGES=(python3)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs only what is missing, so a second run does not touch apt at all.
install_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# Fresh build folders and worktrees share compiled framework objects through the cache.
export CCACHE_BASEDIR="${VANTREL_ROOT}"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime}"

# configure_and_build <build folder> <build type> [extra cmake arguments...]
# VANTREL_JOBS caps the parallel compiles (all cores by default), for builds side by side.
configure_and_build() {
    local dir="$1" type="$2"
    shift 2
    cmake -S "${VANTREL_ROOT}" -B "${dir}" -DCMAKE_BUILD_TYPE="${type}" "$@"
    cmake --build "${dir}" --parallel "${VANTREL_JOBS:-$(nproc)}"
}

# The instrumented builds (see cmake/Sanitizers.cmake). The ASan + UBSan build also holds the
# fuzz targets; neither needs the benchmarks.
VANTREL_ASAN_DIR="${VANTREL_ROOT}/build/asan"
VANTREL_TSAN_DIR="${VANTREL_ROOT}/build/tsan"

# configure_sanitized <build folder> <sanitizers> [extra cmake arguments...]
configure_sanitized() {
    local dir="$1" sanitizers="$2"
    shift 2
    cmake -S "${VANTREL_ROOT}" -B "${dir}" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DVANTREL_SANITIZERS="${sanitizers}" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON "$@"
}

configure_asan() { configure_sanitized "${VANTREL_ASAN_DIR}" "address;undefined" -DVANTREL_FUZZING=ON; }
configure_tsan() { configure_sanitized "${VANTREL_TSAN_DIR}" "thread"; }

# Every finding fails the program that made it; the suppressions are for the framework only,
# each with its reason in the file.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# intercept_tls_get_addr=0: clang 14's leak checker records a bogus dynamic-TLS range for a
# loaded module's thread-local on some runs and then crashes at exit reading it ("Tracer caught
# signal 11"); it then scans no dynamic TLS, which none of our pointers live in.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=${VANTREL_ROOT}/tests/sanitizers/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=${VANTREL_ROOT}/tests/sanitizers/tsan.supp}"
