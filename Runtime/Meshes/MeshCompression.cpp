/*
 * Packs a mesh's vertex channels, indices and skin into the bit vectors of a CompressedMesh, and
 * rebuilds a mesh from them. CompressMesh reads float channels out as tightly packed floats
 * whatever their stored format, then packs them at the bit width of the level. DecompressMesh goes
 * the other way, but first checks the vectors and their counts per vertex and decodes the skin
 * into a temporary, so the mesh is not filled until these checks pass. Both sides must agree on
 * item order, above all for texture coordinates, signs and bone weights.
 */
#include "Runtime/Meshes/MeshCompression.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// The three tables are indexed by compression level. CompressMesh maps a level outside 1 to 3 to
// entry 0, which keeps the lookup inside the array. Level 2, for example, gives 16 bits to a
// position component, 10 to a texture coordinate and 8 to a direction component.
const int kPositionBits[4] = {0, 20, 16, 10};
const int kTexCoordBits[4] = {0, 16, 10, 8};
const int kDirectionBits[4] = {0, 8, 8, 6};

// A channel's first `dimension` components as packed floats.
dynamic_array<float> ChannelFloats(const VertexData& data, int channel, int dimension)
{
    dynamic_array<float> out(kMemTempAlloc);
    const StridedData begin = data.GetChannelBegin(channel);
    const ChannelInfo& info = data.GetChannel(channel);
    const uint32_t count = data.GetVertexCount();
    // Zeroed because the loop below does not run for a channel without storage; the caller then
    // gets zeros for every vertex instead of leftover memory.
    out.resize_initialized(size_t(count) * size_t(dimension), 0.0f);
    float element[4];
    for (uint32_t v = 0; begin.pointer && v < count; ++v)
    {
        // Cleared for each vertex so that components the channel lacks come out as 0 and not as
        // the previous vertex's values: a two-component channel read with dimension 3 gives (x, y,
        // 0). `dimension` must not exceed 4, the size of this buffer.
        element[0] = element[1] = element[2] = element[3] = 0.0f;
        ReadVertexComponents(info.format, begin.At(v), info.dimension < 4 ? info.dimension : 4, element);
        std::memcpy(&out[size_t(v) * dimension], element, size_t(dimension) * 4);
    }
    return out;
}

// Writes packed floats (`dimension` a vertex) into a channel in its format.
void WriteChannelFloats(VertexData& data, int channel, const float* values, int dimension)
{
    const StridedData begin = data.GetChannelBegin(channel);
    const ChannelInfo& info = data.GetChannel(channel);
    float element[4];
    for (uint32_t v = 0; begin.pointer && v < data.GetVertexCount(); ++v)
    {
        // A channel with more components than the packed data gets 0 in the extra ones.
        element[0] = element[1] = element[2] = element[3] = 0.0f;
        std::memcpy(element, values + size_t(v) * dimension, size_t(dimension) * 4);
        WriteVertexComponents(info.format, begin.At(v), info.dimension < 4 ? info.dimension : 4, element);
    }
}

// Unpacks `items` floats a vertex into the channel: straight into a float
// channel of that dimension, else through a packed temporary.
bool UnpackIntoChannel(const PackedFloatVector& packed, VertexData& data, int channel, int items, size_t firstItem)
{
    const StridedData begin = data.GetChannelBegin(channel);
    const ChannelInfo& info = data.GetChannel(channel);
    const uint32_t count = data.GetVertexCount();
    // A channel without storage counts as success, as there is nothing to unpack; false means that
    // the unpack itself failed.
    if (!begin.pointer)
        return true;
    // The stride lets the unpacker step over whatever else is interleaved in the stream. The
    // channel needs at least `items` components, or the writes would run into the data that
    // follows it in each vertex.
    if (info.format == kChannelFormatFloat && info.dimension >= items)
        return packed.UnpackFloats(reinterpret_cast<float*>(begin.pointer), items, begin.stride, firstItem, count);
    dynamic_array<float> values(kMemTempAlloc);
    values.resize_uninitialized(size_t(count) * size_t(items));
    if (!packed.UnpackFloats(values.data(), items, size_t(items) * 4, firstItem, count))
        return false;
    WriteChannelFloats(data, channel, values.data(), items);
    return true;
}

// Directions from (x, y) pairs and the sign of z.
inline Vector3f DirectionFromPair(float x, float y, bool positiveZ)
{
    // In a unit vector the squares add up to 1, so z follows from x and y up to its sign: (0.6, 0)
    // gives zz = 0.64 and z = 0.8. Rounding in the packed pair can push it just outside the unit
    // circle. Then zz is negative, z becomes 0 and the pair is scaled back to length 1; the
    // division is by a length above 1, not by zero.
    const float zz = 1.0f - x * x - y * y;
    float z;
    if (zz >= 0.0f)
        z = std::sqrt(zz);
    else
    {
        z = 0.0f;
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
    }
    return Vector3f(x, y, positiveZ ? z : -z);
}

// Normals (dimension 3) or tangents (4, w from the second sign of each
// vertex) from their packed (x, y) pairs and signs, read item by item:
// straight into a float channel, else through a packed temporary and the
// channel's format.
void WriteDirections(VertexData& data, int channel, const PackedFloatVector& pairs, const PackedIntVector& signs,
                     int signsPerVertex, int dimension)
{
    const uint32_t count = data.GetVertexCount();
    const StridedData begin = data.GetChannelBegin(channel);
    if (!begin.pointer)
        return;
    const PackedFloatReader pairReader(pairs);
    // Serves the path through the temporary at the end. Vertex v owns pair items 2v and 2v + 1,
    // and its signs start at v * signsPerVertex: with two signs a vertex, vertex 3 reads pair
    // items 6 and 7 and sign items 6 and 7. A sign item of 0 stands for negative.
    auto direction = [&](uint32_t v, float* out)
    {
        const uint64_t sign = uint64_t(v) * uint64_t(signsPerVertex);
        const Vector3f d = DirectionFromPair(pairReader.Read(2 * uint64_t(v)), pairReader.Read(2 * uint64_t(v) + 1),
                                             ReadPackedItem(signs, sign) != 0);
        out[0] = d.x;
        out[1] = d.y;
        out[2] = d.z;
        if (dimension == 4)
            out[3] = ReadPackedItem(signs, sign + 1) != 0 ? 1.0f : -1.0f;
    };
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.format == kChannelFormatFloat && info.dimension >= dimension)
    {
        // The pairs go straight into the channel's x and y, and z (and w)
        // follow in place. Fixed sizes: the copies compile to plain stores.
        pairs.UnpackFloats(reinterpret_cast<float*>(begin.pointer), 2, begin.stride, 0, count);
        for (uint32_t v = 0; v < count; ++v)
        {
            float element[4];
            // Reads back the 8 bytes that UnpackFloats has just stored, so the pairs must be in
            // place before this loop. The whole direction is then written over them, because
            // DirectionFromPair may have rescaled x and y as well.
            std::memcpy(element, begin.At(v), 8);
            const uint64_t sign = uint64_t(v) * uint64_t(signsPerVertex);
            const Vector3f d = DirectionFromPair(element[0], element[1], ReadPackedItem(signs, sign) != 0);
            element[0] = d.x;
            element[1] = d.y;
            element[2] = d.z;
            if (dimension == 4)
            {
                element[3] = ReadPackedItem(signs, sign + 1) != 0 ? 1.0f : -1.0f;
                std::memcpy(begin.At(v), element, 16);
            }
            else
                std::memcpy(begin.At(v), element, 12);
        }
        return;
    }
    dynamic_array<float> values(kMemTempAlloc);
    values.resize_uninitialized(size_t(count) * size_t(dimension));
    for (uint32_t v = 0; v < count; ++v)
        direction(v, &values[size_t(v) * size_t(dimension)]);
    WriteChannelFloats(data, channel, values.data(), dimension);
}

// The comparison is made in 64 bits, so an expected count such as 4ull * vertexCount keeps its
// full value.
bool CountIs(uint32_t items, uint64_t expected)
{
    return uint64_t(items) == expected;
}
} // namespace

void CompressMesh(CompressedMesh& compressed, Mesh& mesh, int level)
{
    // Starting from empty vectors matters: a channel the mesh lacks is skipped below, and
    // DecompressMesh takes a vector of 0 items as an absent channel.
    compressed = CompressedMesh();
    const int l = IsMeshCompressionLevel(level) ? level : 0;
    const VertexData& data = mesh.m_VertexData;
    const size_t vertexCount = data.GetVertexCount();

    if (data.HasChannel(kChannelVertex))
    {
        const dynamic_array<float> positions = ChannelFloats(data, kChannelVertex, 3);
        compressed.m_Vertices.PackFloats(positions.data(), 3, 12, vertexCount, kPositionBits[l], false);
    }
    // The index buffer is an array of bytes that holds 16-bit indices, hence half its size as the
    // item count. The indices of all submeshes go in as one run, without their boundaries.
    compressed.m_Triangles.PackInts(reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data()),
                                    mesh.m_IndexBuffer.size() / 2);

    if (data.HasChannel(kChannelTexCoord0))
    {
        dynamic_array<float> uvs = ChannelFloats(data, kChannelTexCoord0, 2);
        size_t pairs = vertexCount;
        if (data.HasChannel(kChannelTexCoord1))
        {
            const dynamic_array<float> second = ChannelFloats(data, kChannelTexCoord1, 2);
            // The second set follows the whole first set and is not interleaved with it. With 3
            // vertices, items 0 to 5 are the first set and 6 to 11 the second. DecompressMesh
            // recognises the second set by a count of 4 items a vertex.
            uvs.insert(uvs.end(), second.begin(), second.end());
            pairs *= 2;
        }
        compressed.m_UV.PackFloats(uvs.data(), 2, 8, pairs, kTexCoordBits[l], true);
    }
    else if (data.HasChannel(kChannelTexCoord1))
        ErrorStringObject("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. "
                          "UVs will be dropped.",
                          mesh.GetInstanceID());

    if (data.HasChannel(kChannelNormal))
    {
        const dynamic_array<float> normals = ChannelFloats(data, kChannelNormal, 3);
        dynamic_array<float> pairs(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        pairs.resize_uninitialized(vertexCount * 2);
        signs.resize_uninitialized(vertexCount);
        // Keeps x, y and whether z is positive; DirectionFromPair derives z again. The length is
        // not kept, so (0, 0, 2) comes back as (0, 0, 1).
        for (size_t v = 0; v < vertexCount; ++v)
        {
            pairs[2 * v] = normals[3 * v];
            pairs[2 * v + 1] = normals[3 * v + 1];
            signs[v] = normals[3 * v + 2] > 0.0f ? 1 : 0;
        }
        compressed.m_Normals.PackFloats(pairs.data(), 2, 8, vertexCount, kDirectionBits[l], false);
        compressed.m_NormalSigns.PackInts(signs.data(), signs.size());
    }

    if (data.HasChannel(kChannelTangent))
    {
        const dynamic_array<float> tangents = ChannelFloats(data, kChannelTangent, 4);
        dynamic_array<float> pairs(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        pairs.resize_uninitialized(vertexCount * 2);
        signs.resize_uninitialized(vertexCount * 2);
        for (size_t v = 0; v < vertexCount; ++v)
        {
            pairs[2 * v] = tangents[4 * v];
            pairs[2 * v + 1] = tangents[4 * v + 1];
            // Two signs a vertex, z first and then w, which is the order WriteDirections reads. Of
            // w just the sign survives: it comes back as 1 or -1.
            signs[2 * v] = tangents[4 * v + 2] > 0.0f ? 1 : 0;
            signs[2 * v + 1] = tangents[4 * v + 3] > 0.0f ? 1 : 0;
        }
        compressed.m_Tangents.PackFloats(pairs.data(), 2, 8, vertexCount, kDirectionBits[l], false);
        compressed.m_TangentSigns.PackInts(signs.data(), signs.size());
    }

    const StridedData colors = data.GetChannelBegin(kChannelColor);
    if (colors.pointer)
    {
        dynamic_array<uint32_t> words(kMemTempAlloc);
        words.resize_uninitialized(vertexCount);
        // Colours are taken as raw 4-byte words, without conversion, and DecompressMesh writes the
        // same bytes back.
        for (size_t v = 0; v < vertexCount; ++v)
            std::memcpy(&words[v], colors.At(v), 4);
        compressed.m_Colors.PackInts(words.data(), words.size());
    }

    if (!mesh.m_Skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        for (const BoneInfluence& influence : mesh.m_Skin)
        {
            // `last` is the last influence with a weight other than 0, or 0 when there is none. It
            // decides below how the vertex's run of weights is closed.
            int last = 0;
            for (int k = 1; k < 4; ++k)
                if (influence.weight[k] != 0.0f)
                    last = k;
            int sum = 0;
            // Weights are stored as whole 31sts, and the reader ends a vertex once its sum reaches
            // 31. The fourth weight is never stored, since it is whatever is left: 0.4, 0.3, 0.2
            // and 0.1 store 12, 9 and 6, a sum of 27, and the fourth is read back as 4/31.
            for (int j = 0; j <= last && sum < 31 && j < 3; ++j)
            {
                const int stored = int(influence.weight[j] * 31.0f);
                weights.push_back(uint32_t(stored));
                bones.push_back(uint32_t(influence.boneIndex[j]));
                sum += stored;
            }
            // Truncation can leave the sum short of 31. With four influences the fourth absorbs
            // the rest and needs just its bone index. With fewer, the rest goes to the last stored
            // weight: 0.5 and 0.5 store 15 and 15, and the second is raised to 16. Without this
            // the reader would go on into the next vertex's items.
            if (last == 3 && sum < 31)
                bones.push_back(uint32_t(influence.boneIndex[3]));
            else if (last < 3 && sum < 31)
                weights.back() += uint32_t(31 - sum);
        }
        compressed.m_Weights.PackInts(weights.data(), weights.size());
        compressed.m_BoneIndices.PackInts(bones.data(), bones.size());
    }
}

bool DecompressMesh(const CompressedMesh& compressed, Mesh& mesh)
{
    const CompressedMesh& c = compressed;
    const uint32_t vertexCount = c.m_Vertices.m_NumItems / 3;
    bool valid = c.m_Vertices.IsConsistent() && c.m_UV.IsConsistent() && c.m_BindPoses.IsConsistent() &&
                 c.m_Normals.IsConsistent() && c.m_Tangents.IsConsistent() && c.m_Weights.IsConsistent() &&
                 c.m_NormalSigns.IsConsistent() && c.m_TangentSigns.IsConsistent() &&
                 c.m_BoneIndices.IsConsistent() && c.m_Triangles.IsConsistent() && c.m_Colors.IsConsistent();
    // The vertex count above comes from a division that rounds down, so the remainder test is what
    // rejects a position vector that ends inside a vertex. The upper bound also limits the size of
    // the per-vertex allocations that follow.
    valid = valid && c.m_Vertices.m_NumItems % 3 == 0 && vertexCount <= uint32_t(kMaxDecompressedVertices);
    valid = valid && (c.m_UV.m_NumItems == 0 || CountIs(c.m_UV.m_NumItems, 2ull * vertexCount) ||
                      CountIs(c.m_UV.m_NumItems, 4ull * vertexCount));
    valid = valid && (c.m_Normals.m_NumItems == 0 || (CountIs(c.m_Normals.m_NumItems, 2ull * vertexCount) &&
                                                      CountIs(c.m_NormalSigns.m_NumItems, vertexCount)));
    valid = valid && (c.m_Tangents.m_NumItems == 0 || (CountIs(c.m_Tangents.m_NumItems, 2ull * vertexCount) &&
                                                       CountIs(c.m_TangentSigns.m_NumItems, 2ull * vertexCount)));
    valid = valid && (c.m_Colors.m_NumItems == 0 || CountIs(c.m_Colors.m_NumItems, vertexCount));
    valid = valid && c.m_BindPoses.m_NumItems % 16 == 0;

    // The skin first, into a temporary: weights and indices must describe
    // exactly the vertices.
    dynamic_array<BoneInfluence> skin(kMemTempAlloc);
    if (valid && c.m_Weights.m_NumItems > 0)
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        weights.resize_uninitialized(c.m_Weights.m_NumItems);
        bones.resize_uninitialized(c.m_BoneIndices.m_NumItems);
        c.m_Weights.UnpackInts(weights.data());
        c.m_BoneIndices.UnpackInts(bones.data());
        skin.resize_initialized(vertexCount, BoneInfluence());
        size_t w = 0, b = 0;
        for (uint32_t v = 0; valid && v < vertexCount; ++v)
        {
            BoneInfluence& influence = skin[v];
            uint32_t sum = 0;
            for (int j = 0; j < 4; ++j)
            {
                // The fourth influence takes a bone index but no weight, so running out of weights
                // matters just for the first three. Clearing `valid` ends the outer loop too.
                if (b >= bones.size() || (j < 3 && w >= weights.size()))
                {
                    valid = false;
                    break;
                }
                if (j == 3)
                {
                    // `sum` is below 31 here, because a larger one has already left the loop, so
                    // the unsigned subtraction can't wrap.
                    influence.weight[3] = float(31 - sum) / 31.0f;
                    influence.boneIndex[3] = SInt32(bones[b++]);
                    break;
                }
                const uint32_t weight = weights[w++];
                influence.weight[j] = float(weight) / 31.0f;
                influence.boneIndex[j] = SInt32(bones[b++]);
                sum += weight;
                if (sum >= 31)
                    break; // the remaining weights stay 0 with bone 0
            }
        }
        // Left-over items mean that the runs did not line up with the vertices, so they fail the
        // mesh just as missing ones do.
        valid = valid && w == weights.size() && b == bones.size();
    }

    if (!valid)
    {
        mesh.m_IndexBuffer.clear();
        mesh.m_VertexData.Clear();
        mesh.m_Skin.free_and_clear();
        return false;
    }

    mesh.m_IndexBuffer.resize_uninitialized(size_t(c.m_Triangles.m_NumItems) * 2);
    c.m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(mesh.m_IndexBuffer.data()));

    uint32_t mask = 0;
    if (c.m_Vertices.m_NumItems)
        mask |= kVertexBit;
    if (c.m_Normals.m_NumItems)
        mask |= kNormalBit;
    if (c.m_UV.m_NumItems)
        mask |= kTexCoord0Bit;
    // The first test is needed for an empty mesh: with 0 vertices, 0 items would equal 4 * 0 and
    // ask for a second set that is not there.
    if (c.m_UV.m_NumItems && CountIs(c.m_UV.m_NumItems, 4ull * vertexCount))
        mask |= kTexCoord1Bit;
    if (c.m_Tangents.m_NumItems)
        mask |= kTangentBit;
    if (c.m_Colors.m_NumItems)
        mask |= kColorBit;
    // Has to come before the channels are unpacked, as it sets the size and the channels of the
    // vertex data that the begin pointers below are taken from.
    mesh.ResizeVerticesWithLayouts(vertexCount, mask);
    VertexData& data = mesh.m_VertexData;

    UnpackIntoChannel(c.m_Vertices, data, kChannelVertex, 3, 0);
    if (mask & kTexCoord0Bit)
        UnpackIntoChannel(c.m_UV, data, kChannelTexCoord0, 2, 0);
    // The second set starts after the two items of every vertex in the first, which is how
    // CompressMesh appended it.
    if (mask & kTexCoord1Bit)
        UnpackIntoChannel(c.m_UV, data, kChannelTexCoord1, 2, 2 * size_t(vertexCount));

    if (c.m_BindPoses.m_NumItems)
    {
        mesh.m_BindPose.resize_uninitialized(c.m_BindPoses.m_NumItems / 16);
        c.m_BindPoses.UnpackFloats(mesh.m_BindPose.data()->GetPtr(), 16, 64);
    }

    if (mask & kNormalBit)
        WriteDirections(data, kChannelNormal, c.m_Normals, c.m_NormalSigns, 1, 3);
    if (mask & kTangentBit)
        WriteDirections(data, kChannelTangent, c.m_Tangents, c.m_TangentSigns, 2, 4);
    const StridedData colors = data.GetChannelBegin(kChannelColor);
    for (uint32_t v = 0; colors.pointer && v < vertexCount; ++v)
    {
        const uint32_t word = ReadPackedItem(c.m_Colors, v);
        std::memcpy(colors.At(v), &word, 4);
    }
    if (!skin.empty())
        mesh.m_Skin.assign(skin.begin(), skin.end());
    return true;
}
