#!/usr/bin/python3
"""Writes stored (uncompressed) RAR archives for the extraction tests; Debian main has no RAR writer.

usage: rar_tool.py 4|5 OUT.rar NAME=FILE...   (NAME is the stored path, FILE the content's source)
"""
import struct
import sys
import zlib


def crc(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def rar4(entries):
    out = bytearray(b"Rar!\x1a\x07\x00")
    body = struct.pack("<BHHHI", 0x73, 0, 13, 0, 0)[:11]
    out += struct.pack("<H", crc(body) & 0xFFFF) + body
    for name, data in entries:
        raw = name.encode()
        fields = struct.pack("<BHH", 0x74, 0x8000, 32 + len(raw))
        fields += struct.pack("<IIBIIBBHI", len(data), len(data), 3, crc(data), 0x5A210000, 20, 0x30, len(raw), 0o100644)
        fields += raw
        out += struct.pack("<H", crc(fields) & 0xFFFF) + fields + data
    out += b"\xc4\x3d\x7b\x00\x40\x07\x00"
    return bytes(out)


def vint(n):
    b = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        if n:
            b.append(byte | 0x80)
        else:
            b.append(byte)
            return bytes(b)


def block5(fields, data=b""):
    head = vint(len(fields)) + fields
    return struct.pack("<I", crc(head)) + head + data


def rar5(entries):
    out = bytearray(b"Rar!\x1a\x07\x01\x00")
    out += block5(vint(1) + vint(0) + vint(0))
    for name, data in entries:
        raw = name.encode()
        fields = vint(2) + vint(0x0002) + vint(len(data))
        fields += vint(0x0004) + vint(len(data)) + vint(0o100644) + struct.pack("<I", crc(data))
        fields += vint(0) + vint(1) + vint(len(raw)) + raw
        out += block5(fields, data)
    out += block5(vint(5) + vint(0) + vint(0))
    return bytes(out)


def main():
    version, target = sys.argv[1], sys.argv[2]
    entries = []
    for arg in sys.argv[3:]:
        name, source = arg.split("=", 1)
        with open(source, "rb") as f:
            entries.append((name, f.read()))
    with open(target, "wb") as f:
        f.write(rar4(entries) if version == "4" else rar5(entries))


main()
