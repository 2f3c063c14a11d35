#include "Runtime/Meshes/BlendShapes.h"

// A channel's frames are ordered by increasing full weight. Below the first
// full weight the first frame applies in proportion; between two full weights
// the two frames cross-fade linearly. Above the last full weight of a
// multi-frame channel there is no frame to fade into: the last frame applies
// fully and nothing past it is read. A single-frame channel is clamped the
// same way (factors never exceed 1, so nothing extrapolates).

#include <cstring>

namespace
{
constexpr float kMinimumWeight = 0.0001f;

// One float at a time: a three-float copy in and out of the vertex goes
// through the stack with some compilers, and the store-to-load round trips
// then halve the speed of the loop.
inline float LoadFloat(const uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

inline void StoreFloat(uint8_t* at, float value)
{
    std::memcpy(at, &value, sizeof(value));
}

inline void AddScaled(uint8_t* at, const Vector3f& delta, float factor)
{
    // Each product is rounded to single precision before the addition.
    const float dx = factor * delta.x, dy = factor * delta.y, dz = factor * delta.z;
    StoreFloat(at, LoadFloat(at) + dx);
    StoreFloat(at + 4, LoadFloat(at + 4) + dy);
    StoreFloat(at + 8, LoadFloat(at + 8) + dz);
}

template <BlendShapeDeltaChannels Channels>
void AddDeltas(const BlendShapeVertex* deltas, int deltaCount, float factor, size_t normalOffset, size_t tangentOffset,
               size_t stride, uint32_t vertexCount, uint8_t* out)
{
    for (const BlendShapeVertex *d = deltas, *end = deltas + deltaCount; d < end; ++d)
    {
        if (d->index >= vertexCount)
            continue;
        uint8_t* vertex = out + size_t(d->index) * stride;
        AddScaled(vertex, d->vertex, factor);
        if constexpr (Channels != kBlendShapePositions)
            AddScaled(vertex + normalOffset, d->normal, factor);
        if constexpr (Channels == kBlendShapePositionsNormalsTangents)
            AddScaled(vertex + tangentOffset, d->tangent, factor);
    }
}
} // namespace

void ApplyBlendShapeDeltas(BlendShapeDeltaChannels channels, const BlendShapeVertex* deltas, int deltaCount,
                           float factor, int normalOffset, int tangentOffset, int stride, int vertexCount,
                           void* destination)
{
    if (deltaCount <= 0 || vertexCount <= 0)
        return;
    auto* out = static_cast<uint8_t*>(destination);
    const auto add = channels == kBlendShapePositions          ? AddDeltas<kBlendShapePositions>
                     : channels == kBlendShapePositionsNormals ? AddDeltas<kBlendShapePositionsNormals>
                                                               : AddDeltas<kBlendShapePositionsNormalsTangents>;
    add(deltas, deltaCount, factor, size_t(normalOffset), size_t(tangentOffset), size_t(stride), uint32_t(vertexCount),
        out);
}

void ApplyBlendShapeFrame(int frame, const BlendShapeData& data, float factor, const SkinningRecord& record,
                          void* destination)
{
    if (factor <= kMinimumWeight || frame < 0 || size_t(frame) >= data.shapes.size())
        return;
    if (factor > 1.0f)
        factor = 1.0f;
    const MeshBlendShape& shape = data.shapes[size_t(frame)];
    if (uint64_t(shape.firstVertex) + shape.vertexCount > data.vertices.size())
        return;
    BlendShapeDeltaChannels channels = kBlendShapePositions;
    if (record.hasNormals && shape.hasNormals)
        channels = record.hasTangents && shape.hasTangents ? kBlendShapePositionsNormalsTangents
                                                           : kBlendShapePositionsNormals;
    ApplyBlendShapeDeltas(channels, data.vertices.data() + shape.firstVertex, int(shape.vertexCount), factor,
                          record.normalOffset, record.tangentOffset, record.sourceStride, record.vertexCount,
                          destination);
}

int FindBlendShapeFrame(int frameCount, const float* fullWeights, float weight)
{
    for (int k = 0; k + 1 < frameCount; ++k)
        if (weight <= fullWeights[k + 1])
            return k;
    return frameCount - 1;
}

void ApplyBlendShapes(const SkinningRecord& record, void* destination)
{
    std::memcpy(destination, record.sourceVertices, size_t(record.vertexCount) * size_t(record.sourceStride));
    const BlendShapeData* data = record.blendShapeData;
    if (!data || !record.blendWeights)
        return;
    const int channelCount = int(data->channels.size());
    for (int i = 0; i < record.activeBlendShapeCount && i < channelCount; ++i)
    {
        const float w = record.blendWeights[i];
        if (!(w > kMinimumWeight))
            continue;
        const MeshBlendShapeChannel& channel = data->channels[size_t(i)];
        const int f = channel.frameIndex, n = channel.frameCount;
        if (f < 0 || n <= 0 || uint64_t(f) + uint64_t(n) > data->fullWeights.size())
            continue;
        const float* W = data->fullWeights.data() + f;
        if (w < W[0] || n == 1)
        {
            ApplyBlendShapeFrame(f, *data, w / W[0], record, destination);
            continue;
        }
        const int k = FindBlendShapeFrame(n, W, w);
        if (k == n - 1)
        {
            ApplyBlendShapeFrame(f + k, *data, 1.0f, record, destination);
            continue;
        }
        const float a = (w - W[k]) / (W[k + 1] - W[k]);
        ApplyBlendShapeFrame(f + k, *data, 1.0f - a, record, destination);
        ApplyBlendShapeFrame(f + k + 1, *data, a, record, destination);
    }
}

int GetBlendShapeChannelIndex(const BlendShapeData& data, const std::string& name)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (data.channels[i].name == name)
            return int(i);
    return -1;
}

int GetBlendShapeChannelIndexByHash(const BlendShapeData& data, uint32_t hash)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (data.channels[i].nameHash == hash)
            return int(i);
    return -1;
}

const std::string& GetBlendShapeChannelName(const BlendShapeData& data, int index)
{
    static const std::string kEmpty;
    return index >= 0 && size_t(index) < data.channels.size() ? data.channels[size_t(index)].name : kEmpty;
}
