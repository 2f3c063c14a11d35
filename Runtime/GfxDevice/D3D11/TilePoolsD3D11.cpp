/*
 * Backs the tiles of sparse textures with tiles from one growable pool buffer per texture, and
 * records which pool tile stands behind which texture tile. CreateTilePool has to run first for an
 * id, since UploadTile gives up with an error when it finds no record. An upload settles the
 * mapping before it writes texels, because the write lands in whatever pool tile is mapped at that
 * moment. Each record owns one reference to its pool buffer, given back when the record is
 * destroyed or replaced.
 */
#include "Runtime/GfxDevice/D3D11/TilePoolsD3D11.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/TextureFormatsD3D11.h"
#include "Runtime/Textures/Images/Image.h"

namespace
{
// Has to agree with the starting capacity of 16 in TilePoolD3D11: 16 * 65536 = 0x100000.
// UploadTile decides when to grow from that capacity, not from the buffer itself.
constexpr uint32_t kPoolBytes = 0x100000; // 16 tiles of 64 KiB

void SetDebugName(ID3D11DeviceChild* object, const std::string& name)
{
    if (object != nullptr)
        object->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(name.size()), name.c_str());
}
} // namespace

void TilePoolsD3D11::CreateTilePool(TextureID id, ID3D11DeviceChild* texture, int textureFormat, uint32_t dxgiFormat,
                                    int& tileWidth, int& tileHeight)
{
    tileWidth = tileHeight = 1;
    if (texture == nullptr)
        return;
    D3D11TiledResources* tiles = m_Device.GetTiledResources();
    uint32_t tileCount = 0;
    D3D11_PACKED_MIP_DESC packed = {};
    D3D11_TILE_SHAPE shape = {};
    tiles->GetResourceTiling(texture, &tileCount, &packed, &shape);
    tileWidth = int(shape.WidthInTexels);
    tileHeight = int(shape.HeightInTexels);

    TilePoolD3D11 record;
    const D3D11_BUFFER_DESC desc = {kPoolBytes, D3D11_USAGE_DEFAULT, 0, 0, D3D11_RESOURCE_MISC_TILE_POOL, 0};
    const HRESULT hr = m_Device.GetDevice()->CreateBuffer(&desc, nullptr, &record.pool);
    if (FAILED(hr))
    {
        PrintToLog("d3d11: failed to create sparse texture tile pool id=%i [%x]\n", id.m_ID, unsigned(hr));
        record.pool = nullptr;
    }
    SetDebugName(record.pool, "SparseTexture-TilePool-" + std::to_string(id.m_ID));
    // The count of standard levels is also the index of the first packed one: with 5 standard
    // levels, 0 to 4 are written by tile and 5 onwards as whole levels.
    record.firstPackedMip = packed.NumStandardMips;
    record.textureFormat = textureFormat;
    record.dxgiFormat = dxgiFormat;

    // Every tile of the texture reads the shared tile 0.
    const uint32_t flag = D3D11_TILE_RANGE_REUSE_SINGLE_TILE, start = 0;
    // One region with null coordinates and null size means the whole resource, so a single call
    // covers every level.
    tiles->UpdateTileMappings(texture, 1, nullptr, nullptr, record.pool, 1, &flag, &start, nullptr,
                              D3D11_TILE_MAPPING_NO_OVERWRITE);
    auto old = m_Pools.find(id);
    if (old != m_Pools.end())
    {
        // A second pool for the same id replaces the first, which would leak.
        if (old->second.pool != nullptr)
            old->second.pool->Release();
        // emplace leaves an existing key alone, so without this erase the new record would be
        // dropped.
        m_Pools.erase(old);
    }
    m_Pools.emplace(id, std::move(record));
}

void TilePoolsD3D11::UploadTile(TextureID id, ID3D11DeviceChild* texture, int tileX, int tileY, int mip,
                                const uint8_t* data, int dataSize, int rowPitch)
{
    auto found = m_Pools.find(id);
    if (found == m_Pools.end())
    {
        ErrorString("Could not find tile pool for D3D11 sparse texture");
        return;
    }
    TilePoolD3D11& p = found->second;
    D3D11TiledResources* tiles = m_Device.GetTiledResources();
    int entry = -1;
    // A texture tile is listed at most once, because an entry is added only after this search has
    // failed. A repeated upload therefore rewrites the pool tile it already has.
    for (size_t i = 0; i < p.mappedTiles.size(); ++i)
    {
        const TilePoolD3D11::MappedTile& m = p.mappedTiles[i];
        if (m.x == tileX && m.y == tileY && m.mip == mip)
        {
            entry = int(i);
            break;
        }
    }
    D3D11_TILED_RESOURCE_COORDINATE coordinate = {uint32_t(tileX), uint32_t(tileY), 0, uint32_t(mip)};
    D3D11_TILE_REGION_SIZE region = {1, 1, 1, 1, 1};
    const uint32_t reuse = D3D11_TILE_RANGE_REUSE_SINGLE_TILE;

    if (data == nullptr)
    {
        // A tile that was never mapped already reads tile 0, so there is nothing to undo.
        if (entry < 0)
            return;
        // The pool tile number is saved before the last entry overwrites this one. Removal this
        // way does not keep the order of mappedTiles, so indices into it must not be held across
        // calls.
        p.freeTiles.push_back(p.mappedTiles[size_t(entry)].tile);
        p.mappedTiles[size_t(entry)] = p.mappedTiles.back();
        p.mappedTiles.pop_back();
        const uint32_t zero = 0;
        tiles->UpdateTileMappings(texture, 1, &coordinate, &region, p.pool, 1, &reuse, &zero, nullptr, 0);
        return;
    }
    if (entry < 0)
    {
        int32_t tile;
        if (!p.freeTiles.empty())
        {
            tile = p.freeTiles.back();
            p.freeTiles.pop_back();
        }
        else
        {
            // The increment comes first, so the first tile handed out is 1 and tile 0 stays
            // shared. Tiles 1 to 15 fit the starting pool; the next request gets 16, which doubles
            // the capacity to 32 tiles, or 2 MiB.
            tile = ++p.used;
            if (tile >= p.capacity)
            {
                p.capacity *= 2;
                tiles->ResizeTilePool(p.pool, uint64_t(p.capacity) * D3D11_TILE_SIZE_IN_BYTES);
            }
        }
        const uint32_t start = uint32_t(tile);
        tiles->UpdateTileMappings(texture, 1, &coordinate, &region, p.pool, 1, &reuse, &start, nullptr,
                                  D3D11_TILE_MAPPING_NO_OVERWRITE);
        p.mappedTiles.push_back({tileX, tileY, mip, tile});
    }

    // Textures kept as RGBA get their tiles converted first.
    std::vector<uint8_t> converted;
    const int bytesPerPixel = GetBytesPerPixel(p.textureFormat);
    if (p.dxgiFormat == kDXGIFormatR8G8B8A8UNorm && p.textureFormat != kTexFormatRGBA32 && bytesPerPixel > 0 &&
        rowPitch > 0)
    {
        // For example, 3-byte pixels with a row pitch of 384 and 49152 bytes give 128 pixels by
        // 128 rows, which convert to 65536 bytes, exactly one tile. A trailing partial row is
        // dropped by the division.
        const int pixelsPerRow = rowPitch / bytesPerPixel;
        const int rows = dataSize / rowPitch;
        converted.resize(size_t(4) * size_t(pixelsPerRow) * size_t(rows));
        ImageReference source(pixelsPerRow, rows, rowPitch, TextureFormat(p.textureFormat), const_cast<uint8_t*>(data));
        ImageReference destination(pixelsPerRow, rows, 4 * pixelsPerRow, kTexFormatRGBA32, converted.data());
        destination.BlitImage(source);
        // The data now lies in the converted vector, which is declared outside this block so that
        // it lives until the upload below.
        data = converted.data();
        rowPitch = 4 * pixelsPerRow;
    }
    size_t size = converted.empty() ? size_t(std::max(dataSize, 0)) : converted.size();
    // Packed levels share tiles and cannot be addressed one by one, so they are written as a whole
    // level; the tile position plays no part in that write.
    if (mip < p.firstPackedMip)
    {
        std::vector<uint8_t> padded;
        if (size < D3D11_TILE_SIZE_IN_BYTES)
        {
            padded.assign(D3D11_TILE_SIZE_IN_BYTES, 0);
            std::memcpy(padded.data(), data, size);
            data = padded.data();
        }
        tiles->UpdateTiles(texture, &coordinate, &region, data, 0);
    }
    else
        m_Device.UpdateTextureLevel(texture, uint32_t(mip), data, size, uint32_t(rowPitch));
}

void TilePoolsD3D11::DestroyTilePool(TextureID id, ID3D11DeviceChild* texture)
{
    auto found = m_Pools.find(id);
    if (found == m_Pools.end())
        return;
    if (texture != nullptr)
    {
        // Unmaps the whole texture before the pool loses its reference, so no tile still points
        // into the pool. Without a texture only the record and its reference go.
        const uint32_t null = D3D11_TILE_RANGE_NULL;
        m_Device.GetTiledResources()->UpdateTileMappings(texture, 1, nullptr, nullptr, nullptr, 1, &null, nullptr,
                                                         nullptr, D3D11_TILE_MAPPING_NO_OVERWRITE);
    }
    if (found->second.pool != nullptr)
        found->second.pool->Release();
    m_Pools.erase(found);
}

// Needs no textures and changes no mappings, which lets the destructor use it.
void TilePoolsD3D11::ReleaseAllTilePools()
{
    for (auto& entry : m_Pools)
        if (entry.second.pool != nullptr)
            entry.second.pool->Release();
    m_Pools.clear();
}

// The pointer leads into the map: creating pools for other ids leaves it valid, while destroying
// or replacing this one ends it.
const TilePoolD3D11* TilePoolsD3D11::FindTilePool(TextureID id) const
{
    auto found = m_Pools.find(id);
    return found == m_Pools.end() ? nullptr : &found->second;
}
