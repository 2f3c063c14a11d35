#pragma once

// GfxPatchInfo: the places in a display list's recorded bytes that hold
// shader-property values which may change between plays, and the three ways
// of bringing them up to date (Threaded/GfxDisplayList.h tells the story).
// It sits with the device because the GPU programs' value packing
// (GpuProgramParameters::PrepareValues) registers patches while a list is
// recorded; current values come through the programs' property access.
//
// Main thread, except PatchFromStream (the render thread, on bytes the main
// thread no longer touches).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Threads/CommandRingBuffer.h"
#include "Runtime/GfxDevice/GpuProgram.h"

// The places in recorded bytes that hold shader-property values.
class GfxPatchInfo
{
public:
    // Bytes of each value kind: float 4, vector 16, matrix 64, buffer 4.
    static size_t GetValueSize(GfxPatchKind kind);

    struct ValuePatch
    {
        int name;           // ShaderPropertyName
        const void* source; // the value's storage (global sheet, built-in values), or null
        size_t offset;      // in the recorded bytes
        int count;          // matrices: floats the source holds (identity when fewer than 16)
    };

    enum TexEnvPatchFlags : uint32_t
    {
        kPatchBindingHead = 1,    // the 16-byte head: texture id and binding bits
        kPatchTextureMatrix = 2   // the 64-byte texture matrix after it
    };
    struct TexEnvPatch
    {
        int textureName;
        int matrixName; // -1 none
        const TexEnv* texEnv;
        int dimension; // asked for; 5 any
        size_t offset; // of the 80-byte binding
        uint32_t flags;
        int unit; // the binding's unit word, kept as recorded
    };

    void AddPatch(GfxPatchKind kind, int name, const void* source, size_t offset, int count = 16);
    // The texture-environment rule of a recorded binding: fills the 80-byte
    // binding of the texture property for the unit and enters a patch when
    // the texture comes from the global sheet or a built-in value, or its
    // texture matrix from anywhere but the material's sheet. False when the
    // property is found nowhere (the recording cannot use it).
    bool RecordTextureBinding(const PropertySheet* props, int textureName, int matrixName, int dimension, int unit,
                              uint8_t* outBinding, size_t offset);
    void AddTexEnvPatch(const TexEnvPatch& patch);
    void Reset();
    bool IsEmpty() const;
    size_t GetPatchCount(GfxPatchKind kind) const { return m_Patches[kind].size(); }
    size_t GetTexEnvPatchCount() const { return m_TexEnvPatches.size(); }
    const std::vector<ValuePatch>& GetPatches(GfxPatchKind kind) const { return m_Patches[kind]; }
    const std::vector<TexEnvPatch>& GetTexEnvPatches() const { return m_TexEnvPatches; }

    // The patches that lie in [begin, begin + size), rebased to begin.
    GfxPatchInfo Extract(size_t begin, size_t size) const;

    // The current value of every patch, in the play order (floats, vectors,
    // matrices, texture bindings: head if flagged, then matrix if flagged,
    // buffers) as stream items.
    void WriteParameters(CommandRingBuffer& stream) const;
    // The current values straight into the recorded bytes.
    void PatchImmediate(uint8_t* bytes) const;
    // The values WriteParameters wrote, read from the stream into the bytes.
    void PatchFromStream(CommandRingBuffer& stream, uint8_t* bytes) const;

private:
    void CurrentValue(const ValuePatch& patch, GfxPatchKind kind, uint8_t* out) const;
    void CurrentBinding(const TexEnvPatch& patch, const uint8_t* recorded, uint8_t out[80]) const;
    static void StoreHead(uint8_t* at, const uint8_t* head);

    std::vector<ValuePatch> m_Patches[kGfxPatchKindCount];
    std::vector<TexEnvPatch> m_TexEnvPatches;
};

