// Dynamic batching in the device base (slots 67-74), used unchanged by every
// API device and, behind the recording client, by the render thread.
//
// Notes:
// - Strips are joined with two degenerate triangles (the last index of the
//   batch, then the first new one), and a strip of odd length gets its last
//   index once more, so that every strip starts with the same winding.
// - The index batch's buffer (32000 indices) is made on first use and kept
//   with the device. Callers must not add more than GetMaxIndexBatchIndices
//   indices; more are dropped rather than written past the buffer, and a
//   vertex batch likewise never writes past the chunk it was given.
// - Index offsets are added two 16-bit indices at a time: one 32-bit
//   addition of the delta in both halves (indices plus delta stay below
//   65536, so no carry crosses the halves).

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Ticks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TransformVertices.h"

// Merges small meshes into one draw by two independent routes, both keeping their running state
// here between the begin, add and draw calls. The index route copies 16-bit indices unchanged into
// a buffer owned by the device and draws them from one existing vertex buffer. The vertex route
// passes each mesh's vertices through its world matrix into a chunk of the dynamic vertex buffer
// and rebases the indices to the vertices already there. In both, begin resets the totals, each
// add advances them, and draw submits the result and reports the counts. State and index buffer
// outlive a batch and go only when the batch state is destroyed.
struct GfxDevice::BatchState
{
    // The index batch.
    VertexChannelBindings indexChannels;
    // Owned by this struct but not released by a destructor: DestroyBatchState frees it
    // explicitly.
    uint16_t* indices = nullptr;
    int indexCount = 0;
    // Sum of the vertex counts passed in, so meshes that share vertices are counted once per add.
    int indexVertexTotal = 0;
    int indexMeshCount = 0;
    uint32_t lowestVertex = UINT_MAX;
    uint32_t highestVertex = 0;
    int indexPrimitiveType = kPrimitiveTriangles;
    Ticks indexStart = 0;
    bool indexActive = false;

    // The vertex batch.
    VertexChannelBindings vertexChannels;
    uint32_t channelMask = 0;
    int maxVertices = 0;
    // Counted in indices as written to the chunk, so for quads after their expansion to triangles.
    int indexCapacity = 0;
    int stride = 0;
    int vertexPrimitiveType = kPrimitiveTriangles;
    int vertexTotal = 0;
    int indexTotal = 0;
    int vertexMeshCount = 0;
    // Write cursors into the dynamic chunk, not owned. They point just past the last data added
    // and are null when no chunk is held, which makes AddVertexBatchMesh refuse meshes.
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    Ticks vertexStart = 0;
    bool vertexActive = false;
};

namespace
{
const int kIndexBatchCapacity = 32000; // 64000 bytes

// The dynamic chunk's render mode for a primitive type.
int RenderModeForPrimitive(int primitiveType)
{
    switch (primitiveType)
    {
    case kPrimitiveTriangles: return 0;
    case kPrimitiveTriangleStripDeprecated: return 3;
    case kPrimitiveQuads: return 6;
    case kPrimitiveLines: return 4;
    case kPrimitiveLineStrip: return 0;
    case kPrimitivePoints: return 5;
    default: return 0;
    }
}

// Appends source to destination[count..capacity), stitching strips; answers
// the new count.
int AppendIndices(uint16_t* destination, int count, int capacity, const uint16_t* source, int sourceCount,
                  bool strip)
{
    // The bounds check sits in this one place, so stitching and padding indices obey the capacity
    // just as the mesh's own do.
    auto put = [&](uint16_t index) {
        if (count < capacity)
            destination[count++] = index;
    };
    if (sourceCount <= 0)
        return count;
    // Joining 0 1 2 3 and 4 5 6 7 gives 0 1 2 3, 3 4, 4 5 6 7. Triangles that repeat an index have
    // no area, so nothing shows between the strips. The first strip of a batch needs no join.
    if (strip && count > 0)
    {
        put(destination[count - 1]);
        put(source[0]);
    }
    for (int i = 0; i < sourceCount; ++i)
        put(source[i]);
    // Padding keeps the total even: 0 1 2 becomes 0 1 2 2, the join adds two, and the next strip
    // starts at position 6. With the join, a strip can take up to three indices more than its own
    // count, which callers must allow for when sizing a batch.
    if (strip && (sourceCount & 1))
        put(source[sourceCount - 1]);
    return count;
}

// Writes source plus delta, stitching strips after earlier vertices;
// answers the indices written (at most capacity).
int CopyIndicesWithOffset(uint16_t* destination, int capacity, const uint16_t* source, int count, int delta,
                          bool strip, bool batchHasVertices, const uint16_t* lastWritten)
{
    int written = 0;
    auto put = [&](int index) {
        if (written < capacity)
            destination[written++] = uint16_t(index);
    };
    if (count <= 0)
        return 0;
    if (strip && batchHasVertices && lastWritten)
    {
        // The last written index is already rebased, so it is repeated as it stands. The new
        // strip's first index still needs the delta.
        put(*lastWritten);
        put(source[0] + delta);
    }
    int i = 0;
    const uint32_t pairDelta = uint32_t(uint16_t(delta)) * 0x10001u;
    // Pairs are copied only while two slots remain. With a capacity of 5 and 6 source indices, two
    // pairs go here, the loop below writes one more index and the sixth is dropped.
    for (; i + 1 < count && written + 1 < capacity; i += 2)
    {
        uint32_t pair;
        // Copying through memcpy allows the 32-bit access at an address aligned only for 16-bit
        // indices.
        std::memcpy(&pair, source + i, 4);
        pair += pairDelta;
        std::memcpy(destination + written, &pair, 4);
        written += 2;
    }
    for (; i < count; ++i)
        put(source[i] + delta);
    if (strip && (count & 1))
        put(source[count - 1] + delta);
    return written;
}

// The time added runs from the begin call to this point, so it includes the work of adding the
// meshes as well as the draw call.
void AddBatchTime(GfxDeviceStats& stats, int objects, int primitives, int vertices, Ticks start)
{
    if (!stats.statsEnabled)
        return;
    stats.batches.batches += 1;
    stats.batches.batchedCalls += objects;
    stats.batches.batchedTris += primitives;
    stats.batches.batchedVerts += vertices;
    stats.batches.batchTime += int64_t(GetTicks() - start);
}
} // namespace

// Creates the state on first use, so a device that never batches allocates nothing.
GfxDevice::BatchState& GfxDevice::GetBatchState()
{
    if (!m_Batch)
        m_Batch = KAVIO_NEW(BatchState, kMemBatchedGeometry);
    return *m_Batch;
}

void GfxDevice::DestroyBatchState()
{
    if (!m_Batch)
        return;
    // The buffer must go first, as its pointer lives in the state deleted next. Clearing m_Batch
    // afterwards lets GetBatchState build a new state if batching starts again.
    KAVIO_FREE(kMemBatchedGeometry, m_Batch->indices);
    KAVIO_DELETE(m_Batch, kMemBatchedGeometry);
    m_Batch = nullptr;
}

void GfxDevice::BeginIndexBatch(const VertexChannelBindings& channels, int primitiveType)
{
    BatchState& batch = GetBatchState();
    // Allocated once and reused by later batches; only the counters are reset below.
    if (!batch.indices)
        batch.indices = static_cast<uint16_t*>(KAVIO_MALLOC(kMemBatchedGeometry, kIndexBatchCapacity * 2));
    batch.indexStart = GetTicks();
    batch.indexChannels = channels;
    batch.indexCount = 0;
    batch.indexVertexTotal = 0;
    batch.indexMeshCount = 0;
    // An empty range in reverse, so that the first mesh's min and max replace both ends.
    batch.lowestVertex = UINT_MAX;
    batch.highestVertex = 0;
    batch.indexPrimitiveType = primitiveType;
    batch.indexActive = true;
}

// Indices are appended without any offset, so they must already address the vertex buffer later
// given to DrawIndexBatch. firstVertex only widens the vertex range; it does not shift the
// indices.
void GfxDevice::AddIndexBatchMesh(int firstVertex, int vertexCount, const IndexBufferData& indices, int indexOffset,
                                  int indexCount)
{
    BatchState& batch = GetBatchState();
    if (!batch.indices)
        return;
    batch.indexVertexTotal += vertexCount;
    batch.lowestVertex = std::min(batch.lowestVertex, uint32_t(firstVertex));
    // The upper end is exclusive: a mesh of 50 vertices starting at 100 gives the range 100 to
    // 150.
    batch.highestVertex = std::max(batch.highestVertex, uint32_t(firstVertex + vertexCount));
    const uint16_t* source = static_cast<const uint16_t*>(indices.indices);
    if (source)
        batch.indexCount = AppendIndices(batch.indices, batch.indexCount, kIndexBatchCapacity, source + indexOffset,
                                         indexCount, batch.indexPrimitiveType == kPrimitiveTriangleStripDeprecated);
    batch.indexMeshCount += 1;
}

// The vertices are not transformed on this route, so the one world matrix applies to the whole
// batch and its meshes must share it.
GfxBatchCounts GfxDevice::DrawIndexBatch(VBO* vbo, const Matrix4x4f& world, int transformType, int)
{
    BatchState& batch = GetBatchState();
    GfxBatchCounts counts;
    SetWorldMatrixAndTransformType(world.m_Data, transformType);
    if (vbo && batch.indices)
        vbo->DrawCustomIndexed(batch.indexChannels, batch.indices, batch.indexCount, batch.indexPrimitiveType,
                               int(batch.lowestVertex), int(batch.highestVertex), batch.indexVertexTotal);
    counts.primitives = GetPrimitiveCount(batch.indexCount, batch.indexPrimitiveType);
    counts.vertices = batch.indexVertexTotal;
    AddBatchTime(m_Stats, batch.indexMeshCount, counts.primitives, counts.vertices, batch.indexStart);
    batch.indexActive = false;
    return counts;
}

bool GfxDevice::BeginVertexBatch(const VertexChannelBindings& channels, uint32_t channelMask, int maxVertices,
                                 int maxIndices, int primitiveType)
{
    BatchState& batch = GetBatchState();
    batch.vertexStart = GetTicks();
    batch.vertexChannels = channels;
    batch.channelMask = channelMask;
    batch.maxVertices = maxVertices;
    // Each quad takes four indices in and six out, so 400 quad indices need room for 600. The
    // division comes first, so leftover indices that form no whole quad reserve nothing.
    batch.indexCapacity = primitiveType == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    batch.vertexTotal = 0;
    batch.indexTotal = 0;
    batch.vertexMeshCount = 0;
    batch.stride = GetChannelStride(channelMask);
    batch.vertexPrimitiveType = primitiveType;
    void* vertices = nullptr;
    void* indices = nullptr;
    const bool ok = GetDynamicVBO().GetChunk(channelMask, maxVertices, batch.indexCapacity,
                                             RenderModeForPrimitive(primitiveType), &vertices, &indices);
    // On failure both cursors stay null and the batch inactive: AddVertexBatchMesh then returns 0
    // and DrawVertexBatch returns default counts without drawing.
    batch.vertexWrite = ok ? static_cast<uint8_t*>(vertices) : nullptr;
    batch.indexWrite = ok ? static_cast<uint16_t*>(indices) : nullptr;
    batch.vertexActive = ok;
    return ok;
}

// Vertices are all or nothing: a mesh that does not fit is refused with 0 and leaves the batch
// unchanged. Indices beyond the remaining room are cut off instead, and the mesh still counts as
// added.
int GfxDevice::AddVertexBatchMesh(const Matrix4x4f& world, const VertexBufferData& source, int firstVertex,
                                  int vertexCount, const IndexBufferData& indices, int indexOffset, int indexCount)
{
    BatchState& batch = GetBatchState();
    if (!batch.vertexWrite || vertexCount <= 0 || batch.vertexTotal + vertexCount > batch.maxVertices)
        return 0;

    // Indices first: they need the vertex count before this mesh.
    int written = 0;
    const uint16_t* sourceIndices = static_cast<const uint16_t*>(indices.indices);
    const int room = batch.indexCapacity - batch.indexTotal;
    if (sourceIndices && batch.indexWrite && indexCount > 0 && room > 0)
    {
        const uint16_t* from = sourceIndices + indexOffset;
        // Moves indices from the mesh's place in its source buffer to its place in the chunk. With
        // 120 vertices batched and firstVertex 20 the delta is 100, so source index 25 becomes
        // 125.
        const int delta = batch.vertexTotal - firstVertex;
        // The cursor points one past the last index, so the strip join reads the one before it.
        // Before the first index there is nothing to join to.
        const uint16_t* last = batch.indexTotal > 0 ? batch.indexWrite - 1 : nullptr;
        if (batch.vertexPrimitiveType == kPrimitiveQuads)
        {
            // Only whole quads are expanded: 10 indices give 2 quads and 12 triangle indices. The
            // result is a plain triangle list, hence no strip stitching in the copy.
            const int quads = indexCount / 4;
            dynamic_array<uint16_t> expanded(kMemTempAlloc);
            expanded.resize_uninitialized(size_t(quads) * 6);
            ExpandQuadIndicesToTriangles(expanded.data(), expanded.size() * 2, from, quads);
            written = CopyIndicesWithOffset(batch.indexWrite, room, expanded.data(), quads * 6, delta, false, false,
                                            last);
        }
        else
        {
            written = CopyIndicesWithOffset(batch.indexWrite, room, from, indexCount, delta,
                                            batch.vertexPrimitiveType == kPrimitiveTriangleStripDeprecated,
                                            batch.vertexTotal > 0, last);
        }
    }

    // Then the vertices, each channel of the mask from its stream.
    StridedChannel channels[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = source.channels[c];
        // A channel skipped here keeps its default-constructed entry, and the position channel is
        // tested for presence before any transform.
        if (!(batch.channelMask & (1u << c)) || channel.dimension == 0 || !source.buffer ||
            channel.stream >= kMaxVertexStreams)
            continue;
        const StreamInfo& stream = source.streams[channel.stream];
        // Addresses this mesh's first vertex in an interleaved stream. With firstVertex 10, stride
        // 32 and channel offset 12 that is 332 bytes past the start of the stream.
        channels[c] = StridedChannel(
            source.buffer + stream.offset + channel.offset + size_t(firstVertex) * stream.stride, stream.stride);
    }
    if (channels[kShaderChannelVertex].IsPresent())
        TransformVerticesStrided(channels[kShaderChannelVertex], channels[kShaderChannelNormal],
                                 channels[kShaderChannelColor], channels[kShaderChannelTexCoord0],
                                 channels[kShaderChannelTexCoord1], channels[kShaderChannelTangent],
                                 batch.vertexWrite, world, vertexCount);

    // The totals move only now, because the delta and the strip join above depend on their values
    // before this mesh.
    batch.vertexTotal += vertexCount;
    batch.indexTotal += written;
    batch.vertexWrite += size_t(vertexCount) * size_t(batch.stride);
    if (batch.indexWrite)
        batch.indexWrite += written;
    batch.vertexMeshCount += 1;
    return vertexCount;
}

// Takes raw vertex data with one packed color instead of a mesh's buffers. It neither stitches
// strips nor expands quads. The returned index cursor is unchanged if the data was refused or no
// indices were written.
uint16_t* GfxDevice::AddVertexBatchData(const Matrix4x4f& world, const float* vertices, int vertexCount,
                                        const uint16_t* indices, int indexCount, uint32_t packedColor)
{
    BatchState& batch = GetBatchState();
    if (!batch.vertexWrite || !vertices || vertexCount <= 0 || batch.vertexTotal + vertexCount > batch.maxVertices)
        return batch.indexWrite;
    int written = 0;
    if (indices && batch.indexWrite)
        written = std::max(0, std::min(indexCount, batch.indexCapacity - batch.indexTotal));
    // Gets the vertex total from before this addition, so it must run ahead of the updates below.
    TransformSpriteVertices(batch.vertexWrite, written ? batch.indexWrite : nullptr, batch.channelMask, world,
                            vertices, vertexCount, indices, written, packedColor, batch.vertexTotal);
    if (batch.indexWrite)
        batch.indexWrite += written;
    batch.vertexTotal += vertexCount;
    batch.indexTotal += written;
    batch.vertexWrite += size_t(vertexCount) * size_t(batch.stride);
    batch.vertexMeshCount += 1;
    return batch.indexWrite;
}

GfxBatchCounts GfxDevice::DrawVertexBatch(int transformType)
{
    BatchState& batch = GetBatchState();
    GfxBatchCounts counts;
    if (!batch.vertexActive)
        return counts;
    DynamicVBO& dynamic = GetDynamicVBO();
    // Reports how much of the reserved chunk was really filled, and must come before the chunk is
    // drawn.
    dynamic.ReleaseChunk(batch.vertexTotal, batch.indexTotal);
    // Each mesh's own world matrix was already given to the transform when it was added, so
    // applying another here would move the vertices twice.
    SetWorldMatrixAndTransformType(Matrix4x4f::identity.m_Data, transformType);
    dynamic.DrawChunk(batch.vertexChannels);
    // A quad batch's indices are already triangles (six per quad): counted by
    // the quad rule they would give four primitives per six indices.
    const int countedAs =
        batch.vertexPrimitiveType == kPrimitiveQuads ? int(kPrimitiveTriangles) : batch.vertexPrimitiveType;
    counts.primitives = GetPrimitiveCount(batch.indexTotal, countedAs);
    counts.vertices = batch.vertexTotal;
    AddBatchTime(m_Stats, batch.vertexMeshCount, counts.primitives, counts.vertices, batch.vertexStart);
    // Ends the batch: a second draw returns default counts, and further adds are refused until the
    // next successful begin.
    batch.vertexActive = false;
    batch.vertexWrite = nullptr;
    batch.indexWrite = nullptr;
    return counts;
}

// Records a batch whose counts the caller supplies. Unlike AddBatchTime it leaves the batch time
// untouched.
void GfxDevice::AddBatchStats(int primitives, int vertices, int objects)
{
    if (!m_Stats.statsEnabled)
        return;
    ++m_Stats.batches.batches;
    m_Stats.batches.batchedTris += primitives;
    m_Stats.batches.batchedVerts += vertices;
    m_Stats.batches.batchedCalls += objects;
}
