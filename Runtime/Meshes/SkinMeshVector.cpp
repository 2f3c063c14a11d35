// The vector kernels (SSE2) and the choice between them and the AVX ones.
//
// Every vertex loads its bone matrices' columns with aligned 16-byte loads
// and its position, normal and tangent with unaligned 16-byte loads, which
// read 4 bytes past the position and normal and up to 16 past the end of a
// vertex. So the kernels run on all vertices but the last, and the last one
// goes through stack copies of its source and destination: no access leaves
// the caller's arrays. Each kernel writes exactly its 12, 24 or 40 bytes a
// vertex: a three-lane store (8 + 4 bytes) where a full one would reach past
// them, full unaligned stores in order where the next store overwrites the
// extra lane, the tangent's store carrying the source w. Where the
// destination's vertices hold nothing else (stride 12 or 24), the packed
// kernels store the last lanes whole too: the extra 4 bytes land on the next
// vertex's position, which is written after them. (Masked non-temporal
// stores write the same bytes, but measured four times slower than the
// scalar family on this kind of machine; the mapped buffers here are ordinary
// memory.)
//
// Lengths: the squared length is summed as (x² + z²) + y², and its
// reciprocal square root is the hardware estimate (about 12 bits, no
// refinement) — one instruction where a square root and a reciprocal
// estimate took two, the square root among the slowest the processor has.
// Normal and tangent lengths are taken together.
//
// Time: a kernel is bound by the latency of one vertex's chain (influence,
// matrix loads, blend, transform, length) more than by its instruction
// count, so the loop blends the next vertex's matrix before it transforms
// the current one, giving the processor two independent chains to overlap.
// The AVX kernels (SkinMeshVectorAvx.cpp) do the same arithmetic in the same
// order, with the blend on 8-lane registers; both sets write the same bytes.

#include <cstring>

#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/SkinMesh.h"
#include "Runtime/Meshes/SkinMeshVectorKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace SkinSSE2
{
namespace
{

struct Columns
{
    __m128 c0, c1, c2, c3;
};

#define KAVIO_SPLAT(v, lane) _mm_shuffle_ps((v), (v), _MM_SHUFFLE(lane, lane, lane, lane))

inline const float* BoneMatrix(const Matrix4x4f* matrices, const uint8_t* index)
{
    int32_t i;
    std::memcpy(&i, index, sizeof(i));
    return matrices[i].m_Data;
}

inline void AddWeighted(Columns& out, const float* m, __m128 w)
{
    out.c0 = _mm_add_ps(out.c0, _mm_mul_ps(w, _mm_load_ps(m)));
    out.c1 = _mm_add_ps(out.c1, _mm_mul_ps(w, _mm_load_ps(m + 4)));
    out.c2 = _mm_add_ps(out.c2, _mm_mul_ps(w, _mm_load_ps(m + 8)));
    out.c3 = _mm_add_ps(out.c3, _mm_mul_ps(w, _mm_load_ps(m + 12)));
}

// Weights first, then the indices (BoneInfluence2, BoneInfluence).
template <int Bones>
__attribute__((always_inline)) inline Columns Blend(const Matrix4x4f* matrices, const uint8_t* influence)
{
    if constexpr (Bones == 1)
    {
        const float* m = BoneMatrix(matrices, influence);
        return {_mm_load_ps(m), _mm_load_ps(m + 4), _mm_load_ps(m + 8), _mm_load_ps(m + 12)};
    }
    else
    {
        const uint8_t* indices = influence + Bones * sizeof(float);
        __m128 weights;
        if constexpr (Bones == 4)
            weights = _mm_loadu_ps(reinterpret_cast<const float*>(influence));
        else
            weights = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(influence)));
        const __m128 w0 = KAVIO_SPLAT(weights, 0);
        const float* m0 = BoneMatrix(matrices, indices);
        Columns b{_mm_mul_ps(w0, _mm_load_ps(m0)), _mm_mul_ps(w0, _mm_load_ps(m0 + 4)),
                  _mm_mul_ps(w0, _mm_load_ps(m0 + 8)), _mm_mul_ps(w0, _mm_load_ps(m0 + 12))};
        AddWeighted(b, BoneMatrix(matrices, indices + 4), KAVIO_SPLAT(weights, 1));
        if constexpr (Bones == 4)
        {
            AddWeighted(b, BoneMatrix(matrices, indices + 8), KAVIO_SPLAT(weights, 2));
            AddWeighted(b, BoneMatrix(matrices, indices + 12), KAVIO_SPLAT(weights, 3));
        }
        return b;
    }
}

inline __m128 Load(const uint8_t* from)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(from));
}

inline void Store(uint8_t* to, __m128 v)
{
    _mm_storeu_ps(reinterpret_cast<float*>(to), v);
}

// Exactly 12 bytes: lanes 0-1, then lane 2.
inline void StoreThreeLanes(uint8_t* to, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(to), v);
    _mm_store_ss(reinterpret_cast<float*>(to + 8), _mm_movehl_ps(v, v));
}

// A vertex's last three lanes: exactly 12 bytes, or all 16 when the next
// vertex follows directly and is written after this one (Packed).
template <bool Packed>
inline void StoreLastThreeLanes(uint8_t* to, __m128 v)
{
    if constexpr (Packed)
        Store(to, v);
    else
        StoreThreeLanes(to, v);
}

inline __m128 TransformDirection(const Columns& b, __m128 d)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(b.c0, KAVIO_SPLAT(d, 0)), _mm_mul_ps(b.c1, KAVIO_SPLAT(d, 1))),
                      _mm_mul_ps(b.c2, KAVIO_SPLAT(d, 2)));
}

// (c0 x + c2 z) + (c1 y + c3), the order the AVX kernels' halves give.
inline __m128 TransformPoint(const Columns& b, __m128 p)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(b.c0, KAVIO_SPLAT(p, 0)), _mm_mul_ps(b.c2, KAVIO_SPLAT(p, 2))),
                      _mm_add_ps(_mm_mul_ps(b.c1, KAVIO_SPLAT(p, 1)), b.c3));
}

inline __m128 ThreeLanes()
{
    return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
}

// The squared length of a's first three lanes, in lane 0.
inline __m128 SquaredLength(__m128 a)
{
    const __m128 aa = _mm_and_ps(_mm_mul_ps(a, a), ThreeLanes());
    const __m128 s = _mm_add_ps(aa, _mm_movehl_ps(aa, aa));
    return _mm_add_ss(s, KAVIO_SPLAT(s, 1));
}

// The squared lengths of a and b over their first three lanes, in lanes 0
// and 1.
inline __m128 SquaredLengths(__m128 a, __m128 b)
{
    const __m128 xyz = ThreeLanes();
    const __m128 aa = _mm_and_ps(_mm_mul_ps(a, a), xyz);
    const __m128 bb = _mm_and_ps(_mm_mul_ps(b, b), xyz);
    const __m128 lo = _mm_unpacklo_ps(aa, bb); // a0 b0 a1 b1
    const __m128 hi = _mm_unpackhi_ps(aa, bb); // a2 b2 0 0
    const __m128 s = _mm_add_ps(lo, hi);
    return _mm_add_ps(s, _mm_movehl_ps(s, s));
}

template <SkinKernelChannels Channels, bool Packed>
__attribute__((always_inline)) inline void SkinVertex(const Columns& b, const uint8_t* source, uint8_t* destination)
{
    const __m128 p = TransformPoint(b, Load(source));
    if constexpr (Channels == kSkinPositions)
        StoreLastThreeLanes<Packed>(destination, p);
    else if constexpr (Channels == kSkinPositionsNormals)
    {
        const __m128 n = TransformDirection(b, Load(source + 12));
        const __m128 inverse = _mm_rsqrt_ss(SquaredLength(n));
        // The position's fourth lane lands on the normal's x, which the
        // normal's store then writes.
        Store(destination, p);
        StoreLastThreeLanes<Packed>(destination + 12, _mm_mul_ps(n, KAVIO_SPLAT(inverse, 0)));
    }
    else
    {
        const __m128 n = TransformDirection(b, Load(source + 12));
        const __m128 tangentIn = Load(source + 24);
        const __m128 t = TransformDirection(b, tangentIn);
        const __m128 inverse = _mm_rsqrt_ps(SquaredLengths(n, t));
        const __m128 xyz = ThreeLanes();
        const __m128 tangent =
            _mm_or_ps(_mm_and_ps(_mm_mul_ps(t, KAVIO_SPLAT(inverse, 1)), xyz), _mm_andnot_ps(xyz, tangentIn));
        // In order, each store's fourth lane is overwritten by the next:
        // bytes 0-40 exactly.
        Store(destination, p);
        Store(destination + 12, _mm_mul_ps(n, KAVIO_SPLAT(inverse, 0)));
        Store(destination + 24, tangent);
    }
}

// A PN vertex before its normal is scaled: the position and the
// transformed normal.
struct PositionNormal
{
    __m128 p, n;
};

__attribute__((always_inline)) inline PositionNormal TransformPositionNormal(const Columns& b, const uint8_t* source)
{
    return {TransformPoint(b, Load(source)), TransformDirection(b, Load(source + 12))};
}

// Two consecutive PN vertices, both normals' lengths taken at once (the same
// bits as one at a time).
template <bool Packed>
__attribute__((always_inline)) inline void StorePositionNormals(const PositionNormal& first, const PositionNormal& second, uint8_t* destination,
                                 size_t destinationStride)
{
    const __m128 inverse = _mm_rsqrt_ps(SquaredLengths(first.n, second.n));
    // In order: a normal's store may reach the next position, written after.
    Store(destination, first.p);
    StoreLastThreeLanes<Packed>(destination + 12, _mm_mul_ps(first.n, KAVIO_SPLAT(inverse, 0)));
    Store(destination + destinationStride, second.p);
    StoreLastThreeLanes<Packed>(destination + destinationStride + 12, _mm_mul_ps(second.n, KAVIO_SPLAT(inverse, 1)));
}

#undef KAVIO_SPLAT

template <int Bones, SkinKernelChannels Channels, bool Packed>
void VectorKernel(const SkinKernelArguments& a)
{
    if (a.vertexCount <= 0)
        return;
    constexpr size_t kInfluenceBytes = size_t(kSkinInfluenceSizes[SkinKernelRow(Bones)]);
    const auto* source = static_cast<const uint8_t*>(a.source);
    auto* destination = static_cast<uint8_t*>(a.destination);
    const auto* influence = static_cast<const uint8_t*>(a.influences);
    const Matrix4x4f* const matrices = a.matrices;
    const size_t sourceStride = size_t(a.sourceStride), destinationStride = size_t(a.destinationStride);
    // Two vertices a step, each blend issued one vertex ahead; a blend
    // reads only influences of vertices that exist.
    Columns even = Blend<Bones>(matrices, influence);
    int remaining = a.vertexCount;
    for (; remaining >= 3; remaining -= 2)
    {
        const Columns odd = Blend<Bones>(matrices, influence + kInfluenceBytes);
        if constexpr (Channels == kSkinPositionsNormals)
        {
            const PositionNormal first = TransformPositionNormal(even, source);
            even = Blend<Bones>(matrices, influence + 2 * kInfluenceBytes);
            const PositionNormal second = TransformPositionNormal(odd, source + sourceStride);
            StorePositionNormals<Packed>(first, second, destination, destinationStride);
        }
        else
        {
            SkinVertex<Channels, Packed>(even, source, destination);
            even = Blend<Bones>(matrices, influence + 2 * kInfluenceBytes);
            SkinVertex<Channels, Packed>(odd, source + sourceStride, destination + destinationStride);
        }
        influence += 2 * kInfluenceBytes;
        source += 2 * sourceStride;
        destination += 2 * destinationStride;
    }
    if (remaining == 2)
    {
        const Columns odd = Blend<Bones>(matrices, influence + kInfluenceBytes);
        SkinVertex<Channels, Packed>(even, source, destination);
        SkinVertex<Channels, Packed>(odd, source + sourceStride, destination + destinationStride);
    }
    else
        SkinVertex<Channels, Packed>(even, source, destination);
}

// Indexed by [packed][bones 1, 2, 4][channels]; a PNT kernel stores whole
// lanes either way.
constexpr SkinVectorKernel kKernels[2][3][3] = {
    {{VectorKernel<1, kSkinPositions, false>, VectorKernel<1, kSkinPositionsNormals, false>,
      VectorKernel<1, kSkinPositionsNormalsTangents, false>},
     {VectorKernel<2, kSkinPositions, false>, VectorKernel<2, kSkinPositionsNormals, false>,
      VectorKernel<2, kSkinPositionsNormalsTangents, false>},
     {VectorKernel<4, kSkinPositions, false>, VectorKernel<4, kSkinPositionsNormals, false>,
      VectorKernel<4, kSkinPositionsNormalsTangents, false>}},
    {{VectorKernel<1, kSkinPositions, true>, VectorKernel<1, kSkinPositionsNormals, true>,
      VectorKernel<1, kSkinPositionsNormalsTangents, false>},
     {VectorKernel<2, kSkinPositions, true>, VectorKernel<2, kSkinPositionsNormals, true>,
      VectorKernel<2, kSkinPositionsNormalsTangents, false>},
     {VectorKernel<4, kSkinPositions, true>, VectorKernel<4, kSkinPositionsNormals, true>,
      VectorKernel<4, kSkinPositionsNormalsTangents, false>}},
};

} // namespace
} // namespace SkinSSE2

namespace
{

// Room for the last vertex's copies: a vertex plus the 16 bytes a load may
// read past it.
constexpr int kMaxStackVertexBytes = 240;

// Packed kernels where the destination holds only the skinned components:
// their full stores into the next vertex are overwritten when it is skinned,
// and the last vertex goes through the stack copies.
SkinVectorKernel GetKernel(SkinVectorInstructions set, int row, SkinKernelChannels channels, int destinationStride)
{
    const bool packed = destinationStride == kSkinComponentBytes[channels];
    if (set == kSkinVectorAVX)
        return HasSkinVectorInstructions(kSkinVectorAVX) ? GetAvxSkinKernel(row, channels, packed) : nullptr;
    return SkinSSE2::kKernels[packed][row][channels];
}

} // namespace

bool HasSkinVectorInstructions(SkinVectorInstructions set)
{
    if (set == kSkinVectorSSE2)
        return true;
    static const bool s_HasAvx = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0 && GetAvxSkinKernel(0, kSkinPositions, false) != nullptr;
    }();
    return s_HasAvx;
}

bool RunVectorSkinKernelWith(SkinVectorInstructions set, int bonesPerVertex, SkinKernelChannels channels,
                             const SkinKernelArguments& a)
{
    const int row = SkinKernelRow(bonesPerVertex);
    if (row < 0 || a.sourceStride > kMaxStackVertexBytes || a.destinationStride > kMaxStackVertexBytes)
        return false;
    const SkinVectorKernel kernel = GetKernel(set, row, channels, a.destinationStride);
    if (!kernel)
        return false;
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

bool RunVectorSkinKernel(int bonesPerVertex, SkinKernelChannels channels, const SkinKernelArguments& a)
{
    const SkinVectorInstructions set = HasSkinVectorInstructions(kSkinVectorAVX) ? kSkinVectorAVX : kSkinVectorSSE2;
    return RunVectorSkinKernelWith(set, bonesPerVertex, channels, a);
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

bool HasSkinVectorInstructions(SkinVectorInstructions)
{
    return false;
}

bool RunVectorSkinKernelWith(SkinVectorInstructions, int, SkinKernelChannels, const SkinKernelArguments&)
{
    return false;
}

bool RunVectorSkinKernel(int, SkinKernelChannels, const SkinKernelArguments&)
{
    return false;
}

bool SkinMeshVector(SkinningRecord&)
{
    return false;
}

#endif
