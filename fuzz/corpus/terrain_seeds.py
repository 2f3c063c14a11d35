#!/usr/bin/env python3
"""Types the seed inputs of fuzz_terrain_data_read byte by byte from the
stored layout of a TerrainData (the name, the splat database, the detail
database with the tree data inside it, the heightmap), independently of the
engine's writer, and writes them under fuzz/corpus/fuzz_terrain_data_read/.
The first byte of each input is the target's mode (bit 0 big-endian, bit 1
the tolerant reader). Run again after changing a seed:
python3 fuzz/corpus/terrain_seeds.py
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Out:
    def __init__(self, big):
        self.order = ">" if big else "<"
        self.data = b""

    def put(self, fmt, *values):
        self.data += struct.pack(self.order + fmt, *values)

    def raw(self, data):
        self.data += bytes(data)

    def align(self):
        self.data += b"\0" * (-len(self.data) % 4)

    def ref(self):
        self.put("ii", 0, 0)


def terrain(big, width=33, levels=1):
    o = Out(big)
    o.put("i", 4)
    o.raw(b"Hill")
    o.align()
    # m_SplatDatabase: one prototype of 32 bytes, one alphamap, resolutions.
    o.put("i", 1)
    o.ref()
    o.ref()
    o.put("ffff", 15, 15, 0, 0)
    o.put("i", 1)
    o.ref()
    o.put("ii", 16, 16)
    # m_DetailDatabase: a patch with 5 layers, one prototype of 84 bytes.
    o.put("i", 1)
    o.put("ffffff", 1, 2, 3, 4, 5, 6)
    o.put("i", 5)
    o.raw([1, 2, 3, 4, 5])
    o.align()
    o.put("i", 2)
    o.raw([7, 8])
    o.align()
    o.put("i", 1)
    o.ref()
    o.ref()
    o.put("f" * 15, 1, 2, 1, 2, 10, 1, 0.26, 0.98, 0.16, 1, 0.8, 0.74, 0.1, 1, 1)
    o.put("ii", 2, 0)
    o.put("ii", 0, 8)
    o.put("i", 0)
    o.put("ffff", 0.7, 0.6, 0.5, 0)
    o.put("fff", 0.5, 0.5, 0.5)
    # One tree instance (32 bytes, colours as bytes), one tree prototype.
    o.put("i", 1)
    o.put("fffff", 0.5, 0, 0.5, 1, 1)
    o.raw([255, 255, 255, 255, 128, 128, 128, 255])
    o.put("i", 0)
    o.put("i", 1)
    o.ref()
    o.put("f", 1)
    o.put("i", 0)
    # m_Heightmap: a ridge along x.
    o.put("i", width * width)
    for x in range(width):
        for z in range(width):
            o.put("h", min(32766, abs(x - width // 2) * 1000))
    o.align()
    patches = sum(4 ** (levels - l) for l in range(levels + 1))
    o.put("i", patches)
    o.put("f" * patches, *([0.0] * patches))
    o.put("i", 2 * patches)
    o.put("f" * (2 * patches), *([0.0] * (2 * patches)))
    o.ref()
    o.put("iii", width, width, levels)
    o.put("fff", 1, 30, 1)
    return o.data


def main():
    folder = os.path.join(HERE, "fuzz_terrain_data_read")
    os.makedirs(folder, exist_ok=True)
    seeds = {"hill_le": (0, terrain(False)), "hill_be": (1, terrain(True)),
             "hill65_le": (0, terrain(False, 65, 2))}
    for name, (mode, data) in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes([mode]) + data)


if __name__ == "__main__":
    main()
