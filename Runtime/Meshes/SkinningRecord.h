#pragma once

// SkinningRecord: one skinned mesh renderer's work for one frame, filled on
// the main thread by the renderer and consumed by the skinning job
// (SkinMesh.h) on a worker thread, the render thread or, when baking, the
// main thread. The record points into the mesh's data (source vertices,
// influences, blend shapes), which the mesh keeps unchanged until the
// device's CPU fence recorded on it has passed; it owns only its matrix block.

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"

struct BlendShapeData;
class GpuSkinner;

struct SkinningRecord
{
    int bonesPerVertex = 0; // 1, 2 or 4; anything else skins nothing
    // int32 bone index (1 bone), BoneInfluence2 (2) or BoneInfluence (4) a vertex.
    const void* influences = nullptr;
    int boneCount = 0;
    const void* sourceVertices = nullptr;
    void* destinationVertices = nullptr;
    int sourceStride = 0;
    int destinationStride = 0;
    int normalOffset = 0;
    int tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    int vertexCount = 0;
    // The owned block: boneCount matrices (64 bytes each, 64-byte aligned),
    // then one weight a active blend-shape channel.
    void* matrixBlock = nullptr;
    Matrix4x4f* skinningMatrices = nullptr;
    float* blendWeights = nullptr;
    int activeBlendShapeCount = 0;
    const BlendShapeData* blendShapeData = nullptr;
    bool gpu = false;
    GpuSkinner* gpuSkinner = nullptr;

    // Makes the block for boneCount and activeBlendShapeCount (nothing when
    // both are 0); a block made before is released first.
    void AllocateBuffers();
    void ReleaseBuffers();
};
