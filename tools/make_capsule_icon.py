#!/usr/bin/env python3
"""Draws the program's icon, a small diagonal capsule, half red and half white on white
(32x32, 16 colours), and writes it as ui/capsule.ico. Run again only to change the picture."""
import math
import struct
import sys

SIZE = 32
# The standard 16-colour palette; indices used below.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, GREY, RED, WHITE = 0, 8, 9, 15


def pixel(x, y):
    # Capsule axis from the lower left to the upper right.
    ax, ay, bx, by = 9.0, 22.0, 22.0, 9.0
    px, py = x + 0.5, y + 0.5
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    dist = math.hypot(px - (ax + t * dx), py - (ay + t * dy))
    if dist > 7.0:
        return WHITE
    if dist > 5.8:
        return BLACK
    if abs(t - 0.5) < 0.03:
        return GREY  # the seam between the halves
    return RED if t < 0.5 else WHITE


def main(path):
    rows = []
    for y in reversed(range(SIZE)):  # bottom-up
        row = bytearray()
        for x in range(0, SIZE, 2):
            row.append((pixel(x, y) << 4) | pixel(x + 1, y))
        rows.append(bytes(row))
    xor = b"".join(rows)
    and_mask = bytes(4 * SIZE)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(and_mask), 0, 0, 16, 0)
    image = header + palette + xor + and_mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(icondir + entry + image)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "ui/capsule.ico")
