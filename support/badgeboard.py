#!/usr/bin/env python3
"""badgeboard: the set widget. Packs an insignia set into a game mod.

It lists the sets that badgepress.py has converted into images/insignia/ (a set is
NAME_1.dds, NAME_2.dds and NAME_3.dds) and packs the chosen one into the mod archive
ZEV-NAME.zip in the working directory. The archive holds the three textures under
res/gui/maps/vehicles/decals/insignia/, stored without compression; it is written
under a temporary name and renamed into place when complete.

Usage: badgeboard.py [SET]. Without SET it lists the sets on standard output and asks
for a number or a name on standard input. Standard library only. Exit status 0 when
the mod was written, 1 otherwise (the reason goes to standard error).
"""

import os
import sys
import tempfile
import zipfile
from pathlib import Path

SET_FOLDER = Path("images") / "insignia"
MOD_FOLDER = "res/gui/maps/vehicles/decals/insignia"
MOD_PREFIX = "ZEV-"
DDS_MAGIC = b"DDS "


class PackError(Exception):
    pass


def find_dds_sets(folder):
    """Names that have all three of NAME_1.dds, NAME_2.dds and NAME_3.dds in `folder`."""
    if not folder.is_dir():
        return []
    names = []
    for entry in sorted(os.listdir(folder)):
        if not entry.endswith("_1.dds"):
            continue
        name = entry[: -len("_1.dds")]
        if all((folder / f"{name}_{n}.dds").is_file() for n in (1, 2, 3)):
            names.append(name)
    return names


def choose_set(names, given):
    """The set named on the command line, or the one picked on standard input."""
    if given is None:
        for number, name in enumerate(names, start=1):
            print(f"{number:3}  {name}")
        print("Set to pack (number or name): ", end="", flush=True)
        given = sys.stdin.readline()
        if not given:
            print()
            raise PackError("no set chosen")
        given = given.rstrip("\n")
    if given.isdigit() and 1 <= int(given) <= len(names):
        return names[int(given) - 1]
    if given in names:
        return given
    raise PackError(f"no set {given!r} under {SET_FOLDER}/")


def pack_mod(name):
    """Writes ZEV-NAME.zip with the set's three textures; returns its path."""
    target = Path(f"{MOD_PREFIX}{name}.zip")
    sources = [SET_FOLDER / f"{name}_{n}.dds" for n in (1, 2, 3)]
    for source in sources:
        with open(source, "rb") as texture:
            if texture.read(len(DDS_MAGIC)) != DDS_MAGIC:
                raise PackError(f"{source}: not a DDS texture")
    handle, temporary = tempfile.mkstemp(dir=".", prefix="." + target.name)
    try:
        with os.fdopen(handle, "wb") as out, zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as mod:
            for source in sources:
                mod.write(source, f"{MOD_FOLDER}/{source.name}")
        os.chmod(temporary, 0o644)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
    return target


def main(argv):
    if len(argv) > 2:
        print("usage: badgeboard.py [SET]", file=sys.stderr)
        return 2
    try:
        names = find_dds_sets(SET_FOLDER)
        if not names:
            raise PackError(f"no insignia set under {SET_FOLDER}/ (run Create Set first)")
        target = pack_mod(choose_set(names, argv[1] if len(argv) == 2 else None))
    except (PackError, OSError) as error:
        print(f"badgeboard: {error}", file=sys.stderr)
        return 1
    print(f"badgeboard: wrote {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
