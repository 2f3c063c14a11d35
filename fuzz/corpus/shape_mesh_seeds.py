#!/usr/bin/env python3
"""Types the seed inputs of fuzz_particle_shape_mesh and writes them under
fuzz/corpus/fuzz_particle_shape_mesh/. An input made through the editing
calls is: the mode byte (bit 7 clear), the vertex count (UInt16), flags
(bit 0 normals, bit 1 colours, bit 2 a second submesh), the topology (0
triangles, 1 strip, 3 lines, 5 points), the index count (UInt16), the
indices (UInt16 each), then floats repeated as the vertices' positions; all
little-endian. The stored-mesh seeds (bit 7 set, bit 0 the byte order) are
the mesh reader's own quad seeds behind that mode byte.
Run again after changing a seed:  python3 fuzz/corpus/shape_mesh_seeds.py
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fuzz_particle_shape_mesh")


def edited(vertices, flags, topology, indices, floats):
    data = bytes([0]) + struct.pack("<HBBH", vertices, flags, topology, len(indices))
    data += struct.pack("<%dH" % len(indices), *indices)
    data += struct.pack("<%df" % len(floats), *floats)
    return data


SQUARE = [0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0]
SEEDS = {
    "list_two_triangles": edited(4, 3, 0, [0, 1, 2, 2, 1, 3], SQUARE),
    "list_odd_count": edited(4, 1, 0, [0, 1, 2, 3, 1], SQUARE),
    "strip_four": edited(4, 0, 1, [0, 1, 2, 3], SQUARE),
    "strip_short": edited(4, 0, 1, [0, 1], SQUARE),
    "strip_degenerate": edited(4, 0, 1, [0, 0, 1, 1, 2, 2], SQUARE),
    "out_of_range": edited(3, 2, 0, [0, 1, 2, 0, 1, 65535, 7, 8, 9], SQUARE),
    "lines": edited(4, 3, 3, [0, 1, 2, 3], SQUARE),
    "points_two_submeshes": edited(4, 4, 5, [0, 1, 2, 3], SQUARE),
    "vertices_65535": edited(65535, 3, 0, [0, 65534, 32767, 65534, 1, 2], SQUARE + [2.5, -1.0, 3.0]),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    mesh_seeds = os.path.join(HERE, "fuzz_mesh_read")
    for name, mode in (("quad_le", 0x80), ("quad_be", 0x81)):
        with open(os.path.join(mesh_seeds, name), "rb") as f:
            stored = f.read()[1:]
        with open(os.path.join(OUT, "stored_" + name), "wb") as f:
            f.write(bytes([mode]) + stored)


if __name__ == "__main__":
    main()
