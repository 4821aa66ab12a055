#!/usr/bin/python3
"""Writes and reads layered icon project files with nothing but struct, as an outside check of
the program's reader and writer.

  icpr_tool.py write OUT FLAG SCRATCH   images made by icotool -c, layers from a fixed table
  icpr_tool.py read IN                  the file's fields (an animation's title and artist too)

Both print the fields as JSON: flag, images (entry bytes, data SHA-1, hot spot), stacks (layers
with size, pixels top row first as 0xAARRGGBB, name and properties) and the extension bytes.
"""
import hashlib
import json
import os
import struct
import subprocess
import sys

from PIL import Image
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from filetext import file_text  # noqa: E402

MAGIC = b"\xb7ICP"


def compact_string(text):
    data = text.encode("cp1252")
    n = len(data)
    if n <= 251:
        head = bytes([n])
    elif n <= 65535:
        head = b"\xfc" + struct.pack("<H", n)
    else:
        head = b"\xfe" + struct.pack("<i", n)
    return head + data




def read_compact_string(data, pos):
    first = data[pos]
    pos += 1
    if first <= 251:
        n = first
    elif first == 0xFC:
        n = struct.unpack_from("<H", data, pos)[0]
        pos += 2
    elif first == 0xFE:
        n = struct.unpack_from("<i", data, pos)[0]
        pos += 4
    else:
        raise ValueError("unexpected compact length")
    return file_text(data[pos:pos + n]), pos + n


def layer_pixel(seed, x, y):
    b, g, r = (x * 10 + seed) & 255, (y * 20) & 255, ((x + y) * 5 + seed) & 255
    a = 255 if (x + y + seed) % 3 else 0x40
    return (a << 24) | (r << 16) | (g << 8) | b


LAYERS = [
    # one stack per image; top layer first
    [
        dict(w=3, h=2, seed=1, name="Top", transparency=0, shadowOpacity=0, posX=0, posY=0, reserved=0, hidden=False),
        dict(w=4, h=4, seed=7, name="Schatten \u00e4", transparency=127, shadowOpacity=90, shiftX=-250, shiftY=400,
             shadowSize=3, posX=-2, posY=5, reserved=12345, hidden=True),
    ],
    [],
]


def make_images(scratch):
    pngs = []
    for i, (size, mode) in enumerate([(16, "RGBA"), (24, "RGBA")]):
        im = Image.new(mode, (size, size))
        im.putdata([((x * 13 + i * 50) & 255, (y * 9) & 255, 200, 255 if (x + y) % 5 else 0)
                    for y in range(size) for x in range(size)])
        path = os.path.join(scratch, "img%d.png" % i)
        im.save(path)
        pngs.append(path)
    ico = os.path.join(scratch, "made.ico")
    # The second image stays PNG data inside the icon.
    subprocess.run(["icotool", "-c", "-o", ico, pngs[0], "-r", pngs[1]], check=True)
    data = open(ico, "rb").read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        entry = data[6 + 16 * i:6 + 16 * i + 12]
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append((entry, data[offset:offset + size]))
    return images


def write(out, flag, scratch):
    images = make_images(scratch)
    hot = [(3, 4), (0, 0)] if flag else [(0, 0), (0, 0)]
    body = bytearray(MAGIC + bytes([flag]) + struct.pack("<i", len(images)))
    desc = dict(flag=flag, images=[], stacks=[], extension="")
    for (entry, data), (hx, hy) in zip(images, hot):
        body += b"\x0c" + entry + data
        if flag:
            body += struct.pack("<hh", hx, hy)
        desc["images"].append(dict(entry=entry.hex(), sha1=hashlib.sha1(data).hexdigest(), hx=hx, hy=hy))
    body += struct.pack("<i", len(LAYERS))
    for stack in LAYERS:
        body += struct.pack("<i", len(stack))
        layers = []
        for L in stack:
            w, h = L["w"], L["h"]
            pixels = [[layer_pixel(L["seed"], x, y) for x in range(w)] for y in range(h)]
            body += struct.pack("<BBii", 0, 32, w, h)
            for y in reversed(range(h)):
                for x in range(w):
                    body += struct.pack("<I", pixels[y][x])
            body += struct.pack("<BB", L["transparency"], L["shadowOpacity"])
            if L["shadowOpacity"]:
                body += struct.pack("<iiB", L["shiftX"], L["shiftY"], L["shadowSize"])
            body += struct.pack("<ii", L["posX"], L["posY"]) + compact_string(L["name"])
            body += struct.pack("<iB", L["reserved"], 1 if L["hidden"] else 0)
            layers.append(layer_desc(L, pixels))
        desc["stacks"].append(layers)
    if flag:
        ext = b"\x00\x00\x00\x00" if flag == 1 else compact_string("Title") + struct.pack("<iii", 8, 60, 0) + bytes(4)
        body += struct.pack("<i", len(ext)) + ext
        desc["extension"] = ext.hex()
    open(out, "wb").write(body)
    print(json.dumps(desc, sort_keys=True))


def layer_desc(L, pixels):
    shadow = L["shadowOpacity"] != 0
    return dict(w=L["w"], h=L["h"], pixels=[p for row in pixels for p in row], name=L["name"],
                transparency=L["transparency"], shadowOpacity=L["shadowOpacity"],
                shiftX=L.get("shiftX", 0) if shadow else 0, shiftY=L.get("shiftY", 0) if shadow else 0,
                shadowSize=L.get("shadowSize", 0) if shadow else 0, posX=L["posX"], posY=L["posY"],
                reserved=L["reserved"], hidden=bool(L["hidden"]))


def read(path):
    data = open(path, "rb").read()
    assert data[:4] == MAGIC, "no project magic"
    flag = data[4]
    (n,) = struct.unpack_from("<i", data, 5)
    pos = 9
    desc = dict(flag=flag, images=[], stacks=[], extension="")
    for _ in range(n):
        kind = data[pos]
        pos += 1
        assert kind == 12, "image without data"
        entry = data[pos:pos + 12]
        (size,) = struct.unpack_from("<I", entry, 8)
        image = data[pos + 12:pos + 12 + size]
        pos += 12 + size
        hx = hy = 0
        if flag:
            hx, hy = struct.unpack_from("<hh", data, pos)
            pos += 4
        desc["images"].append(dict(entry=entry.hex(), sha1=hashlib.sha1(image).hexdigest(), hx=hx, hy=hy))
    (m,) = struct.unpack_from("<i", data, pos)
    pos += 4
    for _ in range(m):
        (count,) = struct.unpack_from("<i", data, pos)
        pos += 4
        layers = []
        for _ in range(count):
            version, bits, w, h = struct.unpack_from("<BBii", data, pos)
            assert version == 0 and bits == 32
            pos += 10
            rows = [list(struct.unpack_from("<%dI" % w, data, pos + 4 * w * r)) for r in range(h)]
            pos += 4 * w * h
            L = dict(w=w, h=h)
            L["transparency"], L["shadowOpacity"] = struct.unpack_from("<BB", data, pos)
            pos += 2
            if L["shadowOpacity"]:
                L["shiftX"], L["shiftY"], L["shadowSize"] = struct.unpack_from("<iiB", data, pos)
                pos += 9
            L["posX"], L["posY"] = struct.unpack_from("<ii", data, pos)
            pos += 8
            L["name"], pos = read_compact_string(data, pos)
            L["reserved"], hidden = struct.unpack_from("<iB", data, pos)
            L["hidden"] = hidden != 0
            pos += 5
            top_first = list(reversed(rows))
            layers.append(layer_desc(L, top_first))
        desc["stacks"].append(layers)
    if flag:
        (length,) = struct.unpack_from("<i", data, pos)
        desc["extension"] = data[pos + 4:pos + 4 + length].hex()
        if flag == 4:
            # An animation: its title and artist lead the extension.
            desc["title"], at = read_compact_string(data, pos + 4)
            desc["artist"], _ = read_compact_string(data, at)
        pos += 4 + length
    assert pos == len(data), "bytes left over"
    print(json.dumps(desc, sort_keys=True))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    else:
        read(sys.argv[2])
