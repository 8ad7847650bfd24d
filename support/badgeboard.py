#!/usr/bin/env python3
"""badgeboard: the set widget. Packs an insignia set into a game mod.

It finds the sets that badgepress.py has converted into images/insignia/ (a set is
NAME_1.dds, NAME_2.dds and NAME_3.dds) and packs one into the mod archive ZEV-NAME.zip
in the working directory. The archive holds the three textures under
res/gui/maps/vehicles/decals/insignia/, stored without compression; it is written
under a temporary name and renamed into place when complete.

Usage: badgeboard.py [SET]
  With a display, and no SET, it opens a window that shows the sets one at a time with
  their three pictures; the arrow buttons (or the arrow keys) browse them and
  "Create mod" (or Enter) packs the one shown. Without sets, the window says how to
  add one and looks again on request. Closing the window (or Escape) ends the script.
  With SET it packs that set without asking which. Without a display it lists the sets
  on standard output and asks for a number or a name on standard input. When the mod
  exists already, both ask first whether to replace it; keeping it is the default.
  Where the mod was written is said in full.
Exit status: with the window, 0 when the user closes it, whether or not a mod was
made (a mod that cannot be made is reported in the window and on standard error);
on the terminal, 0 when a mod was written or the existing one kept, and 1 otherwise.
1 always means a failure. Textures are opened without blocking and taken only when
they are regular files whose header and length describe an uncompressed 32-bit
texture of at most MAX_PIXELS pixels, with the full length of every mipmap level its
header gives. Standard library only (tkinter for the window).
"""

import base64
import os
import re
import shutil
import stat
import struct
import sys
import tempfile
import time
import zipfile
import zlib
from pathlib import Path

SET_FOLDER = Path("images") / "insignia"
MOD_FOLDER = "res/gui/maps/vehicles/decals/insignia"
MOD_PREFIX = "ZEV-"
ARROWS = Path(__file__).resolve().parent / "images" / "gui"
WINDOW_TITLE = "ZEV Set Widget"

# The texture layout that badgepress.py writes: a 128-byte header ("DDS ", then the
# 124-byte header structure) and uncompressed 32-bit pixels, bytes B, G, R, A, of each
# level of the mipmap chain in turn (of the first level alone when the header gives no
# mipmap count, as earlier versions wrote).
DDS_MAGIC = b"DDS "
DDS_HEADER_SIZE = 128
DDSD_MIPMAPCOUNT = 0x20000
DDPF_RGB = 0x40
BGRA_MASKS = (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
# Larger textures are refused before their pixels are read, so that a damaged or
# hostile header cannot make the widget read, hold or pack more than 16 MB per texture.
# badgepress.py writes no larger ones.
MAX_PIXELS = 2048 * 2048
# A number typed at the prompt: plain ASCII digits, short enough to convert at once.
SET_NUMBER = re.compile(r"[0-9]{1,9}")
# Characters that some unpackers take as folder separators or refuse in file names.
UNSAFE_IN_ENTRY = re.compile(r'[\\/:*?"<>|\x00-\x1f\x7f]')


class PackError(Exception):
    pass


# ---------------------------------------------------------------- sets and mods

def find_dds_sets(folder=SET_FOLDER):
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


def texture_paths(name, folder=SET_FOLDER):
    return [folder / f"{name}_{n}.dds" for n in (1, 2, 3)]


def mod_file_name(name):
    return f"{MOD_PREFIX}{name}.zip"


def entry_name(name, n):
    """The archive entry of texture n of set `name`: always a plain relative path under
    MOD_FOLDER, whatever the name holds (separators, "..", characters that are not
    text), so that no unpacker puts it anywhere else."""
    text = name.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
    return f"{MOD_FOLDER}/{UNSAFE_IN_ENTRY.sub('_', text)}_{n}.dds"


def open_texture(path):
    """Opens `path` without blocking (a FIFO or a device never stalls the widget) and
    checks its header against its length. Returns (open file, width, height, stat)
    positioned at the pixels; raises PackError for anything but a texture as
    badgepress.py writes it."""
    flags = os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_BINARY", 0)
    texture = os.fdopen(os.open(path, flags), "rb")
    try:
        info = os.fstat(texture.fileno())
        if not stat.S_ISREG(info.st_mode):
            raise PackError(f"{path}: not a regular file")
        header = texture.read(DDS_HEADER_SIZE)
        if len(header) != DDS_HEADER_SIZE or header[:4] != DDS_MAGIC:
            raise PackError(f"{path}: not a DDS texture")
        size, header_flags, height, width = struct.unpack_from("<4I", header, 4)
        mipmaps = struct.unpack_from("<I", header, 28)[0] if header_flags & DDSD_MIPMAPCOUNT else 0
        flags, _, bits = struct.unpack_from("<3I", header, 80)
        masks = struct.unpack_from("<4I", header, 92)
        if size != 124 or not flags & DDPF_RGB or bits != 32 or masks != BGRA_MASKS:
            raise PackError(f"{path}: not an uncompressed 32-bit texture")
        if not (0 < width and 0 < height and width * height <= MAX_PIXELS):
            raise PackError(f"{path}: texture size {width} x {height} out of range "
                            f"(at most {MAX_PIXELS} pixels)")
        levels = max(1, mipmaps)
        if levels > max(width, height).bit_length():
            raise PackError(f"{path}: {levels} mipmap levels, more than a {width} x {height} "
                            "texture has")
        if info.st_size != DDS_HEADER_SIZE + texture_bytes(width, height, levels):
            raise PackError(f"{path}: pixel data does not match a {width} x {height} texture "
                            f"of {levels} level{'s' if levels > 1 else ''}")
        return texture, width, height, info
    except BaseException:
        texture.close()
        raise


def texture_bytes(width, height, levels):
    """The length of the pixels of the first `levels` levels of the mipmap chain."""
    return sum(4 * max(1, width >> k) * max(1, height >> k) for k in range(levels))


def pack_mod(name, folder=SET_FOLDER):
    """Writes ZEV-NAME.zip with the set's three textures; returns its path. Each texture
    is checked, and then copied from the file that was checked."""
    target = Path(mod_file_name(name))
    textures = []
    try:
        for source in texture_paths(name, folder):
            texture, _, _, info = open_texture(source)
            textures.append((texture, info))
        write_mod(name, target, textures)
    finally:
        for texture, _ in textures:
            texture.close()
    return target


def write_mod(name, target, textures):
    handle, temporary = tempfile.mkstemp(dir=".", prefix=".ZEV-", suffix=".zip")
    try:
        with os.fdopen(handle, "wb") as out, zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as mod:
            for n, (texture, info) in enumerate(textures, start=1):
                entry = zipfile.ZipInfo(entry_name(name, n), time.localtime(info.st_mtime)[:6])
                entry.external_attr = (info.st_mode & 0xFFFF) << 16
                entry.file_size = info.st_size
                texture.seek(0)
                with mod.open(entry, "w") as stored:
                    shutil.copyfileobj(texture, stored)
        os.chmod(temporary, 0o644)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise


# ---------------------------------------------------------------- pictures

def read_dds(path):
    """Returns (width, height, RGBA bytes) of the first level of an uncompressed 32-bit
    texture as badgepress.py writes it, read from the file that was checked. Raises
    PackError for anything else."""
    texture, width, height, _ = open_texture(path)
    with texture:
        bgra = texture.read(4 * width * height)
    if len(bgra) != 4 * width * height:
        raise PackError(f"{path}: pixel data does not match a {width} x {height} texture")
    rgba = bytearray(bgra)
    rgba[0::4], rgba[2::4] = bgra[2::4], bgra[0::4]
    return width, height, bytes(rgba)


def png_of(width, height, rgba):
    """An 8-bit RGBA PNG of the pixels (unfiltered rows), as Tk's photo images read it."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    stride = 4 * width
    raw = b"".join(b"\0" + rgba[y * stride:(y + 1) * stride] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 1))
            + chunk(b"IEND", b""))


# ---------------------------------------------------------------- terminal

def read_answer():
    """One line from standard input as text, whatever its bytes; None at end of input."""
    line = sys.stdin.buffer.readline(4096)
    if not line:
        return None
    return line.rstrip(b"\r\n").decode("utf-8", "surrogateescape")


def choose_set(names, given):
    """The set named on the command line, or the one picked on standard input."""
    if given is None:
        for number, name in enumerate(names, start=1):
            print(f"{number:3}  {name}")
        print("Set to pack (number or name): ", end="", flush=True)
        given = read_answer()
        if given is None:
            print()
            raise PackError("no set chosen")
    if SET_NUMBER.fullmatch(given) and 1 <= int(given) <= len(names):
        return names[int(given) - 1]
    if given in names:
        return given
    raise PackError(f"no set {given!r} under {SET_FOLDER}/")


def replace_wanted_on_terminal(target):
    """Asks whether to replace the existing mod; keeping it is the default, also at the
    end of input."""
    print(f"{Path.cwd() / target} exists already. Replace it? [y/N] ", end="", flush=True)
    answer = read_answer()
    if answer is None:
        print()
    return answer is not None and answer.strip().lower() in ("y", "yes")


def run_in_terminal(given):
    try:
        names = find_dds_sets()
        if not names:
            raise PackError(f"no insignia set under {SET_FOLDER}/ (run Create Set first)")
        name = choose_set(names, given)
        target = Path(mod_file_name(name))
        if os.path.lexists(target) and not replace_wanted_on_terminal(target):
            print(f"badgeboard: kept {Path.cwd() / target}; no mod written")
            return 0
        target = pack_mod(name)
    except (PackError, OSError) as error:
        print(f"badgeboard: {error}", file=sys.stderr)
        return 1
    print(f"badgeboard: wrote {Path.cwd() / target}")
    return 0


# ---------------------------------------------------------------- window

def no_sets_text(reason=None):
    folder = Path.cwd() / SET_FOLDER
    badgepress = Path(__file__).resolve().parent / "badgepress.py"
    found = f"Cannot look for sets: {reason}" if reason else f"No insignia set yet in\n{folder}"
    return (
        f"{found}\n\n"
        "Sets come from \"Create Set\" in ZEV creator: it saves a set's three pictures,\n"
        "NAME_1.png, NAME_2.png and NAME_3.png, and converts them into that folder.\n\n"
        "To add a set by hand, copy NAME_1.dds, NAME_2.dds and NAME_3.dds (uncompressed\n"
        "32-bit DDS textures) into that folder, or put the three 256 x 256 PNG pictures into\n"
        f"{Path.cwd()}\nand run there:  python \"{badgepress}\"\n"
        "Then press \"Look again\"."
    )


def display_available():
    if sys.platform.startswith("win") or sys.platform == "darwin":
        return True
    return bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))


class SetBoard:
    """The window: one set at a time, its three pictures, browsing and packing."""

    PICTURE_SIDE = 256

    def __init__(self, tk, root):
        self.tk, self.root = tk, root
        self.names, self.index = [], 0
        self.arrows = []  # Tk forgets a photo image that Python no longer holds
        self.shown = []
        root.title(WINDOW_TITLE)
        root.protocol("WM_DELETE_WINDOW", root.destroy)
        root.bind("<Escape>", lambda _: root.destroy())
        self.look_for_sets()

    def look_for_sets(self):
        try:
            self.names, reason = find_dds_sets(), None
        except OSError as error:
            self.names, reason = [], error
        if self.names:
            for child in self.root.winfo_children():
                child.destroy()
            self.build_browser()
            self.show()
        elif not self.root.winfo_children():
            self.build_no_sets_page(reason)

    def build_no_sets_page(self, reason):
        tk = self.tk
        tk.Label(self.root, text=no_sets_text(reason), justify="left", padx=16, pady=16).pack()
        buttons = tk.Frame(self.root, pady=12)
        buttons.pack()
        tk.Button(buttons, text="Look again", command=self.look_for_sets).pack(side="left", padx=6)
        tk.Button(buttons, text="Close", command=self.root.destroy).pack(side="left", padx=6)

    def arrow_button(self, parent, side, fallback, command):
        try:
            image = self.tk.PhotoImage(file=str(ARROWS / f"{side}-arrow.png"))
        except (self.tk.TclError, OSError):
            return self.tk.Button(parent, text=fallback, width=3, command=command)
        self.arrows.append(image)
        return self.tk.Button(parent, image=image, command=command)

    def build_browser(self):
        tk = self.tk
        top = tk.Frame(self.root, padx=12, pady=8)
        top.pack(fill="x")
        self.count = tk.Label(top, anchor="w")
        self.count.pack(side="left")
        self.title = tk.Label(top, font=("TkDefaultFont", 12, "bold"))
        self.title.pack(side="left", expand=True)
        self.mod_name = tk.Label(top, anchor="e")
        self.mod_name.pack(side="right")

        middle = tk.Frame(self.root, padx=8)
        middle.pack()
        self.arrow_button(middle, "left", "<", lambda: self.step(-1)).pack(side="left", padx=4)
        self.pictures = []
        for _ in (1, 2, 3):
            slot = tk.Frame(middle, width=self.PICTURE_SIDE, height=self.PICTURE_SIDE)
            slot.pack_propagate(False)
            slot.pack(side="left", padx=4, pady=4)
            label = tk.Label(slot, wraplength=self.PICTURE_SIDE - 8)
            label.pack(expand=True)
            self.pictures.append(label)
        self.arrow_button(middle, "right", ">", lambda: self.step(1)).pack(side="left", padx=4)

        bottom = tk.Frame(self.root, padx=12, pady=8)
        bottom.pack(fill="x")
        tk.Button(bottom, text="Create mod", underline=0, command=self.create_mod).pack(side="left")
        self.status = tk.Label(bottom, anchor="w", justify="left", wraplength=700)
        self.status.pack(side="left", padx=12, fill="x", expand=True)

        self.root.bind("<Left>", lambda _: self.step(-1))
        self.root.bind("<Right>", lambda _: self.step(1))
        self.root.bind("<Return>", lambda _: self.create_mod())
        self.root.bind("<Alt-c>", lambda _: self.create_mod())

    def step(self, by):
        self.index = (self.index + by) % len(self.names)
        self.status.config(text="", fg="black")
        self.show()

    def show(self):
        name = self.names[self.index]
        self.count.config(text=f"set {self.index + 1} of {len(self.names)}")
        self.title.config(text=name)
        self.mod_name.config(text=f"mod: {mod_file_name(name)}")
        self.shown = []
        for label, path in zip(self.pictures, texture_paths(name)):
            try:
                photo = self.photo_of(path)
            except (PackError, OSError, self.tk.TclError) as error:
                label.config(image="", text=f"cannot show {path.name}:\n{error}")
                continue
            self.shown.append(photo)
            label.config(image=photo, text="")

    def photo_of(self, path):
        width, height, rgba = read_dds(path)
        photo = self.tk.PhotoImage(data=base64.b64encode(png_of(width, height, rgba)), format="png")
        factor = -(-max(width, height) // self.PICTURE_SIDE)
        return photo.subsample(factor) if factor > 1 else photo

    def create_mod(self):
        name = self.names[self.index]
        target = Path.cwd() / mod_file_name(name)
        if os.path.lexists(target) and not self.replace_wanted(target):
            self.status.config(text=f"Kept {target}; no mod written.", fg="black")
            return
        try:
            pack_mod(name)
        except (PackError, OSError) as error:
            print(f"badgeboard: {error}", file=sys.stderr)
            self.status.config(text=f"Could not create the mod of set \"{name}\": {error}", fg="red3")
            return
        print(f"badgeboard: wrote {target}", flush=True)
        self.status.config(text=f"Wrote {target}", fg="dark green")

    def replace_wanted(self, target):
        """Asks whether to replace the existing mod; Keep (No) is the default, so that
        Enter or Escape keeps it."""
        from tkinter import messagebox
        return messagebox.askyesno(
            "Replace Mod?", f"The mod {target.name} exists already in\n{target.parent}\n\n"
            "Replace it with this set? No keeps it.", default=messagebox.NO, icon="warning",
            parent=self.root)


def run_window():
    """Shows the window until it is closed; None when no window can be opened."""
    try:
        import tkinter as tk
        root = tk.Tk()
    except Exception:  # no tkinter, or no display that Tk can open
        return None
    SetBoard(tk, root)
    root.mainloop()
    return 0


def main(argv):
    if len(argv) > 2:
        print("usage: badgeboard.py [SET]", file=sys.stderr)
        return 2
    if len(argv) == 2:
        return run_in_terminal(argv[1])
    if display_available():
        status = run_window()
        if status is not None:
            return status
    return run_in_terminal(None)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
