#pragma once

// The staging uploader's and the tile pools' reach into the Direct3D 11
// device: staging textures are created on the device, mapped and copied on
// its immediate context; tiled-resource calls are the machine's Direct3D
// 11.2 ones (none without). Device thread only.

#include "Runtime/GfxDevice/D3D11/StagingUploadD3D11.h"
#include "Runtime/GfxDevice/D3D11/TilePoolsD3D11.h"

class StagingDeviceD3D11 : public StagingTextureDeviceD3D11, public SparseTextureDeviceD3D11
{
public:
    ID3D11Device* GetDevice() override { return m_Device; }
    D3D11TiledResources* GetTiledResources() override;
    void UpdateTextureLevel(ID3D11DeviceChild* texture, uint32_t level, const void* data, size_t dataSize,
                            uint32_t rowPitch) override;
    StagingDeviceD3D11(ID3D11Device* device, ID3D11DeviceContext* context) : m_Device(device), m_Context(context) {}
    ID3D11DeviceChild* CreateStagingTexture(int width, int height, int levels, uint32_t dxgiFormat,
                                            HRESULT& result) override;
    uint8_t* MapForWrite(ID3D11DeviceChild* texture, uint32_t subresource, uint32_t& rowPitch,
                         HRESULT& result) override;
    void Unmap(ID3D11DeviceChild* texture, uint32_t subresource) override;
    void CopySubresourceRegion(ID3D11DeviceChild* destination, uint32_t destinationSubresource,
                               ID3D11DeviceChild* source, uint32_t sourceSubresource, const D3D11_BOX* box) override;
    void UpdateSubresource(ID3D11DeviceChild* destination, uint32_t subresource, const D3D11_BOX* box,
                           const void* data, uint32_t rowPitch, uint32_t depthPitch) override;

private:
    ID3D11Device* m_Device;
    ID3D11DeviceContext* m_Context;
};
