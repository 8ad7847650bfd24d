#!/usr/bin/env bash
# Builds the libraries of the Windows program from Debian's source packages with the
# MinGW-w64 cross compiler, static: zlib, libpng, libjpeg-turbo, Highway and Qt's qtbase
# (Core, Gui, Widgets, the Windows platform plugin). They go into a folder of the cache,
# named after a digest of the package versions, this script, the toolchain file and the
# compiler, so that only the first run on a machine builds them. Prints that folder.
#   tools/windows/dependencies.sh CACHE_FOLDER
set -euo pipefail
cache=$1
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$here/../../cmake/windows-x86_64.cmake
packages=(zlib libpng1.6 libjpeg-turbo highway qt6-base)
jobs=$(nproc)

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

apt_state=$cache/apt
# shellcheck source=../debian_sources.sh
source "$here/../debian_sources.sh"

# The .dsc names of the source packages, which carry their versions.
source_versions() {
  for package in "${packages[@]}"; do
    apt-get "${apt_options[@]}" source --download-only --print-uris "$package" 2>/dev/null |
      awk -F"'" '/\.dsc/ { print $2 }' | sed 's|.*/||'
  done
}

prepare_apt dependencies.sh
versions=$(source_versions)
[ "$(wc -l <<<"$versions")" -eq ${#packages[@]} ] || {
  echo "dependencies.sh: Debian's source packages cannot be found: ${packages[*]}" >&2
  exit 1
}
key=$({
  echo "$versions"
  cat "$0" "$toolchain"
  x86_64-w64-mingw32-g++-posix --version | head -1
  qtpaths6 --qt-query QT_VERSION 2>/dev/null || true
} | sha256sum | cut -c1-16)
prefix=$cache/$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

started=$SECONDS
work=$cache/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$prefix"
cp "$toolchain" "$prefix/toolchain.cmake"
export ZEV_WINDOWS_DEPS=$prefix

unpack() {
  local package=$1
  (cd "$work/src" && apt-get "${apt_options[@]}" -qq source "$package" >/dev/null 2>&1) || {
    echo "dependencies.sh: cannot fetch or unpack the source package $package" >&2
    exit 1
  }
  find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -1
}

cmake_build() {
  local source=$1 name=$2
  shift 2
  [ -d "$source" ] || {
    echo "dependencies.sh: the source package of $name did not unpack" >&2
    exit 1
  }
  cmake -S "$source" -B "$work/build-$name" -G Ninja --toolchain "$prefix/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    "$@" >"$work/$name-configure.log" 2>&1 || {
    tail -40 "$work/$name-configure.log" >&2
    echo "dependencies.sh: configuring $name failed (log: $work/$name-configure.log)" >&2
    exit 1
  }
  cmake --build "$work/build-$name" -j "$jobs" >"$work/$name-build.log" 2>&1 &&
    cmake --install "$work/build-$name" >>"$work/$name-build.log" 2>&1 || {
    tail -40 "$work/$name-build.log" >&2
    echo "dependencies.sh: building $name failed (log: $work/$name-build.log)" >&2
    exit 1
  }
  echo "built $name ($((SECONDS - started)) s)" >&2
}

# zlib: its library sources compiled into the plain static libz.a.
zlib=$(unpack zlib)
(
  cd "$zlib"
  for source in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
    inflate inftrees trees uncompr zutil; do
    x86_64-w64-mingw32-gcc-posix -O2 -Wa,-muse-unaligned-vector-move -c "$source.c" || exit 1
  done
  x86_64-w64-mingw32-ar rcs libz.a ./*.o
) >"$work/zlib-build.log" 2>&1 || {
  tail -20 "$work/zlib-build.log" >&2
  echo "dependencies.sh: building zlib failed" >&2
  exit 1
}
mkdir -p "$prefix/include" "$prefix/lib"
cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
cp "$zlib/libz.a" "$prefix/lib/"
echo "built zlib ($((SECONDS - started)) s)" >&2

cmake_build "$(unpack libpng1.6)" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix"
cmake_build "$(unpack libjpeg-turbo)" libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON
cmake_build "$(unpack highway)" highway -DBUILD_SHARED_LIBS=OFF -DHWY_ENABLE_TESTS=OFF \
  -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_CONTRIB=OFF -DHWY_ENABLE_INSTALL=ON

# qtbase with the libraries above instead of its bundled copies, so that one libpng and
# one zlib are linked. JPEG goes through libjpeg-turbo directly, so Qt reads none.
# OpenGL stays (the Windows plugin needs it in 6.4); tablets need wintab, which Debian
# leaves out.
cmake_build "$(unpack qt6-base)" qtbase -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DBUILD_SHARED_LIBS=OFF \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF \
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_system_zlib=ON -DFEATURE_system_png=ON \
  -DFEATURE_jpeg=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_sql_sqlite=OFF

# The sources and licences stay beside the libraries: the Windows program ships the
# licences, and its sources, which a static Qt must come with so that it can be relinked.
mkdir -p "$prefix/src" "$prefix/licenses"
for package in "${packages[@]}"; do
  cp "$work/src/${package}"_*.dsc "$work/src/${package}"_*.tar.* "$prefix/src/"
  source=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -1)
  mkdir -p "$prefix/licenses/$package"
  cp "$source/debian/copyright" "$prefix/licenses/$package/copyright"
  for notice in LICENSE LICENSE.md README.ijg LICENSES/LGPL-3.0-only.txt LICENSES/GPL-3.0-only.txt \
    LICENSES/GPL-2.0-only.txt; do
    if [ -f "$source/$notice" ]; then
      cp "$source/$notice" "$prefix/licenses/$package/"
    fi
  done
done
rm -rf "$work"
echo "$((SECONDS - started))" >"$prefix/.build-seconds"
touch "$prefix/.complete"
echo "$prefix"
