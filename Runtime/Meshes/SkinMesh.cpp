#include "Runtime/Meshes/SkinMesh.h"

// Notes on the job body and the scalar family.
//
// Blend shapes go first, into a temporary copy of the source stream that the
// bone pass then reads, so that no kernel has to combine the two.
//
// Per vertex the blended matrix B is the weighted sum of the bone matrices'
// twelve affine elements (weights as stored: the two-bone cache is
// renormalised by the mesh, four bones are not). Positions take B's
// translation; normals and tangents only its 3 x 3 part, then are
// normalised with the bit-trick reciprocal square root and Newton steps
// (the vector family uses the hardware estimate instead; the two agree to
// about 4e-4). A tangent's w (handedness) is copied.

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/MeshRecords.h"

// The block may be released on another thread than the one that made it (the
// render thread releases queued records), so it is not temporary memory.
void SkinningRecord::AllocateBuffers()
{
    ReleaseBuffers();
    const size_t matrixBytes = size_t(boneCount > 0 ? boneCount : 0) * sizeof(Matrix4x4f);
    const size_t weightBytes = size_t(activeBlendShapeCount > 0 ? activeBlendShapeCount : 0) * sizeof(float);
    if (matrixBytes + weightBytes == 0)
        return;
    matrixBlock = KAVIO_MALLOC_ALIGNED(kMemDynamicArray, matrixBytes + weightBytes, 64);
    auto* bytes = static_cast<uint8_t*>(matrixBlock);
    skinningMatrices = matrixBytes ? reinterpret_cast<Matrix4x4f*>(bytes) : nullptr;
    blendWeights = weightBytes ? reinterpret_cast<float*>(bytes + matrixBytes) : nullptr;
}

void SkinningRecord::ReleaseBuffers()
{
    if (matrixBlock)
        KAVIO_FREE(kMemDynamicArray, matrixBlock);
    matrixBlock = nullptr;
    skinningMatrices = nullptr;
    blendWeights = nullptr;
}

namespace
{

// The three affine columns and the translation of a blended bone matrix.
struct BlendedMatrix
{
    float m[12];
};

inline void AccumulateMatrix(BlendedMatrix& out, const Matrix4x4f& matrix, float weight)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            out.m[c * 3 + r] += weight * matrix.m_Data[c * 4 + r];
}

template <int Bones>
inline BlendedMatrix BlendBones(const Matrix4x4f* matrices, const void* influences, int vertex)
{
    BlendedMatrix b{};
    if constexpr (Bones == 1)
    {
        const Matrix4x4f& m = matrices[static_cast<const int32_t*>(influences)[vertex]];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                b.m[c * 3 + r] = m.m_Data[c * 4 + r];
    }
    else if constexpr (Bones == 2)
    {
        const BoneInfluence2& in = static_cast<const BoneInfluence2*>(influences)[vertex];
        AccumulateMatrix(b, matrices[in.boneIndex[0]], in.weight[0]);
        AccumulateMatrix(b, matrices[in.boneIndex[1]], in.weight[1]);
    }
    else
    {
        const BoneInfluence& in = static_cast<const BoneInfluence*>(influences)[vertex];
        for (int k = 0; k < 4; ++k)
            AccumulateMatrix(b, matrices[in.boneIndex[k]], in.weight[k]);
    }
    return b;
}

inline Vector3f TransformPoint(const BlendedMatrix& b, const float* p)
{
    return Vector3f(b.m[0] * p[0] + b.m[3] * p[1] + b.m[6] * p[2] + b.m[9],
                    b.m[1] * p[0] + b.m[4] * p[1] + b.m[7] * p[2] + b.m[10],
                    b.m[2] * p[0] + b.m[5] * p[1] + b.m[8] * p[2] + b.m[11]);
}

inline Vector3f TransformDirection(const BlendedMatrix& b, const float* d)
{
    return Vector3f(b.m[0] * d[0] + b.m[3] * d[1] + b.m[6] * d[2],
                    b.m[1] * d[0] + b.m[4] * d[1] + b.m[7] * d[2],
                    b.m[2] * d[0] + b.m[5] * d[1] + b.m[8] * d[2]);
}

// The reciprocal square root of the bit trick, refined by Newton-Raphson.
// One step leaves up to 0.18% error in a normal's length, more than the
// vector family's estimate (0.04%), and the scalar family is the reference
// the vector one is checked against; a second step brings it to about 5e-6.
inline float ApproximateInverseSqrt(float squared)
{
    int32_t bits;
    std::memcpy(&bits, &squared, sizeof(bits));
    bits = 0x5F3759DF - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof(y));
    y = y * (1.5f - 0.5f * squared * y * y);
    return y * (1.5f - 0.5f * squared * y * y);
}

inline Vector3f NormalizeFast(const Vector3f& v)
{
    return v * ApproximateInverseSqrt(Dot(v, v));
}

inline void StoreVector3(uint8_t* to, const Vector3f& v)
{
    std::memcpy(to, &v, sizeof(v));
}

template <int Bones, SkinKernelChannels Channels>
void ScalarKernel(const SkinKernelArguments& a)
{
    const auto* source = static_cast<const uint8_t*>(a.source);
    auto* destination = static_cast<uint8_t*>(a.destination);
    for (int v = 0; v < a.vertexCount; ++v)
    {
        const uint8_t* in = source + size_t(v) * size_t(a.sourceStride);
        uint8_t* out = destination + size_t(v) * size_t(a.destinationStride);
        const BlendedMatrix b = BlendBones<Bones>(a.matrices, a.influences, v);
        float p[3];
        std::memcpy(p, in, sizeof(p));
        StoreVector3(out, TransformPoint(b, p));
        if constexpr (Channels != kSkinPositions)
        {
            float n[3];
            std::memcpy(n, in + a.normalOffset, sizeof(n));
            StoreVector3(out + a.normalOffset, NormalizeFast(TransformDirection(b, n)));
        }
        if constexpr (Channels == kSkinPositionsNormalsTangents)
        {
            float t[4];
            std::memcpy(t, in + a.tangentOffset, sizeof(t));
            const Vector3f skinned = NormalizeFast(TransformDirection(b, t));
            const float result[4] = {skinned.x, skinned.y, skinned.z, t[3]};
            std::memcpy(out + a.tangentOffset, result, sizeof(result));
        }
    }
}

using ScalarKernelFunction = void (*)(const SkinKernelArguments&);

// Indexed by [bones 1, 2, 4][channels].
constexpr ScalarKernelFunction kScalarKernels[3][3] = {
    {ScalarKernel<1, kSkinPositions>, ScalarKernel<1, kSkinPositionsNormals>,
     ScalarKernel<1, kSkinPositionsNormalsTangents>},
    {ScalarKernel<2, kSkinPositions>, ScalarKernel<2, kSkinPositionsNormals>,
     ScalarKernel<2, kSkinPositionsNormalsTangents>},
    {ScalarKernel<4, kSkinPositions>, ScalarKernel<4, kSkinPositionsNormals>,
     ScalarKernel<4, kSkinPositionsNormalsTangents>},
};

} // namespace

void RunScalarSkinKernel(int bonesPerVertex, SkinKernelChannels channels, const SkinKernelArguments& arguments)
{
    const int row = SkinKernelRow(bonesPerVertex);
    if (row >= 0)
        kScalarKernels[row][channels](arguments);
}

void SkinMeshScalar(SkinningRecord& record)
{
    RunScalarSkinKernel(record.bonesPerVertex, GetSkinKernelChannels(record), GetSkinKernelArguments(record));
}

void SkinMesh(SkinningRecord& record)
{
    if (record.vertexCount <= 0 || !record.sourceVertices || !record.destinationVertices)
        return;
    const size_t streamBytes = size_t(record.vertexCount) * size_t(record.sourceStride);
    if (record.boneCount == 0 && record.activeBlendShapeCount == 0)
    {
        std::memcpy(record.destinationVertices, record.sourceVertices, streamBytes);
        return;
    }
    void* blended = nullptr;
    const void* originalSource = record.sourceVertices;
    if (record.activeBlendShapeCount > 0)
    {
        blended = KAVIO_MALLOC(kMemTempAlloc, streamBytes);
        ApplyBlendShapes(record, blended);
        if (record.boneCount == 0)
            std::memcpy(record.destinationVertices, blended, streamBytes);
        else
            record.sourceVertices = blended;
    }
    if (record.boneCount > 0 && !SkinMeshVector(record))
        SkinMeshScalar(record);
    record.sourceVertices = originalSource;
    if (blended)
        KAVIO_FREE(kMemTempAlloc, blended);
}

void SkinMeshJob(SkinningRecord& record)
{
    SkinMesh(record);
}

// --- Vertex math -------------------------------------------------------------

float SafeInverseSqrt(float x)
{
    return x != 0.0f ? 1.0f / std::sqrt(x) : x;
}

Vector3f NormalizeZeroSafe(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length != 0.0f ? v / length : v;
}

void FillStridedVector3(void* destination, int stride, int count, const Vector3f& value)
{
    auto* out = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i)
        StoreVector3(out + size_t(i) * size_t(stride), value);
}

void CalculateVertexNormals(const void* positions, int positionStride, const int32_t* triangles, int vertexCount,
                            int triangleCount, void* normals, int normalStride)
{
    FillStridedVector3(normals, normalStride, vertexCount, Vector3f::zero);
    const auto* points = static_cast<const uint8_t*>(positions);
    auto* out = static_cast<uint8_t*>(normals);
    auto position = [&](int32_t i) {
        Vector3f p;
        std::memcpy(&p, points + size_t(i) * size_t(positionStride), sizeof(p));
        return p;
    };
    auto add = [&](int32_t i, const Vector3f& face) {
        uint8_t* at = out + size_t(i) * size_t(normalStride);
        Vector3f n;
        std::memcpy(&n, at, sizeof(n));
        StoreVector3(at, n + face);
    };
    for (int t = 0; t < triangleCount; ++t)
    {
        const int32_t* tri = triangles + size_t(t) * 3;
        if (tri[0] < 0 || tri[1] < 0 || tri[2] < 0 || tri[0] >= vertexCount || tri[1] >= vertexCount ||
            tri[2] >= vertexCount)
            continue;
        const Vector3f p0 = position(tri[0]);
        const Vector3f face = Cross(position(tri[1]) - p0, position(tri[2]) - p0);
        add(tri[0], face);
        add(tri[1], face);
        add(tri[2], face);
    }
    for (int v = 0; v < vertexCount; ++v)
    {
        uint8_t* at = out + size_t(v) * size_t(normalStride);
        Vector3f n;
        std::memcpy(&n, at, sizeof(n));
        StoreVector3(at, NormalizeZeroSafe(n));
    }
}

bool Vector4fNotEqual(const Vector4f& a, const Vector4f& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}
