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
// Normal and tangent lengths are taken together, and PN kernels take those
// of two or four consecutive vertices' normals at once.
//
// Time: a kernel is bound by the latency of one vertex's chain (influence,
// matrix loads, blend, transform, length) more than by its instruction
// count, so the loop blends the next vertex's matrix before it transforms
// the current one, giving the processor two independent chains to overlap,
// and PN kernels take a four-vertex step's lengths and stores in among the
// next step's blends and transforms. One-bone positions have no blend to
// issue ahead: their matrices are read by the multiplies themselves. Bone
// columns are loaded through two palette bases (Palette), so that each load
// addresses its bone without an added pointer.
// The AVX kernels (SkinMeshVectorAvx.cpp) do the same arithmetic in the same
// order, with the blend on 8-lane registers; both sets write the same bytes.
// The AVX2 + FMA kernels beside them fuse each multiply into the add it
// feeds, and so differ by a rounding. The steps and the loop they share are
// written once, in SkinMeshVectorLanes.inc, SkinMeshVectorWide.inc and
// SkinMeshVectorLoop.inc, and compiled into each set.

#include <cstring>

#include "Runtime/Core/Threads/ProcessorFeatures.h"
#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/SkinMesh.h"
#include "Runtime/Meshes/SkinMeshVectorKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace SkinSSE2
{
namespace
{

#define KAVIO_SKIN_TARGET
#define KAVIO_SKIN_FUSED 0
#include "Runtime/Meshes/SkinMeshVectorLanes.inc"

// SSE2 blends a bone matrix as its four columns.
using Blended = Columns;

KAVIO_SKIN_STEP Columns LoadColumns(const Palette& p, size_t bone)
{
    return {_mm_load_ps(BoneColumn<0>(p, bone)), _mm_load_ps(BoneColumn<1>(p, bone)), _mm_load_ps(BoneColumn<2>(p, bone)),
            _mm_load_ps(BoneColumn<3>(p, bone))};
}

KAVIO_SKIN_STEP void AddWeighted(Columns& out, const Palette& p, size_t bone, __m128 w)
{
    out.c0 = _mm_add_ps(out.c0, _mm_mul_ps(w, _mm_load_ps(BoneColumn<0>(p, bone))));
    out.c1 = _mm_add_ps(out.c1, _mm_mul_ps(w, _mm_load_ps(BoneColumn<1>(p, bone))));
    out.c2 = _mm_add_ps(out.c2, _mm_mul_ps(w, _mm_load_ps(BoneColumn<2>(p, bone))));
    out.c3 = _mm_add_ps(out.c3, _mm_mul_ps(w, _mm_load_ps(BoneColumn<3>(p, bone))));
}

// Weights first, then the indices (BoneInfluence2, BoneInfluence).
template <int Bones> KAVIO_SKIN_STEP Columns Blend(const Palette& p, const uint8_t* influence)
{
    if constexpr (Bones == 1)
        return LoadColumns(p, BoneOffset(influence));
    else
    {
        const uint8_t* indices = influence + Bones * sizeof(float);
        __m128 weights;
        if constexpr (Bones == 4)
            weights = _mm_loadu_ps(reinterpret_cast<const float*>(influence));
        else
            weights = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(influence)));
        const __m128 w0 = KAVIO_SPLAT(weights, 0);
        const size_t bone0 = BoneOffset(indices);
        Columns b{_mm_mul_ps(w0, _mm_load_ps(BoneColumn<0>(p, bone0))), _mm_mul_ps(w0, _mm_load_ps(BoneColumn<1>(p, bone0))),
                  _mm_mul_ps(w0, _mm_load_ps(BoneColumn<2>(p, bone0))), _mm_mul_ps(w0, _mm_load_ps(BoneColumn<3>(p, bone0)))};
        AddWeighted(b, p, BoneOffset(indices + 4), KAVIO_SPLAT(weights, 1));
        if constexpr (Bones == 4)
        {
            AddWeighted(b, p, BoneOffset(indices + 8), KAVIO_SPLAT(weights, 2));
            AddWeighted(b, p, BoneOffset(indices + 12), KAVIO_SPLAT(weights, 3));
        }
        return b;
    }
}

// (c0 x + c2 z) + (c1 y + c3), the order the AVX kernels' halves give.
KAVIO_SKIN_STEP __m128 TransformPoint(const Columns& b, const uint8_t* source)
{
    const __m128 p = Load(source);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(b.c0, KAVIO_SPLAT(p, 0)), _mm_mul_ps(b.c2, KAVIO_SPLAT(p, 2))),
                      _mm_add_ps(_mm_mul_ps(b.c1, KAVIO_SPLAT(p, 1)), b.c3));
}

KAVIO_SKIN_STEP __m128 TransformBonePoint(const Palette& p, size_t bone, const uint8_t* source)
{
    return TransformPoint(LoadColumns(p, bone), source);
}

// Two one-bone points.
struct BonePoints
{
    __m128 first, second;
};

// One form for every source stride (the wide sets read adjacent positions
// their own way).
constexpr bool kAdjacentBonePointPairs = false;

template <bool Adjacent>
KAVIO_SKIN_STEP BonePoints TransformBonePointPair(const Palette& p, size_t first, size_t second, const uint8_t* source,
                                                  size_t sourceStride)
{
    return {TransformBonePoint(p, first, source), TransformBonePoint(p, second, source + sourceStride)};
}

template <bool Packed>
KAVIO_SKIN_STEP void StoreBonePointPair(const BonePoints& points, uint8_t* destination, size_t destinationStride)
{
    StoreLastThreeLanes<Packed>(destination, points.first);
    StoreLastThreeLanes<Packed>(destination + destinationStride, points.second);
}

KAVIO_SKIN_STEP __m128 TransformNormal(const Columns& b, const uint8_t* source)
{
    return TransformDirection(b, Load(source + 12));
}

KAVIO_SKIN_STEP void SkinPositionNormalTangent(const Columns& b, const uint8_t* source, uint8_t* destination)
{
    const __m128 p = TransformPoint(b, source);
    const __m128 n = TransformNormal(b, source);
    const __m128 tangentIn = Load(source + 24);
    const __m128 t = TransformDirection(b, tangentIn);
    const __m128 inverse = _mm_rsqrt_ps(SquaredLengths(n, t));
    const __m128 xyz = ThreeLanes();
    const __m128 tangent =
        _mm_or_ps(_mm_and_ps(_mm_mul_ps(t, KAVIO_SPLAT(inverse, 1)), xyz), _mm_andnot_ps(xyz, tangentIn));
    // In order, each store's fourth lane is overwritten by the next: bytes
    // 0-40 exactly.
    Store(destination, p);
    Store(destination + 12, _mm_mul_ps(n, KAVIO_SPLAT(inverse, 0)));
    Store(destination + 24, tangent);
}

// Two consecutive PN vertices, both normals' lengths taken at once (the same
// bits as one at a time).
template <bool Packed>
KAVIO_SKIN_STEP void SkinPositionNormalPair(const Columns& first, const Columns& second, const uint8_t* source,
                                            size_t sourceStride, uint8_t* destination, size_t destinationStride)
{
    const __m128 p0 = TransformPoint(first, source);
    const __m128 n0 = TransformNormal(first, source);
    const __m128 p1 = TransformPoint(second, source + sourceStride);
    const __m128 n1 = TransformNormal(second, source + sourceStride);
    const __m128 inverse = _mm_rsqrt_ps(SquaredLengths(n0, n1));
    // In order: a normal's store may reach the next position, written after.
    Store(destination, p0);
    StoreLastThreeLanes<Packed>(destination + 12, _mm_mul_ps(n0, KAVIO_SPLAT(inverse, 0)));
    Store(destination + destinationStride, p1);
    StoreLastThreeLanes<Packed>(destination + destinationStride + 12, _mm_mul_ps(n1, KAVIO_SPLAT(inverse, 1)));
}

KAVIO_SKIN_STEP void SkinPositionNormalTangentPair(const Columns& first, const Columns& second, const uint8_t* source,
                                                   size_t sourceStride, uint8_t* destination, size_t destinationStride)
{
    SkinPositionNormalTangent(first, source, destination);
    SkinPositionNormalTangent(second, source + sourceStride, destination + destinationStride);
}

// A pending PNT pair takes 6 of the 16 registers, which the next pair's
// blend and transform need: measured 6% slower, so each pair is stored as
// soon as it is skinned.
constexpr bool kDeferPositionNormalTangentStores = false;

// Two consecutive PN vertices transformed, their normals not yet scaled.
struct PairPointsNormals
{
    __m128 points[2], normals[2];
};

// One form however the sources are read (the wide sets' Broadcasts).
template <bool Broadcasts = false>
KAVIO_SKIN_STEP PairPointsNormals TransformPair(const Columns& first, const Columns& second, const uint8_t* source,
                                                size_t sourceStride)
{
    const uint8_t* next = source + sourceStride;
    return {{TransformPoint(first, source), TransformPoint(second, next)},
            {TransformNormal(first, source), TransformNormal(second, next)}};
}

// Two pairs' inverse normal lengths, each pair's in lanes 0 and 1 of its own.
struct QuadInverse
{
    __m128 front, back;
};

KAVIO_SKIN_STEP QuadInverse InverseLengthsOf(const PairPointsNormals& front, const PairPointsNormals& back)
{
    return {_mm_rsqrt_ps(SquaredLengths(front.normals[0], front.normals[1])),
            _mm_rsqrt_ps(SquaredLengths(back.normals[0], back.normals[1]))};
}

template <bool Packed, int Half>
KAVIO_SKIN_STEP void StoreScaledPair(const PairPointsNormals& v, const QuadInverse& inverses, uint8_t* destination,
                                     size_t destinationStride)
{
    const __m128 inverse = Half == 0 ? inverses.front : inverses.back;
    Store(destination, v.points[0]);
    StoreLastThreeLanes<Packed>(destination + 12, _mm_mul_ps(v.normals[0], KAVIO_SPLAT(inverse, 0)));
    Store(destination + destinationStride, v.points[1]);
    StoreLastThreeLanes<Packed>(destination + destinationStride + 12, _mm_mul_ps(v.normals[1], KAVIO_SPLAT(inverse, 1)));
}

#include "Runtime/Meshes/SkinMeshVectorLoop.inc"
#undef KAVIO_SPLAT
#undef KAVIO_SKIN_STEP
#undef KAVIO_SKIN_TARGET
#undef KAVIO_SKIN_FUSED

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
    if (!HasSkinVectorInstructions(set))
        return nullptr;
    if (set == kSkinVectorAVX2FMA)
        return GetAvx2FmaSkinKernel(row, channels, packed);
    if (set == kSkinVectorAVX)
        return GetAvxSkinKernel(row, channels, packed);
    return SkinSSE2::kKernels[packed][row][channels];
}

} // namespace

// The processor's record counts AVX only where the system also saves the
// wide registers (ProcessorFeatures); a set also needs its kernels built.
bool HasSkinVectorInstructions(SkinVectorInstructions set)
{
    if (set == kSkinVectorSSE2)
        return true;
    const ProcessorFeatures& cpu = GetProcessorFeatures();
    if (set == kSkinVectorAVX2FMA)
        return cpu.avx2 && cpu.fma && GetAvx2FmaSkinKernel(0, kSkinPositions, false) != nullptr;
    return set == kSkinVectorAVX && cpu.avx && GetAvxSkinKernel(0, kSkinPositions, false) != nullptr;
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
    const SkinVectorInstructions set = HasSkinVectorInstructions(kSkinVectorAVX2FMA) ? kSkinVectorAVX2FMA
                                       : HasSkinVectorInstructions(kSkinVectorAVX)    ? kSkinVectorAVX
                                                                                      : kSkinVectorSSE2;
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
