#pragma once

// SparseTexture (class 171, base Texture): a 2D texture whose device
// storage is tiled and filled tile by tile; the device chooses the tile
// size, and scripts upload, replace or drop single tiles of any mip level.
// The engine keeps no texel data, and the texture exists only on devices
// with sparse-texture support.
//
// Stored form (after NamedObject's): "m_Width", "m_Height", "m_MipCount",
// "m_Format", "m_ColorSpace", "m_TextureSettings"; loading makes no device
// texture.
//
// Failures are logged errors (tile uploads with the texture as context) and
// change nothing. Main thread.

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

class SparseTexture : public Texture
{
public:
    static constexpr ClassID kClassID = ClassID::SparseTexture;
    static const char* GetClassStringStatic() { return "SparseTexture"; }
    static const char* GetTypeString() { return "SparseTexture"; }

    SparseTexture(MemoryLabel label, ObjectCreationMode creationMode);
    ~SparseTexture() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool ReleaseMainThreadResources() override;
    int GetDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipCount > 1; }
    int CountMipmaps() const override { return m_MipCount; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;

    // The device texture with its tiles. Logs without object context and
    // answers false for an invalid or unsupported format, a device without
    // sparse textures, or a side outside 1-16384. A mip count of -1 asks the
    // full chain; the count is clamped into 1 .. the full chain.
    bool Create(int width, int height, TextureFormat format, int mipCount, bool linear);
    // 32-bit colours (RGBA32) of the tile's extent, converted to the format.
    void UpdateTile(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors, int colorCount);
    // Raw texel data of the tile's extent; null data drops the tile.
    void UpdateTileRaw(int tileX, int tileY, int mipLevel, const uint8_t* data, int dataSize);
    void UnloadTile(int tileX, int tileY, int mipLevel) { UpdateTileRaw(tileX, tileY, mipLevel, nullptr, 0); }

    int GetTileWidth() const { return m_TileWidth; }
    int GetTileHeight() const { return m_TileHeight; }
    bool IsCreated() const { return m_IsCreated; }
    TextureFormat GetFormat() const { return m_Format; }
    // The part of a tile that lies in the level (tile size, cut at the level).
    void GetTileExtent(int mipLevel, int& width, int& height) const;

private:
    bool ValidateTile(int tileX, int tileY, int mipLevel) const;
    void DeleteDeviceTexture();

    int m_Width = 0;
    int m_Height = 0;
    int m_MipCount = 1;
    int m_TileWidth = 1;
    int m_TileHeight = 1;
    TextureFormat m_Format = kTexFormatARGB32;
    bool m_IsCreated = false;
};
