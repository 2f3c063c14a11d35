/*
 * Carries a mesh to and from its stored form through templated bodies that serve reading and
 * writing alike, so one sequence of statements defines the field order for both. Mesh::Transfer
 * chooses between the current and the old layout by a transfer flag, then passes index and vertex
 * data either as plain arrays or inside the compressed record. Vertex colours and multi-byte
 * values are put in their stored order before a write and turned back after it. Once the last
 * field is read, ReadConversionsByVersion upgrades older data and finishes with ValidateAfterRead.
 * The streamed kinds depend on position, so moving, adding or dropping a Transfer or Align call
 * changes the format.
 */
#include <type_traits>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/Meshes/TriangleStrips.h"

// The stored form of a mesh (type version 8), the layout of files written by
// "3.5.0f5" (transfer flag 0x80, version 6), and the conversions the
// tolerant reader applies to data of older class versions.
//
// Layouts are never taken from the data: the channel formats and
// dimensions and the stream masks are, and the offsets, strides and data
// size are recomputed from them. What a read leaves inconsistent (a block
// short of the recomputed layout, a skin of another length than the
// vertices, submesh ranges outside the index buffer, indices past the last
// vertex, blend-shape ranges outside their arrays) is emptied afterwards by
// ValidateAfterRead, so that no later operation reads outside an array.

// --- The device's vertex records, stored --------------------------------------------

template <>
struct SerializeTraits<ChannelInfo> : SerializeTraitsValueType
{
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TransferFunction>
    static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        // This specialization and the one for StreamInfo have to be declared before
        // VertexData::Transfer first uses arrays of these types, since C++ does not allow
        // specializing a template after it has been implicitly instantiated.
        transfer.Transfer(data.stream, "stream");
        transfer.Transfer(data.offset, "offset");
        transfer.Transfer(data.format, "format");
        transfer.Transfer(data.dimension, "dimension");
    }
};

// 12 bytes stored, in another order than in memory; frequency and divider
// are always 0 in the layouts the mesh computes.
template <>
struct SerializeTraits<StreamInfo> : SerializeTraitsValueType
{
    // Mask 4, offset 4, stride 1, dividerOp 1 and frequency 2 bytes add up to 12.
    static const size_t kMinimumStoredSize = 12;
    static const char* GetTypeString() { return "StreamInfo"; }
    template <class TransferFunction>
    static void Transfer(StreamInfo& data, TransferFunction& transfer)
    {
        // The stride travels in a single byte through this local, so values up to 255 survive a
        // round trip. The divider and frequency locals only hold the place of their fields: they
        // are written as 0, and what is read into them is dropped.
        UInt8 stride = UInt8(data.stride);
        UInt8 dividerOp = 0;
        UInt16 frequency = 0;
        transfer.Transfer(data.channelMask, "channelMask");
        transfer.Transfer(data.offset, "offset");
        transfer.Transfer(stride, "stride");
        transfer.Transfer(dividerOp, "dividerOp");
        transfer.Transfer(frequency, "frequency");
        if (transfer.IsReading())
            data.stride = stride;
    }
};

namespace
{
// The 16-byte stream record of the old layout.
struct OldLayoutStreamInfo
{
    // Four 32-bit fields make the 16 bytes. Only the mask, offset and stride are filled from a
    // live stream; align is written as 0.
    UInt32 channelMask = 0;
    UInt32 offset = 0;
    UInt32 stride = 0;
    UInt32 align = 0;

    // Gives the stored type name, not the name of this struct, so the field describes itself as
    // the same type as the current layout's streams.
    static const char* GetTypeString() { return "StreamInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(channelMask, "channelMask");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(stride, "stride");
        transfer.Transfer(align, "align");
    }
};

// The vertex data field in the old layout's form.
struct OldLayoutVertexData
{
    // Borrowed from the mesh and not owned. It must be set before Transfer runs, which
    // dereferences it without a check.
    VertexData* data = nullptr;

    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        data->TransferOldLayout(transfer);
    }
};

// Old records met only by the tolerant reader.
struct Face
{
    // Three 16-bit indices of one triangle, which ReadLODData appends to the list in this order.
    UInt16 v1 = 0, v2 = 0, v3 = 0;
    static const char* GetTypeString() { return "Face"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v1, "v1");
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
    }
};
struct MeshData
{
    // Either faces or strips supplies the triangles: ReadLODData takes faces when there are any
    // and falls back to strips. triangleCount is read to follow the stored record, but the
    // conversion does not use it.
    std::vector<Face> faces;
    std::vector<UInt16> strips;
    SInt32 triangleCount = 0;
    static const char* GetTypeString() { return "MeshData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(faces, "faces");
        transfer.Transfer(strips, "strips");
        transfer.Transfer(triangleCount, "triangleCount");
    }
};
struct LOD
{
    // One entry per submesh; entry i becomes submesh i.
    std::vector<MeshData> m_MeshData;
    static const char* GetTypeString() { return "LOD"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MeshData, "m_MeshData");
    }
};
struct Tangent
{
    // One record per vertex. The handedness ends up as the w component of the mesh's
    // four-component tangent.
    Vector3f normal;
    Vector3f tangent;
    float handedness = 0.0f;
    static const char* GetTypeString() { return "Tangent"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(handedness, "handedness");
    }
};

// A compile-time constant, so it can guard calls to functions that accept only SafeBinaryRead.
// Such calls need if constexpr, because a plain if would still have to compile for the other
// transfer kinds.
template <class TransferFunction>
constexpr bool kIsTolerant = std::is_same_v<TransferFunction, SafeBinaryRead>;

// Whether the stored data has the field (always for the streamed kinds,
// which read every field of the current layout).
template <class TransferFunction>
bool FieldPresent(TransferFunction& transfer, const char* name, const char* typeName)
{
    // Tries to enter the field and steps straight out again, leaving the real read to the caller.
    // LeaveField is called only after a successful enter, so the two stay paired. Callers need the
    // answer because a temporary left at its defaults looks the same whether the field was absent
    // or stored empty.
    if constexpr (kIsTolerant<TransferFunction>)
    {
        const int found = transfer.EnterField(name, typeName, nullptr);
        if (found != 0)
            transfer.LeaveField();
        return found != 0;
    }
    else
        return true;
}

// Swaps each pair of bytes in place, so calling it twice restores the buffer. The i + 1 bound
// leaves a lone last byte alone: with 5 bytes, pairs 0-1 and 2-3 are swapped and byte 4 stays.
void SwapIndexBytes(dynamic_array<UInt8>& buffer)
{
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

// Passed with the fields of Mesh and VertexData below; the fields inside the small records are
// transferred without it.
const TransferMetaFlags kField = kMetaHidden;
} // namespace

// --- VertexData ------------------------------------------------------------------------

template <class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    // The channel mask has to be read before the layout is rebuilt, because RebuildStoredLayout
    // takes it as an argument.
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kField);
    transfer.Transfer(m_VertexCount, "m_VertexCount", kField);

    // The fixed member arrays are stored as counted arrays, so they pass through temporaries. A
    // writer fills these first; a reader starts with them empty and checks the count it gets.
    dynamic_array<ChannelInfo> channels(kMemTempAlloc);
    dynamic_array<StreamInfo> streams(kMemTempAlloc);
    if (!transfer.IsReading())
    {
        channels.assign(m_Channels, m_Channels + kChannelCount);
        streams.assign(m_Streams, m_Streams + kMaxVertexStreams);
    }
    transfer.Transfer(channels, "m_Channels", kField);
    transfer.Transfer(streams, "m_Streams", kField);
    if (transfer.IsReading())
    {
        // Copied only when the stored count matches exactly, so neither a short nor a long array
        // can overrun the fixed one. With any other count, m_Channels keeps what it held before.
        if (channels.size() == size_t(kChannelCount))
            std::copy(channels.begin(), channels.end(), m_Channels);
        StreamInfo stored[kMaxVertexStreams];
        if (streams.size() == size_t(kMaxVertexStreams))
            std::copy(streams.begin(), streams.end(), stored);
        // Must come before the data block below, since the block is later judged against the
        // layout computed here.
        RebuildStoredLayout(stored, m_CurrentChannels);
    }

    // When the tolerant reader finds no size field, the current block is kept and not replaced by
    // a new one.
    const bool present = FieldPresent(transfer, "m_DataSize", "TypelessData");
    // A missing block counts as 0 bytes, whatever m_DataSize holds.
    UInt32 size = m_Data ? m_DataSize : 0;
    transfer.TransferTypeless(&size, "m_DataSize", kField);
    // The block is allocated at the stored size before the bytes arrive, so m_Data has room for
    // exactly what TransferTypelessData reads next. Whether that size suits the layout is decided
    // later, in ValidateAfterRead.
    if (transfer.IsReading() && present)
        ReplaceBlock(AllocateBlock(size), size);
    transfer.TransferTypelessData(size, m_Data);
}

template <class TransferFunction>
void VertexData::TransferOldLayout(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kField);
    transfer.Transfer(m_VertexCount, "m_VertexCount", kField);
    static const char* const kNames[kMaxVertexStreams] = {"m_Streams[0]", "m_Streams[1]", "m_Streams[2]",
                                                          "m_Streams[3]"};
    // The old form stores the streams as separately named fields, not as one array, and has no
    // channel array at all. A writer fills each record from the live stream; a reader overwrites
    // those values.
    OldLayoutStreamInfo old[kMaxVertexStreams];
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        old[s].channelMask = m_Streams[s].channelMask;
        old[s].offset = m_Streams[s].offset;
        old[s].stride = m_Streams[s].stride;
        transfer.Transfer(old[s], kNames[s], kField);
    }
    if (transfer.IsReading())
    {
        // Rebuilds a missing channel mask from the streams. With stream masks 0x3, 0x8, 0 and 0
        // the union is 0xB, used only if there are vertices and the stored mask is 0.
        uint32_t streamUnion = 0;
        for (const OldLayoutStreamInfo& stream : old)
            streamUnion |= stream.channelMask;
        if (m_VertexCount != 0 && m_CurrentChannels == 0)
            m_CurrentChannels = streamUnion;
        // The default stream and channel arrangement is applied to the mask and count. The offsets
        // and strides just read are not passed on, so only the stream masks can influence the
        // result.
        UpdateStreams(m_CurrentChannels, m_VertexCount, kVertexStreamsDefault, kVertexChannelsDefault);
    }
    const bool present = FieldPresent(transfer, "m_DataSize", "TypelessData");
    UInt32 size = m_Data ? m_DataSize : 0;
    transfer.TransferTypeless(&size, "m_DataSize", kField);
    if (transfer.IsReading() && present)
        ReplaceBlock(AllocateBlock(size), size);
    transfer.TransferTypelessData(size, m_Data);
}

// --- Mesh --------------------------------------------------------------------------------

template <class TransferFunction>
void Mesh::TransferIndexBuffer(TransferFunction& transfer, dynamic_array<UInt8>& buffer)
{
    // Big-endian writes and reads swap the 16-bit indices around the bytes.
    const bool swap = transfer.ConvertEndianess() && (transfer.IsWriting() || transfer.IsReading());
    // A writer swaps the live buffer, stores it, then swaps it back, so the mesh is unchanged
    // afterwards. A reader skips this first swap and does only the one after the transfer.
    if (swap && transfer.IsWriting())
        SwapIndexBytes(buffer);
    transfer.Transfer(buffer, "m_IndexBuffer", kField);
    // The byte array can end off a 4-byte boundary: three indices take 6 bytes and are padded to
    // 8. Readers and writers must both do this or the next field would be misplaced.
    transfer.Align();
    if (swap)
        SwapIndexBytes(buffer);
}

template <class TransferFunction>
void Mesh::TransferVertexDataField(TransferFunction& transfer, bool oldLayout)
{
    const bool swap = transfer.ConvertEndianess() && (transfer.IsWriting() || transfer.IsReading());
    // Swapping goes through the vertex layout, so on a read it has to wait until the transfer
    // below has rebuilt that layout. On a write it happens before and again after, which leaves
    // the mesh as it was.
    if (swap && transfer.IsWriting())
        m_VertexData.SwapEndianess();
    if (oldLayout)
    {
        // The wrapper keeps the field name and stored type name of the vertex data but routes the
        // transfer to TransferOldLayout.
        OldLayoutVertexData old;
        old.data = &m_VertexData;
        transfer.Transfer(old, "m_VertexData", kField);
    }
    else
        transfer.Transfer(m_VertexData, "m_VertexData", kField);
    // The colour channel's bytes keep their order; every 2- and 4-byte
    // component is put back in the machine's order.
    if (swap)
        m_VertexData.SwapEndianess();
}

template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    // Checked before the version is set or any field touched, because the old layout declares its
    // own version and transfers the base class itself.
    if (transfer.GetFlags() & kTransferFileVersion350f5)
    {
        TransferOldLayout(transfer);
        return;
    }
    transfer.SetVersion(8);
    NamedObject::Transfer(transfer);

    // Stored colours are always R, G, B, A.
    const bool swizzled = m_VertexColorsSwizzled;
    // The flag is cleared along with the swap so that it describes the bytes correctly while the
    // fields are transferred, including for CompressMesh. The local copy remembers to turn them
    // back at the end.
    if (swizzled)
    {
        SwapColorBytes();
        m_VertexColorsSwizzled = false;
    }
    // The rest sits in the else branch so that it is not instantiated for RemapPPtrTransfer.
    if constexpr (std::is_same_v<TransferFunction, RemapPPtrTransfer>)
    {
        // No references: the remap pass only turns the colours back.
        if (swizzled)
        {
            SwapColorBytes();
            m_VertexColorsSwizzled = true;
        }
        return;
    }
    else
    {
        transfer.Transfer(m_SubMeshes, "m_SubMeshes", kField);
        transfer.Transfer(m_Shapes, "m_Shapes", kField);
        transfer.Transfer(m_BindPose, "m_BindPose", kField);
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kField);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kField);
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kField);
        transfer.Transfer(m_StreamCompression, "m_StreamCompression", kField);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kField);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kField);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kField);
        transfer.Align();

        // m_MeshCompression has already been transferred here, so a reader picks the same branch
        // as the writer did. Copy and compare transfers take the plain arrays even when a
        // compression level is set, so both sides must agree on that flag.
        const bool compressed =
            IsMeshCompressionLevel(m_MeshCompression) && !(transfer.GetFlags() & kTransferCopyOrCompare);
        if (!compressed)
        {
            TransferIndexBuffer(transfer, m_IndexBuffer);
            transfer.Transfer(m_Skin, "m_Skin", kField);
            // Version 5 and below stored each vertex channel as its own array. The runtime test
            // decides; the inner if constexpr keeps the SafeBinaryRead-only call out of the other
            // instantiations.
            if (kIsTolerant<TransferFunction> && transfer.IsVersionSmallerOrEqual(5))
            {
                if constexpr (kIsTolerant<TransferFunction>)
                    ReadSeparateChannelArrays(transfer);
            }
            else
                TransferVertexDataField(transfer, false);
        }
        else
        {
            // The mesh travels in the compressed record; these are stored empty.
            dynamic_array<UInt8> indexBuffer(kMemTempAlloc);
            // Temporaries keep the mesh's own arrays out of this branch: a write leaves them
            // untouched for CompressMesh below, and a read does not put the empty stored arrays
            // into them.
            dynamic_array<BoneInfluence> skin(kMemTempAlloc);
            VertexData vertexData;
            transfer.Transfer(indexBuffer, "m_IndexBuffer", kField);
            transfer.Align();
            transfer.Transfer(skin, "m_Skin", kField);
            transfer.Transfer(vertexData, "m_VertexData", kField);
        }
        transfer.Align();

        // The record is transferred in both cases, staying at its defaults for an uncompressed
        // mesh, so the field sequence does not depend on the compression level.
        CompressedMesh compressedMesh;
        if (compressed && transfer.IsWriting())
            CompressMesh(compressedMesh, *this, m_MeshCompression);
        // Without this check, a tolerant read of data lacking the record would decompress an empty
        // one into the mesh.
        const bool present = FieldPresent(transfer, "m_CompressedMesh", "CompressedMesh");
        transfer.Transfer(compressedMesh, "m_CompressedMesh", kField);
        if (compressed && transfer.IsReading() && present)
            DecompressMesh(compressedMesh, *this);

        // Has to follow both CompressMesh and DecompressMesh, which work on colours in stored
        // order. After a read the new colours are swapped too, so the mesh returns to the byte
        // order it had before the call.
        if (swizzled)
        {
            SwapColorBytes();
            m_VertexColorsSwizzled = true;
        }
        transfer.Transfer(m_LocalAABB, "m_LocalAABB", kField);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kField);
        ReadConversionsByVersion(transfer, false);
    }
}

template <class TransferFunction>
void Mesh::TransferOldLayout(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    NamedObject::Transfer(transfer);
    if (m_VertexColorsSwizzled)
    {
        SwapColorBytes();
        m_VertexColorsSwizzled = false;
    }
    if constexpr (std::is_same_v<TransferFunction, RemapPPtrTransfer>)
        return;
    else
    {
        // OldLayoutSubMesh stores a strip flag and a triangle count in place of the topology, so
        // the submeshes are wrapped for the transfer. A strip of 5 indices is written with
        // isTriStrip 1 and its primitive count.
        dynamic_array<OldLayoutSubMesh> subMeshes(kMemTempAlloc);
        if (!transfer.IsReading())
            for (const SubMesh& subMesh : m_SubMeshes)
                subMeshes.push_back(OldLayoutSubMesh {subMesh});
        transfer.Transfer(subMeshes, "m_SubMeshes", kField);
        // The mesh's submeshes are replaced only if the field existed; otherwise the tolerant
        // reader would clear them for nothing.
        if (transfer.IsReading() && FieldPresent(transfer, "m_SubMeshes", "vector"))
        {
            m_SubMeshes.clear();
            for (const OldLayoutSubMesh& old : subMeshes)
                m_SubMeshes.push_back(old.subMesh);
        }

        // Data of version 3 or below has no compression field and counts as
        // not compressed.
        const bool hasCompression = !(kIsTolerant<TransferFunction> && transfer.IsVersionSmallerOrEqual(3));
        if (hasCompression)
        {
            transfer.Transfer(m_MeshCompression, "m_MeshCompression", kField);
            transfer.Align();
        }
        // Unlike the current layout, this one does not look at the copy-or-compare flag.
        const bool compressed = hasCompression && IsMeshCompressionLevel(m_MeshCompression);
        if (compressed)
        {
            // Only the bind poses come from the mesh; the other eight are
            // stored empty and read into temporaries.
            dynamic_array<UInt8> indexBuffer(kMemTempAlloc);
            dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
            dynamic_array<BoneInfluence> skin(kMemTempAlloc);
            dynamic_array<Vector2f> uv(kMemTempAlloc), uv1(kMemTempAlloc);
            dynamic_array<Vector4f> tangents(kMemTempAlloc);
            dynamic_array<PackedColorRGBA> colors(kMemTempAlloc);
            transfer.Transfer(indexBuffer, "m_IndexBuffer", kField);
            transfer.Align();
            transfer.Transfer(vertices, "m_Vertices", kField);
            transfer.Transfer(skin, "m_Skin", kField);
            transfer.Transfer(m_BindPose, "m_BindPose", kField);
            transfer.Transfer(uv, "m_UV", kField);
            transfer.Transfer(uv1, "m_UV1", kField);
            transfer.Transfer(tangents, "m_Tangents", kField);
            transfer.Transfer(normals, "m_Normals", kField);
            transfer.Transfer(colors, "m_Colors", kField);
        }
        else
        {
            // The plain branch keeps the old order: indices, skin, bind poses, then vertices. In
            // the current layout the bind poses come before the compression settings.
            TransferIndexBuffer(transfer, m_IndexBuffer);
            transfer.Transfer(m_Skin, "m_Skin", kField);
            transfer.Transfer(m_BindPose, "m_BindPose", kField);
            if (kIsTolerant<TransferFunction> && transfer.IsVersionSmallerOrEqual(5))
            {
                if constexpr (kIsTolerant<TransferFunction>)
                    ReadSeparateChannelArrays(transfer);
            }
            else
                TransferVertexDataField(transfer, true);
        }
        transfer.Align();

        CompressedMesh compressedMesh;
        if (compressed && transfer.IsWriting())
            CompressMesh(compressedMesh, *this, m_MeshCompression);
        PrintToLog("Reading compressed mesh...\n");
        const bool present = FieldPresent(transfer, "m_CompressedMesh", "CompressedMesh");
        transfer.Transfer(compressedMesh, "m_CompressedMesh", kField);
        if (compressed && transfer.IsReading() && present)
            DecompressMesh(compressedMesh, *this);
        transfer.Transfer(m_LocalAABB, "m_LocalAABB", kField);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kField);
        ReadConversionsByVersion(transfer, true);
    }
}

// The tolerant reader's conversions by stored version, then (every reader)
// the strip conversion of old layouts and the check of what was read.
template <class TransferFunction>
void Mesh::ReadConversionsByVersion(TransferFunction& transfer, bool oldLayout)
{
    // Writers and other non-reading passes must leave the mesh as it is, so nothing below applies
    // to them.
    if (!transfer.IsReading())
        return;
    if constexpr (kIsTolerant<TransferFunction>)
    {
        // The order matters, as each step builds on the one before: submeshes are rebuilt first,
        // then their ranges, then tangents, then strips. Version 1 data goes through all four,
        // version 3 through ranges and strips, version 6 through strips alone, and version 8 in
        // the current layout through none.
        if (transfer.IsOldVersion(1))
            ReadLODData(transfer);
        if (transfer.IsVersionSmallerOrEqual(4))
            RecomputeSubMeshRangesAndBounds();
        if (transfer.IsOldVersion(1) || transfer.IsOldVersion(2))
            ReadTangentSpace(transfer);
        if (oldLayout || transfer.IsVersionSmallerOrEqual(7))
            ConvertStripSubmeshesToLists();
    }
    else if (oldLayout)
        ConvertStripSubmeshesToLists();
    // Runs last so that it judges the final arrays, including those the conversions produced.
    ValidateAfterRead();
}

void Mesh::ReadSeparateChannelArrays(SafeBinaryRead& transfer)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<PackedColorRGBA> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices", kField);
    transfer.Transfer(uv, "m_UV", kField);
    transfer.Transfer(uv1, "m_UV1", kField);
    transfer.Transfer(tangents, "m_Tangents", kField);
    transfer.Transfer(normals, "m_Normals", kField);
    transfer.Transfer(colors, "m_Colors", kField);

    // A channel exists only if its array has elements, so an empty array adds no bit. The vertex
    // count comes from the positions alone, which makes every other array subordinate to them.
    uint32_t mask = 0;
    mask |= vertices.empty() ? 0u : 1u << kChannelVertex;
    mask |= normals.empty() ? 0u : 1u << kChannelNormal;
    mask |= colors.empty() ? 0u : 1u << kChannelColor;
    mask |= uv.empty() ? 0u : 1u << kChannelTexCoord0;
    mask |= uv1.empty() ? 0u : 1u << kChannelTexCoord1;
    mask |= tangents.empty() ? 0u : 1u << kChannelTangent;
    const uint32_t count = uint32_t(vertices.size());
    // Resizes only when the count or channel set differs; a mesh that already has this shape keeps
    // its layout and is overwritten in place.
    if (count != GetVertexCount() || mask != GetAvailableChannels())
        ResizeVerticesWithLayouts(count, mask);
    // Clamps to the vertex count, so a longer array cannot write past the block: with 10 positions
    // and 12 normals, 10 normals are copied. A shorter array fills only the first vertices, and an
    // empty one copies nothing.
    auto copy = [&](const auto& values, int channel, size_t elementSize)
    {
        CopyPackedIntoChannel(values.data(), elementSize, std::min<size_t>(values.size(), count),
                              m_VertexData.GetChannelBegin(channel));
    };
    // The sizes are those of the packed elements: 12 for three floats, 4 for a packed colour, 8
    // for two floats and 16 for four.
    copy(vertices, kChannelVertex, 12);
    copy(normals, kChannelNormal, 12);
    copy(colors, kChannelColor, 4);
    copy(uv, kChannelTexCoord0, 8);
    copy(uv1, kChannelTexCoord1, 8);
    copy(tangents, kChannelTangent, 16);
}

void Mesh::ReadLODData(SafeBinaryRead& transfer)
{
    std::vector<LOD> lods;
    transfer.Transfer(lods, "m_LODData", kField);
    // The old index data and submeshes are dropped before anything is rebuilt, so with no levels
    // the mesh ends up without submeshes.
    m_IndexBuffer.clear();
    m_SubMeshes.clear();
    if (lods.empty())
        return;
    // Only the first level is used; further levels are read and discarded.
    const std::vector<MeshData>& entries = lods[0].m_MeshData;
    SetSubMeshCount(unsigned(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Both sources end as a plain triangle list: two faces (0,1,2) and (2,1,3) give the six
        // indices 0,1,2,2,1,3. The submesh is therefore always set as triangles, and the later
        // strip conversion finds no strip here.
        dynamic_array<uint16_t> list(kMemTempAlloc);
        if (!entries[i].faces.empty())
            for (const Face& face : entries[i].faces)
            {
                list.push_back(face.v1);
                list.push_back(face.v2);
                list.push_back(face.v3);
            }
        else
            AppendStripAsTriangleList(entries[i].strips.data(), entries[i].strips.size(), list);
        SetIndicesInternal(list.data(), unsigned(list.size()), unsigned(i), kTopologyTriangles, kSetIndices16Bit);
    }
}

void Mesh::ReadTangentSpace(SafeBinaryRead& transfer)
{
    std::vector<Tangent> records;
    transfer.Transfer(records, "m_TangentSpace", kField);
    // Adds normal and tangent to the channels already present, so the resize keeps the others in
    // the mask.
    const uint32_t mask = GetAvailableChannels() | (1u << kChannelNormal) | (1u << kChannelTangent);
    if (records.size() != GetVertexCount() || mask != GetAvailableChannels())
        ResizeVerticesWithLayouts(uint32_t(records.size()), mask);
    const StridedData normals = GetNormalBegin();
    const StridedData tangents = GetTangentBegin();
    // Both pointers are part of the loop condition, so if either channel is unavailable nothing is
    // written.
    for (size_t i = 0; normals.pointer && tangents.pointer && i < records.size(); ++i)
    {
        std::memcpy(normals.At(i), &records[i].normal, 12);
        const Vector4f tangent(records[i].tangent.x, records[i].tangent.y, records[i].tangent.z, records[i].handedness);
        std::memcpy(tangents.At(i), &tangent, 16);
    }
}

void Mesh::RecomputeSubMeshRangesAndBounds()
{
    // Needs the indices and positions in place, so it runs after the channel arrays and any level
    // data have been read.
    for (unsigned s = 0; s < unsigned(m_SubMeshes.size()); ++s)
    {
        RecalculateSubMeshVertexRange(s);
        RecalculateSubMeshBounds(s);
    }
}

void Mesh::ConvertStripSubmeshesToLists()
{
    if (m_IndexBuffer.empty() || m_SubMeshes.empty())
        return;
    // All index lists are copied out before the first one is written back. The submeshes share one
    // index buffer, so setting one while others were still unread could disturb the ranges those
    // others point to.
    std::vector<dynamic_array<uint16_t>> lists;
    lists.reserve(m_SubMeshes.size());
    for (int s = 0; s < GetSubMeshCount(); ++s)
    {
        lists.emplace_back(kMemTempAlloc);
        const SubMesh& subMesh = m_SubMeshes[s];
        const uint16_t* indices = GetSubMeshIndexPointer(s);
        // Only whole indices inside the buffer (stored ranges are not trusted).
        const size_t available = indices ? (m_IndexBuffer.size() - subMesh.firstByte) / 2 : 0;
        // With a 20-byte buffer and firstByte 8, 6 indices are available, so a stored count of 10
        // is cut to 6.
        const size_t count = std::min<size_t>(subMesh.indexCount, available);
        if (subMesh.topology == kTopologyTriangleStrip)
            AppendStripAsTriangleList(indices, count, lists.back());
        else if (count)
            lists.back().assign(indices, indices + count);
    }
    // Each submesh is set again, not just the strips. Strips become triangles, while other
    // submeshes keep their topology and whole in-range indices.
    for (int s = 0; s < GetSubMeshCount(); ++s)
        SetIndicesInternal(lists[size_t(s)].data(), unsigned(lists[size_t(s)].size()), unsigned(s),
                           s < GetSubMeshCount() && m_SubMeshes[s].topology == kTopologyTriangleStrip
                               ? kTopologyTriangles
                               : m_SubMeshes[s].topology,
                           kSetIndices16Bit);
}

void Mesh::ValidateAfterRead()
{
    // The vertex data is checked first because the later tests compare against its count. If it is
    // cleared the count becomes 0, and then a non-empty skin, any submesh with indices and any
    // blend-shape vertex fail as well.
    if (!m_VertexData.IsLayoutValid() || (m_VertexData.GetChannelMask() == 0 && m_VertexData.GetVertexCount() != 0))
        m_VertexData.Clear();
    const uint32_t vertexCount = GetVertexCount();
    if (!m_Skin.empty() && m_Skin.size() != vertexCount)
        m_Skin.free_and_clear();
    // Indices take two bytes, so a trailing odd byte is dropped before the submesh ranges are
    // measured.
    if (m_IndexBuffer.size() & 1)
        m_IndexBuffer.resize_uninitialized(m_IndexBuffer.size() - 1);
    const size_t indexBytes = m_IndexBuffer.size();
    for (unsigned s = 0; s < unsigned(m_SubMeshes.size()); ++s)
    {
        SubMesh& subMesh = m_SubMeshes[s];
        // The sum is taken in 64 bits because 32 would wrap: an indexCount of 0x80000000 doubled
        // would become 0 and pass. A range ending exactly at the buffer's end is accepted.
        bool valid = (subMesh.firstByte & 1) == 0 &&
                     uint64_t(subMesh.firstByte) + 2 * uint64_t(subMesh.indexCount) <= indexBytes;
        const uint16_t* indices = valid ? GetSubMeshIndexPointer(int(s)) : nullptr;
        for (uint32_t i = 0; valid && indices && i < subMesh.indexCount; ++i)
            valid = indices[i] < vertexCount;
        if (!valid)
        {
            // A rejected submesh is reset and not removed, so the numbering of the others holds.
            // It becomes an empty range at the end of the buffer.
            subMesh = SubMesh();
            subMesh.firstByte = UInt32(indexBytes);
            continue;
        }
        // Reached only once every index is known to be below the vertex count, so the range can be
        // derived again from them. The submesh keeps its indices.
        if (uint64_t(subMesh.firstVertex) + subMesh.vertexCount > vertexCount)
            RecalculateSubMeshVertexRange(s);
    }
    if (!m_Shapes.IsValid(vertexCount))
        m_Shapes.Clear();
}

bool BlendShapeData::IsValid(uint32_t vertexCount) const
{
    // Widened to 64 bits so that a large start plus a large count cannot wrap back into range.
    for (const MeshBlendShape& shape : shapes)
        if (uint64_t(shape.firstVertex) + shape.vertexCount > vertices.size())
            return false;
    // Negative values are rejected before the casts, which would turn them into huge unsigned
    // numbers. With 4 frames, index 2 and count 2 pass, while index 3 and count 2 do not.
    for (const MeshBlendShapeChannel& channel : channels)
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            uint64_t(channel.frameIndex) + uint64_t(channel.frameCount) > shapes.size())
            return false;
    for (const BlendShapeVertex& vertex : vertices)
        if (vertex.index >= vertexCount)
            return false;
    return true;
}

// The transfer templates have their bodies in this source file, so they are instantiated here,
// after the definitions.
KAVIO_INSTANTIATE_TRANSFER(Mesh)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Mesh)
