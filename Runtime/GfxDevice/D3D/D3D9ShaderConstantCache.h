#pragma once

// The shadow copy of one stage's 256 float4 constant registers: a flag byte
// per register (bit 0 known, bit 1 waiting for upload), the values, and the
// half-open ranges waiting for upload in the order they were written. A write
// that reaches past the last register is refused whole: programs and their
// data name registers, and none of them may write outside the file.

#include <cstdint>
#include <vector>

class IDirect3DDevice9;

class ShaderConstantCache
{
public:
    enum { kRegisterCount = 256 };
    enum : uint8_t { kKnown = 1, kDirty = 2 };

    ShaderConstantCache() { Reset(); }
    // Every register unknown and clean; values zero; no pending range.
    void Reset();
    // Every register unknown: the next write of any value is uploaded. The
    // values and the pending ranges stay.
    void Invalidate();
    // Writes count registers from first; false (nothing written) when the
    // range leaves the register file.
    bool SetConstants(int first, const float* values, int count);
    // One SetVertexShaderConstantF / SetPixelShaderConstantF per pending
    // range (none with a null device), then every register known and clean.
    void FlushVertex(IDirect3DDevice9* device) { Flush(device, true); }
    void FlushPixel(IDirect3DDevice9* device) { Flush(device, false); }

    uint8_t Flags(int reg) const { return m_Flags[reg]; }
    const float* Value(int reg) const { return m_Values[reg]; }
    struct Range
    {
        int first, end;
    };
    const std::vector<Range>& DirtyRanges() const { return m_DirtyRanges; }

private:
    void Flush(IDirect3DDevice9* device, bool vertex);
    uint8_t m_Flags[kRegisterCount];
    float m_Values[kRegisterCount][4];
    std::vector<Range> m_DirtyRanges;
};
