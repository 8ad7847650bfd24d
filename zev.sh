#!/usr/bin/env bash
# Set-up, build, run and test of ZEV creator on Debian 12.
#   ./zev.sh run     install what is missing, build the packaged editor alone, start it in
#                    the directory from which this script was called
#   ./zev.sh test    install what is missing, build (packaged, as released) with assertions,
#                    run every test; then again built with AddressSanitizer and
#                    UndefinedBehaviorSanitizer, replaying the fuzz corpora too
#   ./zev.sh bench   install what is missing, build, run the benchmarks
#   ./zev.sh fuzz [SECONDS]   run each fuzz target for SECONDS (default 600), keeping
#                    new inputs in fuzz/found/ and failing inputs in fuzz/findings/
set -euo pipefail
CALLER_DIR=$PWD
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins libpng-dev libhwy-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python-is-python3 python3-tk
  xvfb xauth xdotool imagemagick fonts-dejavu-core
  clang libclang-rt-14-dev
)

install_missing() {
  local missing=()
  for package in "${PACKAGES[@]}"; do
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

case "${1:-}" in
  run)
    install_missing
    # Only the editor and its support files, without debug information: the tests and
    # benchmarks are built by "test" and "bench". Sets and mods land in the caller's
    # directory, not the checkout.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEV_PACKAGED=ON \
      -DZEV_BUILD_TESTS=OFF -DZEV_BUILD_BENCH=OFF >/dev/null
    cmake --build build --target zev-creator
    editor=$PWD/build/zev-creator
    cd "$CALLER_DIR"
    exec "$editor"
    ;;
  test)
    install_missing
    build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_ASSERTIONS=ON -DZEV_WERROR=ON \
      -DZEV_PACKAGED=ON
    ctest --test-dir build-test --output-on-failure -j "$(nproc)"
    # The same tests, and the fuzz corpora, built by clang under the sanitizers.
    build build-sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZEV_ASSERTIONS=ON -DZEV_WERROR=ON -DZEV_PACKAGED=ON -DZEV_BUILD_BENCH=OFF -DZEV_FUZZ=ON
    rm -rf build-sanitize/sanitizer-reports
    mkdir build-sanitize/sanitizer-reports
    sanitizer_environment "$PWD/build-sanitize/sanitizer-reports"
    ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
    check_sanitizer_reports build-sanitize/sanitizer-reports
    ;;
  bench)
    install_missing
    build build-bench -DCMAKE_BUILD_TYPE=Release -DZEV_BUILD_TESTS=OFF
    build-bench/bench/zev-bench "${@:2}"
    ;;
  fuzz)
    install_missing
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
    echo "usage: $0 run|test|bench|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
