#!/usr/bin/python3
"""Writes the icon files of the picture-import tests, each with one property real icon files have
that the import once refused although File > Open read them. Run from anywhere; the files land
beside this script.

  wide-png.ico   one 300x20 PNG image (wider than 256, not square), by icotool --raw
  tall-bmp.ico   one 5x260 32-bit bitmap image (higher than 256), by icotool
  odd.ico        one 13x7 32-bit bitmap image (not square), by ImageMagick
  pels.ico       one 16x16 32-bit bitmap image whose header gives 2835 pels per metre, by
                 ImageMagick (-density)
  named.cur      an icon (type 1) carrying a cursor's extension, by icotool
  hot.cur        a 16x16 cursor with its hot spot at 3,5, by icotool --cursor
  three.ani      an animated cursor of three 8x8 frames, by tests/iconformats/ani_tool.py
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def out(name):
    return os.path.join(HERE, name)


def rgba(w, h, seed):
    im = Image.new("RGBA", (w, h))
    im.putdata([((x * 37 + seed) % 256, (y * 53 + seed) % 256, (200 - x * 19 - y) % 256,
                 0 if (x + 2 * y + seed) % 5 == 0 else 255) for y in range(h) for x in range(w)])
    return im


def main():
    scratch = tempfile.mkdtemp()
    try:
        def png(name, w, h, seed):
            path = os.path.join(scratch, name)
            rgba(w, h, seed).save(path)
            return path

        subprocess.run(["icotool", "-c", "-r", png("wide.png", 300, 20, 1), "-o", out("wide-png.ico")], check=True)
        subprocess.run(["icotool", "-c", png("tall.png", 5, 260, 2), "-o", out("tall-bmp.ico")], check=True)
        subprocess.run(["convert-im6.q16", png("odd.png", 13, 7, 3), out("odd.ico")], check=True)
        subprocess.run(["convert-im6.q16", png("pels.png", 16, 16, 4), "-units", "PixelsPerCentimeter",
                        "-density", "28.35", out("pels.ico")], check=True)
        subprocess.run(["icotool", "-c", png("named.png", 16, 16, 5), "-o", out("named.cur")], check=True)
        subprocess.run(["icotool", "-c", "--cursor", "-X", "3", "-Y", "5", png("hot.png", 16, 16, 6),
                        "-o", out("hot.cur")], check=True)
        tool = os.path.join(HERE, "..", "..", "iconformats", "ani_tool.py")
        subprocess.run([sys.executable, tool, "write", out("three.ani"), scratch, "full"], check=True,
                       stdout=subprocess.DEVNULL)
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
