#!/usr/bin/python3
"""Draws the canvas's tool cursors (32 x 32 PNG, black on white outline, hot spot at HOT) into
this folder. Run with /usr/bin/python3 (Pillow) after changing a drawing."""
from pathlib import Path
from PIL import Image, ImageDraw

HOT = (7, 7)  # every tool cursor points with a small cross at this pixel
OUT = Path(__file__).resolve().parent


def cross(d):
    x, y = HOT
    for w, c in ((3, (255, 255, 255, 255)), (1, (0, 0, 0, 255))):
        d.line([(x - 6, y), (x + 6, y)], fill=c, width=w)
        d.line([(x, y - 6), (x, y + 6)], fill=c, width=w)


def glyph(name, d):
    k, w = (0, 0, 0, 255), (255, 255, 255, 255)
    box = (14, 14, 29, 27)
    if name == "PEN":
        d.line([(16, 28), (28, 16)], fill=k, width=3)
    elif name == "BRUSH":
        d.line([(22, 22), (29, 15)], fill=k, width=2)
        d.ellipse((14, 21, 23, 29), fill=k)
    elif name == "SPRAY":
        d.rectangle((20, 18, 27, 29), outline=k, fill=w)
        for p in ((15, 14), (17, 17), (14, 19), (18, 13), (16, 21)):
            d.point(p, fill=k)
    elif name == "FLOOD":
        d.polygon([(15, 20), (22, 14), (29, 21), (22, 28)], outline=k, fill=w)
        d.line([(14, 22), (14, 28)], fill=k, width=2)
    elif name == "COLORPICK":
        d.line([(15, 28), (26, 17)], fill=k, width=2)
        d.ellipse((24, 13, 30, 19), fill=k)
    elif name == "COLORREPLACE":
        d.rectangle((15, 15, 28, 28), outline=k, fill=w)
        d.line([(15, 28), (28, 15)], fill=k)
    elif name == "LINE":
        d.line([(15, 28), (29, 15)], fill=k, width=1)
    elif name == "CURVE":
        d.arc((12, 14, 32, 38), 200, 340, fill=k)
    elif name in ("RECT", "RECTF"):
        d.rectangle(box, outline=k, fill=k if name == "RECTF" else None)
    elif name in ("ELLIPSE", "ELLIPSEF"):
        d.ellipse(box, outline=k, fill=k if name == "ELLIPSEF" else None)
    elif name in ("ROUNDRECT", "ROUNDRECTF"):
        d.rounded_rectangle(box, radius=4, outline=k, fill=k if name == "ROUNDRECTF" else None)
    elif name == "BUTTON":
        d.rectangle(box, outline=k, fill=(192, 192, 192, 255))
        d.line([(15, 26), (15, 15), (28, 15)], fill=w)
    elif name == "CROSSCHESS":
        for i in range(4):
            for j in range(4):
                if (i + j) % 2 == 0:
                    d.rectangle((16 + 3 * i, 16 + 3 * j, 18 + 3 * i, 18 + 3 * j), fill=k)
        d.rectangle((15, 15, 28, 28), outline=k)


NAMES = ["COLORPICK", "COLORREPLACE", "SPRAY", "PEN", "BRUSH", "FLOOD", "LINE", "CURVE", "RECT", "RECTF",
         "ELLIPSE", "ELLIPSEF", "ROUNDRECT", "ROUNDRECTF", "BUTTON", "CROSSCHESS"]

for name in NAMES:
    im = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    glyph(name, d)
    cross(d)
    im.save(OUT / f"{name.lower()}.png")
