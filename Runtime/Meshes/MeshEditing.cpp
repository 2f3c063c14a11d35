/*
 * Edits a mesh in system memory: vertex channels, colours, skin, submeshes, indices, bounds, and
 * copies of whole meshes. Setters check their input, resize the vertex data to the channels they
 * need, write through the channel's format, then raise the dirty flags. A change to positions or
 * indices also makes collision meshes and cached bone bounds stale. Submeshes share one 16-bit
 * index buffer in which their ranges follow each other, so resizing one moves those after it.
 * Pointers into the vertex data have to be fetched again after a resize.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinMesh.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Serialize/TransferUtility.h"

// The editing operations scripts and engine code use. Each change waits for
// render-thread use of the mesh first, edits the system copy, marks what the
// device buffer must upload again and tells the users. Meshes whose stream
// compression is set refuse vertex edits silently (their channels are not
// plain floats).

namespace
{

// Copies the bytes as they are, so the position channel must hold three plain floats; no format
// conversion takes place.
Vector3f ReadPosition(const StridedData& positions, size_t index)
{
    Vector3f p;
    std::memcpy(&p, positions.At(index), sizeof(p));
    return p;
}

// Start with minimum at +infinity and maximum at -infinity: the first point then replaces both,
// and a minimum still above the maximum shows that no point was added.
void Extend(Vector3f& minimum, Vector3f& maximum, const Vector3f& p)
{
    minimum = Vector3f(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z));
    maximum = Vector3f(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z));
}

AABB BoundsOf(const Vector3f& minimum, const Vector3f& maximum)
{
    AABB box;
    box.SetFromMinMax(minimum, maximum);
    return box;
}

uint8_t ColorByte(float c)
{
    const float clamped = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    return uint8_t(clamped * 255.0f + 0.5f);
}

void QuadsToTriangles(const uint16_t* quads, size_t count, std::vector<uint32_t>& out)
{
    // Splits each quad along the diagonal from its first to its third corner and keeps the
    // winding: 0, 1, 2, 3 becomes 0, 1, 2 and 0, 2, 3. One to three indices left over at the end
    // are ignored.
    for (size_t q = 0; q + 4 <= count; q += 4)
    {
        const uint32_t a = quads[q], b = quads[q + 1], c = quads[q + 2], d = quads[q + 3];
        out.insert(out.end(), {a, b, c, a, c, d});
    }
}
} // namespace

// --- Marking and defaults -------------------------------------------------------

void Mesh::MarkCollisionMeshesStale()
{
    // Just sets a flag and leaves the built collision meshes in place. With neither of them built
    // there is nothing to mark.
    if (m_CollisionMesh.convexMesh || m_CollisionMesh.triangleMesh)
        m_CollisionMesh.needsRebuild = true;
}

void Mesh::SetChannelsDirty(uint32_t channels, bool indices)
{
    if (channels != 0)
        m_VerticesDirty = true;
    if (indices)
        m_IndicesDirty = true;
    // Collision meshes and the cached bone bounds depend on positions and triangles, so a change
    // to normals, colours or texture coordinates leaves them valid.
    if ((channels & kVertexBit) || indices)
    {
        MarkCollisionMeshesStale();
        m_CachedBonesAABB.free_and_clear();
    }
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::InitChannelsToDefault(uint32_t begin, uint32_t count, uint32_t channels)
{
    static const float kZeros[4] = {0, 0, 0, 0};
    // Channels are handled in ascending order. When both texture coordinate sets are asked for,
    // the first has its defaults by the time the second copies from it.
    for (int c = 0; c < kChannelCount; ++c)
    {
        if (!(channels & (1u << c)))
            continue;
        const StridedData data = m_VertexData.GetChannelBegin(c);
        if (!data.pointer)
            continue;
        const ChannelInfo& info = m_VertexData.GetChannel(c);
        const StridedData uv0 = m_VertexData.GetChannelBegin(kChannelTexCoord0);
        // The second texture coordinate set starts as a copy of the first, but only when format
        // and dimension match, because the copy moves raw bytes. Otherwise it gets zeros like the
        // other channels; colours start with all bytes 0xFF, which is opaque white.
        const bool copyUv0 = c == kChannelTexCoord1 && uv0.pointer &&
                             m_VertexData.GetChannel(kChannelTexCoord0).format == info.format &&
                             m_VertexData.GetChannel(kChannelTexCoord0).dimension == info.dimension;
        const size_t size = size_t(GetChannelFormatSize(info.format)) * info.dimension;
        for (uint32_t v = begin; v < begin + count; ++v)
        {
            if (c == kChannelColor)
                std::memset(data.At(v), 0xFF, 4);
            else if (copyUv0)
                std::memcpy(data.At(v), uv0.At(v), size);
            else
                WriteVertexComponents(info.format, data.At(v), info.dimension, kZeros);
        }
    }
}

// --- Channel setters ---------------------------------------------------------------

void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    if (count > kMaxEditableVertices)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
        return;
    }
    const uint32_t oldCount = GetVertexCount();
    // Shrinking is refused while an index still points past the new end, and this is tested before
    // anything changes. With 4 vertices and the indices 0, 1, 3, a new count of 3 fails on index
    // 3. To shrink further, replace or clear the triangles first.
    if (count < oldCount && GetIndexBufferSize() > 0)
    {
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
        for (uint32_t i = 0; i < GetIndexBufferSize(); ++i)
        {
            if (indices[i] >= count)
            {
                ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than "
                                  "are referenced by the triangles array.",
                                  GetInstanceID());
                return;
            }
        }
    }
    WaitOnRenderThreadUse();
    const uint32_t oldMask = GetAvailableChannels();
    const bool countChanged = count != oldCount;
    ResizeVerticesWithLayouts(uint32_t(count), oldMask | kVertexBit);
    // Added vertices need values in the channels other than position, which the caller does not
    // supply here. Going from 4 to 6 vertices sets defaults for vertices 4 and 5; the first four
    // keep their data.
    if (countChanged && oldCount != 0 && count > oldCount && (oldMask & ~kVertexBit) != 0)
        InitChannelsToDefault(oldCount, uint32_t(count) - oldCount, oldMask & ~kVertexBit);
    const StridedData target = GetVertexBegin();
    const int format = m_VertexData.GetChannel(kChannelVertex).format;
    if (target.pointer && count > 0 && format == kChannelFormatFloat)
    {
        // Float positions are stored as given: one block when the stream
        // holds nothing else, else one position per vertex.
        if (target.stride == sizeof(Vector3f))
            std::memcpy(target.pointer, positions, count * sizeof(Vector3f));
        else
            for (size_t i = 0; i < count; ++i)
                std::memcpy(target.At(i), &positions[i], sizeof(Vector3f));
    }
    else
        for (size_t i = 0; target.pointer && i < count; ++i)
            WriteVertexComponents(format, target.At(i), 3, positions[i].GetPtr());
    SetChannelsDirty(kVertexBit, false);
    // Bounds are recomputed here only when the number of vertices changes. After moving vertices
    // without changing their count, call RecalculateBounds to bring the bounds up to date.
    if (countChanged)
    {
        RecalculateBoundsInternal();
        NotifyBoundsChanged();
    }
}

// Shared first half of the channel setters. True means that the channel exists and the caller must
// finish with its dirty marking; false means refused, wrong count, or channel removed, and the
// caller has nothing more to do. Empty or null input removes the channel.
bool Mesh::SetChannelData(int channel, const void* values, size_t count, size_t elementSize, const char* name)
{
    if (m_StreamCompression != 0)
        return false;
    WaitOnRenderThreadUse();
    const uint32_t bit = 1u << channel;
    if (count == 0 || values == nullptr)
    {
        // Dropping the bit from the mask removes the channel while the vertex count stays. This
        // path marks and notifies by itself, since it returns false to the caller.
        ResizeVerticesWithLayouts(GetVertexCount(), GetAvailableChannels() & ~bit);
        m_VerticesDirty = true;
        NotifyObjectUsers(kDidModifyMesh);
        return false;
    }
    if (count != GetVertexCount())
    {
        ErrorStringObject(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                                 "Mesh.vertices array.",
                                 name),
                          GetInstanceID());
        return false;
    }
    // Adds the channel when absent (and brings a stored layout to the
    // mesh's own, which is a no-op otherwise).
    ResizeVerticesWithLayouts(GetVertexCount(), GetAvailableChannels() | bit);
    // Colours are not written here, because their byte order depends on the device;
    // SetColorsFromRGBA32 does that afterwards. For this channel `values` serves just for the null
    // test, so SetColors can pass its float colours with an element size of 4.
    if (channel != kChannelColor)
    {
        const StridedData target = m_VertexData.GetChannelBegin(channel);
        const ChannelInfo& info = m_VertexData.GetChannel(channel);
        const uint8_t* in = static_cast<const uint8_t*>(values);
        const int dimension = int(elementSize / sizeof(float));
        float element[4] = {0, 0, 0, 0};
        for (size_t i = 0; target.pointer && i < count; ++i)
        {
            std::memcpy(element, in + i * elementSize, elementSize);
            // The smaller of the two dimensions is written, so neither the input element nor the
            // channel is overrun. elementSize must be at most 16 bytes to fit the buffer.
            WriteVertexComponents(info.format, target.At(i), std::min<int>(dimension, info.dimension), element);
        }
    }
    return true;
}

void Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    if (SetChannelData(kChannelNormal, normals, count, sizeof(Vector3f), "normals"))
        SetChannelsDirty(kNormalBit, false);
}

void Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    if (SetChannelData(kChannelTangent, tangents, count, sizeof(Vector4f), "tangents"))
        SetChannelsDirty(1u << kChannelTangent, false);
}

void Mesh::SetUv(int uvIndex, const Vector2f* uvs, size_t count)
{
    // Index 1 selects the second set and any other value the first.
    const int channel = kChannelTexCoord0 + (uvIndex == 1 ? 1 : 0);
    if (SetChannelData(channel, uvs, count, sizeof(Vector2f), uvIndex == 1 ? "uv2" : "uv"))
        SetChannelsDirty(1u << channel, false);
}

void Mesh::SetColorsFromRGBA32(const ColorRGBA32* colors, size_t count)
{
    // The flag covers the whole mesh, so it must be set together with a rewrite of every colour.
    // The callers make sure of this: SetChannelData has checked that count equals the vertex
    // count. The getters use the flag to swap red and blue back.
    m_VertexColorsSwizzled = GetGraphicsCaps().needsToSwizzleVertexColors;
    const StridedData target = GetColorBegin();
    for (size_t i = 0; target.pointer && i < count; ++i)
    {
        ColorRGBA32 c = colors[i];
        if (m_VertexColorsSwizzled)
            std::swap(c.r, c.b);
        std::memcpy(target.At(i), &c, 4);
    }
    SetChannelsDirty(kColorBit, false);
}

void Mesh::SetColors32(const ColorRGBA32* colors, size_t count)
{
    if (SetChannelData(kChannelColor, colors, count, 4, "colors"))
        SetColorsFromRGBA32(colors, count);
}

void Mesh::SetColors(const ColorRGBA* colors, size_t count)
{
    // Creates the channel and checks the count before the conversion, so a refused call does not
    // allocate. The float colours are then reduced to bytes and take the same path as SetColors32.
    if (!SetChannelData(kChannelColor, colors, count, 4, "colors"))
        return;
    dynamic_array<ColorRGBA32> converted(kMemTempAlloc);
    converted.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        converted[i] = ColorRGBA32(ColorByte(colors[i].r), ColorByte(colors[i].g), ColorByte(colors[i].b),
                                   ColorByte(colors[i].a));
    SetColorsFromRGBA32(converted.data(), count);
}

// `out` must have room for one colour per vertex. It is left untouched when the mesh has no colour
// channel.
void Mesh::GetColors32(ColorRGBA32* out) const
{
    const StridedData colors = GetColorBegin();
    for (uint32_t i = 0; colors.pointer && i < GetVertexCount(); ++i)
    {
        std::memcpy(&out[i], colors.At(i), 4);
        if (m_VertexColorsSwizzled)
            std::swap(out[i].r, out[i].b);
    }
}

void Mesh::GetColors(ColorRGBA* out) const
{
    const StridedData colors = GetColorBegin();
    for (uint32_t i = 0; colors.pointer && i < GetVertexCount(); ++i)
    {
        ColorRGBA32 c;
        std::memcpy(&c, colors.At(i), 4);
        if (m_VertexColorsSwizzled)
            std::swap(c.r, c.b);
        out[i] = ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

// --- Skin -----------------------------------------------------------------------------

bool Mesh::SetBoneWeights(const BoneInfluence* influences, size_t count)
{
    WaitOnRenderThreadUse();
    // Runs before the count is checked, so a refused call keeps the old skin but still drops the
    // caches, which can be built again.
    ClearSkinCaches();
    if (count == 0)
        m_Skin.free_and_clear();
    else if (count != GetVertexCount())
    {
        ErrorStringObject("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                          "Mesh.vertices array.",
                          GetInstanceID());
        return false;
    }
    else
    {
        // The skin has to be in place before the resize below, which keeps count and channels and
        // picks the stream layout by whether the mesh is skinned.
        m_Skin.assign(influences, influences + count);
        NotifyObjectUsers(kDidModifyMesh);
    }
    // Moves the data between the default and the skinned stream layout.
    ResizeVerticesWithLayouts(GetVertexCount(), GetAvailableChannels());
    SwizzleVertexColorsIfNeeded();
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* matrices, size_t count)
{
    m_BindPose.assign(matrices, matrices + count);
}

// --- Clearing and submeshes ----------------------------------------------------------

void Mesh::Clear(bool keepVertexLayout)
{
    WaitOnRenderThreadUse();
    // Read before the data goes, as the dirty flag at the end depends on whether the mesh had
    // channels.
    const uint32_t oldMask = GetAvailableChannels();
    m_SubMeshes.clear();
    // A cleared mesh keeps one empty submesh, so indices can be set for submesh 0 right away.
    m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    m_IndexBuffer.clear();
    if (GetVertexCount() > 0)
    {
        // Keeping the layout resizes to 0 vertices with the same channel mask; otherwise the
        // channels are dropped as well.
        if (keepVertexLayout)
            ResizeVerticesWithLayouts(0, oldMask);
        else
            m_VertexData.Clear();
    }
    m_Skin.free_and_clear();
    // No colours are left, so the flag must not go on describing swapped bytes.
    m_VertexColorsSwizzled = false;
    ClearSkinCaches();
    if (oldMask != 0)
        m_VerticesDirty = true;
    m_IndicesDirty = true;
    MarkCollisionMeshesStale();
    m_CachedBonesAABB.free_and_clear();
    NotifyObjectUsers(kDidModifyMesh);
}

bool Mesh::SetSubMeshCount(unsigned count)
{
    WaitOnRenderThreadUse();
    const unsigned current = unsigned(m_SubMeshes.size());
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (count < current)
    {
        // Ranges lie in submesh order, so the first removed submesh marks where the buffer ends.
        // With 6, 3 and 9 indices the ranges start at bytes 0, 12 and 18, and a count of 2 cuts
        // the buffer to 18 bytes. The minimum keeps this from growing the buffer when the recorded
        // start lies past its end.
        m_IndexBuffer.resize_uninitialized(std::min<size_t>(m_SubMeshes[count].firstByte, m_IndexBuffer.size()));
        m_SubMeshes.resize_uninitialized(count);
    }
    else if (count > current)
    {
        SubMesh empty;
        // New submeshes are empty and start at the end of the buffer, so indices set later follow
        // the existing ones. A failed allocation returns false.
        empty.firstByte = UInt32(m_IndexBuffer.size());
        if (!m_SubMeshes.try_resize_initialized(count, empty))
            return false;
        RecalculateBoundsInternal();
        NotifyBoundsChanged();
    }
    return true;
}

// --- Indices ------------------------------------------------------------------------

bool Mesh::SetIndices(const void* indices, unsigned count, unsigned subMesh, int topology, int flags)
{
    WaitOnRenderThreadUse();
    const bool onlySize = (flags & kSetIndicesOnlySize) != 0;
    if (!indices && count != 0 && !onlySize)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh >= unsigned(GetSubMeshCount()))
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    if (topology == kTopologyTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          GetInstanceID());
        return false;
    }
    if (!onlySize)
    {
        const uint32_t vertexCount = GetVertexCount();
        for (unsigned i = 0; i < count; ++i)
        {
            // The flag tells the width of the input, 16 or 32 bits; the buffer itself holds 16-bit
            // indices in both cases.
            const uint32_t index = (flags & kSetIndices16Bit) ? static_cast<const uint16_t*>(indices)[i]
                                                               : static_cast<const uint32_t*>(indices)[i];
            if (index >= vertexCount)
            {
                ErrorStringObject("Failed setting triangles. Some indices are referencing out of bounds vertices.",
                                  GetInstanceID());
                return false;
            }
        }
    }
    SetIndicesInternal(indices, count, subMesh, topology, flags);
    // This flag saves the scan over the indices: submesh 0 takes the full vertex range and the
    // mesh's present bounds, which must therefore be right before the call. Without it, range and
    // box are derived from the new indices.
    if (flags & kSetIndicesWholeRangeAndMeshBounds)
    {
        SubMesh& first = m_SubMeshes[0];
        first.firstVertex = 0;
        first.vertexCount = GetVertexCount();
        first.localAABB = m_LocalAABB;
    }
    else
    {
        RecalculateSubMeshVertexRange(subMesh);
        RecalculateSubMeshBounds(subMesh);
        NotifyBoundsChanged();
    }
    m_IndicesDirty = true;
    MarkCollisionMeshesStale();
    m_CachedBonesAABB.free_and_clear();
    NotifyObjectUsers(kDidModifyMesh);
    return true;
}

bool Mesh::SetIndices32(const uint32_t* indices, unsigned count, unsigned subMesh, int topology)
{
    return SetIndices(indices, count, subMesh, topology, 0);
}

void Mesh::SetIndicesInternal(const void* indices, unsigned count, unsigned subMesh, int topology, int flags)
{
    SubMesh& target = m_SubMeshes[subMesh];
    // Offsets are in bytes, two for each index, and are clamped to the buffer so that a submesh
    // record reaching past its end can't make the insert or erase below run outside.
    const size_t begin = std::min<size_t>(target.firstByte, m_IndexBuffer.size());
    const size_t oldEnd = std::min<size_t>(begin + size_t(target.indexCount) * 2, m_IndexBuffer.size());
    const size_t newEnd = begin + size_t(count) * 2;
    // The buffer grows or shrinks at the end of this submesh's range, which shifts the later ones.
    // With submeshes of 3 and 6 indices, giving the first one 6 inserts 6 bytes at offset 6, and
    // the second now starts at byte 12 instead of 6.
    if (newEnd > oldEnd)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + oldEnd, newEnd - oldEnd, UInt8(0));
    else if (newEnd < oldEnd)
        m_IndexBuffer.erase(m_IndexBuffer.begin() + newEnd, m_IndexBuffer.begin() + oldEnd);
    target.firstByte = UInt32(begin);
    target.indexCount = count;
    target.topology = topology;
    // Each start is derived from the submesh before it, so the loop must run in ascending order
    // and after the target's new count is stored.
    for (size_t i = size_t(subMesh) + 1; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i].firstByte = m_SubMeshes[i - 1].firstByte + 2 * m_SubMeshes[i - 1].indexCount;
    // When just sizing, indices that were there before stay and the added ones are 0.
    if ((flags & kSetIndicesOnlySize) || count == 0)
        return;
    // Taken after the insert or erase, since growing the buffer may move it.
    uint8_t* out = m_IndexBuffer.data() + begin;
    if (flags & kSetIndices16Bit)
        std::memcpy(out, indices, size_t(count) * 2);
    else
    {
        const uint32_t* in = static_cast<const uint32_t*>(indices);
        for (unsigned i = 0; i < count; ++i)
        {
            // The cast keeps the low 16 bits, so it depends on SetIndices having compared each
            // index with the vertex count.
            const uint16_t index = uint16_t(in[i]);
            std::memcpy(out + 2 * size_t(i), &index, 2);
        }
    }
}

void Mesh::RecalculateSubMeshVertexRange(unsigned subMesh)
{
    SubMesh& target = m_SubMeshes[subMesh];
    const uint16_t* indices = GetSubMeshIndexPointer(int(subMesh));
    if (target.indexCount == 0 || !indices)
    {
        target.firstVertex = 0;
        target.vertexCount = 0;
        return;
    }
    // Seeded with the ends of the 16-bit range, so the first index replaces both. Indices 4, 7, 5
    // give firstVertex 4 and vertexCount 4: the range also covers vertex 6, which no triangle
    // uses.
    uint32_t lowest = 65535, highest = 0;
    for (uint32_t i = 0; i < target.indexCount; ++i)
    {
        lowest = std::min<uint32_t>(lowest, indices[i]);
        highest = std::max<uint32_t>(highest, indices[i]);
    }
    target.firstVertex = lowest;
    target.vertexCount = highest - lowest + 1;
}

void Mesh::SetSubMeshVertexRangeAndBounds(unsigned subMesh, uint32_t firstVertex, uint32_t vertexCount,
                                          const AABB& bounds)
{
    // For callers that already know the range and box; nothing is checked against the indices. A
    // submesh out of range is ignored, and a count of 0 resets the start and the box.
    if (subMesh >= unsigned(m_SubMeshes.size()))
        return;
    SubMesh& target = m_SubMeshes[subMesh];
    target.firstVertex = vertexCount ? firstVertex : 0;
    target.vertexCount = vertexCount;
    target.localAABB = vertexCount ? bounds : AABB();
}

// --- Bounds -----------------------------------------------------------------------------

void Mesh::RecalculateSubMeshBounds(unsigned subMesh)
{
    SubMesh& target = m_SubMeshes[subMesh];
    const uint16_t* indices = GetSubMeshIndexPointer(int(subMesh));
    const StridedData positions = GetVertexBegin();
    if (target.indexCount == 0 || !indices || !positions.pointer)
    {
        target.localAABB = AABB();
        return;
    }
    Vector3f minimum = Vector3f::infinityVec, maximum = -Vector3f::infinityVec;
    // Indices past the last vertex are skipped, as reading their positions would leave the vertex
    // data. If none remain, the minimum is still infinite and the submesh gets a default box.
    for (uint32_t i = 0; i < target.indexCount; ++i)
        if (indices[i] < GetVertexCount())
            Extend(minimum, maximum, ReadPosition(positions, indices[i]));
    target.localAABB = minimum.x <= maximum.x ? BoundsOf(minimum, maximum) : AABB();
}

// Does not tell the users, so that callers can combine it with other changes; each caller here
// follows it with NotifyBoundsChanged.
void Mesh::RecalculateBoundsInternal()
{
    const StridedData positions = GetVertexBegin();
    const uint32_t vertexCount = GetVertexCount();
    if (vertexCount == 0 || !positions.pointer)
        m_LocalAABB = AABB();
    else
    {
        Vector3f minimum = Vector3f::infinityVec, maximum = -Vector3f::infinityVec;
        for (uint32_t v = 0; v < vertexCount; ++v)
            Extend(minimum, maximum, ReadPosition(positions, v));
        // Blend shape vertices are offsets from the base position, so the box takes in the moved
        // point as well: a vertex at x = 1 with an offset of 2 stretches it to x = 3. Offsets are
        // applied one at a time and not summed. The submesh boxes below leave them out.
        for (const BlendShapeVertex& moved : m_Shapes.vertices)
            if (moved.index < vertexCount)
                Extend(minimum, maximum, ReadPosition(positions, moved.index) + moved.vertex);
        m_LocalAABB = BoundsOf(minimum, maximum);
    }
    for (unsigned s = 0; s < unsigned(m_SubMeshes.size()); ++s)
        RecalculateSubMeshBounds(s);
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    NotifyBoundsChanged();
}

void Mesh::SetBounds(const AABB& bounds)
{
    // Replaces the mesh's box and leaves those of the submeshes alone. The value lasts until the
    // bounds are next recomputed, for example by SetVertices with a different count.
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

// --- Triangle extraction -----------------------------------------------------------------

void Mesh::AppendTriangles(std::vector<uint32_t>& out, unsigned subMesh) const
{
    if (subMesh >= unsigned(GetSubMeshCount()))
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SubMesh& source = m_SubMeshes[subMesh];
    const uint16_t* indices = GetSubMeshIndexPointer(int(subMesh));
    // Without index data the count is 0, so the cases below add nothing.
    const size_t count = indices ? source.indexCount : 0;
    switch (source.topology)
    {
    case kTopologyTriangles: out.insert(out.end(), indices, indices + count); break;
    case kTopologyTriangleStrip: AppendStripAsTriangleList(indices, count, out); break;
    case kTopologyQuads: QuadsToTriangles(indices, count, out); break;
    default: ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID()); break;
    }
}

void Mesh::GetTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    // A submesh of lines or points logs an error and adds nothing, while the others are still
    // collected.
    for (unsigned s = 0; s < unsigned(GetSubMeshCount()); ++s)
        AppendTriangles(out, s);
}

void Mesh::GetTriangles(std::vector<uint32_t>& out, unsigned subMesh) const
{
    out.clear();
    AppendTriangles(out, subMesh);
}

// Returns the stored indices in the submesh's own topology, while GetTriangles converts strips and
// quads to triangles and refuses lines and points.
void Mesh::GetIndices(std::vector<uint32_t>& out, unsigned subMesh) const
{
    out.clear();
    if (subMesh >= unsigned(GetSubMeshCount()))
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const uint16_t* indices = GetSubMeshIndexPointer(int(subMesh));
    if (indices)
        out.insert(out.end(), indices, indices + m_SubMeshes[subMesh].indexCount);
}

bool Mesh::GetTriangle(unsigned triangle, uint32_t out[3]) const
{
    std::vector<uint32_t> all;
    GetTriangles(all);
    // Triangles are numbered across all submeshes in order. Triangle 2 takes items 6 to 8, so the
    // list needs at least 9. Each call builds the full list, so use GetTriangles to visit many.
    if (all.size() < 3 * (size_t(triangle) + 1))
        return false;
    std::copy(all.begin() + 3 * size_t(triangle), all.begin() + 3 * size_t(triangle) + 3, out);
    return true;
}

bool Mesh::SetTriangleStrip(const uint32_t* strip, unsigned count, unsigned subMesh)
{
    std::vector<uint32_t> triangles;
    // The strip is stored as a plain triangle list, so the submesh reports triangles afterwards.
    // GetTriangleStrip builds new strips from that list and may return a different sequence from
    // the one set here.
    AppendStripAsTriangleList(strip, count, triangles);
    return SetIndices32(triangles.data(), unsigned(triangles.size()), subMesh, kTopologyTriangles);
}

void Mesh::GetTriangleStrip(std::vector<uint32_t>& out, unsigned subMesh) const
{
    std::vector<uint32_t> triangles;
    GetTriangles(triangles, subMesh);
    dynamic_array<uint32_t> strip(kMemTempAlloc);
    BuildTriangleStrips(triangles.data(), triangles.size(), strip);
    out.assign(strip.begin(), strip.end());
}

// --- Normals, transformed copies, colours -----------------------------------------------

void Mesh::RecalculateNormals()
{
    if (m_StreamCompression != 0)
        return;
    WaitOnRenderThreadUse();
    const uint32_t vertexCount = GetVertexCount();
    const StridedData positions = GetVertexBegin();
    if (vertexCount > 0 && positions.pointer)
    {
        ResizeVerticesWithLayouts(vertexCount, GetAvailableChannels() | kNormalBit);
        std::vector<uint32_t> triangles;
        GetTriangles(triangles);
        std::vector<Vector3f> normals(vertexCount);
        // Fetched again because adding the normal channel may have moved the vertex data;
        // `positions` from before the resize must not be used any more.
        const StridedData points = GetVertexBegin();
        static_assert(sizeof(uint32_t) == sizeof(int32_t), "indices are read as int32");
        // Indices above 2^31 read as negative and are skipped like those past
        // the vertex count.
        CalculateVertexNormals(points.pointer, int(points.stride), reinterpret_cast<const int32_t*>(triangles.data()),
                               int(vertexCount), int(triangles.size() / 3), normals.data(), sizeof(Vector3f));
        const StridedData target = GetNormalBegin();
        const int format = m_VertexData.GetChannel(kChannelNormal).format;
        // Normals are computed as plain floats first and converted here, so the channel can have
        // any format WriteVertexComponents handles.
        for (uint32_t v = 0; target.pointer && v < vertexCount; ++v)
        {
            const Vector3f n = normals[v];
            const float components[4] = {n.x, n.y, n.z, 0.0f};
            WriteVertexComponents(format, target.At(v), m_VertexData.GetChannel(kChannelNormal).dimension, components);
        }
    }
    m_VerticesDirty = true;
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::CopyBakedGeometry(const Mesh& source)
{
    // Both meshes have the same vertex count and layouts (the caller resized
    // this one to the source's): stream 0 was written by skinning, the other
    // streams are copied as they are.
    const uint32_t outside = source.GetAvailableChannels() & ~source.m_VertexData.GetStream(0).channelMask;
    // `outside` holds the channels that stream 0 does not carry. The raw copy is valid only
    // between equal vertex counts, so it is skipped when they differ.
    if (outside && GetVertexCount() == source.GetVertexCount())
        CopyChannels(int(GetVertexCount()), outside, source.m_VertexData.GetChannels(), source.m_VertexData.GetStreams(),
                     source.m_VertexData.GetDataPtr(), m_VertexData.GetChannels(), m_VertexData.GetStreams(),
                     m_VertexData.GetDataPtr());
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    // Travels with the colour bytes, which are copied unconverted; a different value would make
    // the getters swap red and blue wrongly.
    m_VertexColorsSwizzled = source.m_VertexColorsSwizzled;
    SetChannelsDirty(GetAvailableChannels(), true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    WaitOnRenderThreadUse();
    const uint32_t vertexCount = source.GetVertexCount();
    const uint32_t channels = source.GetAvailableChannels();
    // Comes before the channel pointers are taken, and gives this mesh the source's count and
    // channels. Formats may still differ, which is why each value is read in one format and
    // written in the other.
    ResizeVerticesWithLayouts(vertexCount, channels);

    // Directions go through the inverse transpose of the upper 3 x 3.
    Matrix3x3f normalMatrix;
    normalMatrix.SetFromMatrix4x4(matrix);
    // Keeps normals perpendicular under uneven scale. Doubling x turns the surface direction (1,
    // -1, 0) into (2, -1, 0); the normal (1, 1, 0) becomes (0.5, 1, 0), and their dot product is
    // still 1 - 1 = 0.
    normalMatrix.InvertTranspose();

    const VertexData& from = source.m_VertexData;
    for (int c = 0; c < kChannelCount; ++c)
    {
        if (!(channels & (1u << c)))
            continue;
        const StridedData in = from.GetChannelBegin(c);
        const StridedData out = m_VertexData.GetChannelBegin(c);
        if (!in.pointer || !out.pointer)
            continue;
        const ChannelInfo& inInfo = from.GetChannel(c);
        const ChannelInfo& outInfo = m_VertexData.GetChannel(c);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            if (c == kChannelColor)
            {
                std::memcpy(out.At(v), in.At(v), 4);
                continue;
            }
            float value[4] = {0, 0, 0, 0};
            ReadVertexComponents(inInfo.format, in.At(v), std::min<int>(inInfo.dimension, 4), value);
            if (c == kChannelVertex)
            {
                const Vector3f p = matrix.MultiplyPoint3(Vector3f(value));
                value[0] = p.x, value[1] = p.y, value[2] = p.z;
            }
            else if (c == kChannelNormal || c == kChannelTangent)
            {
                Vector3f d = normalMatrix.MultiplyVector3(Vector3f(value));
                const float length = Magnitude(d);
                // Scale changes the length, so directions are brought back to length 1. The
                // threshold avoids dividing by a length near 0. value[3] is left alone, so the w
                // of a tangent carries over.
                d = length > 0.00001f ? d / length : Vector3f();
                value[0] = d.x, value[1] = d.y, value[2] = d.z;
            }
            WriteVertexComponents(outInfo.format, out.At(v), std::min<int>(outInfo.dimension, 4), value);
        }
    }
    m_VertexColorsSwizzled = source.m_VertexColorsSwizzled;
    m_IndexBuffer.assign(source.m_IndexBuffer.begin(), source.m_IndexBuffer.end());
    m_SubMeshes.assign(source.m_SubMeshes.begin(), source.m_SubMeshes.end());
    m_Skin.assign(source.m_Skin.begin(), source.m_Skin.end());
    m_LocalAABB = source.m_LocalAABB;
    if (channels != 0)
        m_VerticesDirty = true;
    m_IndicesDirty = true;
    MarkCollisionMeshesStale();
    m_CachedBonesAABB.free_and_clear();
    NotifyObjectUsers(kDidModifyMesh);
    ClearSkinCaches();
}

void Mesh::EnsureColorChannel(uint32_t requiredChannels)
{
    // Acts only when the mesh has vertex data, colours are required and the channel is missing.
    // The new channel is filled with white, as its contents would otherwise be undefined.
    if (!m_VertexData.GetDataPtr() || !(requiredChannels & kColorBit) || m_VertexData.HasChannel(kChannelColor))
        return;
    ResizeVerticesWithLayouts(GetVertexCount(), GetAvailableChannels() | kColorBit);
    InitChannelsToDefault(0, GetVertexCount(), kColorBit);
}

// --- The per-owner copy ---------------------------------------------------------------

Mesh* InstantiateMeshForOwner(Mesh* mesh, Object& owner)
{
    // The owner id marks a mesh as already private to this object, so repeated calls return the
    // same mesh instead of making another copy.
    if (mesh && mesh->GetOwner() == owner.GetInstanceID())
        return mesh;
    // Logs the error and carries on; the mesh is still instantiated in edit mode.
    if (!IsApplicationPlaying())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                          "Please use MeshFilter.sharedMesh instead.",
                          owner.GetInstanceID());
    if (mesh && mesh->GetVertexData().GetDataPtr())
    {
        Mesh* copy = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        if (!copy)
            return nullptr;
        // Copying comes first, so that the name and owner set below replace those of the source.
        // The caller's mesh stays unchanged.
        CopySerialized(*mesh, *copy);
        copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        copy->SetOwner(owner.GetInstanceID());
        return copy;
    }
    // A mesh without vertex data has nothing worth copying, so it is reset and taken over itself;
    // with no mesh at all a new one is produced. Either way it gets the owner's name and not an "
    // Instance" suffix.
    Mesh* target = mesh;
    if (!target)
        target = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (!target)
        return nullptr;
    target->Reset();
    target->SetName(owner.GetName());
    target->SetOwner(owner.GetInstanceID());
    target->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return target;
}
