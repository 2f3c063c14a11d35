/*
 * Thin adapters turn the uploaders' device children into Direct3D 11 calls: creation goes to the
 * device, while map, unmap, copy and update go to the context. An object of the wrong type makes a
 * call do nothing or, for mapping, return an error. A staging texture is created, mapped, unmapped
 * and then copied, in that order, because Direct3D 11 cannot copy from a subresource that is still
 * mapped.
 */
#include "Runtime/GfxDevice/D3D11/StagingDeviceD3D11.h"

#include <algorithm>
#include <cstring>

ID3D11DeviceChild* StagingDeviceD3D11::CreateStagingTexture(int width, int height, int levels, uint32_t dxgiFormat,
                                                            HRESULT& result)
{
    // Staging usage permits no bind flags, so the zeroed field must stay zero. The caller owns the
    // reference that creation returns and has to release it.
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = uint32_t(width);
    desc.Height = uint32_t(height);
    desc.MipLevels = uint32_t(levels);
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT(dxgiFormat);
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_STAGING;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    ID3D11Texture2D* texture = nullptr;
    result = m_Device->CreateTexture2D(&desc, nullptr, &texture);
    return FAILED(result) ? nullptr : texture;
}

uint8_t* StagingDeviceD3D11::MapForWrite(ID3D11DeviceChild* texture, uint32_t subresource, uint32_t& rowPitch,
                                         HRESULT& result)
{
    auto* resource = dynamic_cast<ID3D11Resource*>(texture);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // With no map flags the call waits until the GPU has finished with the texture, so rewriting
    // one whose copy is still queued stalls here.
    result = resource ? m_Context->Map(resource, subresource, D3D11_MAP_WRITE, 0, &mapped) : E_INVALIDARG;
    if (FAILED(result))
        return nullptr;
    // The driver picks this pitch and it can exceed the tight row size, so writers must step by
    // it. A failed map leaves the caller's value untouched.
    rowPitch = mapped.RowPitch;
    return static_cast<uint8_t*>(mapped.pData);
}

void StagingDeviceD3D11::Unmap(ID3D11DeviceChild* texture, uint32_t subresource)
{
    if (auto* resource = dynamic_cast<ID3D11Resource*>(texture))
        m_Context->Unmap(resource, subresource);
}

void StagingDeviceD3D11::CopySubresourceRegion(ID3D11DeviceChild* destination, uint32_t destinationSubresource,
                                               ID3D11DeviceChild* source, uint32_t sourceSubresource,
                                               const D3D11_BOX* box)
{
    auto* d = dynamic_cast<ID3D11Resource*>(destination);
    auto* s = dynamic_cast<ID3D11Resource*>(source);
    // The destination offset is zero, so the copied texels land in the top left corner of the
    // level wherever the box lies in the source.
    if (d != nullptr && s != nullptr)
        m_Context->CopySubresourceRegion(d, destinationSubresource, 0, 0, 0, s, sourceSubresource, box);
}

void StagingDeviceD3D11::UpdateSubresource(ID3D11DeviceChild* destination, uint32_t subresource, const D3D11_BOX* box,
                                           const void* data, uint32_t rowPitch, uint32_t depthPitch)
{
    if (auto* resource = dynamic_cast<ID3D11Resource*>(destination))
        m_Context->UpdateSubresource(resource, subresource, box, data, rowPitch, depthPitch);
}

D3D11TiledResources* StagingDeviceD3D11::GetTiledResources()
{
    D3D11System* system = GetD3D11System();
    return system ? system->tiledResources : nullptr;
}

void StagingDeviceD3D11::UpdateTextureLevel(ID3D11DeviceChild* texture, uint32_t level, const void* data,
                                            size_t dataSize, uint32_t rowPitch)
{
    auto* t = dynamic_cast<ID3D11Texture2D*>(texture);
    // The product is taken in size_t so that a large pitch cannot wrap: 16 rows at a pitch of 256
    // need 4096 bytes. Short data or a level out of range is dropped without a report.
    if (t == nullptr || data == nullptr || level >= t->SubresourceCount() ||
        dataSize < size_t(rowPitch) * t->SubresourceRows(level))
        return;
    m_Context->UpdateSubresource(t, level, nullptr, data, rowPitch, 0);
}
