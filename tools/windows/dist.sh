#!/usr/bin/env bash
# Lays out what is given to a modder from a Windows build: the two programs, stripped,
# the licences of everything linked into them, and, for the relinking that a static Qt's
# licence (LGPL 3) allows, the sources of this program and of every library with the
# command that builds them again.
#   tools/windows/dist.sh BUILD_FOLDER DEPENDENCIES_FOLDER
set -euo pipefail
build=$1 deps=$2
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/../.." && pwd)
dist=$build/dist

rm -rf "$dist"
mkdir -p "$dist/licenses" "$dist/source"
for program in zev-creator zev-render; do
  x86_64-w64-mingw32-strip -o "$dist/$program.exe" "$build/$program.exe"
done
cp -r "$deps/licenses/." "$dist/licenses/"
cp "$here/NOTICE.txt" "$dist/NOTICE.txt"

# This program's sources as committed, with what is not committed yet when built from a
# work tree, so that the archive builds exactly these programs.
if command -v git >/dev/null && git -C "$checkout" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$checkout" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - --transform 's|^|zev-creator/|' -czf - 2>/dev/null) \
    >"$dist/source/zev-creator.tar.gz"
else
  tar -C "$checkout" --exclude='./build*' --exclude=./.git --transform 's|^\.|zev-creator|' \
    -czf "$dist/source/zev-creator.tar.gz" .
fi
cp "$deps/src/"* "$dist/source/"
echo "=== $dist: $(du -h "$dist/zev-creator.exe" | cut -f1) zev-creator.exe," \
  "$(du -h "$dist/zev-render.exe" | cut -f1) zev-render.exe"
