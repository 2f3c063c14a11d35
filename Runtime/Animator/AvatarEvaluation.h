#pragma once

// The avatar-level steps of one animator's evaluation, after its controller
// evaluation (ControllerEvaluation.h): the root motion accumulated into the
// avatar's root, the human pose placed on the skeleton for inverse
// kinematics (feet held still where they should not slide, feet spaced),
// the IK pass, and the human skeleton written into the avatar's skeleton
// pose. Avatars without a human take their skeleton pose from the generic
// values, and a root-motion bone's values lose the motion the root takes
// out of them.
//
// Each step runs in its animator's job and writes only that animator's
// records; the avatar constant is read-only. Nothing allocates but the
// creation functions, which size every record from the avatar.

#include "Runtime/Animator/ControllerEvaluation.h"

void ApplyRootMotionToAvatar(const AvatarConstant& avatar, const AvatarInput& input, const AvatarOutput& output,
                             AvatarMemory& memory, AvatarWorkspace& workspace);
void PrepareHumanIK(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                    AvatarMemory& memory, AvatarWorkspace& workspace, UInt32 layerCount);
void StabilizeFoot(bool left, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                   AvatarWorkspace& workspace, AvatarOutput& output);
void RunIKPass(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
               AvatarWorkspace& workspace, bool enabled);
void HumanPoseToSkeletonPose(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                             AvatarMemory& memory, AvatarWorkspace& workspace);

// Each node's transform from the values its indices name, from the default
// pose where an index is -1; nodes flagged in `skip` (or none) and, with
// `skipRoot`, node 0 stay as they are.
void ValuesToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                          const SkeletonValueIndices& indices, SkeletonPose& pose, const bool* skip, bool skipRoot);
// The reverse: each node's transform into the values its indices name.
void SkeletonPoseToValues(UInt32 nodeCount, const SkeletonPose& pose, const SkeletonValueIndices& indices,
                          ValueArray& values);
// The root-motion chain of the clip's values, of the start values and of the
// stop values (either may be null) re-expressed below the clip's motion,
// motion start and motion stop: the values then move the bone without the
// motion the root takes. `indices` are those of the root-motion skeleton's
// nodes; the avatar workspace's two root-motion poses are the scratch.
void RootMotionBoneToValues(const AvatarConstant& avatar, const SkeletonValueIndices& indices,
                            const MotionOutput& motion, ValueArray* start, ValueArray* stop, ValueArray& values,
                            SkeletonPose& localScratch, SkeletonPose& globalScratch);

// Creation (records and arrays through the allocator; the destroy functions
// accept null and free in reverse). The poses and motion records exist only
// where the avatar needs them: human poses for a humanoid, motion for a
// humanoid or a root-motion bone, root-motion poses for a root-motion bone
// without a human.
AvatarMemory* CreateAvatarMemory(BlobAllocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, BlobAllocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, BlobAllocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, BlobAllocator& allocator);
// `values`: the generic values' layout (none: no values record).
AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, const ValueArrayConstant* values,
                                 BlobAllocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, BlobAllocator& allocator);
