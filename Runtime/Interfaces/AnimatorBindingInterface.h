#pragma once

// Owner: the animator (class 95) module. Skinned mesh renderers without bone
// transforms of their own take their bones from the skeleton of the nearest
// animator: they map the mesh's bone name hashes to skeleton nodes once, then
// every frame either ask for the nodes' world matrices or hand the animator
// a job that writes the skinning matrices from its skeleton pose.
//
// Absent: the module registry's slot (GetAnimatorBindingInterface in
// Runtime/Core/Objects/ModuleRegistry.h) answers null and no renderer binds
// to an animator. Mapping, the pose and the world matrices are asked on the
// main thread; RunSkinningJob runs on a worker thread, one job per renderer
// in one job group, each writing only its own matrices.

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"

class Object;

// One renderer's bone job: the skinning matrices root x pose(node) x bind
// pose for every bone, from the animator's skeleton pose.
struct AnimatorSkinningJob
{
    const void* skeletonPose = nullptr;     // the animator's handle
    const int32_t* skeletonIndices = nullptr; // a skeleton node a bone
    Matrix4x4f rootMatrix;
    int boneCount = 0;
    const Matrix4x4f* bindPoses = nullptr;
    Matrix4x4f* skinningMatrices = nullptr; // the renderer's record, 64-byte aligned
};

class AnimatorBindingInterface
{
public:
    virtual ~AnimatorBindingInterface() = default;
    // The animator's current skeleton pose, null when it has none (then the
    // renderer asks for world matrices instead).
    virtual const void* GetSkeletonPose(Object& animator) = 0;
    // World matrices of the skeleton nodes at the indices; false when the
    // animator cannot answer.
    virtual bool GetBoneWorldMatrices(Object& animator, const int32_t* skeletonIndices, int count,
                                      Matrix4x4f* outMatrices) = 0;
    // Turns one job into skinning matrices (any worker thread).
    virtual void RunSkinningJob(AnimatorSkinningJob& job) = 0;
    // The skeleton node of each bone name hash; false when a hash has none.
    virtual bool MapBoneNameHashes(Object& animator, const uint32_t* hashes, int count, int32_t* outIndices) = 0;
};
