#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the current-entry marker: a 32 x 32 green arrow pointing right (arrow.bmp, 24 bits, on
neutral grey) and its mask (arrow_mask.bmp, 24 bits: black = arrow, white = transparent)."""
import struct
import sys

SIZE = 32


def inside_arrow(x, y):
    # Sample at the pixel centre: shaft from column 3 to 17, head from 16 to the tip at 29.
    px, py = x + 0.5, y + 0.5
    if 3 <= px <= 17 and 11.5 <= py <= 20.5:
        return True
    if 16 <= px <= 29:
        half = 12.0 * (29 - px) / 13.0  # half-height of the head at this column
        return abs(py - 16) <= half
    return False


def colour(x, y):
    if not inside_arrow(x, y):
        return (192, 192, 192)
    # Dark green rim one pixel wide, light green inside with a brighter upper half.
    if not all(inside_arrow(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
        return (0, 100, 30)
    return (60, 220, 90) if y < 16 else (20, 180, 60)


def write_bmp(path, pixel):
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        r = b"".join(bytes((c[2], c[1], c[0])) for c in (pixel(x, y) for x in range(SIZE)))
        rows.append(r)  # 96 bytes: already a multiple of 4
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


folder = sys.argv[1] if len(sys.argv) > 1 else "."
write_bmp(folder + "/arrow.bmp", colour)
write_bmp(folder + "/arrow_mask.bmp",
          lambda x, y: (0, 0, 0) if inside_arrow(x, y) else (255, 255, 255))
