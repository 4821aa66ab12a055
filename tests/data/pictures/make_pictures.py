#!/usr/bin/python3
"""Writes the small picture files of the reader tests, each with one property real files have
and our readers once missed. Run from anywhere; the files land beside this script.

  pcx8.pcx          an 8-bit palette PCX, written by Pillow
  layer-zip.psd     one RGBA layer whose channels are deflated (compression 2), by ImageMagick
  layer-zipdelta.psd one RGBA layer stored as deflated row differences (compression 3), by hand
  alpha-last.psd    one deflated RGBA layer, its channels listed 0, 1, 2, -1 (transparency last)
                    in a layer section far smaller than its pixels, by hand
  lzw9.gif          one image whose LZW codes start at 10 bits (minimum code size 9), by hand
  lzw11i.gif        the same at minimum code size 11, interlaced, with codes that repeat strings
  key-high.png      1-bit grey whose tRNS key has bits above the depth (0x00FF), by hand
  grey-soft.png     grey with alpha, soft edges (partial alpha), written by Pillow
  os2-short.bmp     OS/2 1.x 8-bit with a 5-entry colour table, rows right after it, by hand
  table300.bmp      24-bit with a 300-entry colour table (biClrUsed 300) in place, by hand
  pad-short.bmp     8-bit, odd width, the file ends before the last row's padding, by hand
  grey12.tif        12-bit min-is-black grey, uncompressed, by hand
  cmyk16.tif        uncompressed CMYK of 16-bit inks, by ImageMagick
  o6-g4.tif         1-bit Group 4 with Orientation 6 (a quarter turn), by ImageMagick
  o3-grey.tif       8-bit grey with Orientation 3 (upside down), by ImageMagick
  o8-rgb.tif        24-bit RGB with Orientation 8, by ImageMagick
"""
import os
import struct
import subprocess
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def out(name):
    return os.path.join(HERE, name)


def rgba_picture(w, h):
    im = Image.new("RGBA", (w, h))
    for y in range(h):
        for x in range(w):
            im.putpixel((x, y), ((x * 37 + y * 11) % 256, (y * 53) % 256, (200 - x * 19) % 256,
                                 255 if (x + y) % 3 else 128))
    return im


def pcx():
    im = Image.new("P", (7, 5))
    im.putpalette([v for i in range(256) for v in ((i * 7) % 256, (i * 13) % 256, 255 - i)])
    for y in range(5):
        for x in range(7):
            im.putpixel((x, y), (x * 31 + y * 17) % 256)
    im.save(out("pcx8.pcx"))


def psd_zip():
    rgba_picture(6, 4).save(out("zip-source.png"))
    subprocess.run(["convert-im6.q16", out("zip-source.png"), "-compress", "zip", out("layer-zip.psd")], check=True)
    os.remove(out("zip-source.png"))


def psd_zip_delta():
    w, h = 6, 4
    # Opaque: the composite of a file with transparency holds its colours over white.
    im = rgba_picture(w, h)
    im.putalpha(255)
    planes = {c: bytes(im.getpixel((x, y))[c] for y in range(h) for x in range(w)) for c in range(4)}

    def delta(plane):
        rows = b""
        for y in range(h):
            row = plane[y * w:(y + 1) * w]
            rows += bytes([row[0]] + [(row[x] - row[x - 1]) % 256 for x in range(1, w)])
        return zlib.compress(rows)

    order = [(-1, 3), (0, 0), (1, 1), (2, 2)]
    data = {cid: delta(planes[band]) for cid, band in order}
    record = struct.pack(">iiiiH", 0, 0, h, w, 4)
    for cid, _ in order:
        record += struct.pack(">hI", cid, len(data[cid]) + 2)
    extra = struct.pack(">I", 0) + struct.pack(">I", 0) + b"\x00\x00\x00\x00"  # mask, ranges, name
    record += b"8BIMnorm" + bytes([255, 0, 1, 0]) + struct.pack(">I", len(extra)) + extra
    channels = b"".join(struct.pack(">H", 3) + data[cid] for cid, _ in order)
    info = struct.pack(">h", 1) + record + channels
    if len(info) % 2:
        info += b"\x00"
    layers = struct.pack(">I", len(info)) + info
    section = layers + struct.pack(">I", 0)  # no global mask
    # The composite: the same picture as raw planes, red, green, blue, alpha.
    composite = struct.pack(">H", 0) + b"".join(planes[band] for band in range(4))
    head = b"8BPS" + struct.pack(">H", 1) + bytes(6) + struct.pack(">HIIHH", 4, h, w, 8, 3)
    with open(out("layer-zipdelta.psd"), "wb") as f:
        f.write(head + struct.pack(">I", 0) + struct.pack(">I", 0) + struct.pack(">I", len(section)) + section + composite)


def packbits(row):
    """PackBits as Photoshop writes it: runs of 3 or more equal bytes, literals for the rest."""
    out, i = b"", 0
    while i < len(row):
        r = 1
        while i + r < len(row) and r < 128 and row[i + r] == row[i]:
            r += 1
        if r >= 3:
            out += bytes([257 - r, row[i]])
            i += r
            continue
        j = i
        while j < len(row) and j - i < 128 and not (j + 2 < len(row) and row[j] == row[j + 1] == row[j + 2]):
            j += 1
        out += bytes([j - i - 1]) + row[i:j]
        i = j
    return out


def psd_alpha_last():
    # The layout ImageMagick gives an RGBA picture: one layer over the whole picture, its channels
    # deflated and listed red, green, blue, transparency. Uniform planes deflate to a few bytes
    # each, so the layer section is small beside the pixels it holds.
    w = h = 100
    def pixel(x, y):
        inside = 10 <= x <= 45 and 10 <= y <= 45
        return (255, 0, 0, 255) if inside else ((255, 0, 0, 128) if x == 46 and y == 20 else (0, 0, 0, 0))
    planes = {cid: bytes(pixel(x, y)[band] for y in range(h) for x in range(w))
              for cid, band in ((0, 0), (1, 1), (2, 2), (-1, 3))}
    order = [0, 1, 2, -1]
    data = {cid: struct.pack(">H", 2) + zlib.compress(planes[cid], 9) for cid in order}
    record = struct.pack(">iiiiH", 0, 0, h, w, len(order))
    for cid in order:
        record += struct.pack(">hI", cid, len(data[cid]))
    extra = struct.pack(">I", 0) + struct.pack(">I", 0) + b"\x05Layer\x00\x00"  # mask, ranges, name
    record += b"8BIMnorm" + bytes([255, 0, 0, 0]) + struct.pack(">I", len(extra)) + extra
    info = struct.pack(">h", -1) + record + b"".join(data[cid] for cid in order)
    if len(info) % 2:
        info += b"\x00"
    section = struct.pack(">I", len(info)) + info + struct.pack(">I", 0)
    # The composite, PackBits rows of red, green, blue, transparency.
    rows = [packbits(planes[cid][y * w:(y + 1) * w]) for cid in (0, 1, 2, -1) for y in range(h)]
    composite = struct.pack(">H", 1) + b"".join(struct.pack(">H", len(r)) for r in rows) + b"".join(rows)
    head = b"8BPS" + struct.pack(">H", 1) + bytes(6) + struct.pack(">HIIHH", 4, h, w, 8, 3)
    with open(out("alpha-last.psd"), "wb") as f:
        f.write(head + struct.pack(">I", 0) + struct.pack(">I", 0) + struct.pack(">I", len(section)) + section
                + composite)

def gif_wide(name, minimum, interlaced, w=12, h=10):
    pixels = [(x * 7 + y * 29) % 256 for y in range(h) for x in range(w)]
    if interlaced:
        order = [y for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(start, h, step)]
        pixels = [pixels[y * w + x] for y in order for x in range(w)]
    clear, end = 1 << minimum, (1 << minimum) + 1
    # A plain LZW coder: strings the table holds go out as one code, and the width grows as the
    # table fills, as every GIF decoder expects.
    codes, table, size, next_code = [clear], {}, minimum + 1, clear + 2
    widths = [size]
    current = (pixels[0],)
    for p in pixels[1:]:
        grown = current + (p,)
        if grown in table:
            current = grown
            continue
        codes.append(table[current] if len(current) > 1 else current[0])
        widths.append(size)
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        current = (p,)
    codes.append(table[current] if len(current) > 1 else current[0])
    widths.append(size)
    codes.append(end)
    widths.append(size)
    bits, count, data = 0, 0, bytearray()
    for c, width in zip(codes, widths):
        bits |= c << count
        count += width
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits & 0xFF)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + bytes(data[i:i + 255]) for i in range(0, len(data), 255)) + b"\x00"
    palette = b"".join(bytes([(i * 5) % 256, (i * 11) % 256, 255 - i]) for i in range(256))
    screen = b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0) + palette
    image = b"," + struct.pack("<HHHHB", 0, 0, w, h, 0x40 if interlaced else 0) + bytes([minimum]) + blocks
    with open(out(name), "wb") as f:
        f.write(screen + image + b";")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_key_high():
    w, h = 9, 4
    rows = b""
    for y in range(h):
        bits = [(x + y) % 2 if x < 6 else 1 for x in range(w)]
        packed = bytearray((w + 7) // 8)
        for x, b in enumerate(bits):
            packed[x // 8] |= b << (7 - x % 8)
        rows += b"\x00" + bytes(packed)
    png = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 1, 0, 0, 0, 0)) +
           png_chunk(b"tRNS", struct.pack(">H", 0x00FF)) + png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))
    with open(out("key-high.png"), "wb") as f:
        f.write(png)


def png_grey_soft():
    w, h = 10, 8
    im = Image.new("LA", (w, h))
    for y in range(h):
        for x in range(w):
            im.putpixel((x, y), ((x * 25 + y * 9) % 256, min(255, (x + y) * 20)))
    im.save(out("grey-soft.png"))


def bmp(name, header, table, rows, bits_at=None):
    offset = 14 + len(header) + len(table) if bits_at is None else bits_at
    data = header + table + rows
    with open(out(name), "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(data), 0, 0, offset) + data)


def bmp_rows(w, h, bpp, pixel, pad=True):
    stride = (w * bpp // 8 + 3) // 4 * 4
    rows = b""
    for y in reversed(range(h)):
        row = b"".join(pixel(x, y) for x in range(w))
        rows += row + bytes(stride - len(row)) if pad or y else row
    return rows


def bmp_os2_short():
    w, h = 5, 3
    table = b"".join(bytes([40 * i, 255 - 50 * i, 30 + 20 * i]) for i in range(5))  # B, G, R
    header = struct.pack("<IHHHH", 12, w, h, 1, 8)
    bmp("os2-short.bmp", header, table, bmp_rows(w, h, 8, lambda x, y: bytes([(x + y) % 5])))


def bmp_table300():
    w, h = 5, 3
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, 0, 2835, 2835, 300, 0)
    table = b"".join(bytes([i % 256, (i * 3) % 256, (i * 7) % 256, 0]) for i in range(300))
    bmp("table300.bmp", header, table,
        bmp_rows(w, h, 24, lambda x, y: bytes([x * 50, y * 90, 200 - x * 30])))


def bmp_pad_short():
    w, h = 5, 3
    table = b"".join(bytes([i, 255 - i, (i * 5) % 256, 0]) for i in range(256))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, 0, 2835, 2835, 0, 0)
    bmp("pad-short.bmp", header, table, bmp_rows(w, h, 8, lambda x, y: bytes([x * 40 + y * 7]), pad=False))


def tiff_grey12():
    w, h = 5, 3
    samples = [(x * 800 + y * 1300) % 4096 for y in range(h) for x in range(w)]
    rows = b""
    for y in range(h):
        bits = "".join(format(v, "012b") for v in samples[y * w:(y + 1) * w])
        bits += "0" * (-len(bits) % 8)
        rows += int(bits, 2).to_bytes(len(bits) // 8, "big")
    entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 12), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 0), (277, 3, 1, 1), (278, 3, 1, h), (279, 4, 1, len(rows))]
    ifd_at = 8 + len(rows)
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = 8
        ifd += struct.pack("<HHI", tag, kind, count) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    ifd += struct.pack("<I", 0)
    with open(out("grey12.tif"), "wb") as f:
        f.write(b"II*\x00" + struct.pack("<I", ifd_at) + rows + ifd)


def tiff_magick():
    src = out("tiff-source.png")
    rgba_picture(7, 4).convert("RGB").save(src)
    im = ["convert-im6.q16", src]
    subprocess.run(im + ["-colorspace", "CMYK", "-depth", "16", "-compress", "none", out("cmyk16.tif")], check=True)
    subprocess.run(im + ["-monochrome", "-compress", "Group4", "-orient", "RightTop", out("o6-g4.tif")], check=True)
    subprocess.run(im + ["-colorspace", "Gray", "-depth", "8", "-orient", "BottomRight", "-compress", "none",
                         out("o3-grey.tif")], check=True)
    subprocess.run(im + ["-depth", "8", "-orient", "LeftBottom", "-compress", "none", out("o8-rgb.tif")], check=True)
    os.remove(src)


pcx()
psd_zip()
psd_zip_delta()
psd_alpha_last()
gif_wide("lzw9.gif", 9, False)
gif_wide("lzw11i.gif", 11, True, 13, 11)
png_key_high()
png_grey_soft()
bmp_os2_short()
bmp_table300()
bmp_pad_short()
tiff_grey12()
tiff_magick()
