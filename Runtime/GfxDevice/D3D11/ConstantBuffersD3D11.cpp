/*
 * Gathers shader constants in system memory and hands them to the context in one pass. Create adds
 * an entry, SetBinding finds its index and records the stage slots, SetConstant writes through
 * that index, and Update uploads and binds. An index is a position in m_Buffers, which grows only
 * at its end, so it stays valid until Clear. m_Bound mirrors the context's slots, so
 * ClearBindingCache has to follow anything else that changes them.
 */
#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"

void SetDebugNameD3D11(ID3D11DeviceChild* object, const char* name)
{
    if (object != nullptr)
        object->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(std::strlen(name)), name);
}

ConstantBuffersD3D11::ConstantBuffersD3D11(ID3D11Device* device, ID3D11DeviceContext* context)
    : m_Device(device), m_Context(context)
{
    ClearBindingCache();
}

ConstantBuffersD3D11::~ConstantBuffersD3D11()
{
    Clear();
}

int ConstantBuffersD3D11::Find(int nameID, int size) const
{
    for (size_t i = 0; i < m_Buffers.size(); ++i)
        if (m_Buffers[i].nameID == nameID && m_Buffers[i].size == size)
            return int(i);
    return -1;
}

void ConstantBuffersD3D11::Create(int nameID, int size)
{
    // A repeated pair is ignored, so the existing entry keeps its index, contents and bindings.
    if (size <= 0 || Find(nameID, size) >= 0)
        return;
    Buffer b;
    b.nameID = nameID;
    b.size = size;
    for (int& slot : b.bindSlot)
        slot = -1;
    b.stageMask = 0;
    // The API buffer is created without initial data; starting dirty gets the zeroed copy uploaded
    // even if no constant ever changes.
    b.dirty = true;
    b.data = new uint8_t[size_t(size)]();
    b.buffer = nullptr;
    const D3D11_BUFFER_DESC desc = {uint32_t(size), D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    m_Device->CreateBuffer(&desc, nullptr, &b.buffer);
    RegisterAllocation(b.data, size_t(size), this, __FILE__, __LINE__);
    char name[64];
    std::snprintf(name, sizeof name, "ConstantBuffer-%d-%d", nameID, size);
    SetDebugNameD3D11(b.buffer, name);
    m_Buffers.push_back(b);
}

// Returns -1 only for an unknown pair. An invalid stage or a negative slot records nothing but
// still yields the index, so the constants can be written.
int ConstantBuffersD3D11::SetBinding(int nameID, int shaderType, int bindSlot, int size)
{
    const int index = Find(nameID, size);
    if (index < 0)
        return -1;
    if (bindSlot >= 0 && shaderType > 0 && shaderType < kCBShaderTypeCount)
    {
        Buffer& b = m_Buffers[size_t(index)];
        b.bindSlot[shaderType] = bindSlot;
        b.stageMask |= 1u << shaderType;
    }
    return index;
}

void ConstantBuffersD3D11::ResetStage(int shaderType)
{
    if (shaderType <= 0 || shaderType >= kCBShaderTypeCount)
        return;
    for (Buffer& b : m_Buffers)
    {
        b.bindSlot[shaderType] = -1;
        b.stageMask &= ~(1u << shaderType);
    }
}

bool ConstantBuffersD3D11::SetConstant(int index, int offset, const void* data, int size)
{
    if (index < 0 || size_t(index) >= m_Buffers.size())
        return false;
    Buffer& b = m_Buffers[size_t(index)];
    // Subtracting avoids the overflow that offset + size could have. In a 64-byte buffer at offset
    // 60, 4 bytes fit, while 8 exceed the remaining 4 and are refused.
    if (offset < 0 || size < 0 || offset > b.size || size > b.size - offset)
        return false;
    uint8_t* dst = b.data + offset;
    if (size == 4)
    {
        if (std::memcmp(dst, data, 4) != 0)
        {
            std::memcpy(dst, data, 4);
            b.dirty = true;
        }
        return true;
    }
    // Compared before copying so that rewriting equal values costs no upload.
    if (std::memcmp(dst, data, size_t(size)) != 0)
    {
        std::memcpy(dst, data, size_t(size));
        b.dirty = true;
    }
    return true;
}

// Matches the name alone: the first created buffer of that name takes the write, and its size
// decides whether the write fits.
bool ConstantBuffersD3D11::SetConstantByName(int nameID, int offset, const void* data, int size)
{
    for (size_t i = 0; i < m_Buffers.size(); ++i)
        if (m_Buffers[i].nameID == nameID)
            return SetConstant(int(i), offset, data, size);
    return false; // no program registered it: nothing to write into
}

void ConstantBuffersD3D11::Update()
{
    typedef void (ID3D11DeviceContext::*SetCall)(uint32_t, uint32_t, ID3D11Buffer* const*);
    static const SetCall kSet[kCBShaderTypeCount] = {
        nullptr,
        &ID3D11DeviceContext::VSSetConstantBuffers,
        &ID3D11DeviceContext::PSSetConstantBuffers,
        &ID3D11DeviceContext::GSSetConstantBuffers,
        &ID3D11DeviceContext::HSSetConstantBuffers,
        &ID3D11DeviceContext::DSSetConstantBuffers};
    for (Buffer& b : m_Buffers)
    {
        // An unused buffer keeps its dirty flag, so its pending data is uploaded once a stage uses
        // it again.
        if (b.stageMask == 0)
            continue;
        // A buffer whose creation failed is neither uploaded nor bound.
        if (b.buffer == nullptr)
            continue;
        if (b.dirty)
            m_Context->UpdateSubresource(b.buffer, 0, nullptr, b.data, uint32_t(b.size), 1);
        for (int type = kCBShaderVertex; type < kCBShaderTypeCount; ++type)
        {
            const int slot = b.bindSlot[type];
            // Slots outside 0 to 15 are skipped, which also keeps the index into m_Bound in range.
            if (slot < 0 || slot >= kMaxSlots || m_Bound[type][slot] == b.buffer)
                continue;
            (m_Context->*kSet[type])(uint32_t(slot), 1, &b.buffer);
            m_Bound[type][slot] = b.buffer;
        }
        b.dirty = false;
    }
}

void ConstantBuffersD3D11::Clear()
{
    // The cache compares addresses. A later buffer could get the address of a released one and
    // wrongly pass for already bound.
    ClearBindingCache();
    for (Buffer& b : m_Buffers)
    {
        UnregisterAllocation(b.data);
        delete[] b.data;
        if (b.buffer != nullptr)
            b.buffer->Release();
    }
    m_Buffers.clear();
}

void ConstantBuffersD3D11::ClearBindingCache()
{
    std::memset(m_Bound, 0, sizeof m_Bound);
}
