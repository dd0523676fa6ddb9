#!/usr/bin/env python3
"""Draws the folder chooser's pictures as 16-colour bitmaps and writes them into ui/: the five
drive kinds (16x11), the three folder states (16x15) and the two button pictures. In each, the
colour of the bottom-left pixel is the one drawn as transparent. Run again only to change a
picture."""
import os
import struct

# The standard 16-colour palette.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
# One character per pixel; "." is the transparent background (fuchsia, used nowhere else).
COLOURS = {".": 13, "k": 0, "m": 1, "G": 2, "o": 3, "n": 4, "t": 6, "s": 7, "g": 8, "r": 9,
           "l": 10, "y": 11, "b": 12, "c": 14, "w": 15}

PICTURES = {
    "floppy.bmp": [
        "..kkkkkkkkkkkk..",
        "..kgwwwwwwwwgk..",
        "..kgwwwwwwwwgk..",
        "..kgggggggggg k.".replace(" ", "g"),
        "..kggsssssggggk.",
        "..kggskkssggggk.",
        "..kggskkssggggk.",
        "..kggsssssggggk.",
        "..kggggggggggk..",
        "..kkkkkkkkkkkk..",
        "................",
    ],
    "hard.bmp": [
        "................",
        "................",
        "..kkkkkkkkkkkk..",
        ".kssssssssssssk.",
        ".kwwwwwwwwwwwwk.",
        ".ksssssssssslsk.",
        ".kgggggggggggg k".replace(" ", "k"),
        "..kkkkkkkkkkkk..",
        "................",
        "................",
        "................",
    ],
    "network.bmp": [
        "....kkkkkkkk....",
        "....kccccccK....".replace("K", "k"),
        "....kccccccK....".replace("K", "k"),
        "....kkkkkkkk....",
        "......kkkk......",
        ".......kk.......",
        ".kkkkkkkkkkkkkk.",
        ".ksssssssssslsk.",
        ".kgggggggggggg k".replace(" ", "k"),
        "..kkkkkkkkkkkk..",
        "................",
    ],
    "cdrom.bmp": [
        "......kkkk......",
        "....kkssssk k...".replace(" ", "k"),
        "...ksswwwsssk...",
        "..kswwcssssssk..",
        "..kswcsskkssssk.",
        "..ksssskwkssssk.",
        "..kssssskkssssk.",
        "...ksssssssssk..",
        "....kkssssskk...",
        "......kkkkk.....",
        "................",
    ],
    "ram.bmp": [
        "................",
        "..kkkkkkkkkkkk..",
        ".kGGGGGGGGGGGGk.",
        ".kGkkGkkGkkGkGk.",
        ".kGkkGkkGkkGkGk.",
        ".kGGGGGGGGGGGGk.",
        "..kykykykykykk..",
        "..kkkkkkkkkkkk..",
        "................",
        "................",
        "................",
    ],
    "openfolder.bmp": [
        "................",
        "................",
        ".kkkk...........",
        "kyyyyk..........",
        "kyyyykkkkkkk....",
        "kyyyyyyyyyyk....",
        "kyykkkkkkkkkkkk.",
        "kyk yyyyyyyyyyk.".replace(" ", "y"),
        "kykyyyyyyyyyyk..",
        "kkyyyyyyyyyyyk..",
        "kkyyyyyyyyyyk...",
        "kkkkkkkkkkkkk...",
        "................",
        "................",
        "................",
    ],
    "currentfolder.bmp": [
        "................",
        "................",
        ".kkkk...........",
        "kyyyyk..........",
        "kyyyykkkkkkk....",
        "kyyyyyyyyyyk....",
        "kyykkkkkkkkkkkk.",
        "kykwwwwwwwwwwwk.",
        "kykwwkkkkwwwwk..",
        "kkwwwwwwwwwwwk..",
        "kkwwkkkkkkwwk...",
        "kkkkkkkkkkkkk...",
        "................",
        "................",
        "................",
    ],
    "closedfolder.bmp": [
        "................",
        "................",
        ".kkkk...........",
        "kyyyyk..........",
        "kkkkkkkkkkkkk...",
        "kyyyyyyyyyyyk...",
        "kyyyyyyyyyyyk...",
        "kyyyyyyyyyyyk...",
        "kyyyyyyyyyyyk...",
        "kyyyyyyyyyyyk...",
        "kyyyyyyyyyyyk...",
        "kkkkkkkkkkkkk...",
        "................",
        "................",
        "................",
    ],
    # "確定": a green tick.
    "confirm.bmp": [
        "................",
        "................",
        "............GG..",
        "...........GGG..",
        "..........GGG...",
        ".........GGG....",
        "..GG....GGG.....",
        "..GGG..GGG......",
        "...GGGGGG.......",
        "....GGGG........",
        ".....GG.........",
        "................",
        "................",
        "................",
    ],
    # Leaving without a choice: a red arrow going out through an open door.
    "exitdoor.bmp": [
        "................",
        "...kkkkkkk......",
        "...kgmmmmk......",
        "...kgmmmmk......",
        "...kgmmmmk...r..",
        "...kgmmmmk...rr.",
        "...kgmmyrrrrrrrr",
        "...kgmmmmk...rr.",
        "...kgmmmmk...r..",
        "...kgmmmmk......",
        "...kgmmmmk......",
        "...kkkkkkk......",
        "................",
        "................",
    ],
}


def bitmap(rows):
    height, width = len(rows), len(rows[0])
    assert all(len(r) == width for r in rows), rows
    stride = (width * 4 + 31) // 32 * 4
    pixels = b""
    for row in reversed(rows):  # bottom-up
        indices = [COLOURS[c] for c in row]
        if len(indices) % 2:
            indices.append(0)
        data = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, len(indices), 2))
        pixels += data + b"\0" * (stride - len(data))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + palette + pixels


def main():
    folder = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "ui")
    for name, rows in PICTURES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bitmap(rows))


if __name__ == "__main__":
    main()
