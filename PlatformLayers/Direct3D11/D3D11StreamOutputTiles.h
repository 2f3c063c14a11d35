#pragma once

// The layer's descriptions for stream output and for tiled resources (the
// Direct3D 11.2 interfaces): stream-output declarations, tile coordinates,
// region sizes, tile shapes, packed-mip descriptions and their flags.

#include <cstdint>

struct D3D11_SO_DECLARATION_ENTRY
{
    uint32_t Stream;
    const char* SemanticName;
    uint32_t SemanticIndex;
    uint8_t StartComponent;
    uint8_t ComponentCount;
    uint8_t OutputSlot;
};
constexpr uint32_t D3D11_SO_NO_RASTERIZED_STREAM = 0xFFFFFFFFu;

constexpr uint32_t D3D11_RESOURCE_MISC_TILE_POOL = 0x20000, D3D11_RESOURCE_MISC_TILED = 0x40000;
constexpr uint32_t D3D11_TILE_MAPPING_NO_OVERWRITE = 0x1;
// Tile-range flags.
constexpr uint32_t D3D11_TILE_RANGE_NULL = 0x1, D3D11_TILE_RANGE_SKIP = 0x2, D3D11_TILE_RANGE_REUSE_SINGLE_TILE = 0x4;
constexpr uint32_t D3D11_TILE_SIZE_IN_BYTES = 0x10000;

struct D3D11_TILED_RESOURCE_COORDINATE
{
    uint32_t X, Y, Z;
    uint32_t Subresource;
};

struct D3D11_TILE_REGION_SIZE
{
    uint32_t NumTiles;
    int32_t bUseBox;
    uint32_t Width;
    uint16_t Height, Depth;
};

struct D3D11_TILE_SHAPE
{
    uint32_t WidthInTexels, HeightInTexels, DepthInTexels;
};

struct D3D11_PACKED_MIP_DESC
{
    uint8_t NumStandardMips;
    uint8_t NumPackedMips;
    uint32_t NumTilesForPackedMips;
    uint32_t StartTileIndexInOverallResource;
};

#include <map>
#include <tuple>

#include "PlatformLayers/Direct3D11/D3D11.h"

// The tiled-resource calls of the Direct3D 11.2 device and context over the
// model's mapping tables. Resources are named by the object (textures are
// device children); a tile pool is a buffer whose contents are the tiles'
// memory, 64 KiB a tile. A tile that no mapping names reads as NULL (-1).
class D3D11TiledResources
{
public:
    explicit D3D11TiledResources(D3D11Journal* journal) : m_Journal(journal) {}

    // What GetResourceTiling answers for a resource: the creator of a tiled
    // resource states it.
    struct Tiling
    {
        uint32_t tileCount = 0;
        D3D11_PACKED_MIP_DESC packedMips = {};
        D3D11_TILE_SHAPE shape = {};
    };
    void SetResourceTiling(const ID3D11DeviceChild* resource, const Tiling& tiling);

    // Subresource tilings are not modelled (asked for none). A tiled 2D
    // texture whose tiling was not stated gets the standard 64 KiB tile
    // shapes, its levels of at least one tile standard and the rest packed
    // into one tile.
    void GetResourceTiling(const ID3D11DeviceChild* resource, uint32_t* tileCount, D3D11_PACKED_MIP_DESC* packedMips,
                           D3D11_TILE_SHAPE* shape);
    // Null coordinates and sizes: the whole resource. Ranges: NULL unmaps,
    // REUSE_SINGLE_TILE maps every tile of the regions to the range's start,
    // else tiles follow one another from the start.
    HRESULT UpdateTileMappings(ID3D11DeviceChild* resource, uint32_t regionCount,
                               const D3D11_TILED_RESOURCE_COORDINATE* coordinates, const D3D11_TILE_REGION_SIZE* sizes,
                               ID3D11Buffer* pool, uint32_t rangeCount, const uint32_t* rangeFlags,
                               const uint32_t* poolStartOffsets, const uint32_t* rangeTileCounts, uint32_t flags);
    // Grows the pool's memory; shrinking is refused.
    HRESULT ResizeTilePool(ID3D11Buffer* pool, uint64_t bytes);
    // Writes one tile's 64 KiB into the pool tile its coordinate maps to.
    void UpdateTiles(ID3D11DeviceChild* resource, const D3D11_TILED_RESOURCE_COORDINATE* coordinate,
                     const D3D11_TILE_REGION_SIZE* size, const void* data, uint32_t flags);

    // The model's mapping table.
    int GetMapping(const ID3D11DeviceChild* resource, uint32_t subresource, uint32_t x, uint32_t y) const;
    // Tiles whose mapping differs from the whole resource's.
    size_t GetMappedTileCount(const ID3D11DeviceChild* resource) const;
    const ID3D11Buffer* GetPool(const ID3D11DeviceChild* resource) const;

private:
    static Tiling DeriveTiling(const ID3D11Texture2D& texture);
    struct Table
    {
        int whole = -1;               // what a tile without an entry reads
        ID3D11Buffer* pool = nullptr; // not held
        std::map<std::tuple<uint32_t, uint32_t, uint32_t>, int> tiles;
    };
    D3D11Journal* m_Journal;
    std::map<int, Tiling> m_Tilings;
    std::map<int, Table> m_Tables;
};
