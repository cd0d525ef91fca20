"""Reads the PNGs the tests compare (8-bit grey, RGB or RGBA, palette-less, not interlaced: what
Chromium's screenshots and the desktop's pictures are) into rows of RGB, with no library."""

import struct
import zlib


class Picture:
    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows  # rows: bytes of RGB

    def luma(self, x, y):
        row = self.rows[y]
        r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
        return (299 * r + 587 * g + 114 * b) / 1000

    def mean_luma(self, x0, y0, x1, y1):
        """The mean brightness of the pixels in [x0, x1) x [y0, y1) (clipped to the picture)."""
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.width, max(x0 + 1, int(x1))), min(self.height, max(y0 + 1, int(y1)))
        total = 0
        for y in range(y0, y1):
            row = self.rows[y]
            for x in range(x0, x1):
                total += 299 * row[3 * x] + 587 * row[3 * x + 1] + 114 * row[3 * x + 2]
        return total / 1000 / ((x1 - x0) * (y1 - y0))


def read(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"unsupported PNG: depth {depth}, colour type {colour}, interlace {interlace}")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        if channels == 3:
            rows.append(bytes(line))
        else:
            rgb = bytearray()
            for x in range(width):
                px = line[x * channels:(x + 1) * channels]
                rgb += bytes(px[:3]) if channels == 4 else bytes([px[0]] * 3)
            rows.append(bytes(rgb))
    return Picture(width, height, rows)
