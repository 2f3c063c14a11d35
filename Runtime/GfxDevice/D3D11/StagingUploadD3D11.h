#pragma once

// Texture levels reach Direct3D 11 textures through staging textures: one
// cached staging texture a size, format and level count, mapped, filled
// from the engine's texels (converted, decoded or copied) and copied into
// the destination level. Device thread only.
//
// The uploader reaches the textures through StagingTextureDeviceD3D11: the
// creation, mapping and copies of 2D textures are the device's.

#include <cstdint>
#include <map>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "Runtime/GfxDevice/D3D11/TextureUploadD3D11.h"

class StagingTextureDeviceD3D11
{
public:
    virtual ~StagingTextureDeviceD3D11() = default;
    // A 2D texture {size, levels, 1 slice, format, 1 sample, STAGING usage,
    // no binding, CPU write}; null with the result on failure.
    virtual ID3D11DeviceChild* CreateStagingTexture(int width, int height, int levels, uint32_t dxgiFormat,
                                                    HRESULT& result) = 0;
    // Map for writing; null with the result on failure.
    virtual uint8_t* MapForWrite(ID3D11DeviceChild* texture, uint32_t subresource, uint32_t& rowPitch,
                                 HRESULT& result) = 0;
    virtual void Unmap(ID3D11DeviceChild* texture, uint32_t subresource) = 0;
    // Null box: the whole source subresource.
    virtual void CopySubresourceRegion(ID3D11DeviceChild* destination, uint32_t destinationSubresource,
                                       ID3D11DeviceChild* source, uint32_t sourceSubresource, const D3D11_BOX* box) = 0;
    // UpdateSubresource of the box, or of the whole subresource without one.
    virtual void UpdateSubresource(ID3D11DeviceChild* destination, uint32_t subresource, const D3D11_BOX* box,
                                   const void* data, uint32_t rowPitch, uint32_t depthPitch) = 0;
};

class StagingUploaderD3D11
{
public:
    explicit StagingUploaderD3D11(StagingTextureDeviceD3D11& device) : m_Device(device) {}
    ~StagingUploaderD3D11() { Clear(); }
    StagingUploaderD3D11(const StagingUploaderD3D11&) = delete;
    StagingUploaderD3D11& operator=(const StagingUploaderD3D11&) = delete;

    // One level of width x height texels of the engine format (decompressed:
    // compressed blocks decoded on the way) into `destinationLevel`.
    bool UploadLevel(const uint8_t* data, int textureFormat, int width, int height, bool decompressed,
                     ID3D11DeviceChild* destination, uint32_t dxgiFormat, bool gdiCompatible,
                     uint32_t destinationLevel);
    // Releases every staging texture (device destruction).
    void Clear();
    size_t GetStagingTextureCount() const { return m_Staging.size(); }
    StagingTextureDeviceD3D11& GetDevice() { return m_Device; }

private:
    StagingTextureDeviceD3D11& m_Device;
    std::map<StagingKeyD3D11, ID3D11DeviceChild*> m_Staging;
};

// Uploads the plan's levels, the data starting at the caller's base level,
// into the destination's levels 0 .. mipCount - 1. When the plan scaled the
// texture below its source, blittable levels are scaled down into their
// texture size on the way and the others are left unwritten. Returns the
// levels written.
int UploadTexture2DLevels(StagingUploaderD3D11& uploader, const Texture2DUploadPlanD3D11& plan, const uint8_t* data,
                          int sourceFormat, bool decompressed, ID3D11DeviceChild* destination, bool gdiCompatible);

// The six faces of a cube, each `faceDataSize` bytes after the previous one,
// every level of a face into subresource face x mipCount + level. A face
// whose levels do not fit its data size stops at the first level that does
// not fit. Returns the levels written.
int UploadTextureCubeLevels(StagingUploaderD3D11& uploader, const uint8_t* data, int faceDataSize, int size, int format,
                            int mipCount, ID3D11DeviceChild* destination, uint32_t dxgiFormat);
// Every level of a volume texture with UpdateSubresource (row and slice
// pitches from the format); data for R8G8B8A8 textures is converted slice
// by slice first. `dataSize` bounds the levels read. Returns the levels
// written.
int UploadTexture3DLevels(StagingTextureDeviceD3D11& device, const uint8_t* data, size_t dataSize, int width,
                          int height, int depth, int format, int mipCount, ID3D11DeviceChild* destination,
                          uint32_t dxgiFormat);

// A rectangle of one level: data for R8G8B8A8 textures converted first, then
// UpdateSubresource of the box x..x+w, y..y+h, depth 0..1 with the row
// pitch of the format. Rectangles reaching outside the level (of
// levelWidth x levelHeight) are refused.
bool UploadTextureSubData2D(StagingTextureDeviceD3D11& device, ID3D11DeviceChild* destination, const uint8_t* data,
                            int mipLevel, int x, int y, int width, int height, int format, uint32_t dxgiFormat,
                            int levelWidth, int levelHeight);
