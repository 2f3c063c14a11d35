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
