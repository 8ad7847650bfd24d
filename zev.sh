#!/usr/bin/env bash
# Set-up, build, run and test of ZEV creator on Debian 12.
#   ./zev.sh run     install what is missing, build the packaged editor alone, start it in
#                    the directory from which this script was called
#   ./zev.sh test    install what is missing, build (packaged, as released) with assertions,
#                    run every test; then again built with AddressSanitizer and
#                    UndefinedBehaviorSanitizer, replaying the fuzz corpora too
#   ./zev.sh bench   install what is missing, build, run the benchmarks
#   ./zev.sh windows install what is missing, build zev-creator.exe and zev-render.exe
#                    for Windows x86-64 into build-windows/dist/ (the libraries they
#                    need are built once, from Debian's source packages, into the cache)
#   ./zev.sh cross   install what is missing, build the render core, its tests and
#                    render-digests for aarch64 and run them under qemu-aarch64; build the
#                    Windows programs and run their tests under wine; check that every
#                    digest equals this machine's ("test" ends with this)
#   ./zev.sh fuzz [SECONDS]   run each fuzz target for SECONDS (default 600), keeping
#                    new inputs in fuzz/found/ and failing inputs in fuzz/findings/
set -euo pipefail
CALLER_DIR=$PWD
cd "$(dirname "$0")"

# What each command needs: the editor, the Windows build, and everything the tests use.
EDITOR_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins libpng-dev libjpeg62-turbo-dev libhwy-dev dpkg-dev
  python3 python-is-python3 python3-tk
)
WINDOWS_PACKAGES=(
  cmake ninja-build g++-mingw-w64-x86-64 qt6-base-dev dpkg-dev nasm xz-utils
)
TEST_PACKAGES=(
  "${EDITOR_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev python3-pil libnvtt-bin
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  clang libclang-rt-14-dev
  g++-aarch64-linux-gnu qemu-user wine64
)

# The libraries of the Windows program are built once per machine, kept here, and so is
# Highway's source package.
CACHE_DIR=${ZEV_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zev-creator}

# The CMake option that builds Highway statically from Debian's source package, fetched
# once into the cache, so that no process pays the shared library's timer measurement
# at start; when the package cannot be fetched, the option that takes the shared library.
highway_option() {
  local source
  if source=$(tools/highway_source.sh "$CACHE_DIR/highway"); then
    echo "-DZEV_HIGHWAY_SOURCE=$source"
  else
    echo "zev.sh: Highway's source package is missing, so the shared library serves" >&2
    echo "-DZEV_HIGHWAY_SOURCE="
  fi
}

install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}

# Options of the sanitizer runtimes for every program started from here on. Given a
# folder, reports also go to files in it, so that a finding in a program whose exit status
# no test looks at (the editor under an end-to-end test) still fails the run.
sanitizer_environment() {
  local logs=${1:+:log_path=$1}
  export ASAN_OPTIONS="allocator_may_return_null=1:check_initialization_order=1${logs:+$logs/asan}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${logs:+$logs/ubsan}"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
}

# Prints every sanitizer report in $1; fails when there is one.
check_sanitizer_reports() {
  local reports=$1
  if [ -z "$(ls -A "$reports")" ]; then
    return 0
  fi
  for report in "$reports"/*; do
    echo "=== $report" >&2
    cat "$report" >&2
  done
  echo "The sanitizers reported the findings above." >&2
  return 1
}

# Runs a test program outside CTest, which gives every test there a time limit, under
# one of its own: a program that hangs fails the run instead of holding it.
limited() {
  timeout --kill-after=10 600 "$@"
}

# Configures and builds the render core, its tests and render-digests in $1 for the
# target of toolchain file $2, without Qt. Highway is used header-only, from a folder
# that holds nothing but hwy/ (the system's include folder would bring glibc's headers).
cross_build() {
  local dir=$1 toolchain=$2
  mkdir -p "$dir/highway"
  ln -sfn /usr/include/hwy "$dir/highway/hwy"
  cmake -S . -B "$dir" -G Ninja --toolchain "$toolchain" -DHWY_INCLUDE_DIR="$PWD/$dir/highway" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_ASSERTIONS=ON -DZEV_WERROR=ON -DZEV_CORE_ONLY=ON \
    -DZEV_SIMD_STATIC_DISPATCH=ON -DZEV_GTEST_SOURCE=/usr/src/googletest >/dev/null
  cmake --build "$dir" --target test_base test_render render-digests
}

# Runs the render tests of cross build $1 (programs ending in $2) under its emulator
# ($3...) and compares its digests with those in build-cross/native-digests.txt.
cross_run() {
  local dir=$1 suffix=$2
  shift 2
  echo "=== render tests in $dir"
  limited "$@" "$dir/tests/test_base$suffix"
  limited "$@" "$dir/tests/test_render$suffix"
  limited "$@" "$dir/render-digests$suffix" | tr -d '\r' >"$dir/digests.txt"
  if ! diff build-cross/native-digests.txt "$dir/digests.txt"; then
    echo "The digests of $dir differ from this machine's (above)." >&2
    return 1
  fi
  echo "=== $(wc -l <"$dir/digests.txt") digests of $dir equal this machine's"
}

# Builds the Windows programs in build-windows: the two programs alone, or with $1 "tests"
# the test programs too. The programs, their licences and the sources that relinking them
# takes land in build-windows/dist/.
windows_build() {
  local deps
  mkdir -p "$CACHE_DIR"
  # One build of the libraries at a time on a machine; a second waits for the first.
  deps=$(flock "$CACHE_DIR/windows.lock" tools/windows/dependencies.sh "$CACHE_DIR/windows")
  export ZEV_WINDOWS_DEPS=$deps
  local options=(-DZEV_BUILD_TESTS=OFF) targets=(zev-creator zev-render)
  if [ "${1:-}" = tests ]; then
    options=(-DZEV_BUILD_TESTS=ON -DZEV_GTEST_SOURCE=/usr/src/googletest)
    targets=(all)
  fi
  cmake -S . -B build-windows -G Ninja --toolchain "$deps/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DZEV_PACKAGED=ON \
    -DZEV_WERROR=ON -DZEV_BUILD_BENCH=OFF \
    "${options[@]}" >/dev/null
  cmake --build build-windows --target "${targets[@]}"
  tools/windows/dist.sh build-windows "$deps"
}

# The Windows programs' tests under wine, in the X server on $DISPLAY.
windows_run() {
  # A prefix of its own; no offer to install wine's .NET and HTML engines, which would wait.
  if [ ! -x /usr/lib/wine/wine64 ]; then
    echo "zev.sh: the Windows tests need wine (/usr/lib/wine/wine64), which is not installed" >&2
    return 1
  fi
  export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
  echo "=== Windows tests under wine"
  limited /usr/lib/wine/wine64 build-windows/tests/test_base.exe
  limited /usr/lib/wine/wine64 build-windows/tests/test_render.exe
  limited /usr/lib/wine/wine64 build-windows/tests/test_platform.exe
  limited /usr/lib/wine/wine64 build-windows/render-digests.exe | tr -d '\r' >build-windows/digests.txt
  if ! diff build-cross/native-digests.txt build-windows/digests.txt; then
    echo "The digests of the Windows build differ from this machine's (above)." >&2
    return 1
  fi
  echo "=== $(wc -l <build-windows/digests.txt) digests of the Windows build equal this machine's"
  if [ ! -x "$1/zev-creator" ]; then
    echo "=== the Windows window tests need a Linux build of the editor: skipped (zev.sh test runs them)"
    return 0
  fi
  python3 tests/windows/test_windows_program.py --linux-build "$1" --windows-build build-windows
}

# The cross check; $1 is a Linux build folder holding render-digests, zev-creator and
# zev-render, or empty to build the render core alone (and skip the Windows window tests).
cross_check() {
  local native_build=${1:-}
  if [ -z "$native_build" ]; then
    build build-cross/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_CORE_ONLY=ON \
      -DZEV_BUILD_TESTS=OFF
    native_build=build-cross/native
  fi
  mkdir -p build-cross
  "$native_build/render-digests" >build-cross/native-digests.txt
  cross_build build-cross/aarch64 cmake/aarch64-linux-gnu.cmake
  cross_run build-cross/aarch64 "" qemu-aarch64
  windows_build tests
  windows_run "$native_build"
}

case "${1:-}" in
  run)
    install_missing "${EDITOR_PACKAGES[@]}"
    # Only the editor and its support files, without debug information: the tests and
    # benchmarks are built by "test" and "bench". Sets and mods land in the caller's
    # directory, not the checkout.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEV_PACKAGED=ON \
      -DZEV_BUILD_TESTS=OFF -DZEV_BUILD_BENCH=OFF "$(highway_option)" >/dev/null
    cmake --build build --target zev-creator
    editor=$PWD/build/zev-creator
    cd "$CALLER_DIR"
    exec "$editor"
    ;;
  test)
    install_missing "${TEST_PACKAGES[@]}"
    build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_ASSERTIONS=ON -DZEV_WERROR=ON \
      -DZEV_PACKAGED=ON "$(highway_option)"
    ctest --test-dir build-test --output-on-failure -j "$(nproc)"
    # The same tests, and the fuzz corpora, built by clang under the sanitizers.
    build build-sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZEV_ASSERTIONS=ON -DZEV_WERROR=ON -DZEV_PACKAGED=ON -DZEV_BUILD_BENCH=OFF -DZEV_FUZZ=ON \
      "$(highway_option)"
    rm -rf build-sanitize/sanitizer-reports
    mkdir build-sanitize/sanitizer-reports
    sanitizer_environment "$PWD/build-sanitize/sanitizer-reports"
    ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
    check_sanitizer_reports build-sanitize/sanitizer-reports
    cross_check build-test
    ;;
  cross)
    install_missing "${TEST_PACKAGES[@]}"
    cross_check
    ;;
  windows)
    install_missing "${WINDOWS_PACKAGES[@]}"
    windows_build
    ;;
  bench)
    install_missing "${TEST_PACKAGES[@]}"
    build build-bench -DCMAKE_BUILD_TYPE=Release -DZEV_BUILD_TESTS=OFF "$(highway_option)"
    # The same zev-render with Highway's shared library and with static dispatch, for the
    # start-up figures side by side.
    for peer in shared:-DZEV_HIGHWAY_SOURCE= static-dispatch:-DZEV_SIMD_STATIC_DISPATCH=ON; do
      cmake -S . -B "build-bench/${peer%%:*}" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DZEV_BUILD_TESTS=OFF -DZEV_BUILD_BENCH=OFF "${peer#*:}" >/dev/null
      cmake --build "build-bench/${peer%%:*}" --target zev-render
    done
    build-bench/bench/zev-bench "${@:2}"
    python3 bench/badgepress_bench.py
    python3 bench/render_start_bench.py this-build=build-bench/zev-render \
      shared-highway=build-bench/shared/zev-render static-dispatch=build-bench/static-dispatch/zev-render
    ;;
  fuzz)
    install_missing "${TEST_PACKAGES[@]}"
    seconds=${2:-600}
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZEV_ASSERTIONS=ON -DZEV_BUILD_TESTS=OFF -DZEV_BUILD_BENCH=OFF -DZEV_FUZZ=ON \
      -DZEV_FUZZ_COVERAGE=ON >/dev/null
    cmake --build build-fuzz --target design_file_fuzzer picture_fuzzer
    sanitizer_environment
    for target in design_file_fuzzer picture_fuzzer; do
      mkdir -p "fuzz/found/$target" "fuzz/findings/$target"
      dictionary=()
      [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
      # One worker process at a time that is restarted after a finding, so that the run
      # goes on for the whole time; new inputs go to the first folder.
      nice "build-fuzz/fuzz/$target" -fork=1 -ignore_crashes=1 -max_total_time="$seconds" \
        -timeout=30 -rss_limit_mb=2560 -artifact_prefix="fuzz/findings/$target/" \
        "${dictionary[@]}" "fuzz/found/$target" "fuzz/corpus/$target"
    done
    ;;
  *)
    echo "usage: $0 run|test|windows|bench|cross|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
