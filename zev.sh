#!/usr/bin/env bash
# Set-up, build, run and test of ZEV creator on Debian 12.
#   ./zev.sh run     install what is missing, build the packaged editor alone, start it in
#                    the directory from which this script was called
#   ./zev.sh test    install what is missing, build (packaged, as released), run every test
#   ./zev.sh bench   install what is missing, build, run the benchmarks
set -euo pipefail
CALLER_DIR=$PWD
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python-is-python3 python3-tk
  xvfb xauth xdotool imagemagick fonts-dejavu-core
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
    build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_WERROR=ON -DZEV_PACKAGED=ON
    ctest --test-dir build-test --output-on-failure -j "$(nproc)"
    ;;
  bench)
    install_missing
    build build-bench -DCMAKE_BUILD_TYPE=Release -DZEV_BUILD_TESTS=OFF
    build-bench/bench/zev-bench "${@:2}"
    ;;
  *)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
