// The vector kernels on AVX (8-lane float registers, no fused multiply-add),
// chosen at run time by SkinMeshVector.cpp, which also skins the last vertex
// through stack copies as for the SSE2 set. The arithmetic and its order are
// the SSE2 kernels', so both write the same bytes; only the register width
// differs:
// - a bone matrix is two 8-lane halves (columns 0-1 and 2-3), so blending a
//   weighted bone takes two multiplies and two additions instead of four;
// - a PNT kernel transforms normal and tangent side by side in one register
//   and takes both lengths there (each lane pair summed as (x² + z²) + y²).
// Every function here carries the AVX target; nothing outside this file is
// compiled for it.

#include <cstring>

#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/SkinMeshVectorKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define KAVIO_AVX __attribute__((target("avx")))
// The per-vertex steps, inlined into the loop whatever the inliner's budget.
#define KAVIO_AVX_INLINE __attribute__((target("avx"), always_inline)) inline
#define KAVIO_SPLAT(v, lane) _mm_shuffle_ps((v), (v), _MM_SHUFFLE(lane, lane, lane, lane))

namespace SkinAVX
{
namespace
{

// A blended bone matrix: columns 0 and 1, columns 2 and 3.
struct Blended
{
    __m256 lo, hi;
};

struct Columns
{
    __m128 c0, c1, c2, c3;
};

KAVIO_AVX inline const float* BoneMatrix(const Matrix4x4f* matrices, const uint8_t* index)
{
    int32_t i;
    std::memcpy(&i, index, sizeof(i));
    return matrices[i].m_Data;
}

KAVIO_AVX inline void AddWeighted(Blended& out, const float* m, const float* weight)
{
    const __m256 w = _mm256_broadcast_ss(weight);
    out.lo = _mm256_add_ps(out.lo, _mm256_mul_ps(w, _mm256_load_ps(m)));
    out.hi = _mm256_add_ps(out.hi, _mm256_mul_ps(w, _mm256_load_ps(m + 8)));
}

// Weights first, then the indices (BoneInfluence2, BoneInfluence).
template <int Bones> KAVIO_AVX_INLINE Blended Blend(const Matrix4x4f* matrices, const uint8_t* influence)
{
    if constexpr (Bones == 1)
    {
        const float* m = BoneMatrix(matrices, influence);
        return {_mm256_load_ps(m), _mm256_load_ps(m + 8)};
    }
    else
    {
        const auto* weights = reinterpret_cast<const float*>(influence);
        const uint8_t* indices = influence + Bones * sizeof(float);
        const __m256 w0 = _mm256_broadcast_ss(weights);
        const float* m0 = BoneMatrix(matrices, indices);
        Blended b{_mm256_mul_ps(w0, _mm256_load_ps(m0)), _mm256_mul_ps(w0, _mm256_load_ps(m0 + 8))};
        AddWeighted(b, BoneMatrix(matrices, indices + 4), weights + 1);
        if constexpr (Bones == 4)
        {
            AddWeighted(b, BoneMatrix(matrices, indices + 8), weights + 2);
            AddWeighted(b, BoneMatrix(matrices, indices + 12), weights + 3);
        }
        return b;
    }
}

KAVIO_AVX inline Columns ColumnsOf(const Blended& b)
{
    return {_mm256_castps256_ps128(b.lo), _mm256_extractf128_ps(b.lo, 1), _mm256_castps256_ps128(b.hi),
            _mm256_extractf128_ps(b.hi, 1)};
}

KAVIO_AVX inline __m128 Load(const uint8_t* from)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(from));
}

KAVIO_AVX inline void Store(uint8_t* to, __m128 v)
{
    _mm_storeu_ps(reinterpret_cast<float*>(to), v);
}

// Exactly 12 bytes: lanes 0-1, then lane 2.
KAVIO_AVX inline void StoreThreeLanes(uint8_t* to, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(to), v);
    _mm_store_ss(reinterpret_cast<float*>(to + 8), _mm_movehl_ps(v, v));
}

// A vertex's last three lanes: exactly 12 bytes, or all 16 when the next
// vertex follows directly and is written after this one (Packed).
template <bool Packed>
KAVIO_AVX inline void StoreLastThreeLanes(uint8_t* to, __m128 v)
{
    if constexpr (Packed)
        Store(to, v);
    else
        StoreThreeLanes(to, v);
}

KAVIO_AVX inline __m128 TransformDirection(const Columns& b, __m128 d)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(b.c0, KAVIO_SPLAT(d, 0)), _mm_mul_ps(b.c1, KAVIO_SPLAT(d, 1))),
                      _mm_mul_ps(b.c2, KAVIO_SPLAT(d, 2)));
}

KAVIO_AVX inline __m128 ThreeLanes()
{
    return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
}

// The squared length of a's first three lanes, in lane 0.
KAVIO_AVX inline __m128 SquaredLength(__m128 a)
{
    const __m128 aa = _mm_and_ps(_mm_mul_ps(a, a), ThreeLanes());
    const __m128 s = _mm_add_ps(aa, _mm_movehl_ps(aa, aa));
    return _mm_add_ss(s, KAVIO_SPLAT(s, 1));
}

// The squared lengths of a and b over their first three lanes, in lanes 0
// and 1, each summed as SquaredLength does.
KAVIO_AVX inline __m128 SquaredLengths(__m128 a, __m128 b)
{
    const __m128 xyz = ThreeLanes();
    const __m128 aa = _mm_and_ps(_mm_mul_ps(a, a), xyz);
    const __m128 bb = _mm_and_ps(_mm_mul_ps(b, b), xyz);
    const __m128 lo = _mm_unpacklo_ps(aa, bb); // a0 b0 a1 b1
    const __m128 hi = _mm_unpackhi_ps(aa, bb); // a2 b2 0 0
    const __m128 s = _mm_add_ps(lo, hi);
    return _mm_add_ps(s, _mm_movehl_ps(s, s));
}

// (n | t) transformed by the blended 3 x 3 part: each column repeated in both
// halves, each half's lanes splatted.
KAVIO_AVX inline __m256 TransformDirections(const Blended& b, __m256 d)
{
    const __m256 c0 = _mm256_permute2f128_ps(b.lo, b.lo, 0x00);
    const __m256 c1 = _mm256_permute2f128_ps(b.lo, b.lo, 0x11);
    const __m256 c2 = _mm256_permute2f128_ps(b.hi, b.hi, 0x00);
    return _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(c0, _mm256_permute_ps(d, 0x00)), _mm256_mul_ps(c1, _mm256_permute_ps(d, 0x55))),
        _mm256_mul_ps(c2, _mm256_permute_ps(d, 0xAA)));
}

// Each half scaled to unit length: its squared length, (x² + z²) + y²,
// lands in all four lanes of the half.
KAVIO_AVX inline __m256 NormalizeHalves(__m256 v)
{
    const __m256 xyz = _mm256_castsi256_ps(_mm256_set_epi32(0, -1, -1, -1, 0, -1, -1, -1));
    const __m256 squares = _mm256_and_ps(_mm256_mul_ps(v, v), xyz);
    const __m256 pairs = _mm256_add_ps(squares, _mm256_permute_ps(squares, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m256 lengths = _mm256_add_ps(pairs, _mm256_permute_ps(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm256_mul_ps(v, _mm256_rsqrt_ps(lengths));
}

// The position as (c0 x + c2 z) + (c1 y + c3): (c0 | c1) x (x | y) plus
// (c2 | c3) x (z | 1), then the two halves added.
KAVIO_AVX inline __m128 TransformPoint(const Blended& b, const uint8_t* from)
{
    const __m256 p = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(from));
    const __m256 xy = _mm256_permutevar_ps(p, _mm256_set_epi32(1, 1, 1, 1, 0, 0, 0, 0));
    const __m256 z1 = _mm256_blend_ps(_mm256_permute_ps(p, 0xAA), _mm256_set1_ps(1.0f), 0xF0);
    const __m256 sums = _mm256_add_ps(_mm256_mul_ps(b.lo, xy), _mm256_mul_ps(b.hi, z1));
    return _mm_add_ps(_mm256_castps256_ps128(sums), _mm256_extractf128_ps(sums, 1));
}

template <SkinKernelChannels Channels, bool Packed>
KAVIO_AVX_INLINE void SkinVertex(const Blended& b, const uint8_t* source, uint8_t* destination)
{
    const __m128 p = TransformPoint(b, source);
    if constexpr (Channels == kSkinPositions)
        StoreLastThreeLanes<Packed>(destination, p);
    else if constexpr (Channels == kSkinPositionsNormals)
    {
        const __m128 n = TransformDirection(ColumnsOf(b), Load(source + 12));
        const __m128 inverse = _mm_rsqrt_ss(SquaredLength(n));
        // The position's fourth lane lands on the normal's x, which the
        // normal's store then writes.
        Store(destination, p);
        StoreLastThreeLanes<Packed>(destination + 12, _mm_mul_ps(n, KAVIO_SPLAT(inverse, 0)));
    }
    else
    {
        const __m128 tangentIn = Load(source + 24);
        const __m256 directions = _mm256_insertf128_ps(_mm256_castps128_ps256(Load(source + 12)), tangentIn, 1);
        const __m256 unit = NormalizeHalves(TransformDirections(b, directions));
        // In order, each store's fourth lane is overwritten by the next;
        // the tangent's carries the source w: bytes 0-40 exactly.
        Store(destination, p);
        Store(destination + 12, _mm256_castps256_ps128(unit));
        Store(destination + 24, _mm_blend_ps(_mm256_extractf128_ps(unit, 1), tangentIn, 8));
    }
}

// A PN vertex before its normal is scaled: the position and the
// transformed normal.
struct PositionNormal
{
    __m128 p, n;
};

KAVIO_AVX_INLINE PositionNormal TransformPositionNormal(const Blended& b, const uint8_t* source)
{
    return {TransformPoint(b, source), TransformDirection(ColumnsOf(b), Load(source + 12))};
}

// Two consecutive PN vertices, both normals' lengths taken at once (the same
// bits as one at a time).
template <bool Packed>
KAVIO_AVX_INLINE void StorePositionNormals(const PositionNormal& first, const PositionNormal& second, uint8_t* destination,
                                 size_t destinationStride)
{
    const __m128 inverse = _mm_rsqrt_ps(SquaredLengths(first.n, second.n));
    // In order: a normal's store may reach the next position, written after.
    Store(destination, first.p);
    StoreLastThreeLanes<Packed>(destination + 12, _mm_mul_ps(first.n, KAVIO_SPLAT(inverse, 0)));
    Store(destination + destinationStride, second.p);
    StoreLastThreeLanes<Packed>(destination + destinationStride + 12, _mm_mul_ps(second.n, KAVIO_SPLAT(inverse, 1)));
}

// The next vertex's blend is issued before the current vertex is
// transformed (see SkinMeshVector.cpp).
template <int Bones, SkinKernelChannels Channels, bool Packed>
KAVIO_AVX void VectorKernel(const SkinKernelArguments& a)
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
    Blended even = Blend<Bones>(matrices, influence);
    int remaining = a.vertexCount;
    for (; remaining >= 3; remaining -= 2)
    {
        const Blended odd = Blend<Bones>(matrices, influence + kInfluenceBytes);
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
        const Blended odd = Blend<Bones>(matrices, influence + kInfluenceBytes);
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
} // namespace SkinAVX

#undef KAVIO_SPLAT
#undef KAVIO_AVX_INLINE
#undef KAVIO_AVX

SkinVectorKernel GetAvxSkinKernel(int row, SkinKernelChannels channels, bool packed)
{
    return row >= 0 && row < 3 ? SkinAVX::kKernels[packed][row][channels] : nullptr;
}

#else

SkinVectorKernel GetAvxSkinKernel(int, SkinKernelChannels, bool)
{
    return nullptr;
}

#endif
