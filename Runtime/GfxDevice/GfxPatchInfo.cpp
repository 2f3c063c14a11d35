/*
 * Remembers where shader property values sit in a display list's recorded bytes and brings them up
 * to date before a replay. Recording fills the lists through AddPatch and RecordTextureBinding;
 * each entry keeps a byte offset and the means to fetch the value again. At play, PatchImmediate
 * writes fresh values straight into the bytes, while WriteParameters puts them into a command
 * stream and PatchFromStream takes them out. The stream items carry no names or offsets, so both
 * stream methods must walk the same patches in the same order with the same flags.
 */
#include "Runtime/GfxDevice/GfxPatchInfo.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/TexEnv.h"

namespace
{
const float kPatchIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// WriteParameters and PatchFromStream both loop over this array, which keeps their order equal;
// buffers are left out because they follow the textures.
const GfxPatchKind kValueKindsBeforeTextures[] = {kGfxPatchFloat, kGfxPatchVector, kGfxPatchMatrix};
enum { kHeadSize = 16, kMatrixSize = 64, kBindingSize = 80 };
} // namespace

size_t GfxPatchInfo::GetValueSize(GfxPatchKind kind)
{
    switch (kind)
    {
    case kGfxPatchFloat: return 4;
    case kGfxPatchVector: return 16;
    case kGfxPatchMatrix: return 64;
    case kGfxPatchBuffer: return 4;
    default: return 0;
    }
}

void GfxPatchInfo::AddPatch(GfxPatchKind kind, int name, const void* source, size_t offset, int count)
{
    // A kind outside the array is dropped without a message, since it would index past m_Patches.
    if (kind >= 0 && kind < kGfxPatchKindCount)
        m_Patches[kind].push_back(ValuePatch{name, source, offset, count});
}

void GfxPatchInfo::AddTexEnvPatch(const TexEnvPatch& patch)
{
    m_TexEnvPatches.push_back(patch);
}

void GfxPatchInfo::Reset()
{
    for (std::vector<ValuePatch>& patches : m_Patches)
        patches.clear();
    m_TexEnvPatches.clear();
}

bool GfxPatchInfo::IsEmpty() const
{
    for (const std::vector<ValuePatch>& patches : m_Patches)
        if (!patches.empty())
            return false;
    return m_TexEnvPatches.empty();
}

GfxPatchInfo GfxPatchInfo::Extract(size_t begin, size_t size) const
{
    GfxPatchInfo inside;
    // Only values lying wholly inside the range are kept. With begin 100 and size 50, a float at
    // 146 ends at 150 and is kept at offset 46; one at 147 ends at 151 and is left out.
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind)
        for (const ValuePatch& patch : m_Patches[kind])
            if (patch.offset >= begin && patch.offset + GetValueSize(GfxPatchKind(kind)) <= begin + size)
            {
                ValuePatch rebased = patch;
                rebased.offset -= begin;
                inside.m_Patches[kind].push_back(rebased);
            }
    for (const TexEnvPatch& patch : m_TexEnvPatches)
        if (patch.offset >= begin && patch.offset + kBindingSize <= begin + size)
        {
            TexEnvPatch rebased = patch;
            rebased.offset -= begin;
            inside.m_TexEnvPatches.push_back(rebased);
        }
    return inside;
}

bool GfxPatchInfo::RecordTextureBinding(const PropertySheet* props, int textureName, int matrixName, int dimension,
                                        int unit, uint8_t* outBinding, size_t offset)
{
    GpuProgramPropertyAccess& access = GetGpuProgramPropertyAccess();
    int source = kGpuPropertySourceDefault;
    const TexEnv* texEnv = access.LookupTexEnv(props, textureName, dimension, source);
    // The binding is filled before the source is tested, so outBinding has been prepared even when
    // the method returns false.
    access.PrepareBinding(texEnv, unit, matrixName, props, outBinding);
    if (source == kGpuPropertySourceDefault)
        return false;
    uint32_t flags = 0;
    if (source == kGpuPropertySourceGlobal || source == kGpuPropertySourceBuiltin)
        flags |= kPatchBindingHead;
    // An explicit matrix name wins over the texture's own; -1 from both means there is no matrix
    // to follow.
    const int usedMatrix = matrixName != -1 ? matrixName : (texEnv ? texEnv->m_MatrixName : -1);
    if (usedMatrix != -1)
    {
        int count = 0;
        int matrixSource = kGpuPropertySourceDefault;
        access.LookupMatrix(props, usedMatrix, 16, count, matrixSource);
        // A matrix found nowhere is flagged too, because only a value from the sheet counts as
        // fixed by the recording.
        if (matrixSource != kGpuPropertySourceSheet)
            flags |= kPatchTextureMatrix;
    }
    if (flags)
        AddTexEnvPatch(TexEnvPatch{textureName, matrixName, texEnv, dimension, offset, flags, unit});
    return true;
}

// A stored source pointer is read at play time, so its storage must outlive the patch. Without one
// the value is looked up by name with no property sheet. The matrix case writes 64 bytes to out.
void GfxPatchInfo::CurrentValue(const ValuePatch& patch, GfxPatchKind kind, uint8_t* out) const
{
    GpuProgramPropertyAccess& access = GetGpuProgramPropertyAccess();
    int source = kGpuPropertySourceDefault;
    switch (kind)
    {
    case kGfxPatchFloat:
        std::memcpy(out, patch.source ? patch.source : access.LookupFloat(nullptr, patch.name, source), 4);
        break;
    case kGfxPatchVector:
        std::memcpy(out, patch.source ? patch.source : access.LookupVector(nullptr, patch.name, source), 16);
        break;
    case kGfxPatchMatrix:
    {
        int count = patch.count;
        const float* value = static_cast<const float*>(patch.source);
        if (!value)
            value = access.LookupMatrix(nullptr, patch.name, 16, count, source);
        // What the source does not hold is the identity's.
        std::memcpy(out, kPatchIdentity, sizeof(kPatchIdentity));
        // A short matrix is copied only from a stored source. With count 12, the first 12 floats
        // come from it and the last four stay 0, 0, 0, 1.
        if (value && count >= 16)
            std::memcpy(out, value, 64);
        else if (value && patch.source && count > 0)
            std::memcpy(out, value, size_t(count) * 4);
        break;
    }
    case kGfxPatchBuffer:
        std::memcpy(out, patch.source ? patch.source : access.LookupBuffer(nullptr, patch.name, source), 4);
        break;
    default: break;
    }
}

void GfxPatchInfo::CurrentBinding(const TexEnvPatch& patch, const uint8_t*, uint8_t out[80]) const
{
    GetGpuProgramPropertyAccess().PrepareBinding(patch.texEnv, patch.unit, patch.matrixName, nullptr, out);
}

void GfxPatchInfo::StoreHead(uint8_t* at, const uint8_t* head)
{
    // The identity flag (bit 8 of the fourth word) stays as recorded.
    uint32_t recordedFlags, newFlags;
    std::memcpy(&recordedFlags, at + 12, 4);
    std::memcpy(&newFlags, head + 12, 4);
    std::memcpy(at, head, 12);
    // Recorded flags 0x102 and new flags 0x004 give 0x104: bit 8 comes from the old word, all
    // other bits from the new one.
    newFlags = (newFlags & ~0x100u) | (recordedFlags & 0x100u);
    std::memcpy(at + 12, &newFlags, 4);
}

void GfxPatchInfo::WriteParameters(CommandRingBuffer& stream) const
{
    uint8_t value[kBindingSize];
    // Each call must be matched by one call of take in PatchFromStream with the same size.
    auto put = [&stream](const void* data, size_t size) {
        if (void* p = stream.GetWriteDataPointer(unsigned(size), 4))
            std::memcpy(p, data, size);
    };
    for (GfxPatchKind kind : kValueKindsBeforeTextures)
        for (const ValuePatch& patch : m_Patches[kind])
        {
            CurrentValue(patch, kind, value);
            put(value, GetValueSize(kind));
        }
    for (const TexEnvPatch& patch : m_TexEnvPatches)
    {
        CurrentBinding(patch, nullptr, value);
        // Head and matrix are separate items, so a binding with one flag puts only 16 or 64 bytes
        // in the stream.
        if (patch.flags & kPatchBindingHead)
            put(value, kHeadSize);
        if (patch.flags & kPatchTextureMatrix)
            put(value + kHeadSize, kMatrixSize);
    }
    for (const ValuePatch& patch : m_Patches[kGfxPatchBuffer])
    {
        CurrentValue(patch, kGfxPatchBuffer, value);
        put(value, 4);
    }
}

void GfxPatchInfo::PatchImmediate(uint8_t* bytes) const
{
    uint8_t value[kBindingSize];
    // The order is free here because each value goes to its own offset, so buffers can run with
    // the other kinds.
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind)
        for (const ValuePatch& patch : m_Patches[kind])
        {
            CurrentValue(patch, GfxPatchKind(kind), value);
            std::memcpy(bytes + patch.offset, value, GetValueSize(GfxPatchKind(kind)));
        }
    for (const TexEnvPatch& patch : m_TexEnvPatches)
    {
        CurrentBinding(patch, bytes + patch.offset, value);
        if (patch.flags & kPatchBindingHead)
            StoreHead(bytes + patch.offset, value);
        if (patch.flags & kPatchTextureMatrix)
            std::memcpy(bytes + patch.offset + kHeadSize, value + kHeadSize, kMatrixSize);
    }
}

void GfxPatchInfo::PatchFromStream(CommandRingBuffer& stream, uint8_t* bytes) const
{
    // When the stream yields no data the place is zeroed, so it does not keep the value of an
    // earlier play.
    auto take = [&stream](uint8_t* at, size_t size) {
        const void* p = stream.GetReadDataPointer(unsigned(size), 4);
        if (p)
            std::memcpy(at, p, size);
        else
            std::memset(at, 0, size);
    };
    for (GfxPatchKind kind : kValueKindsBeforeTextures)
        for (const ValuePatch& patch : m_Patches[kind])
            take(bytes + patch.offset, GetValueSize(kind));
    for (const TexEnvPatch& patch : m_TexEnvPatches)
    {
        if (patch.flags & kPatchBindingHead)
        {
            // The head goes through a local copy because StoreHead still has to read the recorded
            // flags from the bytes.
            uint8_t head[kHeadSize];
            take(head, kHeadSize);
            StoreHead(bytes + patch.offset, head);
        }
        if (patch.flags & kPatchTextureMatrix)
            take(bytes + patch.offset + kHeadSize, kMatrixSize);
    }
    for (const ValuePatch& patch : m_Patches[kGfxPatchBuffer])
        take(bytes + patch.offset, 4);
}
