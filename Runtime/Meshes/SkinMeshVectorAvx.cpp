// The vector kernels on AVX (8-lane float registers, no fused multiply-add),
// chosen at run time by SkinMeshVector.cpp, which also skins the last vertex
// through stack copies as for the SSE2 set. The arithmetic and its order are
// the SSE2 kernels', so both write the same bytes; only the register width
// differs:
// - a bone matrix is two 8-lane halves (columns 0-1 and 2-3), so blending a
//   weighted bone takes two multiplies and two additions instead of four;
// - a PNT kernel transforms normal and tangent side by side in one register
//   and takes both lengths there (each half summed as (x² + z²) + y²);
// - a PN kernel skins two vertices side by side, each blended matrix's
//   columns regrouped so that one register holds a column of both.
// Every function here carries the AVX target; nothing outside this file is
// compiled for it.

#include <cstring>

#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/SkinMeshVectorKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace SkinAVX
{
namespace
{

#define KAVIO_SKIN_TARGET __attribute__((target("avx")))
#include "Runtime/Meshes/SkinMeshVectorLanes.inc"

// A blended bone matrix: columns 0 and 1, columns 2 and 3.
struct Blended
{
    __m256 lo, hi;
};

// A bone's columns 0-1 and 2-3.
KAVIO_SKIN_STEP __m256 LoadColumns01(const Palette& p, size_t bone)
{
    return _mm256_load_ps(BoneColumn<0>(p, bone));
}

KAVIO_SKIN_STEP __m256 LoadColumns23(const Palette& p, size_t bone)
{
    return _mm256_load_ps(BoneColumn<2>(p, bone));
}

KAVIO_SKIN_STEP void AddWeighted(Blended& out, const Palette& p, size_t bone, const float* weight)
{
    const __m256 w = _mm256_broadcast_ss(weight);
    out.lo = _mm256_add_ps(out.lo, _mm256_mul_ps(w, LoadColumns01(p, bone)));
    out.hi = _mm256_add_ps(out.hi, _mm256_mul_ps(w, LoadColumns23(p, bone)));
}

// Weights first, then the indices (BoneInfluence2, BoneInfluence).
template <int Bones> KAVIO_SKIN_STEP Blended Blend(const Palette& p, const uint8_t* influence)
{
    if constexpr (Bones == 1)
    {
        const size_t bone = BoneOffset(influence);
        return {LoadColumns01(p, bone), LoadColumns23(p, bone)};
    }
    else
    {
        const auto* weights = reinterpret_cast<const float*>(influence);
        const uint8_t* indices = influence + Bones * sizeof(float);
        const __m256 w0 = _mm256_broadcast_ss(weights);
        const size_t bone0 = BoneOffset(indices);
        Blended b{_mm256_mul_ps(w0, LoadColumns01(p, bone0)), _mm256_mul_ps(w0, LoadColumns23(p, bone0))};
        AddWeighted(b, p, BoneOffset(indices + 4), weights + 1);
        if constexpr (Bones == 4)
        {
            AddWeighted(b, p, BoneOffset(indices + 8), weights + 2);
            AddWeighted(b, p, BoneOffset(indices + 12), weights + 3);
        }
        return b;
    }
}

KAVIO_SKIN_STEP Columns ColumnsOf(const Blended& b)
{
    return {_mm256_castps256_ps128(b.lo), _mm256_extractf128_ps(b.lo, 1), _mm256_castps256_ps128(b.hi),
            _mm256_extractf128_ps(b.hi, 1)};
}

// The position as (c0 x + c2 z) + (c1 y + c3): (c0 | c1) x (x | y) plus
// (c2 | c3) x (z | 1), then the two halves added.
KAVIO_SKIN_STEP __m128 TransformPoint(const Blended& b, const uint8_t* from)
{
    const __m256 p = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(from));
    const __m256 xy = _mm256_permutevar_ps(p, _mm256_set_epi32(1, 1, 1, 1, 0, 0, 0, 0));
    const __m256 z1 = _mm256_blend_ps(_mm256_permute_ps(p, 0xAA), _mm256_set1_ps(1.0f), 0xF0);
    const __m256 sums = _mm256_add_ps(_mm256_mul_ps(b.lo, xy), _mm256_mul_ps(b.hi, z1));
    return _mm_add_ps(_mm256_castps256_ps128(sums), _mm256_extractf128_ps(sums, 1));
}

// One bone's point before its halves are added: (c0 x + c2 z | c1 y + c3),
// the matrix read by the multiplies and z broadcast from memory.
KAVIO_SKIN_STEP __m256 BonePointHalves(const Palette& palette, size_t bone, const uint8_t* from)
{
    const __m256 p = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(from));
    const __m256 xy = _mm256_permutevar_ps(p, _mm256_set_epi32(1, 1, 1, 1, 0, 0, 0, 0));
    const __m256 z1 =
        _mm256_blend_ps(_mm256_broadcast_ss(reinterpret_cast<const float*>(from) + 2), _mm256_set1_ps(1.0f), 0xF0);
    return _mm256_add_ps(_mm256_mul_ps(LoadColumns01(palette, bone), xy),
                         _mm256_mul_ps(LoadColumns23(palette, bone), z1));
}

KAVIO_SKIN_STEP __m128 TransformBonePoint(const Palette& p, size_t bone, const uint8_t* from)
{
    const __m256 sums = BonePointHalves(p, bone, from);
    return _mm_add_ps(_mm256_castps256_ps128(sums), _mm256_extractf128_ps(sums, 1));
}

// Two one-bone points side by side, both vertices' halves added by one
// instruction.
using BonePoints = __m256;

KAVIO_SKIN_STEP BonePoints TransformBonePointPair(const Palette& p, size_t first, size_t second, const uint8_t* source,
                                                  size_t sourceStride)
{
    const __m256 a = BonePointHalves(p, first, source);
    const __m256 b = BonePointHalves(p, second, source + sourceStride);
    return _mm256_add_ps(_mm256_permute2f128_ps(a, b, 0x20), _mm256_permute2f128_ps(a, b, 0x31));
}

template <bool Packed>
KAVIO_SKIN_STEP void StoreBonePointPair(BonePoints points, uint8_t* destination, size_t destinationStride)
{
    StoreLastThreeLanes<Packed>(destination, _mm256_castps256_ps128(points));
    StoreLastThreeLanes<Packed>(destination + destinationStride, _mm256_extractf128_ps(points, 1));
}

KAVIO_SKIN_STEP __m128 TransformNormal(const Blended& b, const uint8_t* source)
{
    return TransformDirection(ColumnsOf(b), Load(source + 12));
}

// (n | t) transformed by the blended 3 x 3 part: each column repeated in both
// halves, each half's lanes splatted.
KAVIO_SKIN_STEP __m256 TransformDirections(const Blended& b, __m256 d)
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
KAVIO_SKIN_STEP __m256 NormalizeHalves(__m256 v)
{
    const __m256 xyz = _mm256_castsi256_ps(_mm256_set_epi32(0, -1, -1, -1, 0, -1, -1, -1));
    const __m256 squares = _mm256_and_ps(_mm256_mul_ps(v, v), xyz);
    const __m256 pairs = _mm256_add_ps(squares, _mm256_permute_ps(squares, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m256 lengths = _mm256_add_ps(pairs, _mm256_permute_ps(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm256_mul_ps(v, _mm256_rsqrt_ps(lengths));
}

// Normal and tangent side by side in one register.
KAVIO_SKIN_STEP void SkinPositionNormalTangent(const Blended& b, const uint8_t* source, uint8_t* destination)
{
    const __m128 p = TransformPoint(b, source);
    const __m128 tangentIn = Load(source + 24);
    const __m256 directions = _mm256_insertf128_ps(_mm256_castps128_ps256(Load(source + 12)), tangentIn, 1);
    const __m256 unit = NormalizeHalves(TransformDirections(b, directions));
    // In order, each store's fourth lane is overwritten by the next; the
    // tangent's carries the source w: bytes 0-40 exactly.
    Store(destination, p);
    Store(destination + 12, _mm256_castps256_ps128(unit));
    Store(destination + 24, _mm_blend_ps(_mm256_extractf128_ps(unit, 1), tangentIn, 8));
}

// Two vertices side by side: the first in the low half of every register,
// the second in the high one.
struct Pair
{
    __m256 c0, c1, c2, c3;
};

// Column j of both blended matrices in one register.
KAVIO_SKIN_STEP Pair PairOf(const Blended& first, const Blended& second)
{
    return {_mm256_permute2f128_ps(first.lo, second.lo, 0x20), _mm256_permute2f128_ps(first.lo, second.lo, 0x31),
            _mm256_permute2f128_ps(first.hi, second.hi, 0x20), _mm256_permute2f128_ps(first.hi, second.hi, 0x31)};
}

KAVIO_SKIN_STEP __m256 LoadPair(const uint8_t* first, const uint8_t* second)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(Load(first)), Load(second), 1);
}

// Each half's lane `Lane` in all four of its lanes.
template <int Lane> KAVIO_SKIN_STEP __m256 SplatHalves(__m256 v)
{
    return _mm256_permute_ps(v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// A pair's points, (c0 x + c2 z) + (c1 y + c3), and its directions before
// they are scaled, (c0 x + c1 y) + c2 z: the SSE2 steps' arithmetic.
KAVIO_SKIN_STEP __m256 PairPoints(const Pair& b, __m256 p)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(b.c0, SplatHalves<0>(p)), _mm256_mul_ps(b.c2, SplatHalves<2>(p))),
                         _mm256_add_ps(_mm256_mul_ps(b.c1, SplatHalves<1>(p)), b.c3));
}

KAVIO_SKIN_STEP __m256 PairDirections(const Pair& b, __m256 d)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(b.c0, SplatHalves<0>(d)), _mm256_mul_ps(b.c1, SplatHalves<1>(d))),
                         _mm256_mul_ps(b.c2, SplatHalves<2>(d)));
}

// One reciprocal square root for the four directions of two pairs: the
// squares regrouped as (x², z²) and (y², y²), a's in lanes 0 and 1 of each
// half and b's in lanes 2 and 3, then each summed as (x² + z²) + y², as one
// direction's would be. A's inverse lengths are in lane 0 of each half, b's
// in lane 2.
KAVIO_SKIN_STEP __m256 InverseLengthsOfPairs(__m256 a, __m256 b)
{
    const __m256 aSquares = _mm256_mul_ps(a, a);
    const __m256 bSquares = _mm256_mul_ps(b, b);
    const __m256 xz = _mm256_shuffle_ps(aSquares, bSquares, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 yy = _mm256_shuffle_ps(aSquares, bSquares, _MM_SHUFFLE(1, 1, 1, 1));
    return _mm256_rsqrt_ps(_mm256_add_ps(_mm256_add_ps(xz, _mm256_permute_ps(xz, _MM_SHUFFLE(2, 3, 0, 1))), yy));
}

struct PairPointsNormals
{
    __m256 points, normals;
};

KAVIO_SKIN_STEP PairPointsNormals TransformPair(const Blended& first, const Blended& second, const uint8_t* source,
                                                size_t sourceStride)
{
    const Pair b = PairOf(first, second);
    return {PairPoints(b, LoadPair(source, source + sourceStride)),
            PairDirections(b, LoadPair(source + 12, source + sourceStride + 12))};
}

// In order: a normal's store may reach the next position, written after.
template <bool Packed>
KAVIO_SKIN_STEP void StorePair(__m256 points, __m256 normals, uint8_t* destination, size_t destinationStride)
{
    Store(destination, _mm256_castps256_ps128(points));
    StoreLastThreeLanes<Packed>(destination + 12, _mm256_castps256_ps128(normals));
    Store(destination + destinationStride, _mm256_extractf128_ps(points, 1));
    StoreLastThreeLanes<Packed>(destination + destinationStride + 12, _mm256_extractf128_ps(normals, 1));
}

// Two consecutive PN vertices as a pair: the point, the normal and the
// normal's length take one instruction for both where the 4-lane steps take
// two.
template <bool Packed>
KAVIO_SKIN_STEP void SkinPositionNormalPair(const Blended& first, const Blended& second, const uint8_t* source,
                                            size_t sourceStride, uint8_t* destination, size_t destinationStride)
{
    const PairPointsNormals v = TransformPair(first, second, source, sourceStride);
    StorePair<Packed>(v.points, NormalizeHalves(v.normals), destination, destinationStride);
}

// Two pairs' four normal lengths take one reciprocal square root: the
// front pair's inverses in lane 0 of each half, the back pair's in lane 2.
using QuadInverse = __m256;

KAVIO_SKIN_STEP QuadInverse InverseLengthsOf(const PairPointsNormals& front, const PairPointsNormals& back)
{
    return InverseLengthsOfPairs(front.normals, back.normals);
}

template <bool Packed, int Half>
KAVIO_SKIN_STEP void StoreScaledPair(const PairPointsNormals& v, QuadInverse inverse, uint8_t* destination,
                                     size_t destinationStride)
{
    StorePair<Packed>(v.points, _mm256_mul_ps(v.normals, SplatHalves<2 * Half>(inverse)), destination,
                      destinationStride);
}

// Two consecutive PNT vertices as a pair, normals and tangents each
// transformed for both at once and their four lengths taken by one
// reciprocal square root; the SSE2 steps' arithmetic. The tangents carry the
// source w.
struct PositionNormalTangentPair
{
    __m256 points, normals, tangents;
};

KAVIO_SKIN_STEP PositionNormalTangentPair TransformPositionNormalTangentPair(const Blended& first, const Blended& second,
                                                                            const uint8_t* source, size_t sourceStride)
{
    const Pair b = PairOf(first, second);
    const uint8_t* next = source + sourceStride;
    const __m256 p = LoadPair(source, next);
    const __m256 n = LoadPair(source + 12, next + 12);
    const __m256 tangentsIn = LoadPair(source + 24, next + 24);
    const __m256 points = PairPoints(b, p);
    const __m256 normals = PairDirections(b, n);
    const __m256 tangents = PairDirections(b, tangentsIn);
    const __m256 inverse = InverseLengthsOfPairs(normals, tangents);
    return {points, _mm256_mul_ps(normals, SplatHalves<0>(inverse)),
            _mm256_blend_ps(_mm256_mul_ps(tangents, SplatHalves<2>(inverse)), tangentsIn, 0x88)};
}

// Each vertex's stores in order: bytes 0-40 exactly.
KAVIO_SKIN_STEP void StorePositionNormalTangentPair(const PositionNormalTangentPair& v, uint8_t* destination,
                                                    size_t destinationStride)
{
    Store(destination, _mm256_castps256_ps128(v.points));
    Store(destination + 12, _mm256_castps256_ps128(v.normals));
    Store(destination + 24, _mm256_castps256_ps128(v.tangents));
    uint8_t* to = destination + destinationStride;
    Store(to, _mm256_extractf128_ps(v.points, 1));
    Store(to + 12, _mm256_extractf128_ps(v.normals, 1));
    Store(to + 24, _mm256_extractf128_ps(v.tangents, 1));
}

KAVIO_SKIN_STEP void SkinPositionNormalTangentPair(const Blended& first, const Blended& second, const uint8_t* source,
                                                   size_t sourceStride, uint8_t* destination, size_t destinationStride)
{
    StorePositionNormalTangentPair(TransformPositionNormalTangentPair(first, second, source, sourceStride), destination,
                                   destinationStride);
}

// A pending PNT pair takes 3 registers.
constexpr bool kDeferPositionNormalTangentStores = true;

#include "Runtime/Meshes/SkinMeshVectorLoop.inc"
#undef KAVIO_SPLAT
#undef KAVIO_SKIN_STEP
#undef KAVIO_SKIN_TARGET

} // namespace
} // namespace SkinAVX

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
