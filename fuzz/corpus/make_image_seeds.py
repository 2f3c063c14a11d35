#!/usr/bin/env python3
"""Types the seed inputs of fuzz_image_load byte by byte from the PNG and
JPEG formats (chunks with their CRCs and zlib streams; a baseline JPEG with
one-code Huffman tables whose every block is flat), and writes them under
fuzz/corpus/fuzz_image_load/. Each seed starts with the target's choice
byte. The written files are kept in the repository; run this again after
changing a seed:  python3 fuzz/corpus/make_image_seeds.py
"""

import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fuzz_image_load")


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, bit_depth, color_type, rows, interlace=0, extra=b""):
    header = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, interlace)
    raw = b"".join(b"\0" + row for row in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


# Adam7: each pass's first column and row, and its steps.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def interlaced_png(width, height, bit_depth, color_type, rows, pixel_bytes):
    # The seven passes' sub-images one after another, each row with its
    # filter type (0); a pass without pixels has no rows at all.
    header = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 1)
    raw = b""
    for x0, y0, dx, dy in ADAM7:
        columns = list(range(x0, width, dx))
        if not columns:
            continue
        for y in range(y0, height, dy):
            raw += b"\0" + b"".join(rows[y][x * pixel_bytes:(x + 1) * pixel_bytes] for x in columns)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


def segment(marker, data):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def jpeg(components):
    # Quantisation table 0 of ones; 8 x 8, every component sampled 1 x 1
    # with tables 0; DC and AC tables of one code each ('0': category 0,
    # and end of block), so every block is the bits 00: flat mid-grey.
    dqt = segment(0xDB, b"\x00" + b"\x01" * 64)
    sof = segment(0xC0, bytes([8, 0, 8, 0, 8, components]) +
                  b"".join(bytes([i + 1, 0x11, 0]) for i in range(components)))
    dht = segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00" + b"\x10" + bytes([1] + [0] * 15) + b"\x00")
    sos = segment(0xDA, bytes([components]) + b"".join(bytes([i + 1, 0]) for i in range(components)) +
                  bytes([0, 63, 0]))
    bits = "00" * components
    bits += "1" * (-len(bits) % 8)
    scan = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return b"\xFF\xD8" + dqt + sof + dht + sos + scan + b"\xFF\xD9"


def write(name, choice, data):
    os.makedirs(HERE, exist_ok=True)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(bytes([choice]) + data)


# Choice bytes: bits 0-1 compression (value % 3), bit 2 device DXT, bits 3-4
# the texture's format before the load, bits 5-6 its side, bit 7 mips.
write("png_grey_1x1", 0x00, png(1, 1, 8, 0, [b"\x4d"]))
write("png_palette_trns", 0x85, png(3, 2, 2, 3, [b"\x1b", b"\xe4"],
                                    extra=chunk(b"PLTE", bytes([255, 0, 0, 0, 200, 10, 20, 30, 250, 9, 9, 9])) +
                                    chunk(b"tRNS", bytes([255, 0, 100]))))
write("png_rgb16_2x2", 0x20, png(2, 2, 16, 2, [bytes(range(12)), bytes(range(12, 24))]))
write("png_rgba_interlaced_3x3", 0xA6,
      interlaced_png(3, 3, 8, 6, [bytes(range(i * 12, i * 12 + 12)) for i in range(3)], 4))
write("png_gamma_rgb_2x1", 0x48, png(2, 1, 8, 2, [bytes([10, 100, 200, 30, 60, 90])],
                                     extra=chunk(b"gAMA", struct.pack(">I", 45455))))
write("jpeg_grey_8x8", 0x00, jpeg(1))
write("jpeg_rgb_8x8", 0x95, jpeg(3))
