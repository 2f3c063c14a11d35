#pragma once

// Compute buffers on the Direct3D 11 device: what a buffer of count x
// stride bytes with the compute buffer flags (1 raw, 2 append, 4 counter,
// 0x100 indirect arguments) is created as at a feature level, its views'
// descriptions, and the data writes and reads sized to the buffer. The
// device creates the views and keeps the records.

#include <cstdint>

#include "PlatformLayers/Direct3D11/D3D11.h"

constexpr uint32_t kComputeBufferRaw = 1, kComputeBufferAppend = 2, kComputeBufferCounter = 4,
                   kComputeBufferIndirectArgs = 0x100;

struct ComputeBufferDescD3D11
{
    bool create = false; // false below feature level 10.0
    D3D11_BUFFER_DESC buffer = {};
    bool views = false; // at 11.0, not for indirect arguments
    // Unordered-access view: format (39 typeless R32 for raw, else 0),
    // buffer dimension, elements 0 .. count, flags = flags & 7.
    uint32_t uavFormat = 0, uavFlags = 0;
    // Shader-resource view: raw {39, extended buffer (11), raw flag 1},
    // else {0, buffer (1), 0}.
    uint32_t srvFormat = 0, srvDimension = 0, srvFlags = 0;
    uint32_t elements = 0;
};

ComputeBufferDescD3D11 DescribeComputeBuffer(int count, int stride, uint32_t flags, int featureLevelIndex);

// UpdateSubresource of bytes 0 .. size (clamped to the buffer); nothing for
// a null buffer or data or a size of 0.
void SetComputeBufferData(ID3D11DeviceContext* context, ID3D11Buffer* buffer, const void* data, int size);
// How many bytes a read of `size` takes from a buffer of the byte width: the
// read never reaches past the buffer.
uint32_t GetComputeBufferReadSize(int size, uint32_t byteWidth);
