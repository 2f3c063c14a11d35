#pragma once

// The tile pools of sparse textures on the Direct3D 11 device (tiled
// resources of Direct3D 11.2): one pool a sparse texture, keyed by its
// TextureID. Every tile of a new texture reads the shared empty pool tile 0;
// an upload maps its tile to a pool tile of its own (freed tiles first, the
// pool doubling when full), an upload without data unloads it back to tile
// 0. Device thread only, no locks.
//
// The pools reach the device through SparseTextureDeviceD3D11: the layer's
// device (pool buffers) and its tiled-resource calls, and whole-level
// writes into the texture, which are the texture manager's.

#include <cstdint>
#include <map>
#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "PlatformLayers/Direct3D11/D3D11StreamOutputTiles.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class SparseTextureDeviceD3D11
{
public:
    virtual ~SparseTextureDeviceD3D11() = default;
    virtual ID3D11Device* GetDevice() = 0;
    virtual D3D11TiledResources* GetTiledResources() = 0;
    // UpdateSubresource of a whole level of the texture from `dataSize`
    // bytes; the device refuses data shorter than the level.
    virtual void UpdateTextureLevel(ID3D11DeviceChild* texture, uint32_t level, const void* data, size_t dataSize,
                                    uint32_t rowPitch) = 0;
};

struct TilePoolD3D11
{
    struct MappedTile
    {
        int32_t x, y, mip, tile;
    };
    ID3D11Buffer* pool = nullptr;
    int capacity = 16;      // tiles the pool holds
    int used = 0;           // the highest tile handed out; tile 0 is the shared empty tile
    int firstPackedMip = 0; // the standard (non-packed) levels
    int textureFormat = 0;
    uint32_t dxgiFormat = 0;
    std::vector<int32_t> freeTiles;
    std::vector<MappedTile> mappedTiles;
};

class TilePoolsD3D11
{
public:
    explicit TilePoolsD3D11(SparseTextureDeviceD3D11& device) : m_Device(device) {}
    ~TilePoolsD3D11() { ReleaseAllTilePools(); }
    TilePoolsD3D11(const TilePoolsD3D11&) = delete;
    TilePoolsD3D11& operator=(const TilePoolsD3D11&) = delete;

    // Tile width and height in texels (1 x 1 without a texture).
    void CreateTilePool(TextureID id, ID3D11DeviceChild* texture, int textureFormat, uint32_t dxgiFormat,
                        int& tileWidth, int& tileHeight);
    // Null data unloads the tile. A tile of a standard level shorter than
    // 64 KiB is sent padded with zeros (the API reads a whole tile).
    void UploadTile(TextureID id, ID3D11DeviceChild* texture, int tileX, int tileY, int mip, const uint8_t* data,
                    int dataSize, int rowPitch);
    void DestroyTilePool(TextureID id, ID3D11DeviceChild* texture);
    void ReleaseAllTilePools();
    const TilePoolD3D11* FindTilePool(TextureID id) const;

private:
    SparseTextureDeviceD3D11& m_Device;
    std::map<TextureID, TilePoolD3D11> m_Pools;
};
