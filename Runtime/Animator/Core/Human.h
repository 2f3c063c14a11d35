#pragma once

// The human rig: the records of a humanoid (Human, Hand, Handle, Collider),
// the muscle space that turns normalized muscle values into joint rotations
// and back, the operations on whole human poses, the body frame (centre of
// mass and body orientation), retargeting a human pose onto the human
// skeleton, the fingers, and the builders that make a Human and its hands
// from a reference (T) pose.
//
// Muscles: each joint has Axes {pre-rotation, post-rotation, signs, limits,
// length, type}; a muscle value of -1 reaches the axis' minimum, +1 its
// maximum, and the three angles become a rotation through their half-angle
// tangents (a rational approximation). A muscle value that is not a finite
// number counts as 0. Inside the runtime a human pose's root and goal
// positions are divided by the human's m_Scale (the height of the reference
// centre of mass).
//
// Everything here is plain functions over blob records and caller-owned
// poses; nothing allocates except the Create operations. A Human is shared
// read-only by every animator that uses it.

#include "Runtime/Animator/Core/HumanPose.h"
#include "Runtime/Animator/Core/HumanPoseMask.h"
#include "Runtime/Animator/Core/HumanTables.h"
#include "Runtime/Animator/Core/Skeleton.h"

struct Hand
{
    SInt32 m_HandBoneIndex[human::kFingerBoneCount];

    Hand()
    {
        for (SInt32& index : m_HandBoneIndex)
            index = -1;
    }

    static const char* GetTypeString() { return "Hand"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferStaticArray(transfer, m_HandBoneIndex, "m_HandBoneIndex");
    }
};

struct Handle
{
    xform m_X;
    UInt32 m_ParentHumanIndex = 0xFFFFFFFFu;
    UInt32 m_ID = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "Handle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(m_ID, "m_ID");
    }
};

namespace human
{
// A collision volume on a human bone. Before the collider setup writes them,
// motion types and limits are 0. In this namespace because the physics
// component is the engine's global Collider: one name for both would make
// their inline members (the Transfer instances) one symbol.
struct Collider
{
    xform m_X;
    UInt32 m_Type = 1;
    UInt32 m_XMotionType = 0;
    UInt32 m_YMotionType = 0;
    UInt32 m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;

    static const char* GetTypeString() { return "Collider"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_XMotionType, "m_XMotionType");
        transfer.Transfer(m_YMotionType, "m_YMotionType");
        transfer.Transfer(m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};
} // namespace human

// The mass table divided by its sum.
float NormalizedHumanBoneMass(int bone);

struct Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    UInt32 m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    UInt32 m_ColliderCount = 0;
    OffsetPtr<human::Collider> m_ColliderArray;
    SInt32 m_HumanBoneIndex[human::kBoneCount];
    float m_HumanBoneMass[human::kBoneCount];
    SInt32 m_ColliderIndex[human::kBoneCount];
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;

    Human()
    {
        for (int i = 0; i < human::kBoneCount; ++i)
        {
            m_HumanBoneIndex[i] = -1;
            m_HumanBoneMass[i] = NormalizedHumanBoneMass(i);
            m_ColliderIndex[i] = -1;
        }
    }

    static const char* GetTypeString() { return "Human"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
        transfer.Transfer(m_LeftHand, "m_LeftHand");
        transfer.Transfer(m_RightHand, "m_RightHand");
        TransferBlobOnly(transfer, m_HandlesCount, "m_HandlesCount");
        TransferBlobArray(transfer, m_Handles, m_HandlesCount, "m_Handles");
        TransferBlobOnly(transfer, m_ColliderCount, "m_ColliderCount");
        TransferBlobArray(transfer, m_ColliderArray, m_ColliderCount, "m_ColliderArray");
        TransferStaticArray(transfer, m_HumanBoneIndex, "m_HumanBoneIndex");
        TransferStaticArray(transfer, m_HumanBoneMass, "m_HumanBoneMass");
        TransferStaticArray(transfer, m_ColliderIndex, "m_ColliderIndex");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        transfer.Align();
    }
};

// ---------------------------------------------------------------------------
// Muscle space of one joint.

float4 LimitProject(const Limit& limit, const float4& muscles);
float4 LimitUnproject(const Limit& limit, const float4& angles);
float4 HalfTan(const float4& angles);
float4 TwoAtan(const float4& tangents);
float4 ZYRollToQuat(const float4& t);
float4 RollZYToQuat(const float4& t);
float4 QuatToZYRoll(const float4& q);
float4 QuatToRollZY(const float4& q);
float4 MusclesToRotation(const Axes& axes, const float4& muscles);
float4 RotationToMuscles(const Axes& axes, const float4& rotation);
// The node's axes, or null for a node without (or outside the skeleton).
const Axes* FindNodeAxes(const Skeleton& skeleton, int node);
// Through the node's axes, or the plain tangent form for a node without.
float4 NodeMuscles(const Skeleton& skeleton, const SkeletonPose& local, int node);
void SetNodeMuscles(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int node);
void RestoreBoneAxis(const Skeleton& skeleton, const float4& oldRotation, float4& newRotation, int node);

// ---------------------------------------------------------------------------
// The human body.

float4 BoneMassPoint(const Human& human, const SkeletonPose& global, int bone);
float4 BodyCenter(const Human& human, const SkeletonPose& global);
float4 BodyOrientation(const Human& human, const SkeletonPose& global);
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose);
void MusclesToSkeleton(const Human& human, const HumanPose& pose, SkeletonPose& local);
// Retargets the normalized pose A (goals from B when given, and B's muscles
// shown on A's body placement) onto the human skeleton; `work` receives the
// pose in avatar space, ready for IK.
void HumanPoseToSkeleton(const Human& human, const HumanPose& a, const HumanPose* b, const xform& avatarX,
                         HumanPose& work, SkeletonPose& local, SkeletonPose& global);
void TwistBone(const Human& human, SkeletonPose& local, SkeletonPose& global, int bone, int childBone, float factor);
void ApplyTwist(const Human& human, SkeletonPose& local, SkeletonPose& global);
float FootBottomHeight(const Human& human, bool left);
// The bone's axes, or the default Axes for a missing bone or a node without.
Axes HumanBoneAxes(const Human& human, int bone);
int HumanBoneNode(const Human& human, int bone);

// ---------------------------------------------------------------------------
// Human poses (in place; caller-owned records).

enum
{
    kMaskRootBit = 0,
    kMaskFirstMuscleBit = 1,
    kMaskFirstGoalBit = 53,
    kMaskLeftHandBit = 57,
    kMaskRightHandBit = 58
};

HumanPoseMask FullHumanPoseMask();
bool MaskHasBothLegs(const HumanPoseMask& mask);

void HumanPoseInit(HumanPose& pose);
void HumanPoseReset(HumanPose& pose);
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly = false);
void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& out, const HumanPose& in, float weight);
void HumanPoseMirror(HumanPose& pose);
void HumanPoseBlend(HumanPose& out, const HumanPose* const* poses, const float* weights, int count);
void HumanPoseLerpMasked(HumanPose& dst, const HumanPose& src, float weight, const HumanPoseMask& mask);
void HumanPoseAddMasked(HumanPose& dst, const HumanPose& src, float weight, const HumanPoseMask& mask);

// ---------------------------------------------------------------------------
// Hands.

void HandPoseInit(HandPose& pose);
void HandPoseCopyFingers(const HandPose& source, HandPose& destination);
void HandPoseToSkeleton(const Hand& hand, const Skeleton& skeleton, const HandPose& pose, SkeletonPose& local);

// ---------------------------------------------------------------------------
// Building (the builder calls these in this order: CreateHuman, CreateHand
// per present hand, bone and finger indices, settings, the reference pose,
// FoldMissingBoneMass, BuildHumanAxes, BuildHumanColliders, BuildHandAxes
// left then right).

Human* CreateHuman(Skeleton& skeleton, SkeletonPose& referencePose, UInt32 handleCount, UInt32 colliderCount,
                   BlobAllocator& allocator);
Hand* CreateHand(BlobAllocator& allocator);
void FoldMissingBoneMass(Human& human);
void BuildHumanAxes(Human& human, const SkeletonPose& globalReference);
void BuildNodeAxes(Skeleton& skeleton, const SkeletonPose& global, const JointDefaults& record, int node, int childNode,
                   bool asIs, float factor);
void BuildHandAxes(const Hand& hand, const SkeletonPose& global, Skeleton& skeleton, bool left);
void BuildHumanColliders(Human& human, const SkeletonPose& globalReference);
