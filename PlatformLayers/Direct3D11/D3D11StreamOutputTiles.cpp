/*
 * Models Direct3D 11.2 tiled resources as tables from tile coordinates to tile indices in a pool
 * buffer. UpdateTileMappings fills a resource's table; UpdateTiles looks a tile up there and
 * copies 64 KiB into the pool's bytes at index times tile size. Tables and stated tilings are
 * keyed by GetID(), not by pointer. A table must name a pool before UpdateTiles can write, so
 * mapping comes first. The four calls that stand for device or context functions write to the
 * journal before they check arguments, so refused calls are recorded too.
 */
#include "PlatformLayers/Direct3D11/D3D11StreamOutputTiles.h"

#include <cstdio>
#include <cstring>

// A second call for the same resource replaces the first. GetResourceTiling looks here before it
// derives anything, so a stated tiling wins even for a tiled texture.
void D3D11TiledResources::SetResourceTiling(const ID3D11DeviceChild* resource, const Tiling& tiling)
{
    m_Tilings[resource->GetID()] = tiling;
}

// Example: a 1024x512 texture with 11 levels and a 512x256 shape has 2x2 tiles in level 0 and one
// in level 1, while level 2 (256x128) is too small. That gives 2 standard and 9 packed levels, the
// packed tile at index 5, and 6 tiles in all. A texture without the tiled flag gets zeros
// throughout.
D3D11TiledResources::Tiling D3D11TiledResources::DeriveTiling(const ID3D11Texture2D& texture)
{
    D3D11_TEXTURE2D_DESC d;
    texture.GetDesc(&d);
    Tiling t;
    if (!(d.MiscFlags & D3D11_RESOURCE_MISC_TILED))
        return t;
    // 64 KiB tiles: 128 x 128 texels of 4 bytes; 512 x 256 of 8-byte blocks
    // (BC1, BC4), 256 x 256 of 16-byte blocks.
    const uint32_t f = uint32_t(d.Format);
    if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81))
        t.shape = {512, 256, 1};
    else if ((f >= 73 && f <= 78) || (f >= 82 && f <= 84) || (f >= 94 && f <= 99))
        t.shape = {256, 256, 1};
    else
        t.shape = {128, 128, 1};
    uint32_t standard = 0;
    for (uint32_t level = 0; level < d.MipLevels; ++level)
    {
        // The shift reaches 0 for the short side of a long texture, where the level is still one
        // texel.
        const uint32_t w = d.Width >> level ? d.Width >> level : 1, h = d.Height >> level ? d.Height >> level : 1;
        // Levels only shrink, so after the first one smaller than a tile in either direction the
        // rest are packed as well.
        if (w < t.shape.WidthInTexels || h < t.shape.HeightInTexels)
            break;
        // Partly covered tiles count whole: 300x200 texels at 128x128 take 3x2 = 6 tiles.
        t.tileCount += (w + t.shape.WidthInTexels - 1) / t.shape.WidthInTexels *
                       ((h + t.shape.HeightInTexels - 1) / t.shape.HeightInTexels);
        ++standard;
    }
    t.packedMips.NumStandardMips = uint8_t(standard);
    t.packedMips.NumPackedMips = uint8_t(d.MipLevels - standard);
    t.packedMips.NumTilesForPackedMips = standard < d.MipLevels ? 1 : 0;
    // Packed levels follow the standard ones, so their start is the count before their own tile is
    // added.
    t.packedMips.StartTileIndexInOverallResource = t.tileCount;
    t.tileCount += t.packedMips.NumTilesForPackedMips;
    return t;
}

// Each output may be null and is then left out. A null resource, or one that has no stated tiling
// and is no 2D texture, answers zeros.
void D3D11TiledResources::GetResourceTiling(const ID3D11DeviceChild* resource, uint32_t* tileCount,
                                            D3D11_PACKED_MIP_DESC* packedMips, D3D11_TILE_SHAPE* shape)
{
    m_Journal->Add("GetResourceTiling #" + std::to_string(resource ? resource->GetID() : 0));
    Tiling t;
    if (resource != nullptr)
    {
        auto it = m_Tilings.find(resource->GetID());
        if (it != m_Tilings.end())
            t = it->second;
        else if (auto* texture = dynamic_cast<const ID3D11Texture2D*>(resource))
            t = DeriveTiling(*texture);
    }
    if (tileCount != nullptr)
        *tileCount = t.tileCount;
    if (packedMips != nullptr)
        *packedMips = t.packedMips;
    if (shape != nullptr)
        *shape = t.shape;
}

// Checks come before the table is touched, so a refused call leaves earlier mappings as they were.
// Null flag and offset arrays read as flag 0 and offset 0.
HRESULT D3D11TiledResources::UpdateTileMappings(ID3D11DeviceChild* resource, uint32_t regionCount,
                                                const D3D11_TILED_RESOURCE_COORDINATE* coordinates,
                                                const D3D11_TILE_REGION_SIZE* sizes, ID3D11Buffer* pool,
                                                uint32_t rangeCount, const uint32_t* rangeFlags,
                                                const uint32_t* poolStartOffsets, const uint32_t* rangeTileCounts,
                                                uint32_t flags)
{
    std::string line = "UpdateTileMappings #" + std::to_string(resource ? resource->GetID() : 0);
    if (coordinates == nullptr)
        line += " whole";
    else
        for (uint32_t i = 0; i < regionCount; ++i)
        {
            const D3D11_TILED_RESOURCE_COORDINATE& c = coordinates[i];
            line += " (" + std::to_string(c.X) + "," + std::to_string(c.Y) + "," + std::to_string(c.Z) + " sub " +
                    std::to_string(c.Subresource);
            if (sizes != nullptr)
                line += " " + std::to_string(sizes[i].NumTiles) + (sizes[i].bUseBox ? " box " : " ") +
                        std::to_string(sizes[i].Width) + "x" + std::to_string(sizes[i].Height) + "x" +
                        std::to_string(sizes[i].Depth);
            line += ")";
        }
    line += " pool #" + std::to_string(pool ? pool->GetID() : 0);
    for (uint32_t i = 0; i < rangeCount; ++i)
        line += " range " + std::to_string(rangeFlags ? rangeFlags[i] : 0) + " @" +
                std::to_string(poolStartOffsets ? poolStartOffsets[i] : 0) + " n" +
                std::to_string(rangeTileCounts ? rangeTileCounts[i] : 1);
    line += " flags " + std::to_string(flags);
    m_Journal->Add(line);
    if (resource == nullptr || rangeCount == 0)
        return E_INVALIDARG;
    const uint32_t rangeFlag = rangeFlags ? rangeFlags[0] : 0;
    // Only unmapping can do without a pool.
    if (pool == nullptr && rangeFlag != D3D11_TILE_RANGE_NULL)
        return E_INVALIDARG;
    const int start = poolStartOffsets ? int(poolStartOffsets[0]) : 0;
    if (pool != nullptr && rangeFlag != D3D11_TILE_RANGE_NULL &&
        uint64_t(start + 1) * D3D11_TILE_SIZE_IN_BYTES > pool->GetContents().size())
        return E_INVALIDARG;
    // The first accepted call creates the table, with the whole resource unmapped.
    Table& t = m_Tables[resource->GetID()];
    // Unmapping with a null pool keeps the earlier pool, which the remaining mapped tiles still
    // need. The table takes no reference, so the pool has to outlive its use here.
    if (pool != nullptr)
        t.pool = pool;
    const int value = rangeFlag == D3D11_TILE_RANGE_NULL ? -1 : start;
    if (coordinates == nullptr)
    {
        t.whole = value;
        // Single entries would override the new value in GetMapping, so they go.
        t.tiles.clear();
        return S_OK;
    }
    // Regions of boxes; a following range (not REUSE_SINGLE_TILE) hands
    // out consecutive pool tiles.
    int next = value;
    // Example: a 2x2 box at (2,0) with start 5 and flag 0 maps (2,0) to 5, (3,0) to 6, (2,1) to 7
    // and (3,1) to 8, row by row. With REUSE_SINGLE_TILE all four map to 5. The count runs on from
    // one region into the next.
    for (uint32_t r = 0; r < regionCount; ++r)
    {
        const D3D11_TILED_RESOURCE_COORDINATE& c = coordinates[r];
        const uint32_t w = sizes && sizes[r].bUseBox ? sizes[r].Width : 1;
        const uint32_t h = sizes && sizes[r].bUseBox ? sizes[r].Height : 1;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                // A tile that reads what the whole resource reads needs no entry.
                if (next == t.whole)
                    t.tiles.erase({c.Subresource, c.X + x, c.Y + y});
                else
                    t.tiles[{c.Subresource, c.X + x, c.Y + y}] = next;
                // An unmapping range stays at -1 for each tile; counting up from it would map the
                // second tile to pool tile 0.
                if (value >= 0 && rangeFlag != D3D11_TILE_RANGE_REUSE_SINGLE_TILE)
                    ++next;
            }
    }
    return S_OK;
}

// Old tiles keep their bytes and index, so existing mappings stay valid; new tiles start zeroed.
// The size must be a multiple of 65536: 131072 is accepted for a one-tile pool, 100000 is not.
HRESULT D3D11TiledResources::ResizeTilePool(ID3D11Buffer* pool, uint64_t bytes)
{
    m_Journal->Add("ResizeTilePool #" + std::to_string(pool ? pool->GetID() : 0) + " " + std::to_string(bytes));
    if (pool == nullptr || bytes < pool->GetContents().size() || bytes % D3D11_TILE_SIZE_IN_BYTES != 0)
        return E_INVALIDARG;
    pool->Contents().resize(size_t(bytes), 0);
    return S_OK;
}

void D3D11TiledResources::UpdateTiles(ID3D11DeviceChild* resource, const D3D11_TILED_RESOURCE_COORDINATE* c,
                                      const D3D11_TILE_REGION_SIZE* size, const void* data, uint32_t flags)
{
    char line[160];
    std::snprintf(line, sizeof line, "UpdateTiles #%d (%u,%u,%u sub %u) %u flags %u", resource ? resource->GetID() : 0,
                  c ? c->X : 0, c ? c->Y : 0, c ? c->Z : 0, c ? c->Subresource : 0, size ? size->NumTiles : 0, flags);
    m_Journal->Add(line);
    if (resource == nullptr || c == nullptr || data == nullptr)
        return;
    // An unmapped tile gives -1, and the write is dropped without an error, as the call returns
    // nothing.
    const int tile = GetMapping(resource, c->Subresource, c->X, c->Y);
    auto it = m_Tables.find(resource->GetID());
    if (tile < 0 || it == m_Tables.end() || it->second.pool == nullptr)
        return;
    // Fetched anew on each call, because ResizeTilePool may move the bytes.
    std::vector<uint8_t>& memory = it->second.pool->Contents();
    const size_t at = size_t(tile) * D3D11_TILE_SIZE_IN_BYTES;
    if (at + D3D11_TILE_SIZE_IN_BYTES <= memory.size())
        std::memcpy(memory.data() + at, data, D3D11_TILE_SIZE_IN_BYTES);
}

// A tile's own entry wins over the value for the whole resource; with no table the answer is -1.
// The resource must not be null.
int D3D11TiledResources::GetMapping(const ID3D11DeviceChild* resource, uint32_t subresource, uint32_t x,
                                    uint32_t y) const
{
    auto it = m_Tables.find(resource->GetID());
    if (it == m_Tables.end())
        return -1;
    auto tile = it->second.tiles.find({subresource, x, y});
    return tile == it->second.tiles.end() ? it->second.whole : tile->second;
}

// Counts entries, not tiles with memory: after a whole mapping it is 0, and a tile unmapped from a
// mapped whole counts as 1.
size_t D3D11TiledResources::GetMappedTileCount(const ID3D11DeviceChild* resource) const
{
    auto it = m_Tables.find(resource->GetID());
    return it == m_Tables.end() ? 0 : it->second.tiles.size();
}

const ID3D11Buffer* D3D11TiledResources::GetPool(const ID3D11DeviceChild* resource) const
{
    auto it = m_Tables.find(resource->GetID());
    return it == m_Tables.end() ? nullptr : it->second.pool;
}
