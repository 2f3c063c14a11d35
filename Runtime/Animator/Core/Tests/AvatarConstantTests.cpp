// The stored form of avatar constants against bytes typed from the layout, in
// both byte orders and through every reader; the upgrades of older stored
// versions; the default Human a null reference writes; and the refusal of
// data that would make later passes read outside the blob.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/AvatarConstant.h"
#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Serialize/BlobWriter.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/LogCapture.h"

using namespace HandTypedBytes;
using namespace human;

namespace avatar_constant_tests
{

// The byte order is fixed at compile time by kSwap, and the kTransferSwapEndian flag passed to the
// reader must agree with it, so both are derived from the same parameter. Arrays and sub-records
// land in `allocator`, so the object is usable as long as the allocator lives.
template <bool kSwap> bool StreamRead(const Bytes& bytes, AvatarConstant& object, BlobAllocator& allocator)
{
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<kSwap> reader(kSwap ? UInt32(kTransferSwapEndian) : 0u, &allocator);
    reader.Init(provider, 0, bytes.size());
    reader.Transfer(object, "Base");
    // Ending exactly at the last byte matters as much as staying in bounds: a field skipped or
    // read with the wrong size would leave End() short of bytes.size() even when no read went past
    // the end.
    return !reader.GetCachedReader().IsOutOfBounds() && reader.End() == bytes.size();
}

// Big-endian input is mapped to the swapping reader, which matches the typed bytes on a
// little-endian host. The runtime flag is turned into a template argument here so that tests can
// loop over both orders.
bool StreamReadAny(bool big, const Bytes& bytes, AvatarConstant& object, BlobAllocator& allocator)
{
    return big ? StreamRead<true>(bytes, object, allocator) : StreamRead<false>(bytes, object, allocator);
}

// Describes the present layout, built from a default-constructed constant. Passing it to SafeRead
// means "stored exactly as today"; OlderTree starts from it and takes fields away.
TypeTree CurrentTree()
{
    AvatarConstant prototype;
    TypeTree tree;
    BuildTypeTree(prototype, tree);
    return tree;
}

// `stored` describes the layout of `bytes`, not of the object, so the two must be changed
// together: bytes typed for version 1 need OlderTree(1). Unlike StreamRead, success here means
// just that no read left the buffer; the end position is not compared.
bool SafeRead(const Bytes& bytes, bool big, const TypeTree& stored, AvatarConstant& object, BlobAllocator& allocator)
{
    MemoryStreamReader provider(bytes);
    SafeBinaryRead reader(big ? UInt32(kTransferSwapEndian) : 0u, &allocator);
    reader.Init(provider, 0, bytes.size(), stored);
    reader.Transfer(object, "Base");
    return !reader.GetCachedReader().IsOutOfBounds();
}

// The object is not const because writing can change it: a null m_Human is replaced by a default
// record made in `allocator`. NullHumanWritesACompleteDefaultHuman relies on that.
template <bool kSwap> Bytes WriteSwap(AvatarConstant& object, BlobAllocator* allocator)
{
    std::vector<UInt8> bytes;
    MemoryStreamWriter provider(bytes);
    StreamedBinaryWrite<kSwap> writer(0, allocator);
    writer.Init(provider);
    writer.Transfer(object, "Base");
    // The provider writes into `bytes`, so the writer has to finish before the vector is returned.
    writer.FinishWriting();
    return bytes;
}

// The allocator may be left null for constants that were read from complete bytes, since their
// m_Human is already set. A constant whose m_Human is null is written with a real allocator in
// these tests.
Bytes Write(bool big, AvatarConstant& object, BlobAllocator* allocator = nullptr)
{
    return big ? WriteSwap<true>(object, allocator) : WriteSwap<false>(object, allocator);
}

// ---------------------------------------------------------------------------
// Byte builders, one per record of the layout.

struct Typer
{
    // The byte order of every value this builder types. The same builder calls therefore describe
    // both layouts, and the tests need no second set of expected bytes.
    bool big;

    Bytes U(UInt32 v) const { return U32(v, big); }
    Bytes I(SInt32 v) const { return I32(v, big); }
    Bytes F(float v) const { return F32(v, big); }
    Bytes Fs(std::initializer_list<float> values) const
    {
        Bytes out;
        for (float v : values)
            out = Join({out, F(v)});
        return out;
    }
    // An xform whose values all differ: t = (k, k+1, k+2, 0), q and s as given.
    Bytes Xform(float k) const { return Fs({k, k + 1, k + 2, 0, 0, 0.6f, 0, 0.8f, 1, 2, 1, 1}); }
    // Translation 0, rotation (0, 0, 0, 1) and scale 1, in the stored order t, q, s: 12 floats, 48
    // bytes. It is also what an unset root transform is expected to be written as.
    Bytes Identity() const { return Fs({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}); }
    // An array is stored as a 32-bit count followed by its entries, so {0, 1, 2} takes 16 bytes
    // and an empty list is just a zero count of 4 bytes. Fixed-capacity arrays such as the hand
    // indices carry the count too.
    Bytes Ints(const std::vector<SInt32>& values) const
    {
        Bytes out = U(UInt32(values.size()));
        for (SInt32 v : values)
            out = Join({out, I(v)});
        return out;
    }
    // m_Node, m_ID, m_AxesArray (each axes record: pre, post, sign, min, max,
    // length, type).
    Bytes Skeleton(const std::vector<SInt32>& parents, const std::vector<SInt32>& axesIds, UInt32 idBase,
                   int axesCount) const
    {
        // Three counted arrays follow one another, each with its own count. Node and id counts are
        // equal here by construction; the refusal test at the end of
        // DamagedIndicesAreRefusedAndTheConstantDropped edits the bytes to make them differ. An
        // empty skeleton is thus three zero counts.
        Bytes out = U(UInt32(parents.size()));
        for (size_t i = 0; i < parents.size(); ++i)
            out = Join({out, I(parents[i]), I(axesIds[i])});
        out = Join({out, U(UInt32(parents.size()))});
        // Ids run upward from idBase, so with 0xA0 node 2 has id 0xA2. Human and avatar skeletons
        // typed with the same base share ids for the same node index.
        for (size_t i = 0; i < parents.size(); ++i)
            out = Join({out, U(idBase + UInt32(i))});
        out = Join({out, U(UInt32(axesCount))});
        // A record is 21 floats and one integer. Its min and max limits, its signs and its two
        // rotations hold different values, so swapped fields would show up in the comparisons.
        for (int a = 0; a < axesCount; ++a)
            out = Join(
                {out, Fs({0, 0, 0, 1, 0, 0.6f, 0, 0.8f, 1, -1, 1, 1, -0.5f, -0.25f, -1, 0, 0.5f, 0.25f, 1, 0, 0.125f}),
                 U(1)});
        return out;
    }
    // Node i gets Xform(base + i), which lets a test tell poses and nodes apart by translation
    // alone: Pose(3, 10) gives node 2 the translation (12, 13, 14, 0), Pose(3, 20) gives node 1
    // (21, 22, 23, 0).
    Bytes Pose(int count, float base) const
    {
        Bytes out = U(UInt32(count));
        for (int i = 0; i < count; ++i)
            out = Join({out, Xform(base + float(i))});
        return out;
    }
    Bytes Hand(const std::vector<SInt32>& indices) const { return Ints(indices); }
    // The masses of the bone table divided by 82.5.
    Bytes DefaultMasses() const
    {
        // The 24 entries add up to 82.5, so the stored quotients sum to 1 up to rounding. The
        // division is done in float because the result is compared byte for byte with what the
        // writer produces.
        const float table[24] = {12,   10, 10, 4,    4,    0.8f, 0.8f, 2.5f, 24,   1, 4, 0.5f,
                                 0.5f, 2,  2,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};
        Bytes out = U(24);
        for (float m : table)
            out = Join({out, F(m / 82.5f)});
        return out;
    }
    // Order matters: scale, arm twist, forearm twist, upper leg twist, leg twist, arm stretch, leg
    // stretch, feet spacing, as in the field list checked by TypeTreeNamesVersionAndAlignment.
    Bytes Parameters() const { return Fs({1, 0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.05f, 0}); }
    // The Human of a generic avatar as a writer completes it.
    Bytes DefaultHuman() const
    {
        // After the root transform, the four zeros are the skeleton's node, id and axes counts and
        // the pose count; the two after the hands are the handle and collider counts. The record
        // ends with two one-byte bools and two bytes of padding to a multiple of four.
        const std::vector<SInt32> none15(15, -1), none24(24, -1);
        return Join({Identity(), U(0), U(0), U(0), U(0), Hand(none15), Hand(none15), U(0), U(0), Ints(none24),
                     DefaultMasses(), Ints(none24), Parameters(), Bytes{0, 0, 0, 0}});
    }
};

// The generic constant: a root, a child and a grandchild, root motion on the
// grandchild with its chain. Version 1 had neither the reverse index map nor
// the root-motion chain.
Bytes GenericBytes(bool big, int version = 3)
{
    const Typer t{big};
    const std::vector<SInt32> parents = {-1, 0, 1}, noAxes = {-1, -1, -1};
    // Avatar skeleton, avatar pose, default pose, the counted name ids, the Human and the empty
    // human index map, in field order. The bases 10, 20, 30 and 40 differ so that one transform
    // read in place of another is noticed.
    Bytes out = Join({t.Skeleton(parents, noAxes, 0xA0, 0), t.Pose(3, 10), t.Pose(3, 20), t.U(3), t.U(0x100),
                      t.U(0x101), t.U(0x102), t.DefaultHuman(), t.Ints({})});
    if (version >= 2)
        out = Join({out, t.Ints({})});
    // The root-motion bone index and its transform come before the chain. In version 1 they are
    // the last 52 bytes (4 for the index, 48 for the transform), which OlderVersionsAreUpgraded
    // uses to find and overwrite the index.
    out = Join({out, t.I(2), t.Xform(30)});
    if (version >= 2)
        out = Join({out, t.Skeleton(parents, noAxes, 0xA0, 0), t.Pose(3, 40), t.Ints({0, 1, 2})});
    return out;
}

// The human constant: a 16-node human skeleton (root, then the 15 required
// bones) inside a 17-node avatar skeleton (a prop under the right hand).
const std::vector<SInt32> kHumanParents = {-1, 0, 1, 1, 2, 3, 4, 5, 1, 8, 8, 8, 10, 11, 12, 13};
// Body bone -> human node, for the 15 required bones.
const int kRequiredNodes[][2] = {{kHips, 1},           {kLeftUpperLeg, 2},  {kRightUpperLeg, 3},  {kLeftLowerLeg, 4},
                                 {kRightLowerLeg, 5},  {kLeftFoot, 6},      {kRightFoot, 7},      {kSpine, 8},
                                 {kHead, 9},           {kLeftUpperArm, 10}, {kRightUpperArm, 11}, {kLeftLowerArm, 12},
                                 {kRightLowerArm, 13}, {kLeftHand, 14},     {kRightHand, 15}};

// Bones outside kRequiredNodes keep -1, meaning no node. The list has 24 entries, the capacity of
// m_HumanBoneIndex, and the largest node it names is 15, the last of the 16-node human skeleton.
std::vector<SInt32> HumanBoneIndices()
{
    std::vector<SInt32> indices(24, -1);
    for (const auto& row : kRequiredNodes)
        indices[size_t(row[0])] = row[1];
    return indices;
}

// With withReverse false the result has the version 2 layout, to be read with OlderTree(2);
// otherwise it is the current one. The rest is identical, so an upgraded version 2 constant can be
// compared with the default bytes.
Bytes HumanBytes(bool big, bool withReverse = true)
{
    const Typer t{big};
    std::vector<SInt32> avatarParents = kHumanParents;
    // The prop becomes node 16 with parent 15, the right hand. Appending it leaves nodes 0 to 15
    // with the same indices in both skeletons.
    avatarParents.push_back(15);
    std::vector<SInt32> humanAxes(16, -1), avatarAxes(17, -1);
    // Human node 1 uses axes record 0 while the avatar skeleton has no axes. This also makes the
    // bytes of the two skeletons differ at node 1, on which the parent damage case depends.
    humanAxes[1] = 0;
    std::vector<SInt32> leftHand(15, -1);
    leftHand[0] = 14; // an odd mapping, but inside the skeleton
    std::vector<SInt32> colliderIndex(24, -1);
    colliderIndex[0] = 0;
    // Human node i is avatar node i, so the forward map is 0 to 15. The reverse map has one entry
    // per avatar node, 17 in total, and ends with -1 because the prop has no human node.
    std::vector<SInt32> identityMap, reverse;
    for (SInt32 i = 0; i < 16; ++i)
        identityMap.push_back(i);
    reverse = identityMap;
    reverse.push_back(-1);
    std::vector<UInt32> ids;
    Bytes names = t.U(17);
    for (UInt32 i = 0; i < 17; ++i)
        names = Join({names, t.U(0x200 + i)});

    const Bytes human =
        Join({t.Xform(50), t.Skeleton(kHumanParents, humanAxes, 0xA0, 1), t.Pose(16, 60), t.Hand(leftHand),
              t.Hand(std::vector<SInt32>(15, -1)),
              // one handle, one collider
              t.U(1), t.Xform(80), t.U(9), t.U(0x77), t.U(1), t.Xform(90), t.U(4), t.U(2), t.U(1), t.U(2),
              t.Fs({-1.25f, 0.25f, 0.5f, 0.75f}), t.Ints(HumanBoneIndices()), t.DefaultMasses(), t.Ints(colliderIndex),
              t.Fs({1.5f, 0.25f, 0.375f, 0.625f, 0.75f, 0.1f, 0.2f, 0.3f}), Bytes{1, 0, 0, 0}});
    Bytes out = Join({t.Skeleton(avatarParents, avatarAxes, 0xA0, 0), t.Pose(17, 100), t.Pose(17, 200), names, human,
                      t.Ints(identityMap)});
    if (withReverse)
        out = Join({out, t.Ints(reverse)});
    // No root motion: index -1, an identity transform, then zero counts for the chain's nodes,
    // ids, axes, pose and index map.
    return Join({out, t.I(-1), t.Identity(), t.U(0), t.U(0), t.U(0), t.U(0), t.Ints({})});
}

// Expected values come from GenericBytes: 12 is pose base 10 plus node 2, and 21 is base 20 plus
// node 1. A failed ASSERT here returns from this helper, not from the test that called it, and so
// guards just the dereferences below it.
void ExpectGeneric(const AvatarConstant& c)
{
    ASSERT_FALSE(c.m_AvatarSkeleton.IsNull());
    ASSERT_EQ(3u, c.m_AvatarSkeleton->m_Count);
    EXPECT_EQ(1, c.m_AvatarSkeleton->m_Node[2].m_ParentId);
    EXPECT_EQ(0xA2u, c.m_AvatarSkeleton->m_ID[2]);
    EXPECT_EQ(float4(12, 13, 14, 0), c.m_AvatarSkeletonPose->m_X[2].t);
    EXPECT_EQ(float4(21, 22, 23, 0), c.m_DefaultPose->m_X[1].t);
    ASSERT_EQ(3u, c.m_SkeletonNameIDCount);
    EXPECT_EQ(0x102u, c.m_SkeletonNameIDArray[2]);
    EXPECT_FALSE(IsHumanAvatar(c)) << "a default Human with an empty skeleton is not human";
    EXPECT_EQ(2, c.m_RootMotionBoneIndex);
    EXPECT_EQ(float4(30, 31, 32, 0), c.m_RootMotionBoneX.t);
    EXPECT_EQ(float4(1, 2, 1, 1), c.m_RootMotionBoneX.s);
    ASSERT_FALSE(c.m_RootMotionSkeleton.IsNull());
    EXPECT_EQ(3u, c.m_RootMotionSkeleton->m_Count);
}

// Stored data is matched by these names, types and their order, and the byte builders follow the
// same order. A field added, renamed or moved in the constant needs this list, the builders and
// the version to be looked at together.
TEST(AvatarConstant, TypeTreeNamesVersionAndAlignment)
{
    const TypeTree tree = CurrentTree();
    EXPECT_EQ("AvatarConstant", tree.m_Type);
    EXPECT_EQ(3, tree.m_Version);
    std::vector<std::string> top;
    for (const TypeTree& child : tree.m_Children)
        top.push_back(child.m_Name + " " + child.m_Type);
    EXPECT_EQ((std::vector<std::string>{"m_AvatarSkeleton OffsetPtr", "m_AvatarSkeletonPose OffsetPtr",
                                        "m_DefaultPose OffsetPtr", "m_SkeletonNameIDArray vector", "m_Human OffsetPtr",
                                        "m_HumanSkeletonIndexArray vector", "m_HumanSkeletonReverseIndexArray vector",
                                        "m_RootMotionBoneIndex int", "m_RootMotionBoneX xform",
                                        "m_RootMotionSkeleton OffsetPtr", "m_RootMotionSkeletonPose OffsetPtr",
                                        "m_RootMotionSkeletonIndexArray vector"}),
              top);
    // The last field is aligned, so whatever follows the constant starts on a four-byte boundary.
    EXPECT_TRUE(tree.m_Children.back().m_MetaFlag & kMetaAlignBytes);
    const TypeTree& human = *std::next(tree.m_Children.begin(), 4);
    // An OffsetPtr appears in the tree as a node with a single child named "data", which carries
    // the type and version of the record it points to.
    ASSERT_EQ(1u, human.m_Children.size());
    const TypeTree& humanData = human.m_Children.front();
    EXPECT_EQ("data Human", humanData.m_Name + " " + humanData.m_Type);
    std::vector<std::string> fields;
    for (const TypeTree& child : humanData.m_Children)
        fields.push_back(child.m_Name + " " + child.m_Type);
    EXPECT_EQ((std::vector<std::string>{"m_RootX xform",
                                        "m_Skeleton OffsetPtr",
                                        "m_SkeletonPose OffsetPtr",
                                        "m_LeftHand OffsetPtr",
                                        "m_RightHand OffsetPtr",
                                        "m_Handles vector",
                                        "m_ColliderArray vector",
                                        "m_HumanBoneIndex staticvector",
                                        "m_HumanBoneMass staticvector",
                                        "m_ColliderIndex staticvector",
                                        "m_Scale float",
                                        "m_ArmTwist float",
                                        "m_ForeArmTwist float",
                                        "m_UpperLegTwist float",
                                        "m_LegTwist float",
                                        "m_ArmStretch float",
                                        "m_LegStretch float",
                                        "m_FeetSpacing float",
                                        "m_HasLeftHand bool",
                                        "m_HasRightHand bool"}),
              fields);
    // The record ends in two one-byte bools, so without this alignment the index map after it
    // would start two bytes early. The typed bytes account for it with two padding bytes.
    EXPECT_TRUE(humanData.m_Children.back().m_MetaFlag & kMetaAlignBytes);
    EXPECT_EQ(1, humanData.m_Version);
}

// Each layout is read, checked field by field and written back. The field checks catch a value
// stored in the wrong member, which a round trip alone would miss if reading and writing made the
// same mistake.
TEST(AvatarConstant, GenericAndHumanLayoutsThroughEveryReaderInBothByteOrders)
{
    LogCapture log;
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Bytes generic = GenericBytes(big);
        const Bytes humanBytes = HumanBytes(big);
        ChainedBlockAllocator allocator;
        AvatarConstant& streamed = *NewBlobRecord<AvatarConstant>(allocator);
        ASSERT_TRUE(StreamReadAny(big, generic, streamed, allocator));
        ExpectGeneric(streamed);
        EXPECT_EQ(generic, Write(big, streamed));
        AvatarConstant& safe = *NewBlobRecord<AvatarConstant>(allocator);
        ASSERT_TRUE(SafeRead(generic, big, CurrentTree(), safe, allocator));
        ExpectGeneric(safe);
        EXPECT_EQ(generic, Write(big, safe)) << "a version-3 constant is not changed by the safe reader";

        // Reader 0 is the streamed one and reader 1 goes through the type tree. Both must fill a
        // fresh record with the same values from the same bytes.
        for (int reader = 0; reader < 2; ++reader)
        {
            AvatarConstant& c = *NewBlobRecord<AvatarConstant>(allocator);
            ASSERT_TRUE(reader == 0 ? StreamReadAny(big, humanBytes, c, allocator)
                                    : SafeRead(humanBytes, big, CurrentTree(), c, allocator));
            ASSERT_TRUE(IsHumanAvatar(c));
            const Human& h = *c.m_Human;
            EXPECT_EQ(float4(50, 51, 52, 0), h.m_RootX.t);
            EXPECT_EQ(16u, h.m_Skeleton->m_Count);
            EXPECT_EQ(0, h.m_Skeleton->m_Node[1].m_AxesId);
            EXPECT_EQ(0.125f, h.m_Skeleton->m_AxesArray[0].m_Length);
            EXPECT_EQ(float4(0.5f, 0.25f, 1, 0), h.m_Skeleton->m_AxesArray[0].m_Limit.m_Max);
            // Pose base 60 plus node 15 gives 75, so this checks the last entry of the 16-node
            // human pose.
            EXPECT_EQ(float4(75, 76, 77, 0), h.m_SkeletonPose->m_X[15].t);
            EXPECT_EQ(14, h.m_LeftHand->m_HandBoneIndex[0]);
            EXPECT_EQ(-1, h.m_RightHand->m_HandBoneIndex[14]);
            ASSERT_EQ(1u, h.m_HandlesCount);
            EXPECT_EQ(9u, h.m_Handles[0].m_ParentHumanIndex);
            EXPECT_EQ(0x77u, h.m_Handles[0].m_ID);
            ASSERT_EQ(1u, h.m_ColliderCount);
            EXPECT_EQ(4u, h.m_ColliderArray[0].m_Type);
            // The three integers after the collider's type are typed 2, 1, 2. The 1 is in the
            // middle, which shows that the Y motion type is read from the second place.
            EXPECT_EQ(1u, h.m_ColliderArray[0].m_YMotionType);
            EXPECT_EQ(-1.25f, h.m_ColliderArray[0].m_MinLimitX);
            EXPECT_EQ(0.75f, h.m_ColliderArray[0].m_MaxLimitZ);
            EXPECT_EQ(9, h.m_HumanBoneIndex[kHead]);
            EXPECT_EQ(-1, h.m_HumanBoneIndex[kChest]);
            EXPECT_EQ(0, h.m_ColliderIndex[kHips]);
            EXPECT_EQ(1.5f, h.m_Scale);
            EXPECT_EQ(0.3f, h.m_FeetSpacing);
            EXPECT_TRUE(h.m_HasLeftHand);
            EXPECT_FALSE(h.m_HasRightHand);
            EXPECT_EQ(16u, c.m_HumanSkeletonIndexCount);
            ASSERT_EQ(17u, c.m_HumanSkeletonReverseIndexCount);
            EXPECT_EQ(-1, c.m_HumanSkeletonReverseIndexArray[16]);
            EXPECT_EQ(15, c.m_HumanSkeletonReverseIndexArray[15]);
            EXPECT_EQ(humanBytes, Write(big, c));
        }

        // The compact copy resolves inside itself and writes the same bytes.
        AvatarConstant& source = *NewBlobRecord<AvatarConstant>(allocator);
        ASSERT_TRUE(StreamReadAny(big, humanBytes, source, allocator));
        size_t size = 0;
        // The copy is a block of its own, made with the kMemAnimation label and released at the
        // end with one free under the same label. `source` stays in the chained allocator and is
        // not affected.
        AvatarConstant* copy = CopyBlob(source, kMemAnimation, size);
        ASSERT_NE(nullptr, copy);
        const UInt8* begin = reinterpret_cast<const UInt8*>(copy);
        const UInt8* skeleton = reinterpret_cast<const UInt8*>(copy->m_Human->m_Skeleton.Get());
        // The human skeleton is two pointers deep, through m_Human. If the copy still pointed at
        // the source's records, this address would fall outside the `size` bytes of the new block.
        EXPECT_TRUE(skeleton > begin && skeleton < begin + size);
        // Sub-records inside the block must keep 16-byte alignment, not just the start of the
        // block.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(copy->m_Human.Get()) % 16);
        EXPECT_EQ(humanBytes, Write(big, *copy));
        KAVIO_FREE(kMemAnimation, copy);
    }
    // Valid data must not trip the index checks or produce a warning, in either byte order.
    EXPECT_EQ(0u, log.Messages().size());
}

TEST(AvatarConstant, NullHumanWritesACompleteDefaultHuman)
{
    ChainedBlockAllocator allocator;
    AvatarConstant& c = *NewBlobRecord<AvatarConstant>(allocator);
    ASSERT_TRUE(c.m_Human.IsNull());
    const Typer t{false};
    // The first six zeros are the avatar skeleton's three counts, the two pose counts and the name
    // id count. After the Human come two empty index maps, root-motion index -1 with an identity
    // transform, and five zeros for the empty chain, its pose and its map.
    const Bytes expected = Join({t.U(0), t.U(0), t.U(0), t.U(0), t.U(0), t.U(0), t.DefaultHuman(), t.U(0), t.U(0),
                                 t.I(-1), t.Identity(), t.U(0), t.U(0), t.U(0), t.U(0), t.U(0)});
    EXPECT_EQ(expected, Write(false, c, &allocator));
    EXPECT_FALSE(c.m_Human.IsNull()) << "the writer keeps the default record it made";
    AvatarConstant& back = *NewBlobRecord<AvatarConstant>(allocator);
    ASSERT_TRUE(StreamRead<false>(expected, back, allocator));
    // A Human record is present after reading back, but its skeleton has no nodes, and that is
    // what makes the avatar generic. Testing the pointer for null would not be enough to tell the
    // two kinds apart.
    EXPECT_FALSE(IsHumanAvatar(back));
    EXPECT_EQ(0.05f, back.m_Human->m_LegStretch);
    EXPECT_EQ(-1, back.m_Human->m_HumanBoneIndex[23]);
}

TEST(AvatarConstant, FixedArrayStoredLongerReadsItsCapacity)
{
    // m_HumanBoneIndex stored with 30 entries: 24 are read, the 6 beyond
    // are passed over and m_HumanBoneMass after them is read in place.
    for (bool big : {false, true})
    {
        const Typer t{big};
        Bytes bytes = HumanBytes(big);
        std::vector<SInt32> stored = HumanBoneIndices();
        for (int i = 0; i < 6; ++i)
            stored.push_back(99);
        // The search pattern includes the count, because the count itself changes from 24 to 30.
        // The collider index has 24 entries as well but starts with 0 where this list starts with
        // 1, so it cannot match.
        const Bytes from = t.Ints(HumanBoneIndices());
        const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
        ASSERT_NE(bytes.end(), at);
        // Kept as an offset because erasing and inserting invalidate the iterator `at`.
        const size_t offset = size_t(at - bytes.begin());
        bytes.erase(bytes.begin() + offset, bytes.begin() + offset + from.size());
        const Bytes longer = t.Ints(stored);
        bytes.insert(bytes.begin() + offset, longer.begin(), longer.end());

        ChainedBlockAllocator allocator;
        for (int reader = 0; reader < 2; ++reader)
        {
            AvatarConstant& c = *NewBlobRecord<AvatarConstant>(allocator);
            // The input is 24 bytes longer than usual. The streamed reader's success also proves
            // that the six extra entries were consumed, since it has to end at the last byte.
            ASSERT_TRUE(reader == 0 ? StreamReadAny(big, bytes, c, allocator)
                                    : SafeRead(bytes, big, CurrentTree(), c, allocator));
            ASSERT_TRUE(IsHumanAvatar(c));
            EXPECT_EQ(15, c.m_Human->m_HumanBoneIndex[kRightHand]);
            EXPECT_EQ(-1, c.m_Human->m_HumanBoneIndex[kJaw]);
            // If the extra entries were left unread, the mass array would take its count from one
            // of the 99s, so a correct first mass confirms the position.
            EXPECT_EQ(12.0f / 82.5f, c.m_Human->m_HumanBoneMass[kHips]);
            EXPECT_EQ(0.0f, c.m_Human->m_HumanBoneMass[kJaw]);
            EXPECT_EQ(HumanBytes(big), Write(big, c)) << "written back with the capacity";
        }
    }
}

// The tree an older version stored: the root's version, the avatar
// skeleton and pose under their old names, and the fields it did not have.
TypeTree OlderTree(int version)
{
    TypeTree tree = CurrentTree();
    tree.m_Version = version;
    // The loop covers the root's fields alone. The Human has its own m_Skeleton and m_SkeletonPose
    // inside, and those are left as they are.
    for (auto it = tree.m_Children.begin(); it != tree.m_Children.end();)
    {
        // Version 2 lacks just the reverse index map; version 1 also lacks the three root-motion
        // chain fields. The bytes read with this tree must omit the same fields.
        const bool absent =
            it->m_Name == "m_HumanSkeletonReverseIndexArray" ||
            (version <= 1 && (it->m_Name == "m_RootMotionSkeleton" || it->m_Name == "m_RootMotionSkeletonPose" ||
                              it->m_Name == "m_RootMotionSkeletonIndexArray"));
        if (it->m_Name == "m_AvatarSkeleton")
            it->m_Name = "m_Skeleton";
        if (it->m_Name == "m_AvatarSkeletonPose")
            it->m_Name = "m_SkeletonPose";
        // Erasing returns the iterator to the following field, so `it` must not be advanced again
        // in that case. Names are changed before this step, while `it` is still valid.
        it = absent ? tree.m_Children.erase(it) : std::next(it);
    }
    return tree;
}

TEST(AvatarConstant, OlderVersionsAreUpgraded)
{
    // Must come before the reads below: their trees call the avatar skeleton and pose by the old
    // names, and the values have to reach the renamed members.
    RegisterAvatarConstantFieldRenames();
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ChainedBlockAllocator allocator;
        // Version 1 with a root-motion bone: the chain is the avatar skeleton.
        AvatarConstant& v1 = *NewBlobRecord<AvatarConstant>(allocator);
        ASSERT_TRUE(SafeRead(GenericBytes(big, 1), big, OlderTree(1), v1, allocator));
        ASSERT_EQ(3u, v1.m_AvatarSkeleton->m_Count) << "read under its old name";
        EXPECT_EQ(float4(11, 12, 13, 0), v1.m_AvatarSkeletonPose->m_X[1].t) << "read under its old name";
        ASSERT_EQ(2, v1.m_RootMotionBoneIndex);
        EXPECT_EQ(float4(30, 31, 32, 0), v1.m_RootMotionBoneX.t);
        ASSERT_FALSE(v1.m_RootMotionSkeleton.IsNull());
        ASSERT_EQ(3u, v1.m_RootMotionSkeleton->m_Count);
        EXPECT_EQ(1, v1.m_RootMotionSkeleton->m_Node[2].m_ParentId);
        EXPECT_EQ(0xA1u, v1.m_RootMotionSkeleton->m_ID[1]);
        ASSERT_EQ(3u, v1.m_RootMotionSkeletonPose->m_Count);
        // Translation 11 belongs to the avatar pose (base 10). The default pose would give 21, so
        // this tells which of the two the upgrade copies.
        EXPECT_EQ(float4(11, 12, 13, 0), v1.m_RootMotionSkeletonPose->m_X[1].t) << "the avatar pose";
        ASSERT_EQ(3u, v1.m_RootMotionSkeletonIndexCount);
        // The chain is the whole avatar skeleton, so its index map is 0, 1, 2.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(i, v1.m_RootMotionSkeletonIndexArray[i]);

        // Without a root-motion bone it gains nothing.
        Bytes noRootMotion = GenericBytes(big, 1);
        const Typer t{big};
        const Bytes index = Join({t.I(2), t.Xform(30)});
        const Bytes none = t.I(-1);
        // Overwrites the four bytes of the root-motion index, which lie 52 bytes before the end,
        // with -1. The transform after it is left in place, which keeps the length and layout the
        // same.
        std::copy(none.begin(), none.end(), noRootMotion.end() - long(index.size()));
        AvatarConstant& plain = *NewBlobRecord<AvatarConstant>(allocator);
        ASSERT_TRUE(SafeRead(noRootMotion, big, OlderTree(1), plain, allocator));
        EXPECT_EQ(-1, plain.m_RootMotionBoneIndex);
        EXPECT_TRUE(plain.m_RootMotionSkeleton.IsNull());
        EXPECT_EQ(0u, plain.m_RootMotionSkeletonIndexCount);

        // Version 2 human: the reverse map, -1 for the prop.
        AvatarConstant& v2 = *NewBlobRecord<AvatarConstant>(allocator);
        ASSERT_TRUE(SafeRead(HumanBytes(big, false), big, OlderTree(2), v2, allocator));
        ASSERT_TRUE(IsHumanAvatar(v2));
        ASSERT_EQ(17u, v2.m_HumanSkeletonReverseIndexCount);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(i, v2.m_HumanSkeletonReverseIndexArray[i]);
        EXPECT_EQ(-1, v2.m_HumanSkeletonReverseIndexArray[16]);
        // The upgraded constant is written in the current layout with the rebuilt map included, so
        // it equals the bytes that were typed with one.
        EXPECT_EQ(HumanBytes(big), Write(big, v2));
    }
}

// ---------------------------------------------------------------------------
// Refusals.

TEST(AvatarConstant, DamagedIndicesAreRefusedAndTheConstantDropped)
{
    LogCapture log;
    struct Case
    {
        const char* what;
        std::function<void(Bytes&, bool)> damage;
        const char* message;
    };
    // Overwrites the first match in place, so `from` and `to` need the same length for the rest of
    // the layout to stay put. A failed ASSERT leaves just this lambda; the test goes on and is
    // reported as failed.
    auto replace = [](Bytes& bytes, const Bytes& from, const Bytes& to)
    {
        const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
        ASSERT_NE(bytes.end(), at);
        std::copy(to.begin(), to.end(), at);
    };
    const Case cases[] = {
        {"a parent after its child",
         [&](Bytes& b, bool big)
         {
             // Parents must precede their children, so node 1 may name only node 0 or no parent.
             // The pattern does not match the human skeleton, whose node 1 has axes index 0
             // instead of -1.
             const Typer t{big};
             // The avatar skeleton's node 1 (parent 0) names node 2.
             replace(b, Join({t.I(-1), t.I(-1), t.I(0), t.I(-1), t.I(1)}),
                     Join({t.I(-1), t.I(-1), t.I(2), t.I(-1), t.I(1)}));
         },
         "node 1 of the avatar skeleton has parent 2"},
        {"a human bone index past the skeleton",
         [&](Bytes& b, bool big)
         {
             // The human skeleton has nodes 0 to 15, so 16 is the first index outside it. Even
             // though the avatar skeleton does have a node 16, the check is against the human one.
             const Typer t{big};
             std::vector<SInt32> indices = HumanBoneIndices();
             const Bytes from = t.Ints(indices);
             indices[kHead] = 16;
             replace(b, from, t.Ints(indices));
         },
         "entry 10 of the human bone index is 16"},
        {"an index-map entry past the avatar skeleton",
         [&](Bytes& b, bool big)
         {
             const Typer t{big};
             // A count of 16 followed by 0 and 1 is found just at the human index map: the other
             // 16-entry arrays begin with a parent, an id or a pose value. Entry 40 lies beyond
             // the 17 avatar nodes.
             replace(b, Join({t.U(16), t.I(0), t.I(1)}), Join({t.U(16), t.I(40), t.I(1)}));
         },
         "entry 0 of the human skeleton index map is 40"},
    };
    for (bool big : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            Bytes bytes = HumanBytes(big);
            c.damage(bytes, big);
            ChainedBlockAllocator allocator;
            for (int reader = 0; reader < 2; ++reader)
            {
                // Cleared for each reader so that the counts of exactly one below apply to a
                // single read.
                log.Messages().clear();
                AvatarConstant& read = *NewBlobRecord<AvatarConstant>(allocator);
                (reader == 0 ? StreamReadAny(big, bytes, read, allocator)
                             : SafeRead(bytes, big, CurrentTree(), read, allocator));
                EXPECT_EQ(1u, log.Count(c.message)) << (log.Messages().empty() ? "" : log.Messages()[0]);
                EXPECT_EQ(1u, log.Count("The avatar is dropped."));
                // One bad index drops the whole constant, including parts that were intact, so
                // later code meets either a complete avatar or none.
                EXPECT_TRUE(read.m_AvatarSkeleton.IsNull());
                EXPECT_TRUE(read.m_Human.IsNull());
                EXPECT_FALSE(IsHumanAvatar(read));
                EXPECT_EQ(0u, read.m_HumanSkeletonIndexCount);
            }
        }

    // Node and id arrays of different lengths: the skeleton reads as empty,
    // its poses no longer fit it, and the whole constant goes.
    log.Messages().clear();
    const Typer t{false};
    Bytes unequal = GenericBytes(false);
    const Bytes ids = Join({t.U(3), t.U(0xA0), t.U(0xA1), t.U(0xA2)});
    // The root-motion chain holds the same ids, but the search stops at the first match, which is
    // the avatar skeleton.
    const auto at = std::search(unequal.begin(), unequal.end(), ids.begin(), ids.end());
    ASSERT_NE(unequal.end(), at);
    const size_t offset = size_t(at - unequal.begin());
    unequal.erase(unequal.begin() + offset, unequal.begin() + offset + ids.size());
    const Bytes two = Join({t.U(2), t.U(0xA0), t.U(0xA1)});
    unequal.insert(unequal.begin() + offset, two.begin(), two.end());
    ChainedBlockAllocator allocator;
    AvatarConstant& read = *NewBlobRecord<AvatarConstant>(allocator);
    // True is expected although the avatar is refused: the arrays carry their own counts, so the
    // shorter data is still consumed to its last byte.
    EXPECT_TRUE(StreamRead<false>(unequal, read, allocator));
    EXPECT_EQ(1u, log.Count("Skeleton data holds 3 nodes but 2 node ids"));
    EXPECT_EQ(1u, log.Count("The avatar is dropped."));
    EXPECT_TRUE(read.m_AvatarSkeleton.IsNull());
}

// The maps are built by matching node ids. Avatar ids 5, 6, 7, 8 and human ids 5, 8 give the
// forward map {0, 3} and the reverse map {0, -1, -1, 1}.
TEST(AvatarConstant, CreateFromPartsBuildsTheIndexMaps)
{
    ChainedBlockAllocator allocator;
    Skeleton* avatar = CreateSkeleton(4, 0, allocator);
    Skeleton* humanSkeleton = CreateSkeleton(2, 0, allocator);
    const UInt32 avatarIds[4] = {5, 6, 7, 8}, humanIds[2] = {5, 8};
    for (int i = 0; i < 4; ++i)
    {
        avatar->m_ID[i] = avatarIds[i];
        // Gives -1, 0, 1, 2: a single chain with node 0 as root and each parent before its child.
        avatar->m_Node[i].m_ParentId = i - 1;
    }
    for (int i = 0; i < 2; ++i)
        humanSkeleton->m_ID[i] = humanIds[i];
    SkeletonPose* humanPose = CreateSkeletonPose(*humanSkeleton, allocator);
    Human* h = CreateHuman(*humanSkeleton, *humanPose, 0, 0, allocator);
    AvatarConstant* c = CreateAvatarConstant(avatar, nullptr, nullptr, h, nullptr, -1, xform(), allocator);
    ASSERT_EQ(2u, c->m_HumanSkeletonIndexCount);
    EXPECT_EQ(0, c->m_HumanSkeletonIndexArray[0]);
    EXPECT_EQ(3, c->m_HumanSkeletonIndexArray[1]);
    // An ASSERT because the comparison below reads four entries through the raw pointer.
    ASSERT_EQ(4u, c->m_HumanSkeletonReverseIndexCount);
    EXPECT_EQ((std::vector<SInt32>{0, -1, -1, 1}), std::vector<SInt32>(c->m_HumanSkeletonReverseIndexArray.Get(),
                                                                       c->m_HumanSkeletonReverseIndexArray.Get() + 4));
    EXPECT_TRUE(c->m_RootMotionSkeletonPose.IsNull());

    // Generic with a root-motion chain.
    Skeleton* chain = CreateSkeleton(2, 0, allocator);
    chain->m_ID[0] = 5;
    chain->m_ID[1] = 7;
    AvatarConstant* g = CreateAvatarConstant(avatar, nullptr, nullptr, nullptr, chain, 2, xform(), allocator);
    ASSERT_EQ(2u, g->m_RootMotionSkeletonIndexCount);
    // The chain's second id, 7, is avatar node 2, so its map entry is 2. The chain may thus leave
    // out avatar nodes, here 1 and 3.
    EXPECT_EQ(2, g->m_RootMotionSkeletonIndexArray[1]);
    EXPECT_EQ(0u, g->m_HumanSkeletonIndexCount);

    // The animator's constant without an avatar: every part null.
    AvatarConstant* none = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    // An empty string means no complaint: a constant with no parts and root-motion index -1 counts
    // as valid, and it is simply not human.
    EXPECT_EQ("", CheckAvatarConstant(*none));
    EXPECT_FALSE(IsHumanAvatar(*none));
}

} // namespace avatar_constant_tests
