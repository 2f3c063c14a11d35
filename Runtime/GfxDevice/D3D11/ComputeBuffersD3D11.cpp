/*
 * Works out how a compute buffer is created and viewed, and keeps data transfers within its byte
 * width. DescribeComputeBuffer calls no device: it fills a plain record, and the caller acts on
 * its create and views fields.
 */
#include "Runtime/GfxDevice/D3D11/ComputeBuffersD3D11.h"

namespace
{
constexpr uint32_t kBindShaderResource = 0x8, kBindUnorderedAccess = 0x80;
constexpr uint32_t kMiscDrawIndirectArgs = 0x10, kMiscAllowRawViews = 0x20, kMiscStructured = 0x40;
} // namespace

ComputeBufferDescD3D11 DescribeComputeBuffer(int count, int stride, uint32_t flags, int featureLevelIndex)
{
    ComputeBufferDescD3D11 d;
    if (featureLevelIndex < 3 || count <= 0 || stride <= 0)
        return d;
    const bool level11 = featureLevelIndex >= 5;
    d.create = true;
    uint32_t bytes = uint32_t(count) * uint32_t(stride);
    uint32_t misc;
    if (flags & kComputeBufferIndirectArgs)
    {
        misc = level11 ? kMiscDrawIndirectArgs : 0;
        // An indirect dispatch reads three 32-bit group counts, so one element of 4 bytes is
        // raised from 4 to 12.
        if (bytes < 12)
            bytes = 12;
    }
    else
        misc = flags & kComputeBufferRaw ? kMiscAllowRawViews : kMiscStructured;
    d.buffer = {
        bytes, D3D11_USAGE_DEFAULT, level11 ? kBindShaderResource | kBindUnorderedAccess : kBindShaderResource, 0,
        misc,  uint32_t(stride)};
    d.views = level11 && !(flags & kComputeBufferIndirectArgs);
    if (d.views)
    {
        const bool raw = flags & kComputeBufferRaw;
        d.elements = uint32_t(count);
        d.uavFormat = raw ? 39 : 0;
        // The low three flag bits (raw 1, append 2, counter 4) have the same values as Direct3D's
        // unordered-access buffer flags, so they pass through unchanged.
        d.uavFlags = flags & 7;
        d.srvFormat = raw ? 39 : 0;
        d.srvDimension = raw ? 11 : 1;
        d.srvFlags = raw ? 1 : 0;
    }
    return d;
}

void SetComputeBufferData(ID3D11DeviceContext* context, ID3D11Buffer* buffer, const void* data, int size)
{
    if (context == nullptr || buffer == nullptr || data == nullptr || size <= 0)
        return;
    D3D11_BUFFER_DESC desc;
    buffer->GetDesc(&desc);
    const uint32_t bytes = uint32_t(size) < desc.ByteWidth ? uint32_t(size) : desc.ByteWidth;
    // For a buffer the box counts bytes from left to right; bottom and back must be 1, as an empty
    // box would copy nothing.
    const D3D11_BOX box = {0, 0, 0, bytes, 1, 1};
    context->UpdateSubresource(buffer, 0, &box, data, 0, 0);
}

uint32_t GetComputeBufferReadSize(int size, uint32_t byteWidth)
{
    if (size <= 0)
        return 0;
    return uint32_t(size) < byteWidth ? uint32_t(size) : byteWidth;
}
