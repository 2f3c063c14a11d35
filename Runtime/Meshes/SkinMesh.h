#pragma once

// CPU skinning: the job body that turns one SkinningRecord into deformed
// vertices (blend shapes first, then bones), the two kernel families it
// chooses from, and the small vertex-math operations that live beside them.
//
// The kernels read the record's source and write only the skinned
// components of each destination vertex: 12 bytes (position), 24 (and the
// normal) or 40 (and the tangent, whose w is copied). Bytes after them are
// left as they were. Inputs are trusted: the renderer has checked the bone
// indices against the bone count and the influences against the vertex
// count before it made the record. Any thread; each call touches only its
// record's destination and its own temporaries.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/SkinningRecord.h"

// The job-scheduler entry and the body it runs.
void SkinMeshJob(SkinningRecord& record);
void SkinMesh(SkinningRecord& record);

// The vector family (SSE2, or the widest of AVX and AVX2 + FMA the processor
// has): false when it
// cannot skin the record (no SSE2, tangents without normals, a stream other
// than position at 0, normal at 12 and tangent at 24, or bones per vertex
// other than 1, 2 or 4 — nothing is written then).
bool SkinMeshVector(SkinningRecord& record);
// The scalar family and reference: every layout the record describes.
void SkinMeshScalar(SkinningRecord& record);

// The arguments every kernel takes. The scalar kernels also read the
// normal and tangent offsets; the vector kernels assume 12 and 24.
struct SkinKernelArguments
{
    const void* source;
    void* destination;
    int vertexCount;
    const Matrix4x4f* matrices;
    const void* influences;
    int sourceStride;
    int destinationStride;
    int normalOffset;
    int tangentOffset;
};

enum SkinKernelChannels
{
    kSkinPositions = 0,
    kSkinPositionsNormals = 1,
    kSkinPositionsNormalsTangents = 2
};
// The row of a family's kernel table for 1, 2 or 4 bones per vertex; -1 for
// any other count (which skins nothing).
constexpr int SkinKernelRow(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
}
// Bytes of one vertex's influence record in each row.
constexpr int kSkinInfluenceSizes[3] = {4, 16, 32};
// Bytes a kernel writes a vertex, by channels.
constexpr int kSkinComponentBytes[3] = {12, 24, 40};

// What a record asks of a kernel: the channels it skins (tangents without
// normals skin positions only) and the arguments.
inline SkinKernelChannels GetSkinKernelChannels(const SkinningRecord& record)
{
    return record.hasNormals ? (record.hasTangents ? kSkinPositionsNormalsTangents : kSkinPositionsNormals)
                             : kSkinPositions;
}
inline SkinKernelArguments GetSkinKernelArguments(const SkinningRecord& record)
{
    return {record.sourceVertices, record.destinationVertices, record.vertexCount, record.skinningMatrices,
            record.influences, record.sourceStride, record.destinationStride, record.normalOffset,
            record.tangentOffset};
}

// Runs one member of a family directly (bones 1, 2 or 4; the benchmarks and
// the tests that compare the families use them). The vector family runs the
// widest instruction set present.
void RunScalarSkinKernel(int bonesPerVertex, SkinKernelChannels channels, const SkinKernelArguments& arguments);
bool RunVectorSkinKernel(int bonesPerVertex, SkinKernelChannels channels, const SkinKernelArguments& arguments);

// The vector family's instruction sets, the widest one present chosen at run
// time where the processor and the system support it, SSE2 the fallback.
// SSE2 and AVX write the same bytes; AVX blends the bone matrices on 8-lane
// registers. AVX2 + FMA does AVX's steps with fused multiply-adds: its
// results differ from theirs by a rounding, within the scalar family's
// tolerances.
enum SkinVectorInstructions
{
    kSkinVectorSSE2,
    kSkinVectorAVX,
    kSkinVectorAVX2FMA
};
bool HasSkinVectorInstructions(SkinVectorInstructions set);
// RunVectorSkinKernel with the given set; false (nothing written) when the
// processor lacks it.
bool RunVectorSkinKernelWith(SkinVectorInstructions set, int bonesPerVertex, SkinKernelChannels channels,
                             const SkinKernelArguments& arguments);

// 1 / sqrt(x) for x != 0, else x.
float SafeInverseSqrt(float x);
// v / |v|; a zero vector stays zero.
Vector3f NormalizeZeroSafe(const Vector3f& v);
void FillStridedVector3(void* destination, int stride, int count, const Vector3f& value);
// Area-weighted vertex normals of the triangles (three int32 indices each):
// every normal starts at zero, each face's unnormalised cross product is
// added to its three vertices, then each non-zero sum is normalised. A
// triangle that names a vertex at or past the vertex count is skipped.
void CalculateVertexNormals(const void* positions, int positionStride, const int32_t* triangles, int vertexCount,
                            int triangleCount, void* normals, int normalStride);
bool Vector4fNotEqual(const Vector4f& a, const Vector4f& b);
