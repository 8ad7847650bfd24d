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

# apt-get source needs a deb-src list; one of our own leaves the system's set-up alone.
apt_state=$cache/apt
apt_options=(-o "Dir::Etc::SourceList=$apt_state/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache" -o APT::Sandbox::User=root)
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
uris=$(grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{ print $2 }' |
  sort -u || true)
[ -n "$uris" ] || uris=$(awk '$1 == "deb" { print $2 }' /etc/apt/sources.list 2>/dev/null | sort -u)
: >"$apt_state/sources.list"
for uri in $uris; do
  case $uri in
    *security*) echo "deb-src $uri bookworm-security main" ;;
    *) printf 'deb-src %s bookworm main\ndeb-src %s bookworm-updates main\n' "$uri" "$uri" ;;
  esac >>"$apt_state/sources.list"
done
apt-get "${apt_options[@]}" -qq update || {
  echo "highway_source.sh: Debian's package lists cannot be fetched" >&2
  exit 1
}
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
