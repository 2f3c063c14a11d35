#pragma once

// A humanoid built the way the avatar builder builds one: a hand-made T-pose
// of the 24 body bones (and optionally the 30 finger bones) under a root,
// every rotation identity, standing on y = 0, facing +z with its left side
// toward -x; then the human constant through the fixed order of the human
// builders. Options drop the chest or the neck, scale the proportions and give every
// node a rotation of its own in the T-pose (positions stay).

#include <cmath>
#include <vector>

#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Animator/Core/Human.h"

namespace human_rig
{
using namespace human;

// T-pose positions of the body bones (metres).
inline float4 BodyPosition(int bone)
{
    static const float kPositions[kBoneCount][3] = {
        {0, 1.0f, 0},           // Hips
        {-0.1f, 0.95f, 0},      // LeftUpperLeg
        {0.1f, 0.95f, 0},       // RightUpperLeg
        {-0.1f, 0.5f, 0},       // LeftLowerLeg
        {0.1f, 0.5f, 0},        // RightLowerLeg
        {-0.1f, 0.1f, 0},       // LeftFoot
        {0.1f, 0.1f, 0},        // RightFoot
        {0, 1.1f, 0},           // Spine
        {0, 1.3f, 0},           // Chest
        {0, 1.5f, 0},           // Neck
        {0, 1.6f, 0},           // Head
        {-0.05f, 1.45f, 0},     // LeftShoulder
        {0.05f, 1.45f, 0},      // RightShoulder
        {-0.2f, 1.45f, 0},      // LeftUpperArm
        {0.2f, 1.45f, 0},       // RightUpperArm
        {-0.5f, 1.45f, 0},      // LeftLowerArm
        {0.5f, 1.45f, 0},       // RightLowerArm
        {-0.75f, 1.45f, 0},     // LeftHand
        {0.75f, 1.45f, 0},      // RightHand
        {-0.1f, 0.02f, 0.12f},  // LeftToes
        {0.1f, 0.02f, 0.12f},   // RightToes
        {-0.03f, 1.65f, 0.08f}, // LeftEye
        {0.03f, 1.65f, 0.08f},  // RightEye
        {0, 1.58f, 0.05f},      // Jaw
    };
    return float4(kPositions[bone][0], kPositions[bone][1], kPositions[bone][2], 0.0f);
}

// Finger bone i of the left hand (0-14), relative to the hand; the right hand
// mirrors x.
inline float4 FingerOffset(int fingerBone)
{
    const int finger = fingerBone / 3, phalanx = fingerBone % 3;
    const float along = -0.06f - 0.03f * float(phalanx);
    if (finger == 0)
        return float4(-0.02f - 0.025f * float(phalanx), -0.01f, 0.03f + 0.015f * float(phalanx), 0.0f);
    return float4(along, 0.0f, 0.03f - 0.02f * float(finger - 1), 0.0f);
}

struct Options
{
    bool chest = true;
    bool neck = true;
    bool fingers = false;
    float scale = 1.0f;
    bool rotatedNodes = false; // every node carries its own T-pose rotation
};

struct Rig
{
    ChainedBlockAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* reference = nullptr; // local reference pose (set by BuildHumanAxes)
    SkeletonPose* global = nullptr;    // the T-pose, global
    Human* human = nullptr;
    std::vector<int> boneNode; // human bone 0-53 -> node, -1 when absent
};

inline UInt32 BoneId(int bone)
{
    return 1000u + UInt32(bone);
}

inline int FingerParent(int bone)
{
    const bool left = bone < kRightFingerBoneStart;
    const int fingerBone = bone - (left ? kLeftFingerBoneStart : kRightFingerBoneStart);
    if (fingerBone % 3 == 0)
        return left ? kLeftHand : kRightHand;
    return bone - 1;
}

// Builds the rig; nodes are the root, then the present bones in bone order.
inline void Build(Rig& rig, const Options& options = Options())
{
    std::vector<int> bones;
    for (int bone = 0; bone < (options.fingers ? int(kAllBoneCount) : int(kBoneCount)); ++bone)
        if ((options.chest || bone != kChest) && (options.neck || bone != kNeck))
            bones.push_back(bone);
    rig.boneNode.assign(kAllBoneCount, -1);
    for (size_t i = 0; i < bones.size(); ++i)
        rig.boneNode[size_t(bones[i])] = int(i) + 1;
    const UInt32 count = UInt32(bones.size()) + 1;

    BlobAllocator& allocator = rig.allocator;
    rig.skeleton = CreateSkeleton(count, count - 1, allocator);
    Skeleton& s = *rig.skeleton;
    s.m_ID[0] = 1u;
    s.m_Node[0].m_ParentId = -1;
    for (size_t i = 0; i < bones.size(); ++i)
    {
        const int bone = bones[i];
        int parent = bone < kBoneCount ? HumanBoneParent(bone) : FingerParent(bone);
        while (parent >= 0 && rig.boneNode[size_t(parent)] < 0)
            parent = HumanBoneParent(parent); // a missing chest or neck hands its children on
        Node& node = s.m_Node[i + 1];
        node.m_ParentId = parent >= 0 ? rig.boneNode[size_t(parent)] : 0;
        node.m_AxesId = SInt32(i);
        s.m_ID[i + 1] = BoneId(bone);
    }
    rig.reference = CreateSkeletonPose(s, allocator);
    rig.global = CreateSkeletonPose(s, allocator);
    for (size_t i = 0; i < bones.size(); ++i)
    {
        const int bone = bones[i];
        float4 p;
        if (bone < kBoneCount)
            p = BodyPosition(bone);
        else
        {
            const bool left = bone < kRightFingerBoneStart;
            float4 offset = FingerOffset(bone - (left ? kLeftFingerBoneStart : kRightFingerBoneStart));
            if (!left)
                offset.x = -offset.x;
            p = BodyPosition(left ? kLeftHand : kRightHand) + offset;
        }
        xform& x = rig.global->m_X[i + 1];
        x.t = p * options.scale;
        if (options.rotatedNodes)
        {
            const float angle = 0.3f + 0.17f * float(i);
            const float4 axis = Normalize(float4(std::sin(angle), 1.0f, std::cos(2.0f * angle), 0.0f));
            const float half = 0.5f * angle;
            x.q = QuatNormalize(
                float4(axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half)));
        }
    }

    // The builder's order.
    rig.human = CreateHuman(s, *rig.reference, 0, s.m_AxesCount, allocator);
    Human& h = *rig.human;
    if (options.fingers)
    {
        h.m_LeftHand.Set(CreateHand(allocator));
        h.m_RightHand.Set(CreateHand(allocator));
        h.m_HasLeftHand = h.m_HasRightHand = true;
    }
    for (int bone = 0; bone < kBoneCount; ++bone)
        h.m_HumanBoneIndex[bone] = FindNodeById(s, BoneId(bone));
    if (options.fingers)
        for (int i = 0; i < kFingerBoneCount; ++i)
        {
            h.m_LeftHand->m_HandBoneIndex[i] = FindNodeById(s, BoneId(kLeftFingerBoneStart + i));
            h.m_RightHand->m_HandBoneIndex[i] = FindNodeById(s, BoneId(kRightFingerBoneStart + i));
        }
    CopyPoseById(s, *rig.global, s, *rig.reference);
    rig.reference->m_X[0] = rig.global->m_X[0];
    FoldMissingBoneMass(h);
    BuildHumanAxes(h, *rig.global);
    BuildHumanColliders(h, *rig.global);
    if (options.fingers)
    {
        BuildHandAxes(*h.m_LeftHand, *rig.global, s, true);
        BuildHandAxes(*h.m_RightHand, *rig.global, s, false);
    }
}
} // namespace human_rig
