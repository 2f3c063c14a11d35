#pragma once

// The Direct3D 11 device's constant buffers: one system-memory copy and one
// ID3D11Buffer per distinct (buffer name, size) pair, the slot of each shader
// stage each buffer is bound to, constant writes with change detection, and
// before each draw one upload per changed buffer and a bind call only where
// the context does not have the buffer already.
//
// Buffers are keyed by the (name id, size) pair itself: packing both into one
// word (name id | size << 16) would let a 64 KB buffer or a name id from
// 65536 on take another buffer's key.
//
// Device thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"

// Shader types as the device numbers them (0 is never used).
enum ConstantBufferShaderType
{
    kCBShaderVertex = 1,
    kCBShaderPixel,
    kCBShaderGeometry,
    kCBShaderHull,
    kCBShaderDomain,
    kCBShaderTypeCount = 6
};

// Sets an API object's debug name through its private data (nothing for null).
void SetDebugNameD3D11(ID3D11DeviceChild* object, const char* name);

class ConstantBuffersD3D11
{
public:
    static constexpr int kMaxSlots = 16;

    struct Buffer
    {
        int nameID;
        int size;
        int bindSlot[kCBShaderTypeCount]; // -1 = not bound to that stage
        uint32_t stageMask;
        bool dirty;
        uint8_t* data;
        ID3D11Buffer* buffer; // null when creation failed
    };

    ConstantBuffersD3D11(ID3D11Device* device, ID3D11DeviceContext* context);
    ~ConstantBuffersD3D11();
    ConstantBuffersD3D11(const ConstantBuffersD3D11&) = delete;
    ConstantBuffersD3D11& operator=(const ConstantBuffersD3D11&) = delete;

    void Create(int nameID, int size);
    int SetBinding(int nameID, int shaderType, int bindSlot, int size);
    void ResetStage(int shaderType);
    // False (nothing written) when the write does not lie inside the buffer.
    bool SetConstant(int index, int offset, const void* data, int size);
    bool SetConstantByName(int nameID, int offset, const void* data, int size);
    void Update();
    void Clear();
    void ClearBindingCache();

    int GetBufferCount() const { return int(m_Buffers.size()); }
    const Buffer& GetBuffer(int index) const { return m_Buffers[size_t(index)]; }

private:
    int Find(int nameID, int size) const;

    ID3D11Device* m_Device;
    ID3D11DeviceContext* m_Context;
    std::vector<Buffer> m_Buffers;
    ID3D11Buffer* m_Bound[kCBShaderTypeCount][kMaxSlots];
};
