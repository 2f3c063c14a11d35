// Skeletons and poses: creation, id lookups and index maps, pose copies, and
// the local/global conversions against a chain worked out by hand.

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Animator/Core/Skeleton.h"

namespace skeleton_tests
{
// Runs the skeleton and pose functions on small chains whose nodes the tests fill in directly,
// comparing the results with hand-worked values. Each test creates its objects from the fixture's
// allocator and destroys them through it. In the conversion test the order matters: the global
// pose feeds the inverse pass, and both results then serve as the reference for the chain forms.
constexpr float kPi = 3.14159265358979f;

// The axis must have unit length for the result to be a unit quaternion. A quarter turn about z
// gives (0, 0, 0.7071, 0.7071), from the sine and cosine of half the angle.
float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

// Compares lane by lane, so q and -q count as different although they are the same rotation. A
// tolerance of 0 demands equal values.
void ExpectNear(const float4& expected, const float4& actual, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "lane " << i;
}

class SkeletonTest : public ::testing::Test
{
protected:
    // A chain root -> 1 -> 2 with ids 10, 11, 12.
    Skeleton* MakeChain(UInt32 count)
    {
        Skeleton* skeleton = CreateSkeleton(count, 0, m_Allocator);
        for (UInt32 i = 0; i < count; ++i)
        {
            // The cast comes before the subtraction, so node 0 gets -1, the mark of a root. Every
            // parent index is lower than its child's.
            skeleton->m_Node[i].m_ParentId = SInt32(i) - 1;
            skeleton->m_ID[i] = 10 + i;
        }
        return skeleton;
    }
    // The fixture has no teardown of its own, so each test must hand back what it created.
    LabelledBlobAllocator m_Allocator {kMemAnimation};
};

TEST_F(SkeletonTest, CreationDefaults)
{
    Skeleton* skeleton = CreateSkeleton(2, 1, m_Allocator);
    ASSERT_NE(nullptr, skeleton);
    EXPECT_EQ(2u, skeleton->m_Count);
    // -1 means no parent and, on the next line, no axes: the one axes entry this skeleton has is
    // not assigned to a node by default.
    EXPECT_EQ(-1, skeleton->m_Node[1].m_ParentId);
    EXPECT_EQ(-1, skeleton->m_Node[1].m_AxesId);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(skeleton->m_AxesArray.Get()) % 16);
    const Axes& axes = skeleton->m_AxesArray[0];
    EXPECT_EQ(kQuaternionIdentity, axes.m_PreQ);
    // The default minimum lies above the default maximum, so code reading untouched limits cannot
    // assume they are ordered.
    EXPECT_EQ(float4::Splat(1.0f), axes.m_Limit.m_Min);
    EXPECT_EQ(float4::Splat(-1.0f), axes.m_Limit.m_Max);
    EXPECT_EQ(1.0f, axes.m_Length);
    EXPECT_EQ(3u, axes.m_Type);
    // Zero counts must leave the array pointers null.
    Skeleton* empty = CreateSkeleton(0, 0, m_Allocator);
    EXPECT_TRUE(empty->m_Node.IsNull() && empty->m_ID.IsNull() && empty->m_AxesArray.IsNull());

    SkeletonPose* pose = CreateSkeletonPose(*skeleton, m_Allocator);
    EXPECT_EQ(2u, pose->m_Count);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pose->m_X.Get()) % 16);
    EXPECT_EQ(kQuaternionIdentity, pose->m_X[1].q);
    EXPECT_EQ(float4::Splat(1.0f), pose->m_X[1].s);

    Skeleton* copy = CreateSkeleton(2, 1, m_Allocator);
    // The source is changed after the copy was created, so 77 and type 1 can reach the copy only
    // through CopySkeleton. Both skeletons have the same node and axes counts.
    skeleton->m_ID[1] = 77;
    skeleton->m_AxesArray[0].m_Type = 1;
    CopySkeleton(*skeleton, *copy);
    EXPECT_EQ(77u, copy->m_ID[1]);
    EXPECT_EQ(1u, copy->m_AxesArray[0].m_Type);

    DestroySkeletonPose(pose, m_Allocator);
    DestroySkeleton(copy, m_Allocator);
    DestroySkeleton(empty, m_Allocator);
    DestroySkeleton(skeleton, m_Allocator);
}

TEST_F(SkeletonTest, IdLookupsAndIndexMaps)
{
    Skeleton* source = MakeChain(3);   // ids 10, 11, 12
    Skeleton* target = MakeChain(4);   // ids 10, 11, 12, 13 ...
    target->m_ID[0] = 12;              // ... made 12, 11, 12, 13: 12 twice
    EXPECT_EQ(0, FindNodeById(*target, 12)) << "the first node with the id";
    EXPECT_EQ(-1, FindNodeById(*target, 10));

    SInt32 map[3];
    // The map is indexed by source node and holds target nodes. Id 10 is gone from the target,
    // giving -1; 11 is at node 1; 12 is at nodes 0 and 3, and the first wins.
    BuildNodeIndexMap(map, *source, *target);
    EXPECT_EQ(-1, map[0]);
    EXPECT_EQ(1, map[1]);
    EXPECT_EQ(0, map[2]);

    // Two source nodes on one target node: the later one is kept.
    const SInt32 twice[3] = {2, -1, 2};
    // One element per target node, unlike the forward map with one per source node. Source nodes 0
    // and 2 both name target 2, so reverse[2] ends as 2; the -1 of source node 1 is skipped.
    SInt32 reverse[4];
    BuildReverseIndexMap(reverse, twice, *source, *target);
    EXPECT_EQ(-1, reverse[0]);
    EXPECT_EQ(-1, reverse[1]);
    EXPECT_EQ(2, reverse[2]);
    EXPECT_EQ(-1, reverse[3]);
    DestroySkeleton(target, m_Allocator);
    DestroySkeleton(source, m_Allocator);
}

TEST_F(SkeletonTest, PoseCopies)
{
    SkeletonPose* ten = CreateSkeletonPose(10, m_Allocator);
    SkeletonPose* six = CreateSkeletonPose(6, m_Allocator);
    for (UInt32 i = 0; i < 10; ++i)
        ten->m_X[i].t = float4(float(i), 0, 0, 0);
    // The smaller count limits the copy in both directions: here nodes 0 to 5 are taken from ten.
    CopyPose(*ten, *six);
    EXPECT_EQ(float4(5, 0, 0, 0), six->m_X[5].t);
    for (UInt32 i = 0; i < 6; ++i)
        six->m_X[i].t = float4(0, float(i), 0, 0);
    CopyPose(*six, *ten);
    EXPECT_EQ(float4(0, 5, 0, 0), ten->m_X[5].t);
    EXPECT_EQ(float4(6, 0, 0, 0), ten->m_X[6].t) << "the larger pose's rest is left alone";

    const SInt32 indices[2] = {9, 0};
    // Source node i goes to target node indices[i]: six's node 0 lands on node 9, which held (9,
    // 0, 0, 0), and its node 1 lands on node 0.
    CopyPoseByIndex(*six, *ten, 2, indices);
    EXPECT_EQ(float4(0, 0, 0, 0), ten->m_X[9].t);
    EXPECT_EQ(float4(0, 1, 0, 0), ten->m_X[0].t);

    // By id: target nodes without a source counterpart stay.
    Skeleton* source = MakeChain(2);   // 10, 11
    Skeleton* target = MakeChain(3);   // 10, 11, 12
    target->m_ID[0] = 11;
    target->m_ID[1] = 99;
    SkeletonPose* sourcePose = CreateSkeletonPose(2, m_Allocator);
    SkeletonPose* targetPose = CreateSkeletonPose(3, m_Allocator);
    sourcePose->m_X[1].t = float4(3, 3, 3, 0);
    targetPose->m_X[1].t = float4(7, 7, 7, 0);
    // The target ids are now 11, 99, 12. Target node 0 therefore takes source node 1, while id 99
    // has no match and keeps its sevens.
    CopyPoseById(*source, *sourcePose, *target, *targetPose);
    EXPECT_EQ(float4(3, 3, 3, 0), targetPose->m_X[0].t);
    EXPECT_EQ(float4(7, 7, 7, 0), targetPose->m_X[1].t);
    DestroySkeletonPose(targetPose, m_Allocator);
    DestroySkeletonPose(sourcePose, m_Allocator);
    DestroySkeleton(target, m_Allocator);
    DestroySkeleton(source, m_Allocator);
    DestroySkeletonPose(six, m_Allocator);
    DestroySkeletonPose(ten, m_Allocator);
}

TEST_F(SkeletonTest, ThreeNodeChainToWorldAndBack)
{
    // Root at (0, 1, 0) turned a quarter about y, scale 2; node 1 one unit
    // along the root's x, turned a quarter about z; node 2 one unit along
    // node 1's x. Worked by hand: the root's x points along -z, so node 1 is
    // at (0, 1, -2); node 1's x is the root's y (up), so node 2 is 2 above it.
    Skeleton* skeleton = MakeChain(3);
    SkeletonPose* local = CreateSkeletonPose(*skeleton, m_Allocator);
    SkeletonPose* global = CreateSkeletonPose(*skeleton, m_Allocator);
    SkeletonPose* back = CreateSkeletonPose(*skeleton, m_Allocator);
    local->m_X[0] = xform(float4(0, 1, 0, 0), AxisAngle(0, 1, 0, kPi / 2), float4(2, 2, 2, 1));
    local->m_X[1] = xform(float4(1, 0, 0, 0), AxisAngle(0, 0, 1, kPi / 2), float4::Splat(1.0f));
    local->m_X[2] = xform(float4(1, 0, 0, 0), kQuaternionIdentity, float4(1, 1, 3, 1));

    LocalToGlobal(*skeleton, *local, *global);
    ExpectNear(float4(0, 1, 0, 0), global->m_X[0].t, 1e-6f);
    ExpectNear(float4(0, 1, -2, 0), global->m_X[1].t, 1e-6f);
    ExpectNear(float4(0, 3, -2, 0), global->m_X[2].t, 1e-6f);
    // Scales multiply lane by lane down the chain: 2 * 1 * 1 in x and y, 2 * 1 * 3 in z.
    EXPECT_EQ(float4(2, 2, 6, 1), global->m_X[2].s);

    GlobalToLocal(*skeleton, *global, *back);
    for (int i = 0; i < 3; ++i)
    {
        ExpectNear(local->m_X[i].t, back->m_X[i].t, 1e-6f);
        ExpectNear(local->m_X[i].q, back->m_X[i].q, 1e-6f);
        ExpectNear(local->m_X[i].s, back->m_X[i].s, 1e-6f);
    }

    // The chain forms: node = stop recomputes only that node from its
    // parent's current global; the full chain matches the whole pass.
    SkeletonPose* chain = CreateSkeletonPose(*skeleton, m_Allocator);
    // Only the parent's global is supplied. Were node 1 left at its identity default, node 2 would
    // come out at (1, 0, 0) instead of (0, 3, -2).
    chain->m_X[1] = global->m_X[1];
    LocalToGlobalChain(*skeleton, *local, *chain, 2, 2);
    ExpectNear(global->m_X[2].t, chain->m_X[2].t, 1e-6f);
    EXPECT_EQ(kQuaternionIdentity, chain->m_X[0].q) << "above the stop node nothing is touched";
    SkeletonPose* full = CreateSkeletonPose(*skeleton, m_Allocator);
    // A stop of -1 takes in the whole path from the root to node 2. The zero tolerance requires
    // the same values as the full pass, not merely close ones.
    LocalToGlobalChain(*skeleton, *local, *full, 2, -1);
    for (int i = 0; i < 3; ++i)
        ExpectNear(global->m_X[i].t, full->m_X[i].t, 0.0f);
    SkeletonPose* rotations = CreateSkeletonPose(*skeleton, m_Allocator);
    LocalToGlobalChainRotation(*skeleton, *local, *rotations, 2, -1);
    ExpectNear(global->m_X[2].q, rotations->m_X[2].q, 0.0f);
    EXPECT_EQ(float4(), rotations->m_X[2].t) << "rotations only";

    SkeletonPose* upward = CreateSkeletonPose(*skeleton, m_Allocator);
    // The stop node itself is converted: nodes 2 and 1 are written. The root's local position is
    // (0, 1, 0), so a walk one step too far would show in node 0.
    GlobalToLocalChain(*skeleton, *global, *upward, 2, 1);
    ExpectNear(back->m_X[2].t, upward->m_X[2].t, 0.0f);
    ExpectNear(back->m_X[1].t, upward->m_X[1].t, 0.0f);
    EXPECT_EQ(float4(), upward->m_X[0].t) << "the walk stops at the stop node";
    // The pose still holds global rotations from the call above. It can be reused because the
    // input here is the separate global pose.
    GlobalToLocalChainRotation(*skeleton, *global, *rotations, 2, -1);
    ExpectNear(back->m_X[2].q, rotations->m_X[2].q, 0.0f);
    EXPECT_EQ(global->m_X[0].q, rotations->m_X[0].q) << "a root takes its global rotation";

    for (SkeletonPose* pose : {upward, rotations, full, chain, back, global, local})
        DestroySkeletonPose(pose, m_Allocator);
    DestroySkeleton(skeleton, m_Allocator);
}

TEST_F(SkeletonTest, OneNodeSkeletonCopiesItsNode)
{
    Skeleton* skeleton = MakeChain(1);
    SkeletonPose* a = CreateSkeletonPose(*skeleton, m_Allocator);
    SkeletonPose* b = CreateSkeletonPose(*skeleton, m_Allocator);
    // The zero x scale would give an infinity or NaN if anything were divided by it, and the exact
    // comparisons below would fail.
    a->m_X[0] = xform(float4(1, 2, 3, 0), AxisAngle(1, 0, 0, 1.0f), float4(0, 2, 2, 1));
    LocalToGlobal(*skeleton, *a, *b);
    EXPECT_EQ(a->m_X[0].t, b->m_X[0].t);
    EXPECT_EQ(a->m_X[0].q, b->m_X[0].q);
    EXPECT_EQ(a->m_X[0].s, b->m_X[0].s) << "a zero scale is copied, not divided";
    // The copy goes back into a, so the zero scale has to survive both directions.
    GlobalToLocal(*skeleton, *b, *a);
    EXPECT_EQ(b->m_X[0].s, a->m_X[0].s);
    DestroySkeletonPose(b, m_Allocator);
    DestroySkeletonPose(a, m_Allocator);
    DestroySkeleton(skeleton, m_Allocator);
}

} // namespace skeleton_tests
