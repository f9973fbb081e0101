#!/usr/bin/env python3
"""Draws the console's icons into icons/: the window icon (a sun over three waves on a deep
blue tile, the logo's picture) at 256 and 48 pixels, and the tray's four 16 by 16 status
images (a coloured disc with a white sign: starting, listening, stopped, idle).

Run once from assets/; the resulting PNGs are committed. Needs nothing beyond the Python
standard library.
"""
import math
import os
import struct
import sys
import zlib

DEEP_WATER = (27, 79, 114)
TEAL_WAVE = (23, 165, 137)
LIGHT_WAVE = (174, 214, 241)
SUN = (244, 180, 27)
WHITE = (255, 255, 255)
SUPERSAMPLING = 4


def inside_rounded_square(x, y, radius):
    """Whether (x, y), both in 0..1, lies in the unit square with rounded corners."""
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def window_icon(x, y):
    """Colour of one point of the window icon, or None outside it."""
    if not inside_rounded_square(x, y, 0.18):
        return None
    for base, amplitude, phase, colour in [(0.80, 0.045, 0.0, DEEP_WATER), (0.70, 0.05, 1.3, TEAL_WAVE),
                                           (0.60, 0.055, 2.6, LIGHT_WAVE)]:
        if y >= base + amplitude * math.sin(x * 9.0 + phase):
            return colour
    if (x - 0.64) ** 2 + (y - 0.40) ** 2 <= 0.19 ** 2:
        return SUN
    return DEEP_WATER


def triangle_sign(x, y):
    """A play sign: the server takes requests."""
    return 0.38 <= x <= 0.72 and abs(y - 0.5) <= (0.72 - x) * 0.62


def square_sign(x, y):
    return 0.33 <= x <= 0.67 and 0.33 <= y <= 0.67


def dots_sign(x, y):
    return any((x - cx) ** 2 + (y - 0.5) ** 2 <= 0.075 ** 2 for cx in (0.28, 0.5, 0.72))


def bars_sign(x, y):
    return 0.32 <= y <= 0.68 and (0.32 <= x <= 0.44 or 0.56 <= x <= 0.68)


STATUS_IMAGES = [
    ("status-starting", (214, 137, 16), dots_sign),
    ("status-listening", (30, 150, 80), triangle_sign),
    ("status-stopped", (192, 57, 43), square_sign),
    ("status-idle", (127, 140, 141), bars_sign),
]


def status_icon(colour, sign):
    def shade(x, y):
        distance = math.hypot(x - 0.5, y - 0.5)
        if distance > 0.48:
            return None
        if sign(x, y):
            return WHITE
        # A darker rim keeps the disc apart from a panel of a similar colour.
        return tuple(c * 3 // 4 for c in colour) if distance > 0.40 else colour
    return shade


def render(shade, size):
    """RGBA rows of the picture, each pixel the average of a grid of samples."""
    rows = []
    n = SUPERSAMPLING
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    colour = shade((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            if a:
                row += bytes((r // a, g // a, b // a, a * 255 // (n * n)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png_bytes(rows, size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write(folder, name, shade, size):
    with open(os.path.join(folder, name + ".png"), "wb") as f:
        f.write(png_bytes(render(shade, size), size))


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "icons"
    os.makedirs(folder, exist_ok=True)
    write(folder, "corvale", window_icon, 256)
    write(folder, "corvale-48", window_icon, 48)
    for name, colour, sign in STATUS_IMAGES:
        write(folder, name, status_icon(colour, sign), 16)
