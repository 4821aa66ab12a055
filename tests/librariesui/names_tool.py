#!/usr/bin/python3
"""Reads the item names of an icon collection or a 16-bit icon library with nothing but struct,
as an outside check of what the program wrote.

  names_tool.py icc IN   the items' names and the source files
  names_tool.py icl IN   the names table of the NE module (the leading "ICL" included)

Both print JSON: names (texts) and raw (the stored bytes as hex). Texts are read as our files
hold 8-bit text: UTF-8 when the bytes are UTF-8 holding a byte above 0x7F, else Windows-1252.
"""
import os
import json
import struct
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from filetext import file_text  # noqa: E402




def compact_int(data, pos):
    first = data[pos]
    pos += 1
    if first == 0xFC:
        return struct.unpack_from("<H", data, pos)[0], pos + 2
    if first == 0xFD:
        return -1, pos
    if first == 0xFE:
        return struct.unpack_from("<i", data, pos)[0], pos + 4
    return first, pos


def compact_bytes(data, pos):
    n, pos = compact_int(data, pos)
    return data[pos:pos + n], pos + n


def read_icc(data):
    assert data[:4] == b"ICC0" and data[8:12] == b"ICON", "no collection"
    (count,) = struct.unpack_from("<i", data, 12)
    pos = 16
    raw = []
    for _ in range(count):
        name, pos = compact_bytes(data, pos)
        raw.append(name)
        (images,) = struct.unpack_from("<i", data, pos)
        pos += 4
        for _ in range(images):
            flag = data[pos]
            pos += 1
            if flag:
                (size,) = struct.unpack_from("<I", data, pos + 8)
                pos += 12 + size
        pos += 8  # source index, index in source
    assert data[pos:pos + 4] == b"SRSF", "no source list"
    n, pos = compact_int(data, pos + 4)
    sources = []
    for _ in range(n):
        text, pos = compact_bytes(data, pos)
        sources.append(file_text(text))
    assert pos == len(data), "bytes left over"
    return dict(names=[file_text(r) for r in raw], raw=[r.hex() for r in raw], sources=sources)


def read_icl(data):
    assert data[:2] == b"MZ", "no MZ header"
    (ne,) = struct.unpack_from("<H", data, 60)
    assert data[ne:ne + 2] == b"NE", "no NE header"
    (names_at,) = struct.unpack_from("<H", data, ne + 38)
    pos = ne + names_at
    raw = []
    while data[pos] != 0:
        raw.append(data[pos + 1:pos + 1 + data[pos]])
        pos += 1 + data[pos]
    return dict(names=[file_text(r) for r in raw], raw=[r.hex() for r in raw])


if __name__ == "__main__":
    content = open(sys.argv[2], "rb").read()
    print(json.dumps(read_icc(content) if sys.argv[1] == "icc" else read_icl(content), ensure_ascii=True))
