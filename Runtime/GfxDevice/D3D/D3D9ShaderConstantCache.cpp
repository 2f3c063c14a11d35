/*
 * Collects writes to shader constants and uploads them later as contiguous ranges. SetConstants
 * stores the values and marks registers dirty; Flush reads the stored values, so a register
 * written twice before a flush is sent with its last value.
 */
#include "Runtime/GfxDevice/D3D/D3D9ShaderConstantCache.h"

#include <cstring>

#include "PlatformLayers/Direct3D/D3D9.h"

void ShaderConstantCache::Reset()
{
    std::memset(m_Flags, 0, sizeof(m_Flags));
    std::memset(m_Values, 0, sizeof(m_Values));
    m_DirtyRanges.clear();
}

void ShaderConstantCache::Invalidate()
{
    std::memset(m_Flags, 0, sizeof(m_Flags));
}

bool ShaderConstantCache::SetConstants(int first, const float* values, int count)
{
    if (first < 0 || count <= 0 || count > kRegisterCount || first > kRegisterCount - count)
        return false;
    uint8_t all = 0xFF;
    // The AND keeps a bit only if all registers of the write have it.
    for (int i = 0; i < count; ++i)
        all &= m_Flags[first + i];
    // Only a single clean register is compared; multi-register writes are
    // always uploaded.
    if (all == kKnown && count == 1 && std::memcmp(m_Values[first], values, 16) == 0)
        return true;
    std::memcpy(m_Values[first], values, size_t(count) * 16);
    // All these registers already lie in pending ranges, so storing the new values was enough.
    if (all & kDirty)
        return true;
    for (int i = 0; i < count; ++i)
        m_Flags[first + i] = kKnown | kDirty;
    // Only the newest range can grow, and only at its end: writing 4..7 and then 8 gives the one
    // range 4..9, end exclusive, while writing 8 first leaves two.
    if (!m_DirtyRanges.empty() && m_DirtyRanges.back().end == first)
        m_DirtyRanges.back().end += count;
    else
        m_DirtyRanges.push_back({first, first + count});
    return true;
}

void ShaderConstantCache::Flush(IDirect3DDevice9* device, bool vertex)
{
    for (const Range& range : m_DirtyRanges)
    {
        if (device)
        {
            if (vertex)
                device->SetVertexShaderConstantF(uint32_t(range.first), m_Values[range.first],
                                                 uint32_t(range.end - range.first));
            else
                device->SetPixelShaderConstantF(uint32_t(range.first), m_Values[range.first],
                                                uint32_t(range.end - range.first));
        }
        // The flags are cleared even when the device is null, so those values will not be sent by
        // a later flush.
        for (int r = range.first; r < range.end; ++r)
            m_Flags[r] = kKnown;
    }
    m_DirtyRanges.clear();
}
