#pragma once

// The root of an avatar's blob: the character's whole transform hierarchy as
// a skeleton with its poses and name ids, the human rig and the index maps
// between the avatar skeleton and the human skeleton, or, for a generic
// character, a root-motion chain.
//
// Stored form: "AvatarConstant" version 3. Older data is upgraded by the
// safe reader: version 1 gains the root-motion skeleton (a copy of the
// avatar skeleton, its pose and an identity map) when it names a root-motion
// bone; version 2 and older gains the reverse index map of a human avatar.
// The stored names "m_Skeleton" and "m_SkeletonPose" are read as
// "m_AvatarSkeleton" and "m_AvatarSkeletonPose" once
// RegisterAvatarConstantFieldRenames has run.
//
// Loaded data is checked once, after every reading kind and the upgrade:
// each skeleton's parents come before their children (node 0 the only root)
// and its axes ids lie within its axes; every pose holds a transform per node
// of its skeleton; the name ids, the human bone, hand-bone and collider
// indices and the entries of the index maps lie within what they index; a
// human maps its required bones and carries one reverse entry per avatar
// node. Data that fails is dropped with an error (the constant is left
// empty: no skeleton, no human), so no later pass reads outside it.

#include <string>
#include <type_traits>

#include "Runtime/Animator/Core/Human.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

struct AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    UInt32 m_SkeletonNameIDCount = 0;
    OffsetPtr<UInt32> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    UInt32 m_HumanSkeletonIndexCount = 0;
    OffsetPtr<SInt32> m_HumanSkeletonIndexArray;
    UInt32 m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<SInt32> m_HumanSkeletonReverseIndexArray;
    SInt32 m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    UInt32 m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<SInt32> m_RootMotionSkeletonIndexArray;

    enum
    {
        kCurrentVersion = 3
    };

    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A human avatar has a Human whose skeleton has at least one node.
bool IsHumanAvatar(const AvatarConstant& constant);

// Empty when the constant keeps every invariant above; else what breaks.
std::string CheckAvatarConstant(const AvatarConstant& constant);
// The upgrade of data stored as `storedVersion`, then the check; failing data
// is dropped with an error. False when dropped.
bool AvatarConstantAfterRead(AvatarConstant& constant, BlobAllocator* allocator, int storedVersion);
// Every reference null, every count 0, no root-motion bone.
void ClearAvatarConstant(AvatarConstant& constant);

// A constant from its parts (null parts allowed; the root-motion pose and the
// name ids are the caller's to set afterwards): the human index maps with a
// human, the root-motion map without one when a root-motion node is given.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int rootMotionIndex,
                                     const xform& rootMotionX, BlobAllocator& allocator);

// The renames of older stored field names (animator class initialisation).
void RegisterAvatarConstantFieldRenames();

template <class TransferFunction> void AvatarConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kCurrentVersion);
    transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
    transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
    transfer.Transfer(m_DefaultPose, "m_DefaultPose");
    TransferBlobOnly(transfer, m_SkeletonNameIDCount, "m_SkeletonNameIDCount");
    TransferBlobArray(transfer, m_SkeletonNameIDArray, m_SkeletonNameIDCount, "m_SkeletonNameIDArray");
    transfer.Transfer(m_Human, "m_Human");
    TransferBlobOnly(transfer, m_HumanSkeletonIndexCount, "m_HumanSkeletonIndexCount");
    TransferBlobArray(transfer, m_HumanSkeletonIndexArray, m_HumanSkeletonIndexCount, "m_HumanSkeletonIndexArray");
    TransferBlobOnly(transfer, m_HumanSkeletonReverseIndexCount, "m_HumanSkeletonReverseIndexCount");
    TransferBlobArray(transfer, m_HumanSkeletonReverseIndexArray, m_HumanSkeletonReverseIndexCount,
                      "m_HumanSkeletonReverseIndexArray");
    transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
    transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
    transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
    TransferBlobOnly(transfer, m_RootMotionSkeletonIndexCount, "m_RootMotionSkeletonIndexCount");
    TransferBlobArray(transfer, m_RootMotionSkeletonIndexArray, m_RootMotionSkeletonIndexCount,
                      "m_RootMotionSkeletonIndexArray");
    transfer.Align();

    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        const int stored = transfer.IsVersionSmallerOrEqual(1) ? 1 : transfer.IsVersionSmallerOrEqual(2) ? 2 : 3;
        AvatarConstantAfterRead(*this, GetTransferBlobAllocator(transfer), stored);
    }
    else if constexpr (IsStreamedBinaryRead<TransferFunction>::value)
        AvatarConstantAfterRead(*this, GetTransferBlobAllocator(transfer), kCurrentVersion);
}
