# PNG images of every colour type and bit depth, with and without tRNS, for the benchmarks'
# icons like real ones. Reads lines "PATH KIND WIDTH HEIGHT SEED" on standard input and writes
# each PNG; Pillow writes the kinds it can, the rest (grey at 2 and 4 bits, every 16-bit kind)
# are written here chunk by chunk. Every file is read back by Pillow before this exits.
import random
import struct
import sys
import zlib

from PIL import Image, ImageDraw, ImageFilter


def picture(w, h, seed):
    """An RGBA picture: gradients, a few shapes, some noise, a round shape with soft edges."""
    rnd = random.Random(seed)
    r = Image.linear_gradient("L").rotate(rnd.randrange(360)).resize((w, h))
    g = Image.radial_gradient("L").resize((w, h))
    b = Image.effect_noise((w, h), 16 + seed % 16).filter(ImageFilter.BoxBlur(2))
    rgb = Image.merge("RGB", (r, g, b))
    draw = ImageDraw.Draw(rgb)
    for _ in range(3 + seed % 4):
        x0, y0 = rnd.randrange(w), rnd.randrange(h)
        x1, y1 = x0 + rnd.randrange(1, w // 2 + 2), y0 + rnd.randrange(1, h // 2 + 2)
        draw.ellipse((x0, y0, x1, y1), fill=(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    # Alpha: a rounded shape drawn four times larger, so that its edges are partial.
    big = Image.new("L", (4 * w, 4 * h), 0)
    inset = rnd.randrange(0, max(1, w // 6) + 1)
    ImageDraw.Draw(big).rounded_rectangle((4 * inset, 4 * inset, 4 * (w - inset) - 1, 4 * (h - inset) - 1),
                                          radius=max(1, w), fill=255)
    alpha = big.resize((w, h), Image.BOX)
    out = rgb.convert("RGBA")
    out.putalpha(alpha)
    return out


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_raw(path, w, h, depth, colour_type, rows, trns=None):
    """rows: one bytes object of packed samples per row."""
    raw = b"".join(b"\x00" + row for row in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 0))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def pack_bits(values, bits):
    out = bytearray()
    per = 8 // bits
    for i in range(0, len(values), per):
        byte = 0
        for k in range(per):
            v = values[i + k] if i + k < len(values) else 0
            byte |= v << (8 - bits * (k + 1))
        out.append(byte)
    return bytes(out)


def wide(v, x, y, seed):
    """A 16-bit sample whose low byte is not just a copy of its high byte."""
    return v * 256 + ((x * 7 + y * 13 + seed) & 0xFF)


def make(path, kind, w, h, seed):
    pic = picture(w, h, seed)
    rgb = pic.convert("RGB")
    alpha = pic.getchannel("A")
    grey = pic.convert("L")
    clear = [[alpha.getpixel((x, y)) < 128 for x in range(w)] for y in range(h)]
    trns = kind.endswith("t")
    base = kind.rstrip("t")
    if base.startswith("P"):
        bits = int(base[1:])
        if not trns:
            rgb.quantize(colors=1 << bits).save(path, bits=bits)
            return
        # Index 0 is transparent; at 8 bits some indices are partly transparent too.
        q = rgb.quantize(colors=(1 << bits) - 1)
        pal = q.getpalette()[: 3 * ((1 << bits) - 1)]
        q = q.point(lambda i: i + 1)
        q.putpalette([0, 0, 0] + pal)
        for y in range(h):
            for x in range(w):
                if clear[y][x]:
                    q.putpixel((x, y), 0)
        table = bytes([0] + [255] * ((1 << bits) - 1))
        if bits == 8:
            table = bytes([0] + [96 + 8 * (i % 16) if i < 40 else 255 for i in range(1, 256)])
        q.save(path, bits=bits, transparency=table)
        return
    if base == "G1" and not trns:
        grey.convert("1").save(path)
        return
    if base == "G8":
        if trns:
            keyed = grey.point(lambda v: min(v, 254))
            for y in range(h):
                for x in range(w):
                    if clear[y][x]:
                        keyed.putpixel((x, y), 255)
            keyed.save(path, transparency=255)
        else:
            grey.save(path)
        return
    if base == "GA8":
        Image.merge("LA", (grey, alpha)).save(path)
        return
    if base == "RGB8":
        if trns:
            keyed = rgb.copy()
            for y in range(h):
                for x in range(w):
                    if clear[y][x]:
                        keyed.putpixel((x, y), (255, 0, 255))
            keyed.save(path, transparency=(255, 0, 255))
        else:
            rgb.save(path)
        return
    if base == "RGBA8":
        pic.save(path)
        return
    # Chunk by chunk: grey at 1 (keyed), 2, 4 and 16 bits, grey+alpha, RGB and RGBA at 16 bits.
    rows = []
    key = None
    if base in ("G1", "G2", "G4"):
        bits = int(base[1:])
        top = (1 << bits) - 1
        key = top if trns else None
        for y in range(h):
            values = []
            for x in range(w):
                v = grey.getpixel((x, y)) * top // 255
                if trns:
                    v = top if clear[y][x] else min(v, top - 1)
                values.append(v)
            rows.append(pack_bits(values, bits))
        write_raw(path, w, h, bits, 0, rows, struct.pack(">H", key) if trns else None)
        return
    if base == "G16":
        for y in range(h):
            row = bytearray()
            for x in range(w):
                v = wide(grey.getpixel((x, y)), x, y, seed)
                if trns:
                    v = 0xFFFF if clear[y][x] else min(v, 0xFFFE)
                row += struct.pack(">H", v)
            rows.append(bytes(row))
        write_raw(path, w, h, 16, 0, rows, struct.pack(">H", 0xFFFF) if trns else None)
        return
    if base == "GA16":
        for y in range(h):
            row = bytearray()
            for x in range(w):
                row += struct.pack(">HH", wide(grey.getpixel((x, y)), x, y, seed), wide(alpha.getpixel((x, y)), x, y, 0))
            rows.append(bytes(row))
        write_raw(path, w, h, 16, 4, rows)
        return
    if base in ("RGB16", "RGBA16"):
        with_alpha = base == "RGBA16"
        for y in range(h):
            row = bytearray()
            for x in range(w):
                r, g, b = rgb.getpixel((x, y))
                s = [wide(r, x, y, seed), wide(g, x, y, seed + 1), wide(b, x, y, seed + 2)]
                if trns and clear[y][x]:
                    s = [0xFFFF, 0, 0xFFFF]
                elif trns and s == [0xFFFF, 0, 0xFFFF]:
                    s[1] = 1
                if with_alpha:
                    s.append(wide(alpha.getpixel((x, y)), x, y, 3))
                row += struct.pack(">" + "H" * len(s), *s)
            rows.append(bytes(row))
        write_raw(path, w, h, 16, 6 if with_alpha else 2, rows,
                  struct.pack(">HHH", 0xFFFF, 0, 0xFFFF) if trns else None)
        return
    sys.exit("unknown kind " + kind)


def main():
    written = []
    for line in sys.stdin:
        if not line.strip():
            continue
        path, kind, w, h, seed = line.split()
        make(path, kind, int(w), int(h), int(seed))
        written.append(path)
    for path in written:
        Image.open(path).load()


main()
