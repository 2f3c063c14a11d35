#pragma once

// A navigation mesh typed word by word from the tile format, in either byte
// order: a 10 x 10 floor at y 0 with a wall over x 4 to 6 and z 0 to 7, as
// five quads (left below and above z 7, the gap above the wall, right above
// and below z 7). Tile header (26 words), 12 vertices, 5 polygons (36 bytes:
// first link, 6 vertex indices, 6 neighbour codes, flags, vertex count, area
// and type, 2 spare), 40 links, 5 detail meshes and their 10 triangles, no
// tree, no connections; inside a one-tile set ('MSET', version 1).
//
// The way from (1, 0, 1) to (9, 0, 1) passes the wall's end corners (4, 0, 7)
// and (6, 0, 7).

#include <cstdint>
#include <vector>

#include "Runtime/Serialize/Tests/HandTypedBytes.h"

namespace navtest
{
using namespace HandTypedBytes;

inline Bytes HandTypedWallTile(bool big)
{
    const float verts[12][3] = {{0, 0, 0}, {0, 0, 7}, {4, 0, 7}, {4, 0, 0}, {0, 0, 10}, {4, 0, 10},
                                {6, 0, 10}, {6, 0, 7}, {10, 0, 10}, {10, 0, 7}, {6, 0, 0}, {10, 0, 0}};
    // Vertices and neighbour codes per quad: 1 + neighbour, 0 wall, 0x8000 |
    // side on the tile's border (0 +x, 2 +z, 4 -x, 6 -z).
    const uint16_t polys[5][2][4] = {
        {{0, 1, 2, 3}, {0x8004, 2, 0, 0x8006}},
        {{1, 4, 5, 2}, {0x8004, 0x8002, 3, 1}},
        {{2, 5, 6, 7}, {2, 0x8002, 4, 0}},
        {{7, 6, 8, 9}, {3, 0x8002, 0x8000, 5}},
        {{10, 7, 9, 11}, {0, 4, 0x8000, 0x8006}},
    };
    const int linkCount = 40;
    Bytes out = Join({U32(0x444E4156u, big), I32(13, big), I32(0, big), I32(0, big), I32(0, big), U32(0, big),
                      I32(5, big), I32(12, big), I32(linkCount, big), I32(5, big), I32(0, big), I32(10, big), I32(0, big),
                      I32(0, big), I32(5, big), U32(0, big), F32(2.0f, big), F32(0.25f, big), F32(0.5f, big),
                      Floats({0.0f, -1.0f, 0.0f, 10.0f, 1.0f, 10.0f, 1.0f}, big)});
    for (const auto& v : verts)
        out = Join({out, Floats({v[0], v[1], v[2]}, big)});
    for (const auto& p : polys)
    {
        out = Join({out, I32(-1, big)});
        for (int k = 0; k < 6; ++k)
            out = Join({out, U16(k < 4 ? p[0][k] : 0, big)});
        for (int k = 0; k < 6; ++k)
            out = Join({out, U16(k < 4 ? p[1][k] : 0, big)});
        out = Join({out, U32(1, big), Bytes {4, 0, 0, 0}}); // flags 1 << area 0; 4 vertices, ground, area 0
    }
    for (int i = 0; i < linkCount; ++i)
        out = Join({out, U32(0, big), I32(0, big), Bytes {0, 0, 0, 0}});
    for (uint32_t i = 0; i < 5; ++i)
        out = Join({out, U32(0, big), U32(2 * i, big), U16(0, big), U16(2, big)});
    for (int i = 0; i < 5; ++i)
        out = Join({out, U16(0, big), U16(1, big), U16(2, big), U16(0, big), U16(0, big), U16(2, big), U16(3, big),
                    U16(0, big)});
    return out;
}

// The set: magic, version, tile count, origin, tile width and height, max
// tiles 1, max polygons 8 (3 polygon bits, no tile bits), then the tile's
// reference (salt 1) and size.
inline Bytes HandTypedWallSet(bool big)
{
    const Bytes tile = HandTypedWallTile(big);
    return Join({U32(0x4D534554u, big), I32(1, big), I32(1, big), Floats({0.0f, 0.0f, 0.0f, 10.0f, 10.0f}, big), I32(1, big),
                 I32(8, big), U32(1u << 3, big), I32(int32_t(tile.size()), big), tile});
}
} // namespace navtest
