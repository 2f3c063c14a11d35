// The tile data block and the set blob as bytes: the section layout, the
// checks a block passes before the mesh uses it, and byte-order conversion.
//
// Every walk over a block's sections is bounded by the layout computed from
// its header and compared with the block's size first, so that counts read
// from a file never lead a reader or a swap outside the block.

#include <cmath>
#include <cstring>

#include "Runtime/Navigation/Library/TiledNavMesh.h"

namespace
{
const int64_t kMaxBlockSize = 0x7fffffff;

uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

void SwapWords(uint8_t* p, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
    {
        uint32_t v;
        std::memcpy(&v, p + i * 4, 4);
        v = Swap32(v);
        std::memcpy(p + i * 4, &v, 4);
    }
}

void SwapShorts(uint8_t* p, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
    {
        const uint8_t t = p[i * 2];
        p[i * 2] = p[i * 2 + 1];
        p[i * 2 + 1] = t;
    }
}

uint32_t ReadWord(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool IsNativeTileHeader(const uint8_t* data)
{
    return ReadWord(data) == kNavMeshMagic && ReadWord(data + 4) == uint32_t(kNavMeshVersion);
}

bool IsSwappedTileHeader(const uint8_t* data)
{
    return ReadWord(data) == Swap32(kNavMeshMagic) && ReadWord(data + 4) == Swap32(uint32_t(kNavMeshVersion));
}

bool AllFinite(const float* v, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(v[i]))
            return false;
    }
    return true;
}
} // namespace

bool ComputeTileDataLayout(const NavMeshTileHeader& header, TileDataLayout& layout)
{
    const int64_t counts[8] = {header.vertCount, header.polyCount, header.maxLinkCount, header.detailMeshCount,
                               header.detailVertCount, header.detailTriCount, header.bvNodeCount, header.offMeshConCount};
    const int64_t strides[8] = {12, int64_t(sizeof(NavMeshPolygon)), int64_t(sizeof(NavMeshLink)),
                                int64_t(sizeof(NavMeshDetailMesh)), 12, 8, int64_t(sizeof(NavMeshBVNode)),
                                int64_t(sizeof(OffMeshConnection))};
    int64_t* offsets[8] = {&layout.verts, &layout.polys, &layout.links, &layout.detailMeshes,
                           &layout.detailVerts, &layout.detailTris, &layout.bvTree, &layout.offMeshCons};
    int64_t offset = int64_t(sizeof(NavMeshTileHeader));
    for (int i = 0; i < 8; ++i)
    {
        if (counts[i] < 0)
            return false;
        *offsets[i] = offset;
        // Every stride is a multiple of 4, so each section stays 4-aligned.
        offset += counts[i] * strides[i];
        if (offset > kMaxBlockSize)
            return false;
    }
    layout.total = offset;
    return true;
}

NavStatus ValidateTileData(const uint8_t* data, int size)
{
    if (!data || size < int(sizeof(NavMeshTileHeader)) || (reinterpret_cast<uintptr_t>(data) & 3) != 0)
        return kNavStatusFailure | kNavStatusInvalidParam;
    const NavMeshTileHeader* header = reinterpret_cast<const NavMeshTileHeader*>(data);
    if (header->magic != kNavMeshMagic)
        return kNavStatusFailure | kNavStatusWrongMagic;
    if (header->version != kNavMeshVersion)
        return kNavStatusFailure | kNavStatusWrongVersion;
    const NavStatus bad = kNavStatusFailure | kNavStatusInvalidParam;
    TileDataLayout layout;
    if (!ComputeTileDataLayout(*header, layout) || layout.total > size)
        return bad;
    // Columns and rows far from the int limits, so that neighbour positions
    // never overflow.
    const int32_t kMaxCell = 1 << 28;
    if (header->x <= -kMaxCell || header->x >= kMaxCell || header->y <= -kMaxCell || header->y >= kMaxCell)
        return bad;
    if (!AllFinite(&header->agentHeight, 10))
        return bad;
    for (int i = 0; i < 3; ++i)
    {
        if (header->bmin[i] > header->bmax[i])
            return bad;
    }
    // Quantised tree coordinates must stay far inside int range.
    if (header->bvQuantFactor < 0.0f)
        return bad;
    for (int i = 0; i < 3; ++i)
    {
        if (double(header->bvQuantFactor) * (double(header->bmax[i]) - double(header->bmin[i])) > 65535.0)
            return bad;
    }
    const int polyCount = header->polyCount;
    const int vertCount = header->vertCount;
    const int conCount = header->offMeshConCount;
    if (polyCount > 0xffff || vertCount > 0xffff)
        return bad;
    if (conCount > 0 && (header->offMeshBase < 0 || int64_t(header->offMeshBase) + conCount > polyCount))
        return bad;

    const float* verts = reinterpret_cast<const float*>(data + layout.verts);
    if (!AllFinite(verts, int64_t(vertCount) * 3))
        return bad;
    const float* detailVerts = reinterpret_cast<const float*>(data + layout.detailVerts);
    if (!AllFinite(detailVerts, int64_t(header->detailVertCount) * 3))
        return bad;

    const NavMeshPolygon* polys = reinterpret_cast<const NavMeshPolygon*>(data + layout.polys);
    const NavMeshDetailMesh* detailMeshes = reinterpret_cast<const NavMeshDetailMesh*>(data + layout.detailMeshes);
    const uint16_t* detailTris = reinterpret_cast<const uint16_t*>(data + layout.detailTris);
    for (int i = 0; i < polyCount; ++i)
    {
        const NavMeshPolygon& poly = polys[i];
        if (poly.vertCount > kNavMeshMaxVertsPerPoly)
            return bad;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (poly.verts[j] >= vertCount)
                return bad;
            const uint16_t nei = poly.neis[j];
            if (nei != 0 && (nei & kNavMeshExternalLink) == 0 && int(nei) - 1 >= polyCount)
                return bad;
        }
        if (poly.GetType() != kPolygonTypeGround)
        {
            // A connection polygon: its two end vertices and its record.
            const int index = i - header->offMeshBase;
            if (poly.vertCount < 2 || index < 0 || index >= conCount)
                return bad;
            continue;
        }
        if (poly.vertCount < 3)
            return bad;
        // A ground polygon has the detail mesh of its own index.
        if (i >= header->detailMeshCount)
            return bad;
        const NavMeshDetailMesh& dm = detailMeshes[i];
        if (int64_t(dm.vertBase) + dm.vertCount > header->detailVertCount ||
            int64_t(dm.triBase) + dm.triCount > header->detailTriCount)
            return bad;
        const int localVerts = poly.vertCount + dm.vertCount;
        for (int t = 0; t < dm.triCount; ++t)
        {
            const uint16_t* tri = &detailTris[(int64_t(dm.triBase) + t) * kNavMeshDetailTriStride];
            for (int k = 0; k < 3; ++k)
            {
                if (tri[k] >= localVerts)
                    return bad;
            }
        }
    }

    const NavMeshBVNode* nodes = reinterpret_cast<const NavMeshBVNode*>(data + layout.bvTree);
    for (int i = 0; i < header->bvNodeCount; ++i)
    {
        const int64_t index = nodes[i].i;
        if (index >= 0 ? index >= polyCount : i - index > header->bvNodeCount)
            return bad;
    }

    const OffMeshConnection* cons = reinterpret_cast<const OffMeshConnection*>(data + layout.offMeshCons);
    for (int i = 0; i < conCount; ++i)
    {
        const OffMeshConnection& con = cons[i];
        if (!AllFinite(con.pos, 8))
            return bad;
        if (con.poly >= polyCount || polys[con.poly].GetType() == kPolygonTypeGround)
            return bad;
    }
    return kNavStatusSuccess;
}

bool SwapTileHeaderByteOrder(uint8_t* data)
{
    if (!data || (!IsNativeTileHeader(data) && !IsSwappedTileHeader(data)))
        return false;
    SwapWords(data, sizeof(NavMeshTileHeader) / 4);
    return true;
}

bool SwapTileDataByteOrder(uint8_t* data, int size)
{
    if (!data || size < int(sizeof(NavMeshTileHeader)) || !IsNativeTileHeader(data))
        return false;
    NavMeshTileHeader header;
    std::memcpy(&header, data, sizeof(header));
    TileDataLayout layout;
    // The counts are checked against the block before any section is touched.
    if (!ComputeTileDataLayout(header, layout) || layout.total != size)
        return false;

    SwapWords(data + layout.verts, int64_t(header.vertCount) * 3);
    for (int i = 0; i < header.polyCount; ++i)
    {
        uint8_t* poly = data + layout.polys + int64_t(i) * sizeof(NavMeshPolygon);
        // The first link (run time), vertex count and area byte stay.
        SwapShorts(poly + offsetof(NavMeshPolygon, verts), kNavMeshMaxVertsPerPoly * 2);
        SwapWords(poly + offsetof(NavMeshPolygon, flags), 1);
    }
    for (int i = 0; i < header.detailMeshCount; ++i)
    {
        uint8_t* dm = data + layout.detailMeshes + int64_t(i) * sizeof(NavMeshDetailMesh);
        SwapWords(dm, 2);
        SwapShorts(dm + 8, 2);
    }
    SwapWords(data + layout.detailVerts, int64_t(header.detailVertCount) * 3);
    SwapShorts(data + layout.detailTris, int64_t(header.detailTriCount) * kNavMeshDetailTriStride);
    for (int i = 0; i < header.bvNodeCount; ++i)
    {
        uint8_t* node = data + layout.bvTree + int64_t(i) * sizeof(NavMeshBVNode);
        SwapShorts(node, 6);
        SwapWords(node + 12, 1);
    }
    for (int i = 0; i < header.offMeshConCount; ++i)
    {
        uint8_t* con = data + layout.offMeshCons + int64_t(i) * sizeof(OffMeshConnection);
        SwapWords(con, 8);
        SwapShorts(con + offsetof(OffMeshConnection, poly), 1);
        SwapWords(con + offsetof(OffMeshConnection, userId), 1);
    }
    return true;
}

// The set header: magic, version, tile count and the 7 parameter words.
static const int kSetHeaderWords = 10;
static const int kSetHeaderSize = kSetHeaderWords * 4;

bool dtNavMeshSetSwapEndian(uint8_t* blob, int size)
{
    if (!blob || size < kSetHeaderSize)
        return false;
    const uint32_t magic = ReadWord(blob);
    const uint32_t version = ReadWord(blob + 4);
    bool native;
    if (magic == kNavMeshSetMagic && version == uint32_t(kNavMeshSetVersion))
        native = true;
    else if (magic == Swap32(kNavMeshSetMagic) && version == Swap32(uint32_t(kNavMeshSetVersion)))
        native = false;
    else
        return false;
    // A set in the other order is read after its words are reversed, one in
    // this machine's order before: the counts are read in this machine's order
    // either way.
    int32_t tileCount = int32_t(native ? ReadWord(blob + 8) : Swap32(ReadWord(blob + 8)));
    SwapWords(blob, kSetHeaderWords);
    int64_t offset = kSetHeaderSize;
    for (int32_t i = 0; i < tileCount; ++i)
    {
        if (offset + 8 > size)
            return false;
        uint32_t dataSize = ReadWord(blob + offset + 4);
        if (!native)
            dataSize = Swap32(dataSize);
        if (int32_t(dataSize) < 0 || offset + 8 + int64_t(dataSize) > size)
            return false;
        SwapWords(blob + offset, 2);
        offset += 8;
        uint8_t* tile = blob + offset;
        if (dataSize > 0)
        {
            if (int(dataSize) < int(sizeof(NavMeshTileHeader)))
                return false;
            // The body needs the counts in this machine's order: before the
            // header of a native tile is reversed, after that of a foreign one.
            if (native)
            {
                if (!SwapTileDataByteOrder(tile, int(dataSize)) || !SwapTileHeaderByteOrder(tile))
                    return false;
            }
            else
            {
                if (!SwapTileHeaderByteOrder(tile) || !SwapTileDataByteOrder(tile, int(dataSize)))
                    return false;
            }
        }
        offset += dataSize;
    }
    return offset == size;
}
