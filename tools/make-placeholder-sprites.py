#!/usr/bin/env python3
"""Writes the four sprite sheets as plain placeholder PNGs of the right names, sizes and formats.

Usage: make-placeholder-sprites.py OUTPUT_FOLDER

The real art replaces these files; the program only relies on the names, the sizes and
the colour formats (RGB for the plate and the back, RGBA for the two parts sheets).
"""
import struct
import sys
import zlib
from pathlib import Path

SHEETS = [
    ("TOLVANEK Plate.png", 1024, 1536, False, (58, 62, 70)),
    ("TOLVANEK Parts.png", 600, 728, True, (200, 200, 205)),
    ("TOLVANEK Back.png", 1024, 1536, False, (40, 42, 46)),
    ("TOLVANEK Back Parts.png", 440, 128, True, (180, 150, 90)),
]


def chunk(kind: bytes, payload: bytes) -> bytes:
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))


def png(width: int, height: int, alpha: bool, colour) -> bytes:
    channels = 4 if alpha else 3
    rows = []
    for y in range(height):
        shade = 12 if (y // 64) % 2 else 0  # faint bands, so a blit's orientation can be seen
        r, g, b = (min(255, c + shade) for c in colour)
        pixel = bytes((r, g, b, 255)) if alpha else bytes((r, g, b))
        rows.append(b"\x00" + pixel * width)
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, width, height, alpha, colour in SHEETS:
        (out / name).write_bytes(png(width, height, alpha, colour))
    return 0


if __name__ == "__main__":
    sys.exit(main())
