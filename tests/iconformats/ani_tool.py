#!/usr/bin/python3
"""Writes and walks ANI files with nothing but struct, as an outside check of the program's
animated cursor reader and writer. Frames are cursors made by icotool.

  ani_tool.py write OUT SCRATCH VARIANT   VARIANT: full, upper or bare
  ani_tool.py read IN SCRATCH             walks the file; each frame cut out as SCRATCH/outN.cur

Both print JSON. write: title, artist, rates and steps as a reader should see them, and for each
frame its .cur file (SCRATCH/frameN.cur) and hot spot. read: whether the RIFF size is the file
length - 8, the chunk tags in order, the INFO sizes and pads, the anih fields, the rates and steps
found, and for each frame its .cur file.
"""
import json
import os
import struct
import subprocess
import sys

from PIL import Image, PngImagePlugin
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from filetext import file_text  # noqa: E402

HOT = [(1, 2), (3, 4), (5, 6)]




def chunk(tag, data, pad=True):
    out = tag + struct.pack("<I", len(data)) + data
    return out + (b"\0" if pad and len(data) % 2 else b"")


def make_frames(scratch, packed):
    frames = []
    for i, (hx, hy) in enumerate(HOT):
        im = Image.new("RGBA", (8, 8))
        im.putdata([((x * 30 + i * 70) & 255, (y * 30) & 255, 100 + i * 40, 255 if (x + y + i) % 4 else 0)
                    for y in range(8) for x in range(8)])
        png = os.path.join(scratch, "src%d.png" % i)
        im.save(png)
        cur = os.path.join(scratch, "frame%d.cur" % i)
        args = ["icotool", "-c", "--cursor", "-X", str(hx), "-Y", str(hy), "-o", cur]
        subprocess.run(args + (["-r", png] if packed else [png]), check=True)
        if packed and os.path.getsize(cur) % 2 == 0:
            # An odd-sized frame: one text chunk of 15 bytes more in the PNG.
            info = PngImagePlugin.PngInfo()
            info.add_text("k", "a")
            im.save(png, pnginfo=info)
            subprocess.run(args + ["-r", png], check=True)
        frames.append(dict(cur=cur, hx=hx, hy=hy))
    return frames


def write(out, scratch, variant):
    upper = variant == "upper"
    frames = make_frames(scratch, packed=upper)
    t = (lambda s: s.upper()) if upper else (lambda s: s)
    rate = 8
    title, artist = ("Spinner", "Somebody") if variant == "full" else ("", "")
    rates = {"full": [5, 7, 9, 11], "upper": [6, 6, 6], "bare": None}[variant]
    steps = {"full": [0, 1, 2, 1], "upper": [2, 1, 0], "bare": None}[variant]
    body = b""
    if title or artist:
        info = t(b"INFO") + chunk(t(b"INAM"), title.encode("cp1252") + b"\0") + chunk(t(b"IART"), artist.encode("cp1252") + b"\0")
        body += chunk(t(b"LIST"), info)
    nsteps = len(steps) if steps else len(frames)
    body += chunk(t(b"anih"), struct.pack("<9I", 36, len(frames), nsteps, 8, 8, 32, 1, rate, 3 if steps else 1))
    if rates:
        body += chunk(t(b"rate"), struct.pack("<%di" % len(rates), *rates))
    if steps:
        body += chunk(t(b"seq "), struct.pack("<%di" % len(steps), *steps))
    fram = t(b"fram")
    for f in frames:
        fram += chunk(t(b"icon"), open(f["cur"], "rb").read())
    body += chunk(t(b"LIST"), fram)
    data = t(b"RIFF") + struct.pack("<I", len(body) + 4) + t(b"ACON") + body
    open(out, "wb").write(data)
    print(json.dumps(dict(title=title, artist=artist, rates=rates or [rate] * nsteps,
                          steps=steps or list(range(len(frames))), frames=frames)))


def read(path, scratch):
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"ACON"
    (riff,) = struct.unpack_from("<I", data, 4)
    desc = dict(riffSizeOk=riff == len(data) - 8, tags=[], info=[], anih=None, rates=None, steps=None, frames=[])
    pos = 12
    while pos + 8 <= len(data):
        tag = data[pos:pos + 4].decode("latin-1")
        (size,) = struct.unpack_from("<I", data, pos + 4)
        desc["tags"].append(tag)
        start = pos + 8
        if tag == "LIST":
            kind = data[start:start + 4].decode("latin-1")
            desc["tags"].append(kind)
            sub = start + 4
            while sub + 8 <= start + size:
                stag = data[sub:sub + 4].decode("latin-1")
                (ssize,) = struct.unpack_from("<I", data, sub + 4)
                desc["tags"].append(stag)
                payload = data[sub + 8:sub + 8 + ssize]
                if kind == "INFO":
                    padded = ssize % 2 == 1
                    desc["info"].append(dict(tag=stag, size=ssize, text=file_text(payload[:-1]),
                                             zero=payload[-1:] == b"\0",
                                             pad=(data[sub + 8 + ssize:sub + 9 + ssize] == b"\0") if padded else None))
                elif stag == "icon":
                    cur = os.path.join(scratch, "out%d.cur" % len(desc["frames"]))
                    open(cur, "wb").write(payload)
                    desc["frames"].append(dict(cur=cur, size=ssize))
                sub += 8 + ssize + (ssize % 2)
            assert sub == start + size, "list size does not match its chunks"
        elif tag == "anih":
            desc["anih"] = list(struct.unpack_from("<9I", data, start))
        elif tag == "rate":
            desc["rates"] = list(struct.unpack_from("<%di" % (size // 4), data, start))
        elif tag == "seq ":
            desc["steps"] = list(struct.unpack_from("<%di" % (size // 4), data, start))
        pos = start + size + (size % 2)
    assert pos == len(data), "bytes after the last chunk"
    print(json.dumps(desc))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        read(sys.argv[2], sys.argv[3])
