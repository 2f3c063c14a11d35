#!/usr/bin/env python3
# Writes Field.navmesh, the demo's baked navigation mesh, word by word from
# the tile format (little-endian): a 10 x 10 floor at y 0 with a wall over
# x 4 to 6 and z 0 to 7, as five quads (left below and above z 7, the gap
# above the wall, right above and below z 7), in a one-tile set ('MSET',
# version 1). The way from (1, 0, 1) to (9, 0, 1) passes the wall's end
# corners (4, 0, 7) and (6, 0, 7).
#   python3 Tools/Demo/Navigation/make-field-navmesh.py Tools/Demo/Navigation/Field.navmesh
import struct
import sys


def tile():
    verts = [(0, 0, 0), (0, 0, 7), (4, 0, 7), (4, 0, 0), (0, 0, 10), (4, 0, 10),
             (6, 0, 10), (6, 0, 7), (10, 0, 10), (10, 0, 7), (6, 0, 0), (10, 0, 0)]
    # Vertices and neighbour codes per quad: 1 + neighbour, 0 wall, 0x8000 |
    # side on the tile's border (0 +x, 2 +z, 4 -x, 6 -z).
    polys = [((0, 1, 2, 3), (0x8004, 2, 0, 0x8006)),
             ((1, 4, 5, 2), (0x8004, 0x8002, 3, 1)),
             ((2, 5, 6, 7), (2, 0x8002, 4, 0)),
             ((7, 6, 8, 9), (3, 0x8002, 0x8000, 5)),
             ((10, 7, 9, 11), (0, 4, 0x8000, 0x8006))]
    links = 40
    # Header: magic 'DNAV', version 13, tile x, y, layer, user id, polygon,
    # vertex, link, detail mesh, detail vertex, detail triangle, tree node,
    # off-mesh connection counts and the first connection, the walkable
    # height, radius and climb, the bounds and the tree's quantisation.
    out = struct.pack('<IiiiiIiiiiiiiiiIfff', 0x444E4156, 13, 0, 0, 0, 0, 5, 12, links, 5, 0, 10, 0, 0, 5, 0,
                      2.0, 0.25, 0.5)
    out += struct.pack('<7f', 0.0, -1.0, 0.0, 10.0, 1.0, 10.0, 1.0)
    for v in verts:
        out += struct.pack('<3f', *map(float, v))
    for indices, neighbours in polys:
        out += struct.pack('<i', -1)
        out += struct.pack('<6H', *(list(indices) + [0, 0]))
        out += struct.pack('<6H', *(list(neighbours) + [0, 0]))
        out += struct.pack('<I', 1) + bytes([4, 0, 0, 0])  # flags 1 << area 0; 4 vertices, ground, area 0
    for _ in range(links):
        out += struct.pack('<Ii', 0, 0) + bytes(4)
    for i in range(5):
        out += struct.pack('<IIHH', 0, 2 * i, 0, 2)
    for _ in range(5):
        out += struct.pack('<8H', 0, 1, 2, 0, 0, 2, 3, 0)
    return out


def navmesh_set():
    # Magic, version, tile count, origin, tile width and height, max tiles 1,
    # max polygons 8 (3 polygon bits, no tile bits), then the tile's
    # reference (salt 1) and size.
    t = tile()
    return (struct.pack('<Iii5fiiIi', 0x4D534554, 1, 1, 0.0, 0.0, 0.0, 10.0, 10.0, 1, 8, 1 << 3, len(t)) + t)


with open(sys.argv[1], 'wb') as f:
    f.write(navmesh_set())
