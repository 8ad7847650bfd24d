#!/usr/bin/env bash
# Fetches and unpacks Debian's source package of Highway, the SIMD library, in the
# version of the installed libhwy-dev, once per version, into a folder of the cache.
# The program's build compiles it into a static library (ZEV_HIGHWAY_SOURCE in
# CMakeLists.txt), which only links what the program calls. Prints the source folder.
#   tools/highway_source.sh CACHE_FOLDER
set -euo pipefail
cache=$1
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
version=$(dpkg-query -W -f='${Version}' libhwy-dev)
folder=$cache/highway-$version
if [ -f "$folder/.complete" ]; then
  echo "$folder/source"
  exit 0
fi

apt_state=$cache/apt
# shellcheck source=debian_sources.sh
source "$(dirname "$0")/debian_sources.sh"
prepare_apt highway_source.sh
rm -rf "$folder"
mkdir -p "$folder/package"
(cd "$folder/package" && apt-get "${apt_options[@]}" -qq source --download-only "highway=$version" &&
  dpkg-source -x --no-check ./*.dsc "$folder/source") >"$folder/fetch.log" 2>&1 || {
  tail -20 "$folder/fetch.log" >&2
  echo "highway_source.sh: cannot fetch or unpack the source package highway $version" >&2
  exit 1
}
touch "$folder/.complete"
echo "$folder/source"
