#!/usr/bin/python3
# Writes view-{1,4,8,24,32}bit.ico: 20 x 16 icons of the 16-pixel music folder with four columns
# at the right that show what the view must draw exactly. Below 32 bits: column 16 transparent,
# 17 inverted (mask white, colour white), 18 a transparent pixel whose colour is red (black in
# 1 bit), 19 inverted and transparent in turn. 32 bits: columns of alpha 0, 64, 128 and 200.
# The ICO bytes are written here by hand (Pillow alone cannot store inverted pixels).
import struct
import sys
from pathlib import Path

from PIL import Image

HERE = Path(__file__).resolve().parent
W, H = 20, 16


def picture():
    folder = Image.open(HERE.parent / "icons" / "adwaita-folder-music-16.png").convert("RGBA")
    px = {}
    for y in range(H):
        for x in range(W):
            if x < 16:
                r, g, b, a = folder.getpixel((x, y))
                px[x, y] = ("colour", (r, g, b)) if a >= 128 else ("transparent", (0, 0, 0))
            elif x == 16:
                px[x, y] = ("transparent", (0, 0, 0))
            elif x == 17:
                px[x, y] = ("inverted", (255, 255, 255))
            elif x == 18:
                px[x, y] = ("transparent", (255, 0, 0))
            else:
                px[x, y] = ("inverted", (255, 255, 255)) if y % 2 == 0 else ("transparent", (0, 0, 0))
    return folder, px


def row_bytes(bits):
    return ((W * bits + 31) // 32) * 4


def pack_rows(values, bits):
    out = bytearray()
    for y in reversed(range(H)):  # bottom-up
        row = bytearray(row_bytes(bits))
        for x in range(W):
            v = values[x, y]
            if bits == 1:
                row[x // 8] |= v << (7 - x % 8)
            elif bits == 4:
                row[x // 2] |= v << (4 if x % 2 == 0 else 0)
            elif bits == 8:
                row[x] = v
            elif bits == 24:
                row[3 * x:3 * x + 3] = bytes((v[2], v[1], v[0]))
            else:
                row[4 * x:4 * x + 4] = bytes((v[2], v[1], v[0], v[3]))
        out += row
    return out


def nearest(palette, rgb):
    return min(range(len(palette)), key=lambda i: sum((palette[i][c] - rgb[c]) ** 2 for c in range(3)))


def write_ico(path, bits, xor_values, mask, palette):
    header = struct.pack("<IiiHHIIiiII", 40, W, 2 * H, 1, bits, 0, 0, 0, 0, len(palette), 0)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    data = header + pal + pack_rows(xor_values, bits) + pack_rows(mask, 1)
    entry = struct.pack("<BBBBHHII", W, H, len(palette) if bits < 8 else 0, 0, 1, bits, len(data), 6 + 16)
    path.write_bytes(struct.pack("<HHH", 0, 1, 1) + entry + data)


def main():
    folder, px = picture()
    mask = {k: 0 if kind == "colour" else 1 for k, (kind, _) in px.items()}
    for bits, colours in ((1, 0), (4, 13), (8, 200)):
        if bits == 1:
            palette = [(0, 0, 0), (255, 255, 255)]
        else:
            rgb = Image.new("RGB", (16, 16))
            rgb.paste(folder.convert("RGB"))
            q = rgb.quantize(colors=colours)
            flat = q.getpalette()[:3 * colours]
            palette = [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]
            palette += [(0, 0, 0), (255, 255, 255), (255, 0, 0)]
        values = {}
        for k, (kind, c) in px.items():
            if bits == 1:
                lum = (c[0] * 299 + c[1] * 587 + c[2] * 114) // 1000
                values[k] = 1 if (kind == "inverted" or (kind == "colour" and lum >= 128)) else 0
            else:
                values[k] = nearest(palette, c)
        write_ico(HERE / f"view-{bits}bit.ico", bits, values, mask, palette)
    values = {k: c for k, (kind, c) in px.items()}
    write_ico(HERE / "view-24bit.ico", 24, values, mask, [])
    alphas = {16: 0, 17: 64, 18: 128, 19: 200}
    colours = {16: (0, 0, 255), 17: (255, 0, 0), 18: (0, 0, 255), 19: (0, 160, 0)}
    values = {}
    for (x, y) in px:
        if x < 16:
            values[x, y] = folder.getpixel((x, y))
        else:
            values[x, y] = colours[x] + (alphas[x],)
    mask32 = {k: 1 if values[k][3] == 0 else 0 for k in values}
    write_ico(HERE / "view-32bit.ico", 32, values, mask32, [])
    return 0


if __name__ == "__main__":
    sys.exit(main())
