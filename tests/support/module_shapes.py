#!/usr/bin/python3
"""Windows modules of every shape a library reads, made by outside tools, and what wrestool reads
from each of them: the oracle the open roads are compared with.

  module_shapes.py build FOLDER   makes the modules in FOLDER (each in a folder of its own,
                                  anything there before removed) and, last, FOLDER/shapes.json: a
                                  JSON list of name, path, kind ("icons", "cursors" or "raw"),
                                  bits (16, 32 or 64), size and what the oracle below reads from
                                  the module ("groups", or for the raw module "raw"). The build
                                  runs it once (the target module_shapes); the tests read the list
  module_shapes.py oracle FILE    prints what wrestool reads from FILE as JSON: its groups, in
                                  the order the module lists them: name, images and, for cursors,
                                  hot spots. An image is the image resource the group's entry
                                  names, as wrestool extracts it, as long as the entry counts (a
                                  16-bit module rounds its resources up to its alignment unit); a
                                  cursor's without its hot spot
  module_shapes.py raw FILE       prints the images of FILE's bitmap resources, in file order, as
                                  JSON: base64 of each image's bytes (its bitmap's own size)
  module_shapes.py hide-images FILE [first]
                                  makes the icon groups of the PE module FILE name images it does
                                  not hold, in place: its icon type entry is renamed a bitmap one
                                  (every group's images gone), or with "first" the entries of the
                                  first group its directory lists name image numbers it lacks

The pictures are ImageMagick's, the icon and cursor files icotool's. PE32 and PE32+ modules are
linked by mingw-w64 (windres and gcc), their resources after an initialized data section of the
size's padding. 16-bit (NE) modules are laid out here, byte by byte: the first group's images,
a padding resource, the other images, then every group directory at the end of the file. The raw
module is a 16-bit icon module whose images are typed as bitmaps, so that only a scan of the
bytes finds them. Each shape comes twice: "mid" holds data past the first 64 KiB and is under
1 MB, "large" is over 1 MB.
"""
import base64
import json
import os
import re
import shutil
import struct
import subprocess
import sys

SIZES = {"mid": 96 * 1024, "large": 1300 * 1024}
ICON_NAMES = ["ALPHA", "BETA", "GAMMA"]
CURSOR_NAMES = ["POINT", "HAND", "WAIT"]


def run(*args, cwd=None):
    subprocess.run(list(args), check=True, cwd=cwd, stdout=subprocess.DEVNULL)


def picture(path, side, seed, colours=None):
    args = ["convert-im6.q16", "-seed", str(seed), "-size", "%dx%d" % (side, side), "plasma:fractal"]
    if colours:
        args += ["-colors", str(colours)]
    else:
        # Alpha from clear to opaque across the picture.
        args += ["(", "-size", "%dx%d" % (side, side), "gradient:white-black", ")", "-alpha", "off",
                 "-compose", "CopyOpacity", "-composite"]
    run(*(args + ["PNG32:" + path]))


def make_pictures(folder):
    """The icon and cursor files of the groups: three of each."""
    icons, cursors = [], []
    for g in range(3):
        pngs = []
        for k, (side, colours) in enumerate([(16, 16), (32, None), (48, 200)]):
            png = os.path.join(folder, "i%d-%d.png" % (g, k))
            picture(png, side, 10 * g + k + 1, colours)
            pngs.append(png)
        ico = os.path.join(folder, "i%d.ico" % g)
        args = ["icotool", "-c", "-o", ico] + pngs
        if g == 1:
            big = os.path.join(folder, "i%d-big.png" % g)
            picture(big, 256, 99)
            args += ["-r", big]
        run(*args)
        icons.append(ico)
        curs = []
        for k, side in enumerate([32, 48]):
            png = os.path.join(folder, "c%d-%d.png" % (g, k))
            picture(png, side, 50 + 10 * g + k)
            curs.append(png)
        cur = os.path.join(folder, "c%d.cur" % g)
        run("icotool", "-c", "--cursor", "-X", str(g + 1), "-Y", str(2 * g + 3), "-o", cur, *curs)
        cursors.append(cur)
    return icons, cursors


def icon_file_images(data):
    """The images of an icon or cursor file's bytes: (directory entry, bytes)."""
    _, _, count = struct.unpack_from("<HHH", data, 0)
    out = []
    for i in range(count):
        entry = data[6 + 16 * i:22 + 16 * i]
        size, offset = struct.unpack_from("<II", entry, 8)
        out.append((entry, data[offset:offset + size]))
    return out


# ---- 16-bit modules ------------------------------------------------------------------------

def align(data, unit):
    return data + b"\0" * (-len(data) % unit)


def ne_module(path, groups, cursors, pad, shift, image_type=None):
    """groups: per group, its file's (entry, bytes) images. Numbered images, named groups."""
    images = []  # (resource bytes, directory entry of the group)
    directories = []
    for g, files in enumerate(groups):
        entries = []
        for entry, data in files:
            images.append(data if not cursors else entry[4:8] + data)
            number = len(images)
            w, h, colours, _, planes, bits, size, _ = struct.unpack("<BBBBHHII", entry)
            if cursors:
                # Width, height of both masks, planes, depth, bytes with the hot spot, number.
                depth = bitcount_of(data)
                entries.append(struct.pack("<HHHHIH", w or 256, 2 * (h or 256), 1, depth, size + 4, number))
            else:
                entries.append(struct.pack("<BBBBHHIH", w, h, colours, 0, planes, bits, size, number))
        directories.append(struct.pack("<HHH", 0, 2 if cursors else 1, len(entries)) + b"".join(entries))
    names = ICON_NAMES if not cursors else CURSOR_NAMES
    image_type = image_type or (0x8001 if cursors else 0x8003)
    group_type = 0x800C if cursors else 0x800E

    ne = 0x80
    rsrc = 0x40  # from the NE header
    # The resource table: shift, the images', the padding's and the groups' records, the end, the
    # names; then the resident names.
    table_size = 2 + (8 + 12 * len(images)) + (8 + 12) + (8 + 12 * len(groups)) + 2
    name_offsets, strings = [], b""
    for n in names[:len(groups)]:
        name_offsets.append(table_size + len(strings))
        strings += bytes([len(n)]) + n.encode()
    strings += b"\0"
    resident = b"\x05SHAPE\0\0\0"
    head_size = ne + rsrc + table_size + len(strings) + len(resident)

    unit = 1 << shift
    body = bytearray(align(b"\0" * head_size, unit))
    places = {}

    def place(key, data):
        nonlocal body
        body = bytearray(align(bytes(body), unit))
        places[key] = (len(body) >> shift, (len(data) + unit - 1) >> shift)
        body += data

    first = len(groups[0])
    for i in range(first):
        place(("image", i), images[i])
    place(("pad", 0), b"\x5A" * pad)
    for i in range(first, len(images)):
        place(("image", i), images[i])
    for g, d in enumerate(directories):
        place(("group", g), d)
    body = bytearray(align(bytes(body), unit))

    table = struct.pack("<H", shift)

    def record(type_id, items):
        out = struct.pack("<HHI", type_id, len(items), 0)
        for key, ident in items:
            offset, length = places[key]
            out += struct.pack("<HHHHHH", offset, length, 0x1C30, ident, 0, 0)
        return out

    table += record(image_type, [(("image", i), 0x8000 | (i + 1)) for i in range(len(images))])
    table += record(0x800A, [(("pad", 0), 0x8001)])
    table += record(group_type, [(("group", g), name_offsets[g]) for g in range(len(groups))])
    table += b"\0\0" + strings
    assert len(table) == table_size + len(strings)

    header = bytearray(64)
    header[0:2] = b"NE"
    header[2] = 5
    resident_at = rsrc + len(table)
    imports_at = resident_at + len(resident) - 1
    struct.pack_into("<H", header, 0x04, imports_at)        # entry table (empty)
    struct.pack_into("<H", header, 0x0C, 0x8000)            # a library module
    struct.pack_into("<H", header, 0x22, rsrc)              # segment table (no segments)
    struct.pack_into("<H", header, 0x24, rsrc)              # resource table
    struct.pack_into("<H", header, 0x26, resident_at)       # resident names
    struct.pack_into("<H", header, 0x28, imports_at)        # module references (none)
    struct.pack_into("<H", header, 0x2A, imports_at)        # imported names (none)
    struct.pack_into("<I", header, 0x2C, 0)                 # no nonresident names
    struct.pack_into("<H", header, 0x32, shift)
    struct.pack_into("<H", header, 0x34, len(images) + 1 + len(groups))
    header[0x36] = 2                                        # Windows
    mz = bytearray(ne)
    mz[0:2] = b"MZ"
    struct.pack_into("<I", mz, 60, ne)
    head = bytes(mz) + bytes(header) + table + resident
    body[0:len(head)] = head
    with open(path, "wb") as f:
        f.write(bytes(body))


def bitcount_of(data):
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return 32
    return struct.unpack_from("<H", data, 14)[0]


# ---- 32- and 64-bit modules ----------------------------------------------------------------

def pe_module(folder, path, bits, files, cursors, pad):
    names = CURSOR_NAMES if cursors else ICON_NAMES
    # A named group, a numbered one, a named one: the directory lists names first.
    idents = [names[0], "7", names[2]]
    rc = "LANGUAGE 9, 1\n"
    for ident, f in zip(idents, files):
        rc += '%s %s "%s"\n' % (ident, "CURSOR" if cursors else "ICON", os.path.basename(f))
    base = os.path.splitext(path)[0]
    open(base + ".rc", "w").write(rc)
    open(base + ".c", "w").write(
        "char padding[%d] = {1};\n__declspec(dllexport) int pick(int i) { return padding[i]; }\n" % pad)
    tools = "i686-w64-mingw32-" if bits == 32 else "x86_64-w64-mingw32-"
    run(tools + "windres", "-I", folder, base + ".rc", "-O", "coff", "-o", base + ".o")
    run(tools + "gcc", "-shared", "-s", base + ".c", base + ".o", "-o", path)


def build(folder):
    # A scan of a shape's folder must find that shape alone: nothing of an older build stays.
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    pictures = os.path.join(folder, "pictures")
    os.makedirs(pictures, exist_ok=True)
    icons, cursors = make_pictures(pictures)
    icon_images = [icon_file_images(open(f, "rb").read()) for f in icons]
    cursor_images = [icon_file_images(open(f, "rb").read()) for f in cursors]
    # The raw module's images are bitmaps: a scan finds those as they are stored.
    raw_images = [[(e, d) for e, d in files if not d.startswith(b"\x89PNG")] for files in icon_images]
    shapes = []
    for size_name, pad in SIZES.items():
        def add(name, kind, bits, make, ext):
            sub = os.path.join(folder, "%s-%s" % (name, size_name))
            os.makedirs(sub, exist_ok=True)
            path = os.path.join(sub, "%s-%s.%s" % (name, size_name, ext))
            make(path)
            shapes.append({"name": "%s-%s" % (name, size_name), "path": path, "kind": kind, "bits": bits,
                           "size": os.path.getsize(path)})
        for bits in (32, 64):
            add("pe%d-icons" % bits, "icons", bits,
                lambda p, b=bits: pe_module(pictures, p, b, icons, False, pad), "dll")
            add("pe%d-cursors" % bits, "cursors", bits,
                lambda p, b=bits: pe_module(pictures, p, b, cursors, True, pad), "dll")
        shift = 4 if size_name == "mid" else 9
        add("ne-icons", "icons", 16, lambda p: ne_module(p, icon_images, False, pad, shift), "icl")
        add("ne-cursors", "cursors", 16, lambda p: ne_module(p, cursor_images, True, pad, shift), "cl")
        add("raw", "raw", 16, lambda p: ne_module(p, raw_images, False, pad, shift, 0x8002), "icl")
    for s in shapes:
        low = 64 * 1024 if s["name"].endswith("mid") else 1024 * 1024
        high = 1024 * 1024 if s["name"].endswith("mid") else 1 << 40
        assert low < s["size"] < high, s
        if s["kind"] == "raw":
            s["raw"] = raw_images_of(s["path"])
        else:
            s["groups"] = groups_of(s["path"])
    # Written whole under another name first: a list that exists names every shape.
    manifest = os.path.join(folder, "shapes.json")
    with open(manifest + ".part", "w") as f:
        json.dump(shapes, f)
    os.replace(manifest + ".part", manifest)


# ---- the oracle ------------------------------------------------------------------------------

LISTING = re.compile(r"--type=(\S+) --name=(\S+)(?: --language=(\S+))? \[.*offset=0x([0-9a-fA-F]+)")


def wrestool(*args):
    # The size a 16-bit module rounds its resources to is told on the error output.
    return subprocess.run(["wrestool"] + list(args), check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout


def unquote(text):
    return text[1:-1] if len(text) >= 2 and text[0] == "'" and text[-1] == "'" else text


def listing(path):
    out = []
    for line in wrestool("-l", path).decode("latin-1").splitlines():
        m = LISTING.search(line)
        if m:
            out.append((unquote(m.group(1)), unquote(m.group(2)), m.group(3), int(m.group(4), 16)))
    return out


def extract(path, kind, name, language, raw=False):
    args = ["-x"] + (["--raw"] if raw else []) + ["-t", kind, "-n", name if name.isdigit() else "+" + name]
    if language:
        args += ["-L", language]
    return wrestool(*(args + [path]))


def groups_of(path):
    listed = listing(path)
    groups = []
    for kind, name, language, _ in listed:
        if kind not in ("12", "14"):
            continue
        directory = extract(path, kind, name, language, raw=True)
        (count,) = struct.unpack_from("<H", directory, 4)
        images, hotspots = [], []
        for k in range(count):
            size, number = struct.unpack_from("<IH", directory, 6 + 14 * k + 8)
            image_kind = "1" if kind == "12" else "3"
            languages = [x[2] for x in listed if x[0] == image_kind and x[1] == str(number)]
            data = extract(path, image_kind, str(number), languages[0] if languages else None, raw=True)
            if kind == "12":
                hotspots.append(list(struct.unpack_from("<HH", data, 0)))
                data = data[4:size]
            else:
                data = data[:size]
            images.append(base64.b64encode(data).decode())
        groups.append({"name": name, "images": images, "hotspots": hotspots})
    return groups


def oracle(path):
    print(json.dumps({"groups": groups_of(path)}))


def bitmap_size(data):
    """The bytes of an icon image stored as a bitmap: header, palette, colour and mask rows."""
    size, width, height, _, bits = struct.unpack_from("<IiiHH", data, 0)
    (used,) = struct.unpack_from("<I", data, 32)
    colours = used or (1 << bits if bits <= 8 else 0)
    rows = height // 2

    def row(b):
        return (width * b + 31) // 32 * 4

    return size + 4 * colours + rows * (row(bits) + row(1))


def raw_images_of(path):
    images = []
    for kind, name, language, _ in sorted((x for x in listing(path) if x[0] == "2"), key=lambda x: x[3]):
        data = extract(path, kind, name, language, raw=True)
        images.append(base64.b64encode(data[:bitmap_size(data)]).decode())
    return images


def raw(path):
    print(json.dumps({"raw": raw_images_of(path)}))


# ---- PE modules whose groups name images they do not hold ------------------------------------

def pe_resources(data):
    """The file offset of a PE module's resource section and a function from RVA to offset."""
    pe = struct.unpack_from("<I", data, 60)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "not a PE module"
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = []
    for i in range(sections):
        at = optional + optional_size + 40 * i
        size, address, _, raw = struct.unpack_from("<IIII", data, at + 8)
        table.append((address, max(size, 1), raw))

    def offset(r):
        for address, size, raw in table:
            if address <= r < address + size:
                return r - address + raw
        raise ValueError("RVA %x in no section" % r)
    return offset(rva), offset


def directory_entries(data, base, at):
    """(name or id, offset of its entry, data or subdirectory offset from base, is a directory)."""
    named, numbered = struct.unpack_from("<HH", data, at + 12)
    out = []
    for k in range(named + numbered):
        entry = at + 16 + 8 * k
        name, target = struct.unpack_from("<II", data, entry)
        out.append((name, entry, target & 0x7FFFFFFF, bool(target & 0x80000000)))
    return out


def hide_images(path, first_only):
    data = bytearray(open(path, "rb").read())
    base, offset = pe_resources(data)
    types = directory_entries(data, base, base)
    if not first_only:
        assert not any(t[0] == 2 for t in types), "the module has bitmaps already"
        icon = [t for t in types if t[0] == 3]
        assert icon, "no icon type"
        struct.pack_into("<I", data, icon[0][1], 2)
    else:
        groups = [t for t in types if t[0] == 14]
        assert groups and groups[0][3], "no icon groups"
        _, _, first, is_dir = directory_entries(data, base, base + groups[0][2])[0]
        assert is_dir
        _, _, leaf, _ = directory_entries(data, base, base + first)[0]
        rva, size = struct.unpack_from("<II", data, base + leaf)
        group = offset(rva)
        (count,) = struct.unpack_from("<H", data, group + 4)
        for k in range(count):
            struct.pack_into("<H", data, group + 6 + 14 * k + 12, 0x7F00 + k)
    open(path, "wb").write(bytes(data))


if __name__ == "__main__":
    if sys.argv[1] == "build":
        build(sys.argv[2])
    elif sys.argv[1] == "oracle":
        oracle(sys.argv[2])
    elif sys.argv[1] == "raw":
        raw(sys.argv[2])
    elif sys.argv[1] == "hide-images":
        hide_images(sys.argv[2], sys.argv[3:] == ["first"])
    else:
        sys.exit("usage: module_shapes.py build FOLDER | oracle FILE | raw FILE | hide-images FILE [first]")
