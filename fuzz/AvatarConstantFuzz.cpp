// Reads avatar constants from arbitrary bytes (held by an owner, as an avatar
// holds its constant) through both streamed readers and the safe reader, in
// both byte orders, and as versions 1 and 2 through the safe reader. Whatever
// is accepted must keep every invariant of a loaded constant; on a human one
// the pose conversions then run: muscles from the input onto the human
// skeleton, retargeting, the twist, muscles read back from every node and
// the IK pass with goals and look-at from the input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animator/Core/AvatarConstant.h"
#include "Runtime/Animator/Core/BlobOwner.h"
#include "Runtime/Animator/Core/HumanIK.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "fuzz/FuzzSupport.h"

namespace
{
// Puts one input through eight loads: a streamed read in each byte order, then safe reads against
// three stored trees, each in both orders. Every load fills an Owner of its own and ends in
// CheckAccepted, which validates the constant before RunConversions follows its pointers. The same
// bytes serve twice, as the stored object and, through FloatSource, as the numbers of the pose.
// Only the streamed path also writes the constant out and reads it again.
struct Owner
{
    ChainedBlockAllocator m_Allocator;
    // CheckAccepted aborts if this is still null after a read, so even an empty input has to leave
    // a constant here.
    AvatarConstant* m_Avatar = nullptr;
    UInt32 m_AvatarSize = 0;

    static const char* GetTypeString() { return "Avatar"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // StoredTree takes the last child of the tree built from this transfer as the constant's
        // node, so nothing may be transferred after m_Avatar.
        TransferBlobOwner(transfer, m_Allocator, m_Avatar, m_AvatarSize, "m_AvatarSize", "m_Avatar");
    }
};

// Input bytes as floats for the pose, cycling; never more than the input.
struct FloatSource
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Wraps to the start once fewer than four bytes remain: with 10 bytes it reads at 0 and 4,
    // then at 0 again, and the last two are never used. Under four bytes in all it answers zero.
    // The bits are taken as they are, so NaN and infinity can come out.
    float Next()
    {
        if (size < 4)
            return 0.0f;
        if (at + 4 > size)
            at = 0;
        float v;
        std::memcpy(&v, data + at, 4);
        at += 4;
        return v;
    }
    // Folds a value into -1 up to but not including 1: -3.5 becomes 3.5, then 1.5, then 0.5. Zero
    // gives -1, so an input too short for a float sets every drawn field from -1. Infinity becomes
    // NaN in fmod.
    float Unit() { return std::fmod(std::fabs(Next()), 2.0f) - 1.0f; } // NaN stays NaN
};

// Expects a constant that has passed CheckAvatarConstant, since the skeletons and poses are
// dereferenced here with few checks of their own.
void RunConversions(const AvatarConstant& avatar, const uint8_t* data, size_t size)
{
    // Generic avatars: the whole skeleton both ways.
    if (!avatar.m_AvatarSkeleton.IsNull() && avatar.m_AvatarSkeleton->m_Count > 0)
    {
        LabelledBlobAllocator scratch(kMemAnimation);
        const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
        SkeletonPose* global = CreateSkeletonPose(skeleton, scratch);
        SkeletonPose* local = CreateSkeletonPose(skeleton, scratch);
        LocalToGlobal(skeleton, *avatar.m_AvatarSkeletonPose, *global);
        GlobalToLocal(skeleton, *global, *local);
        DestroySkeletonPose(local, scratch);
        DestroySkeletonPose(global, scratch);
    }
    // Must come before m_Human and its skeleton are dereferenced below; a generic avatar ends
    // here.
    if (!IsHumanAvatar(avatar))
        return;
    const Human& human = *avatar.m_Human;
    const Skeleton& skeleton = *human.m_Skeleton;
    LabelledBlobAllocator scratch(kMemAnimation);
    SkeletonPose* local = CreateSkeletonPose(skeleton, scratch);
    SkeletonPose* global = CreateSkeletonPose(skeleton, scratch);
    SkeletonPose* extra = CreateSkeletonPose(skeleton, scratch);
    FUZZ_CHECK(local && global && extra);

    // The fields draw from one cursor, so adding or moving a draw changes what the existing inputs
    // mean for all fields after it.
    FloatSource in{data, size};
    HumanPose pose, work;
    for (float& m : pose.m_DoFArray)
        m = in.Unit();
    for (float& m : pose.m_LeftHandPose.m_DoFArray)
        m = in.Unit();
    for (float& m : pose.m_RightHandPose.m_DoFArray)
        m = in.Unit();
    pose.m_RootX.t = float4(in.Unit(), in.Unit(), in.Unit(), 0);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X.t = float4(in.Unit(), in.Unit(), in.Unit(), 0);
        // The fixed fourth component keeps the length at 1 or more before normalizing, unless a
        // drawn component is NaN.
        goal.m_X.q = QuatNormalize(float4(in.Unit(), in.Unit(), in.Unit(), 1));
        // The weights run from -0.5 up to 1.5, so values below 0 and above 1 reach the solver too.
        goal.m_WeightT = in.Unit() + 0.5f;
        goal.m_WeightR = in.Unit() + 0.5f;
    }
    pose.m_LookAtPosition = float4(in.Unit(), in.Unit(), in.Unit(), 0);
    pose.m_LookAtWeight = float4(in.Unit(), in.Unit(), in.Unit(), in.Unit());

    // Run twice on the same pose, once with a null third argument and once with the pose itself
    // there, to take both branches.
    HumanPoseToSkeleton(human, pose, nullptr, xform(), work, *local, *global);
    HumanPoseToSkeleton(human, pose, &pose, xform(), work, *local, *global);
    LocalToGlobal(skeleton, *local, *global);
    ApplyTwist(human, *local, *global);
    LocalToGlobal(skeleton, *local, *global);
    // Each node gets back the muscles just read from it, so the conversion runs in both directions
    // on every node, whether or not the human uses it.
    for (UInt32 node = 0; node < skeleton.m_Count; ++node)
        SetNodeMuscles(skeleton, *local, NodeMuscles(skeleton, *local, int(node)), int(node));
    // SetNodeMuscles is given only the local pose, so the global one has to be rebuilt before the
    // IK pass receives both.
    LocalToGlobal(skeleton, *local, *global);
    // Only the look-at and the weights are copied from the input pose. The goals' m_X in work
    // stays as the HumanPoseToSkeleton calls left it.
    work.m_LookAtPosition = pose.m_LookAtPosition;
    work.m_LookAtWeight = pose.m_LookAtWeight;
    for (int k = 0; k < 4; ++k)
    {
        work.m_GoalArray[k].m_WeightT = pose.m_GoalArray[k].m_WeightT;
        work.m_GoalArray[k].m_WeightR = pose.m_GoalArray[k].m_WeightR;
    }
    SolveHumanIK(human, work, *local, *global, *extra);
    (void)BodyCenter(human, *global);
    (void)BodyOrientation(human, *global);
    HumanPoseMirror(work);

    DestroySkeletonPose(extra, scratch);
    DestroySkeletonPose(global, scratch);
    DestroySkeletonPose(local, scratch);
}

void CheckAccepted(const Owner& owner, const uint8_t* data, size_t size)
{
    FUZZ_CHECK(owner.m_Avatar != nullptr);
    FUZZ_CHECK(CheckAvatarConstant(*owner.m_Avatar).empty());
    RunConversions(*owner.m_Avatar, data, size);
}

// kSwap picks the reader's type and its flag together, so the two cannot disagree. The first End()
// goes unchecked because an arbitrary input may be shorter or longer than the object.
template <bool kSwap> void StreamRead(const uint8_t* data, size_t size)
{
    Owner owner;
    MemoryStreamReader provider(data, size);
    StreamedBinaryRead<kSwap> reader(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, size);
    reader.Transfer(owner, "Base");
    reader.End();
    CheckAccepted(owner, data, size);

    // What was accepted writes and reads back to the same bytes.
    const std::vector<UInt8> first = WriteToBytesInOrder<kSwap>(owner);
    MemoryStreamReader again(first);
    StreamedBinaryRead<kSwap> rereader(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    rereader.Init(again, 0, first.size());
    // Reads into the owner that already holds a constant, so replacing one is covered as well.
    // This time the length must match exactly, since the bytes are the writer's own.
    rereader.Transfer(owner, "Base");
    FUZZ_CHECK(rereader.End() == first.size());
    FUZZ_CHECK(CheckAvatarConstant(*owner.m_Avatar).empty());
    FUZZ_CHECK(WriteToBytesInOrder<kSwap>(owner) == first);
}

// Derives an older layout from the current one by removing the fields that version lacks; version
// 3 removes none.
TypeTree StoredTree(int version)
{
    Owner prototype;
    TypeTree tree;
    BuildTypeTree(prototype, tree);
    TypeTree& avatar = tree.m_Children.back();
    // The version belongs to the constant's node, not to the owner at the root.
    avatar.m_Version = version;
    for (auto it = avatar.m_Children.begin(); it != avatar.m_Children.end();)
    {
        // The 20 characters compared are the whole of the prefix, so every field whose name starts
        // with it goes in version 1. Version 2 loses only the reverse index array.
        const bool absent = version <= 2 && (it->m_Name == "m_HumanSkeletonReverseIndexArray" ||
                                             (version <= 1 && it->m_Name.compare(0, 20, "m_RootMotionSkeleton") == 0));
        // Erasing invalidates the iterator, so the loop continues from the one erase returns.
        it = absent ? avatar.m_Children.erase(it) : std::next(it);
    }
    return tree;
}

// Whatever the stored version lacks, the result must meet the same checks as a current constant.
void SafeRead(const uint8_t* data, size_t size, bool big, const TypeTree& stored)
{
    Owner owner;
    MemoryStreamReader provider(data, size);
    SafeBinaryRead reader(big ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, size, stored);
    reader.Transfer(owner, "Base");
    reader.End();
    CheckAccepted(owner, data, size);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    RegisterAvatarConstantFieldRenames();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input rather than at namespace scope, because StartFuzzProcess must have
    // set up memory before an Owner is made.
    static const TypeTree s_Trees[3] = {StoredTree(3), StoredTree(2), StoredTree(1)};
    StreamRead<false>(data, size);
    StreamRead<true>(data, size);
    for (const TypeTree& tree : s_Trees)
    {
        SafeRead(data, size, false, tree);
        SafeRead(data, size, true, tree);
    }
    return 0;
}
