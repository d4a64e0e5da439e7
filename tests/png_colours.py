#!/usr/bin/env python3
"""Says whether a PNG screenshot shows something, and which colours it has.

    png_colours.py FILE '#E69F00' '#56B4E9' ...

Exits 0 when the image is not blank (not one colour all over) and every
colour named covers at least 20 pixels (within a small tolerance, for
anti-aliasing); otherwise 1, saying what is missing. A plain PNG reader of
its own, so that the test needs nothing but Python.
"""
import struct
import sys
import zlib


def pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA without interlace is read")
    step = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    previous = bytearray(stride)
    out = []
    for y in range(height):
        row_at = y * (stride + 1)
        kind = raw[row_at]
        row = bytearray(raw[row_at + 1:row_at + 1 + stride])
        for i in range(stride):
            a = row[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out.extend(tuple(row[i:i + 3]) for i in range(0, stride, step))
        previous = row
    return out


def main():
    path, wanted = sys.argv[1], sys.argv[2:]
    seen = pixels(path)
    if len(set(seen)) < 2:
        print(f"{path}: blank")
        return 1
    missing = []
    for colour in wanted:
        r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
        near = sum(1 for p in seen if abs(p[0] - r) <= 12 and abs(p[1] - g) <= 12 and abs(p[2] - b) <= 12)
        if near < 20:
            missing.append(f"{colour} ({near} pixels)")
    if missing:
        print(f"{path}: missing {', '.join(missing)}")
        return 1
    print(f"{path}: {len(set(seen))} colours, every one wanted there")
    return 0


if __name__ == "__main__":
    sys.exit(main())
