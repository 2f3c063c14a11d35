/*
 * Builds, upgrades and validates the constant data of an avatar, whose parts hang off one
 * AvatarConstant through offset pointers. Loaded data passes through AvatarConstantAfterRead,
 * which first adds what older versions lack, then checks the result and empties the constant if a
 * rule is broken. The checking helpers share one convention: an empty string means no fault, any
 * other string describes the first one found. Avatars made in code go through CreateAvatarConstant
 * instead, which fills in the index maps but does not run the check.
 */
#include "Runtime/Animator/Core/AvatarConstant.h"

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

using namespace human;

namespace
{
UInt32 NodeCount(const OffsetPtr<Skeleton>& skeleton)
{
    return skeleton.IsNull() ? 0 : skeleton->m_Count;
}

// A null skeleton passes, since it is optional here; callers that need nodes test the count
// themselves. The storage tests must come before the loop, which reads the node array without
// looking at its pointer again.
std::string CheckSkeleton(const Skeleton* skeleton, const char* what)
{
    if (!skeleton)
        return std::string();
    if (skeleton->m_Count > 0 && (skeleton->m_Node.IsNull() || skeleton->m_ID.IsNull()))
        return Format("the %s has %u nodes without node or id storage", what, skeleton->m_Count);
    if (skeleton->m_AxesCount > 0 && skeleton->m_AxesArray.IsNull())
        return Format("the %s has %u axes without storage", what, skeleton->m_AxesCount);
    for (UInt32 i = 0; i < skeleton->m_Count; ++i)
    {
        const Node& node = skeleton->m_Node[i];
        // Passes that walk nodes in index order rely on a parent being finished before its
        // children. Node 3 may therefore name parent 0, 1 or 2; naming 3, 7 or -1 is refused, and
        // only node 0 may have -1.
        const bool parentFine = i == 0 ? node.m_ParentId == -1 : node.m_ParentId >= 0 && UInt32(node.m_ParentId) < i;
        if (!parentFine)
            return Format("node %u of the %s has parent %d, which does not come before it", i, what, node.m_ParentId);
        // -1 means the node has no axes. The sign is tested before the cast because a negative id
        // turned into UInt32 would become a huge number.
        if (node.m_AxesId < -1 || (node.m_AxesId >= 0 && UInt32(node.m_AxesId) >= skeleton->m_AxesCount))
            return Format("node %u of the %s names axes %d of %u", i, what, node.m_AxesId, skeleton->m_AxesCount);
    }
    return std::string();
}

// A null pose or one without storage counts as holding zero transforms, so it passes only for a
// skeleton without nodes. A pose with more transforms than nodes is accepted.
std::string CheckPose(const SkeletonPose* pose, UInt32 nodeCount, const char* what)
{
    const UInt32 count = pose && !pose->m_X.IsNull() ? pose->m_Count : 0;
    if (count < nodeCount)
        return Format("the %s holds %u transforms for %u nodes", what, count, nodeCount);
    return std::string();
}

// -1 stands for "no entry" and is accepted; everything else must lie in 0 to limit - 1. With a
// limit of 0 only -1 passes, and with a count of 0 the pointer is not read, so it may be null.
std::string CheckIndices(const SInt32* indices, UInt32 count, UInt32 limit, const char* what)
{
    for (UInt32 i = 0; i < count; ++i)
        if (indices[i] < -1 || (indices[i] >= 0 && UInt32(indices[i]) >= limit))
            return Format("entry %u of the %s is %d, outside 0-%d", i, what, indices[i], int(limit) - 1);
    return std::string();
}

std::string CheckHuman(const Human& human, UInt32 avatarNodes)
{
    (void)avatarNodes;
    const Skeleton* skeleton = human.m_Skeleton.Get();
    std::string error = CheckSkeleton(skeleton, "human skeleton");
    if (!error.empty())
        return error;
    const UInt32 nodes = skeleton ? skeleton->m_Count : 0;
    // A human without nodes counts as no human at all, matching IsHumanAvatar, so its bone tables
    // are not examined.
    if (nodes == 0)
        return std::string();
    if (!(error = CheckPose(human.m_SkeletonPose.Get(), nodes, "human reference pose")).empty())
        return error;
    if (!(error = CheckIndices(human.m_HumanBoneIndex, kBoneCount, nodes, "human bone index")).empty())
        return error;
    // The range check above lets -1 through for every bone, so required bones need this second
    // pass to be sure they have a node.
    for (int bone = 0; bone < kBoneCount; ++bone)
        if (IsRequiredBone(bone) && human.m_HumanBoneIndex[bone] < 0)
            return Format("the required bone %s is not mapped", HumanBoneName(bone));
    // Either hand may be missing. When present, its finger bones index the human skeleton, not a
    // skeleton of their own.
    for (const OffsetPtr<Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
        if (!hand->IsNull())
            if (!(error = CheckIndices((*hand)->m_HandBoneIndex, kFingerBoneCount, nodes, "hand bone index")).empty())
                return error;
    // Without collider storage the limit becomes 0, so any bone that still names a collider is
    // refused.
    const UInt32 colliders = human.m_ColliderArray.IsNull() ? 0 : human.m_ColliderCount;
    if (!(error = CheckIndices(human.m_ColliderIndex, kBoneCount, colliders, "collider index")).empty())
        return error;
    if (human.m_HandlesCount > 0 && human.m_Handles.IsNull())
        return "the human has handles without storage";
    return std::string();
}

// Gives version 1 data its own root-motion skeleton, copied from the avatar skeleton. Everything
// is allocated before the first reference is set, so a failed allocation leaves the constant as it
// was rather than half upgraded.
void UpgradeRootMotion(AvatarConstant& constant, BlobAllocator& allocator)
{
    const Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    const SkeletonPose* avatarPose = constant.m_AvatarSkeletonPose.Get();
    if (!avatar || constant.m_RootMotionBoneIndex == -1)
        return;
    Skeleton* skeleton = CreateSkeleton(avatar->m_Count, avatar->m_AxesCount, allocator);
    if (!skeleton)
        return;
    CopySkeleton(*avatar, *skeleton);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    SInt32* indices = NewBlobArray<SInt32>(allocator, avatar->m_Count);
    if (!pose || (avatar->m_Count && !indices))
        return;
    if (avatarPose)
        CopyPose(*avatarPose, *pose);
    // The copy has the same nodes in the same order, so each one maps to itself: entry 5 holds 5.
    for (UInt32 i = 0; i < avatar->m_Count; ++i)
        indices[i] = SInt32(i);
    constant.m_RootMotionSkeleton.Set(skeleton);
    constant.m_RootMotionSkeletonPose.Set(pose);
    constant.m_RootMotionSkeletonIndexCount = avatar->m_Count;
    constant.m_RootMotionSkeletonIndexArray.Set(indices);
}

// Inverts the stored human-to-avatar map. With four avatar nodes and a human map of 2, 0 the
// result is 1, -1, 0, -1. If two human nodes name the same avatar node, the later one wins.
void UpgradeReverseIndex(AvatarConstant& constant, BlobAllocator& allocator)
{
    // The first test also guards the human skeleton dereferenced further down.
    if (!IsHumanAvatar(constant) || constant.m_AvatarSkeleton.IsNull())
        return;
    const UInt32 avatarNodes = constant.m_AvatarSkeleton->m_Count;
    SInt32* reverse = NewBlobArray<SInt32>(allocator, avatarNodes);
    if (avatarNodes && !reverse)
        return;
    // Avatar nodes that no human node maps to must read as -1, not as human node 0.
    for (UInt32 i = 0; i < avatarNodes; ++i)
        reverse[i] = -1;
    // The stored map is not checked yet: entries outside the avatar skeleton
    // are passed over here and refused by the check that follows.
    const UInt32 humanNodes = constant.m_Human->m_Skeleton->m_Count;
    // Takes the smaller of the stored count and the human node count, so every value written into
    // the reverse map is a valid human node.
    const UInt32 mapped =
        constant.m_HumanSkeletonIndexArray.IsNull()
            ? 0
            : (constant.m_HumanSkeletonIndexCount < humanNodes ? constant.m_HumanSkeletonIndexCount : humanNodes);
    for (UInt32 i = 0; i < mapped; ++i)
    {
        const SInt32 target = constant.m_HumanSkeletonIndexArray[i];
        if (target >= 0 && UInt32(target) < avatarNodes)
            reverse[target] = SInt32(i);
    }
    constant.m_HumanSkeletonReverseIndexCount = avatarNodes;
    constant.m_HumanSkeletonReverseIndexArray.Set(reverse);
}
} // namespace

bool IsHumanAvatar(const AvatarConstant& constant)
{
    // The order matters: each test protects the pointer followed by the next one.
    return !constant.m_Human.IsNull() && !constant.m_Human->m_Skeleton.IsNull() &&
           constant.m_Human->m_Skeleton->m_Count > 0;
}

// The avatar skeleton is checked first because its node count is the limit or required length for
// most of what follows.
std::string CheckAvatarConstant(const AvatarConstant& constant)
{
    std::string error;
    const UInt32 avatarNodes = NodeCount(constant.m_AvatarSkeleton);
    if (!(error = CheckSkeleton(constant.m_AvatarSkeleton.Get(), "avatar skeleton")).empty())
        return error;
    if (avatarNodes > 0)
    {
        if (!(error = CheckPose(constant.m_AvatarSkeletonPose.Get(), avatarNodes, "avatar pose")).empty())
            return error;
        if (!(error = CheckPose(constant.m_DefaultPose.Get(), avatarNodes, "default pose")).empty())
            return error;
    }
    // A count without storage is treated as 0, so the comparison below refuses it whenever the
    // avatar has nodes.
    const UInt32 nameIds = constant.m_SkeletonNameIDArray.IsNull() ? 0 : constant.m_SkeletonNameIDCount;
    if (nameIds != avatarNodes)
        return Format("the avatar has %u name ids for %u nodes", nameIds, avatarNodes);

    if (!constant.m_Human.IsNull())
        if (!(error = CheckHuman(*constant.m_Human, avatarNodes)).empty())
            return error;
    // Must precede the range check, which would otherwise read through a null pointer.
    if (constant.m_HumanSkeletonIndexCount > 0 && constant.m_HumanSkeletonIndexArray.IsNull())
        return "the human index map has no storage";
    if (!(error = CheckIndices(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexCount,
                               avatarNodes, "human skeleton index map"))
             .empty())
        return error;
    if (IsHumanAvatar(constant))
    {
        const UInt32 humanNodes = constant.m_Human->m_Skeleton->m_Count;
        const UInt32 reverse =
            constant.m_HumanSkeletonReverseIndexArray.IsNull() ? 0 : constant.m_HumanSkeletonReverseIndexCount;
        // The reverse map needs exactly one entry per avatar node, because it is indexed by avatar
        // node. Its values are human nodes, hence the other limit in the range check.
        if (reverse != avatarNodes)
            return Format("the reverse index map has %u entries for %u avatar nodes", reverse, avatarNodes);
        if (!(error = CheckIndices(constant.m_HumanSkeletonReverseIndexArray.Get(), reverse, humanNodes,
                                   "reverse index map"))
                 .empty())
            return error;
    }
    else if (constant.m_HumanSkeletonReverseIndexCount > 0 && constant.m_HumanSkeletonReverseIndexArray.IsNull())
        return "the reverse index map has no storage";

    if (constant.m_RootMotionBoneIndex < -1 ||
        (constant.m_RootMotionBoneIndex >= 0 && UInt32(constant.m_RootMotionBoneIndex) >= avatarNodes))
        return Format("the root-motion bone %d lies outside the avatar skeleton", constant.m_RootMotionBoneIndex);
    const Skeleton* rootMotion = constant.m_RootMotionSkeleton.Get();
    if (!(error = CheckSkeleton(rootMotion, "root-motion skeleton")).empty())
        return error;
    const UInt32 rootMotionNodes = rootMotion ? rootMotion->m_Count : 0;
    if (rootMotionNodes > 0)
        if (!(error = CheckPose(constant.m_RootMotionSkeletonPose.Get(), rootMotionNodes, "root-motion pose")).empty())
            return error;
    const UInt32 rootMotionMap =
        constant.m_RootMotionSkeletonIndexArray.IsNull() ? 0 : constant.m_RootMotionSkeletonIndexCount;
    // The root-motion map may be absent, but a partial or overlong one is refused.
    if (rootMotionMap != 0 && rootMotionMap != rootMotionNodes)
        return Format("the root-motion index map has %u entries for %u nodes", rootMotionMap, rootMotionNodes);
    return CheckIndices(constant.m_RootMotionSkeletonIndexArray.Get(), rootMotionMap, avatarNodes,
                        "root-motion index map");
}

// Only drops references; no memory is released here. The result passes CheckAvatarConstant, and a
// new field in the struct needs its reset added here.
void ClearAvatarConstant(AvatarConstant& constant)
{
    constant.m_AvatarSkeleton.Set(nullptr);
    constant.m_AvatarSkeletonPose.Set(nullptr);
    constant.m_DefaultPose.Set(nullptr);
    constant.m_SkeletonNameIDCount = 0;
    constant.m_SkeletonNameIDArray.Set(nullptr);
    constant.m_Human.Set(nullptr);
    constant.m_HumanSkeletonIndexCount = 0;
    constant.m_HumanSkeletonIndexArray.Set(nullptr);
    constant.m_HumanSkeletonReverseIndexCount = 0;
    constant.m_HumanSkeletonReverseIndexArray.Set(nullptr);
    constant.m_RootMotionBoneIndex = -1;
    constant.m_RootMotionBoneX = xform();
    constant.m_RootMotionSkeleton.Set(nullptr);
    constant.m_RootMotionSkeletonPose.Set(nullptr);
    constant.m_RootMotionSkeletonIndexCount = 0;
    constant.m_RootMotionSkeletonIndexArray.Set(nullptr);
}

bool AvatarConstantAfterRead(AvatarConstant& constant, BlobAllocator* allocator, int storedVersion)
{
    // Without an allocator nothing can be added, but the check still runs, so a human avatar
    // lacking its reverse map is dropped.
    if (allocator)
    {
        // The steps accumulate: version 1 takes both, version 2 only the second, version 3
        // neither.
        if (storedVersion <= 1)
            UpgradeRootMotion(constant, *allocator);
        if (storedVersion <= 2)
            UpgradeReverseIndex(constant, *allocator);
    }
    const std::string error = CheckAvatarConstant(constant);
    if (error.empty())
        return true;
    ErrorString(Format("Avatar data is damaged: %s. The avatar is dropped.", error.c_str()));
    ClearAvatarConstant(constant);
    return false;
}

// Returns null only when the record itself cannot be allocated. A failed map allocation leaves
// that map unset. An avatar with nodes does not pass CheckAvatarConstant until the caller has
// added its name ids.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int rootMotionIndex,
                                     const xform& rootMotionX, BlobAllocator& allocator)
{
    AvatarConstant* constant = NewBlobRecord<AvatarConstant>(allocator);
    if (!constant)
        return nullptr;
    constant->m_AvatarSkeleton.Set(avatarSkeleton);
    constant->m_AvatarSkeletonPose.Set(avatarPose);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_Human.Set(human);
    constant->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    constant->m_RootMotionBoneIndex = rootMotionIndex;
    constant->m_RootMotionBoneX = rootMotionX;
    if (human && human->m_Skeleton.Get() && avatarSkeleton)
    {
        const Skeleton& humanSkeleton = *human->m_Skeleton;
        SInt32* indices = NewBlobArray<SInt32>(allocator, humanSkeleton.m_Count);
        SInt32* reverse = NewBlobArray<SInt32>(allocator, avatarSkeleton->m_Count);
        if (indices)
        {
            BuildNodeIndexMap(indices, humanSkeleton, *avatarSkeleton);
            constant->m_HumanSkeletonIndexCount = humanSkeleton.m_Count;
            constant->m_HumanSkeletonIndexArray.Set(indices);
            // The reverse map is derived from the forward one, so it can only be built once that
            // exists.
            if (reverse)
            {
                BuildReverseIndexMap(reverse, indices, humanSkeleton, *avatarSkeleton);
                constant->m_HumanSkeletonReverseIndexCount = avatarSkeleton->m_Count;
                constant->m_HumanSkeletonReverseIndexArray.Set(reverse);
            }
        }
    }
    else if (!human && rootMotionIndex != -1 && rootMotionSkeleton && avatarSkeleton)
    {
        // One entry per root-motion node, the length CheckAvatarConstant expects.
        SInt32* indices = NewBlobArray<SInt32>(allocator, rootMotionSkeleton->m_Count);
        if (indices)
        {
            BuildNodeIndexMap(indices, *rootMotionSkeleton, *avatarSkeleton);
            constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
            constant->m_RootMotionSkeletonIndexArray.Set(indices);
        }
    }
    return constant;
}

void RegisterAvatarConstantFieldRenames()
{
    // The first argument must equal GetTypeString, and the last must equal the name used in
    // Transfer, so renaming a field there means changing it here too.
    SafeBinaryRead::RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    SafeBinaryRead::RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}
