/*
 * Turns small text pictures into navigation tiles and builds meshes from them. BuildTile gathers
 * vertices, polygons, detail triangles and connections in separate arrays, counts them into the
 * header and then packs everything into one block of bytes. MakeMesh copies each block into
 * navigation memory and adds it with TileFlagOwnsData, so the mesh owns the copies it accepts. The
 * deleters let tests hold meshes and queries in unique_ptr.
 */
#pragma once

// Tiles made for tests: walkable unit squares on a grid, from a picture of
// the tile ('.' walkable, '#' none, a digit: walkable in that area), with
// their neighbour codes, a fan of detail triangles per square and optional
// off-mesh connections. Squares are wound (x, z), (x, z + 1), (x + 1, z + 1),
// (x + 1, z): edge 0 faces -x, 1 +z, 2 +x, 3 -z.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Navigation/Library/NavMeshMemory.h"
#include "Runtime/Navigation/Library/NavMeshTypes.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

namespace NavTest
{
struct Connection
{
    float start[3];
    float end[3];
    float radius;
    bool bidirectional;
    uint8_t area;
    uint32_t userId;
    uint8_t side = 0xff;
};

// The defaults describe a tile at grid position (0, 0) with its corner at the world origin; a test
// usually needs to fill in only the rows.
struct TileRecipe
{
    int tx = 0, ty = 0;
    float originX = 0.0f, originZ = 0.0f; // world position of the tile's (0, 0) corner
    float tileSize = 0.0f; // 0: the picture's size
    std::vector<std::string> rows; // row r is z in [r, r + 1)
    float agentRadius = 0.25f;
    float agentClimb = 0.5f;
    float agentHeight = 2.0f;
    std::vector<Connection> connections;
    bool withTree = false;
    int extraLinks = 0;
};

// Tile data in "Navigation" memory (for AddTile with TileFlagOwnsData).
inline std::vector<uint8_t> BuildTile(const TileRecipe& recipe)
{
    // The width is that of the first row, so no other row may be shorter.
    const int depth = int(recipe.rows.size());
    const int width = depth ? int(recipe.rows[0].size()) : 0;
    // Tests the bounds before it reads the picture, so squares outside count as not walkable and
    // neighbours can be asked for at the rim.
    auto walkable = [&](int i, int j) { return i >= 0 && j >= 0 && j < depth && i < width && recipe.rows[j][i] != '#'; };
    // '3' gives area 3; '.' gives area 0.
    auto area = [&](int i, int j) { char c = recipe.rows[j][i]; return uint8_t(c >= '0' && c <= '9' ? c - '0' : 0); };
    std::vector<float> verts;
    std::vector<int> vertIndex((width + 1) * (depth + 1), -1);
    // Squares share their corners: a corner gets its index on first use and keeps it, so an open 2
    // x 2 picture has 9 vertices, not 16. Corners that touch no walkable square are not stored.
    auto vertex = [&](int i, int j) {
        int& idx = vertIndex[j * (width + 1) + i];
        if (idx < 0)
        {
            idx = int(verts.size() / 3);
            verts.push_back(recipe.originX + float(i));
            verts.push_back(0.0f);
            verts.push_back(recipe.originZ + float(j));
        }
        return idx;
    };
    // Polygons are numbered before any is built, because a square refers to neighbours that come
    // after it.
    std::vector<int> polyOf(width * depth, -1);
    int groundCount = 0;
    for (int j = 0; j < depth; ++j)
        for (int i = 0; i < width; ++i)
            if (walkable(i, j))
                polyOf[j * width + i] = groundCount++;
    // Tiles are square, so the longer side counts: a picture 5 wide and 2 deep gives 5.
    const float size = recipe.tileSize > 0.0f ? recipe.tileSize : float(width > depth ? width : depth);
    NavMeshTileHeader header {};
    header.magic = kNavMeshMagic;
    header.version = kNavMeshVersion;
    header.x = recipe.tx;
    header.y = recipe.ty;
    // Ground polygons come first and connections after them: with 3 squares and 2 connections, the
    // connections are polygons 3 and 4.
    header.polyCount = groundCount + int(recipe.connections.size());
    header.detailMeshCount = groundCount;
    header.offMeshConCount = int(recipe.connections.size());
    header.offMeshBase = groundCount;
    header.agentHeight = recipe.agentHeight;
    header.agentRadius = recipe.agentRadius;
    header.agentClimb = recipe.agentClimb;
    header.bmin[0] = recipe.originX;
    header.bmin[1] = -1.0f;
    header.bmin[2] = recipe.originZ;
    header.bmax[0] = recipe.originX + size;
    header.bmax[1] = 1.0f;
    header.bmax[2] = recipe.originZ + size;
    header.bvQuantFactor = 1.0f;

    std::vector<NavMeshPolygon> polys;
    std::vector<NavMeshDetailMesh> details;
    std::vector<uint16_t> tris;
    std::vector<NavMeshBVNode> nodes;
    int links = 0;
    for (int j = 0; j < depth; ++j)
    {
        for (int i = 0; i < width; ++i)
        {
            if (!walkable(i, j))
                continue;
            NavMeshPolygon poly {};
            poly.vertCount = 4;
            poly.verts[0] = uint16_t(vertex(i, j));
            poly.verts[1] = uint16_t(vertex(i, j + 1));
            poly.verts[2] = uint16_t(vertex(i + 1, j + 1));
            poly.verts[3] = uint16_t(vertex(i + 1, j));
            // Neighbours in the order of the edges: -x, +z, +x, -z.
            const int ni[4] = {i - 1, i, i + 1, i};
            const int nj[4] = {j, j + 1, j, j - 1};
            const uint16_t border[4] = {4, 2, 0, 6};
            // The picture starts at the tile's corner, so its -x and -z sides lie on the border.
            // The other two do so only if the picture fills the tile: 5 wide and 2 deep, the +z
            // side is a plain wall.
            const bool onBorder[4] = {i == 0, j == depth - 1 && float(depth) == size, i == width - 1 && float(width) == size, j == 0};
            for (int e = 0; e < 4; ++e)
            {
                // Stored as index + 1, since 0 means no neighbour: polygon 0 is written as 1. An
                // edge towards '#' inside the tile keeps the 0.
                if (walkable(ni[e], nj[e]))
                    poly.neis[e] = uint16_t(polyOf[nj[e] * width + ni[e]] + 1);
                else if (onBorder[e])
                    poly.neis[e] = uint16_t(kNavMeshExternalLink | border[e]);
            }
            poly.SetArea(area(i, j));
            poly.SetType(kPolygonTypeGround);
            // One flag bit per area, so filters can pick areas by mask: area 3 gives 8.
            poly.flags = 1u << area(i, j);
            polys.push_back(poly);
            links += 4 + 4; // inner and border neighbours, connection back links
            NavMeshDetailMesh dm {};
            dm.triBase = uint32_t(tris.size() / 4);
            dm.triCount = 2;
            details.push_back(dm);
            // Two triangles of four entries each, corners 0 1 2 and 0 2 3, which is why triangle
            // counts divide by 4.
            const uint16_t fan[8] = {0, 1, 2, 0, 0, 2, 3, 0};
            tris.insert(tris.end(), fan, fan + 8);
            // Boxes are in whole units from the tile's lower corner, matching bvQuantFactor 1.
            // Heights 0 to 2 cover the header's range of -1 to 1.
            NavMeshBVNode node {};
            node.bmin[0] = uint16_t(i);
            node.bmin[1] = 0;
            node.bmin[2] = uint16_t(j);
            node.bmax[0] = uint16_t(i + 1);
            node.bmax[1] = 2;
            node.bmax[2] = uint16_t(j + 1);
            node.i = int32_t(polys.size() - 1);
            nodes.push_back(node);
        }
    }
    std::vector<OffMeshConnection> cons;
    for (size_t c = 0; c < recipe.connections.size(); ++c)
    {
        const Connection& in = recipe.connections[c];
        NavMeshPolygon poly {};
        poly.vertCount = 2;
        // Connection ends get vertices of their own after the ground's; each index is read before
        // the insert that fills it.
        poly.verts[0] = uint16_t(verts.size() / 3);
        verts.insert(verts.end(), in.start, in.start + 3);
        poly.verts[1] = uint16_t(verts.size() / 3);
        verts.insert(verts.end(), in.end, in.end + 3);
        poly.SetArea(in.area);
        poly.SetType(kPolygonTypeOffMeshConnection);
        poly.flags = 1u << in.area;
        polys.push_back(poly);
        OffMeshConnection con {};
        std::memcpy(con.pos, in.start, 12);
        std::memcpy(con.pos + 3, in.end, 12);
        con.radius = in.radius;
        con.costOverride = -1.0f;
        con.poly = uint16_t(groundCount + int(c));
        con.flags = in.bidirectional ? kOffMeshConnectionBidirectional : 0;
        con.side = in.side;
        con.userId = in.userId;
        cons.push_back(con);
        links += 4;
    }
    // These counts have to wait until here, as connections add vertices and links too.
    header.vertCount = int(verts.size() / 3);
    header.maxLinkCount = links + recipe.extraLinks;
    header.detailTriCount = int(tris.size() / 4);
    header.bvNodeCount = recipe.withTree ? int(nodes.size()) : 0;

    std::vector<uint8_t> data;
    auto append = [&](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    };
    // The order of the blocks is part of the tile format, and their sizes have to agree with the
    // header's counts.
    append(&header, sizeof(header));
    append(verts.data(), verts.size() * 4);
    append(polys.data(), polys.size() * sizeof(NavMeshPolygon));
    // Links get zeroed room only; no link is written here.
    data.resize(data.size() + size_t(header.maxLinkCount) * sizeof(NavMeshLink), 0);
    append(details.data(), details.size() * sizeof(NavMeshDetailMesh));
    append(tris.data(), tris.size() * 2);
    // Has to follow the same condition as bvNodeCount, or the connections would not be where the
    // header implies.
    if (recipe.withTree)
        append(nodes.data(), nodes.size() * sizeof(NavMeshBVNode));
    append(cons.data(), cons.size() * sizeof(OffMeshConnection));
    return data;
}

// The copy has to come from NavAllocate because it is released with NavFree when AddTile fails.
inline uint8_t* CopyToNavMemory(const std::vector<uint8_t>& data)
{
    uint8_t* copy = static_cast<uint8_t*>(NavAllocate(data.size()));
    std::memcpy(copy, data.data(), data.size());
    return copy;
}

// A mesh of the given tiles (grid origin 0, tile size as in the specs).
inline TiledNavMesh* MakeMesh(const std::vector<TileRecipe>& tiles, float tileSize, int maxTiles = 16, int maxPolys = 1024)
{
    TiledNavMesh* mesh = CreateTiledNavMesh();
    NavMeshParams params {};
    params.tileWidth = tileSize;
    params.tileHeight = tileSize;
    params.maxTiles = maxTiles;
    params.maxPolys = maxPolys;
    // The mesh is returned even when Init fails, so the caller has to destroy it in either case.
    if (NavStatusFailed(mesh->Init(params, maxTiles)))
        return mesh;
    for (const TileRecipe& recipe : tiles)
    {
        const std::vector<uint8_t> data = BuildTile(recipe);
        uint8_t* copy = CopyToNavMemory(data);
        // Ownership passes to the mesh only on success; a refused tile is freed here and the mesh
        // goes on without it.
        if (NavStatusFailed(mesh->AddTile(copy, int(data.size()), TileFlagOwnsData, 0, nullptr)))
            NavFree(copy);
    }
    return mesh;
}

// Releases through the library's own function, the counterpart of CreateTiledNavMesh, instead of a
// plain delete.
struct MeshDeleter
{
    void operator()(TiledNavMesh* mesh) const { DestroyTiledNavMesh(mesh); }
};
struct QueryDeleter
{
    void operator()(NavMeshQuery* query) const { DestroyNavMeshQuery(query); }
};
} // namespace NavTest
