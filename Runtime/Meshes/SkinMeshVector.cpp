// The vector kernels (SSE2).
//
// Every vertex loads its bone matrices' columns with aligned 16-byte loads
// and its position, normal and tangent with unaligned 16-byte loads, which
// read 4 bytes past the position and normal and up to 16 past the end of a
// vertex. So the kernels run on all vertices but the last, and the last one
// goes through stack copies of its source and destination: no access leaves
// the caller's arrays. Each kernel writes exactly its 12, 24 or 40 bytes a
// vertex: a three-lane store (8 + 4 bytes) where a full one would reach past
// them, full unaligned stores in order where the next store overwrites the
// extra lane, the tangent's store carrying the source w. (Masked
// non-temporal stores write the same bytes, but measured four times slower
// than the scalar family on this kind of machine; the mapped buffers here are
// ordinary memory.) Normal and tangent lengths are taken together: an exact
// square root of both squared lengths, then the hardware reciprocal estimate
// (about 12 bits, no refinement).

#include <cstring>

#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/SkinMesh.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace
{

struct Columns
{
    __m128 c0, c1, c2, c3;
};

inline Columns LoadMatrix(const Matrix4x4f& m)
{
    return {_mm_load_ps(m.m_Data), _mm_load_ps(m.m_Data + 4), _mm_load_ps(m.m_Data + 8), _mm_load_ps(m.m_Data + 12)};
}

inline void AddWeighted(Columns& out, const Matrix4x4f& m, __m128 w)
{
    out.c0 = _mm_add_ps(out.c0, _mm_mul_ps(w, _mm_load_ps(m.m_Data)));
    out.c1 = _mm_add_ps(out.c1, _mm_mul_ps(w, _mm_load_ps(m.m_Data + 4)));
    out.c2 = _mm_add_ps(out.c2, _mm_mul_ps(w, _mm_load_ps(m.m_Data + 8)));
    out.c3 = _mm_add_ps(out.c3, _mm_mul_ps(w, _mm_load_ps(m.m_Data + 12)));
}

template <int Bones>
inline Columns Blend(const Matrix4x4f* matrices, const uint8_t* influence)
{
    if constexpr (Bones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, sizeof(index));
        return LoadMatrix(matrices[index]);
    }
    else
    {
        // Weights first, then the indices (BoneInfluence2, BoneInfluence).
        float weights[Bones];
        int32_t indices[Bones];
        std::memcpy(weights, influence, sizeof(weights));
        std::memcpy(indices, influence + sizeof(weights), sizeof(indices));
        const __m128 w0 = _mm_set1_ps(weights[0]);
        const Matrix4x4f& m0 = matrices[indices[0]];
        Columns b{_mm_mul_ps(w0, _mm_load_ps(m0.m_Data)), _mm_mul_ps(w0, _mm_load_ps(m0.m_Data + 4)),
                  _mm_mul_ps(w0, _mm_load_ps(m0.m_Data + 8)), _mm_mul_ps(w0, _mm_load_ps(m0.m_Data + 12))};
        for (int k = 1; k < Bones; ++k)
            AddWeighted(b, matrices[indices[k]], _mm_set1_ps(weights[k]));
        return b;
    }
}

#define KAVIO_SPLAT(v, lane) _mm_shuffle_ps((v), (v), _MM_SHUFFLE(lane, lane, lane, lane))

inline __m128 TransformDirection(const Columns& b, __m128 d)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(b.c0, KAVIO_SPLAT(d, 0)), _mm_mul_ps(b.c1, KAVIO_SPLAT(d, 1))),
                      _mm_mul_ps(b.c2, KAVIO_SPLAT(d, 2)));
}

inline __m128 TransformPoint(const Columns& b, __m128 p)
{
    return _mm_add_ps(TransformDirection(b, p), b.c3);
}

inline __m128i ThreeLaneMask()
{
    return _mm_set_epi32(0, -1, -1, -1);
}

// Exactly 12 bytes: lanes 0-1, then lane 2.
inline void StoreThreeLanes(uint8_t* to, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(to), v);
    _mm_store_ss(reinterpret_cast<float*>(to + 8), _mm_movehl_ps(v, v));
}

inline void Store(uint8_t* to, __m128 v)
{
    _mm_storeu_ps(reinterpret_cast<float*>(to), v);
}

// The squared lengths of a and b summed over their first three lanes, in
// lanes 0 and 1.
inline __m128 SquaredLengths(__m128 a, __m128 b)
{
    const __m128 xyz = _mm_castsi128_ps(ThreeLaneMask());
    const __m128 aa = _mm_and_ps(_mm_mul_ps(a, a), xyz);
    const __m128 bb = _mm_and_ps(_mm_mul_ps(b, b), xyz);
    const __m128 lo = _mm_unpacklo_ps(aa, bb); // a0 b0 a1 b1
    const __m128 hi = _mm_unpackhi_ps(aa, bb); // a2 b2 a3 b3
    const __m128 s = _mm_add_ps(lo, hi);
    return _mm_add_ps(s, _mm_movehl_ps(s, s));
}

template <int Bones, SkinKernelChannels Channels>
void VectorKernel(const SkinKernelArguments& a)
{
    constexpr int kInfluenceBytes = kSkinInfluenceSizes[Bones == 1 ? 0 : Bones == 2 ? 1 : 2];
    const auto* source = static_cast<const uint8_t*>(a.source);
    auto* destination = static_cast<uint8_t*>(a.destination);
    const auto* influence = static_cast<const uint8_t*>(a.influences);
    for (int v = 0; v < a.vertexCount; ++v)
    {
        _mm_prefetch(reinterpret_cast<const char*>(source + a.sourceStride), _MM_HINT_NTA);
        _mm_prefetch(reinterpret_cast<const char*>(influence + kInfluenceBytes), _MM_HINT_NTA);
        const Columns b = Blend<Bones>(a.matrices, influence);
        const __m128 p = TransformPoint(b, _mm_loadu_ps(reinterpret_cast<const float*>(source)));
        if constexpr (Channels == kSkinPositions)
            StoreThreeLanes(destination, p);
        else if constexpr (Channels == kSkinPositionsNormals)
        {
            const __m128 n = TransformDirection(b, _mm_loadu_ps(reinterpret_cast<const float*>(source + 12)));
            const __m128 lengths = _mm_sqrt_ps(SquaredLengths(n, n));
            // The position's fourth lane lands on the normal's x, which the
            // normal's store then writes.
            Store(destination, p);
            StoreThreeLanes(destination + 12, _mm_mul_ps(n, KAVIO_SPLAT(_mm_rcp_ps(lengths), 0)));
        }
        else
        {
            const __m128 n = TransformDirection(b, _mm_loadu_ps(reinterpret_cast<const float*>(source + 12)));
            const __m128 tangentIn = _mm_loadu_ps(reinterpret_cast<const float*>(source + 24));
            const __m128 t = TransformDirection(b, tangentIn);
            const __m128 inverse = _mm_rcp_ps(_mm_sqrt_ps(SquaredLengths(n, t)));
            const __m128 xyz = _mm_castsi128_ps(ThreeLaneMask());
            const __m128 tangent = _mm_or_ps(_mm_and_ps(_mm_mul_ps(t, KAVIO_SPLAT(inverse, 1)), xyz),
                                             _mm_andnot_ps(xyz, tangentIn));
            // In order, each store's fourth lane is overwritten by the next:
            // bytes 0-40 exactly.
            Store(destination, p);
            Store(destination + 12, _mm_mul_ps(n, KAVIO_SPLAT(inverse, 0)));
            Store(destination + 24, tangent);
        }
        source += a.sourceStride;
        destination += a.destinationStride;
        influence += kInfluenceBytes;
    }
}
#undef KAVIO_SPLAT

using VectorKernelFunction = void (*)(const SkinKernelArguments&);

constexpr VectorKernelFunction kVectorKernels[3][3] = {
    {VectorKernel<1, kSkinPositions>, VectorKernel<1, kSkinPositionsNormals>,
     VectorKernel<1, kSkinPositionsNormalsTangents>},
    {VectorKernel<2, kSkinPositions>, VectorKernel<2, kSkinPositionsNormals>,
     VectorKernel<2, kSkinPositionsNormalsTangents>},
    {VectorKernel<4, kSkinPositions>, VectorKernel<4, kSkinPositionsNormals>,
     VectorKernel<4, kSkinPositionsNormalsTangents>},
};

// Room for the last vertex's copies: a vertex plus the 16 bytes a load may
// read past it.
constexpr int kMaxStackVertexBytes = 240;

} // namespace

bool RunVectorSkinKernel(int bonesPerVertex, SkinKernelChannels channels, const SkinKernelArguments& a)
{
    const int row = SkinKernelRow(bonesPerVertex);
    if (row < 0 || a.sourceStride > kMaxStackVertexBytes || a.destinationStride > kMaxStackVertexBytes)
        return false;
    const VectorKernelFunction kernel = kVectorKernels[row][channels];
    if (a.vertexCount > 1)
    {
        SkinKernelArguments head = a;
        head.vertexCount = a.vertexCount - 1;
        kernel(head);
    }
    if (a.vertexCount > 0)
    {
        const int last = a.vertexCount - 1;
        alignas(16) uint8_t sourceCopy[kMaxStackVertexBytes + 16] = {};
        alignas(16) uint8_t destinationCopy[kMaxStackVertexBytes + 16] = {};
        uint8_t* lastDestination = static_cast<uint8_t*>(a.destination) + size_t(last) * size_t(a.destinationStride);
        std::memcpy(sourceCopy, static_cast<const uint8_t*>(a.source) + size_t(last) * size_t(a.sourceStride),
                    size_t(a.sourceStride));
        // The bytes the kernel leaves alone come back unchanged.
        std::memcpy(destinationCopy, lastDestination, size_t(a.destinationStride));
        const int influenceBytes = kSkinInfluenceSizes[row];
        SkinKernelArguments tail = a;
        tail.source = sourceCopy;
        tail.destination = destinationCopy;
        tail.vertexCount = 1;
        tail.influences = static_cast<const uint8_t*>(a.influences) + size_t(last) * size_t(influenceBytes);
        kernel(tail);
        std::memcpy(lastDestination, destinationCopy, size_t(a.destinationStride));
    }
    return true;
}

bool SkinMeshVector(SkinningRecord& record)
{
    if (record.hasTangents && !record.hasNormals)
        return false;
    if ((record.hasNormals && record.normalOffset != 12) || (record.hasTangents && record.tangentOffset != 24))
        return false;
    return RunVectorSkinKernel(record.bonesPerVertex, GetSkinKernelChannels(record), GetSkinKernelArguments(record));
}

#else

bool RunVectorSkinKernel(int, SkinKernelChannels, const SkinKernelArguments&)
{
    return false;
}

bool SkinMeshVector(SkinningRecord&)
{
    return false;
}

#endif
