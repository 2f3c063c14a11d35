// A humanoid or root-motion clip's pose and root movement: the pose read
// from the samples with its defaults, a looping clip wrapping forward, the
// orientation offset, the loop flags, and the root moved over many frames;
// every expectation worked out from the curves' straight lines.

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Animator/Core/ClipMuscles.h"
#include "Runtime/Animator/Core/Tests/LineClipFixture.h"

using line_clip::LineClip;

namespace
{
constexpr float kTolerance = 1e-5f;

void ExpectNear(const float4& expected, const float4& actual, float tolerance = kTolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// A generic clip without MotionT.x has no root motion at all.
constexpr int kMotionTx = 0;
constexpr int kMotionTz = 2;
constexpr int kRootTy = 8;
constexpr int kRootTz = 9;
constexpr int kLeftFootTx = 14;
constexpr int kRightHandQw = 41;
constexpr int kFirstMuscle = 42;
constexpr int kRightLittle3 = 133;
} // namespace

TEST(ClipMuscles, PoseFromSamplesTakesBoundEntriesAndDefaultsTheRest)
{
    LineClip clip({{kRootTz, {0.0f, 2.0f}}, {kLeftFootTx, {1.0f, 3.0f}}, {kRightHandQw, {2.0f, 2.0f}},
                   {kFirstMuscle + 5, {0.0f, 0.5f}}, {kRightLittle3, {-1.0f, 1.0f}}});
    EvaluateClip(*clip.muscle->m_Clip, 0.5f, *clip.memory, *clip.output);
    HumanPose pose;
    HumanPoseFromClipSamples(*clip.muscle, *clip.output, pose);
    ExpectNear(float4(0, 0, 1, 0), pose.m_RootX.t);
    ExpectNear(kQuaternionIdentity, pose.m_RootX.q);
    ExpectNear(float4(2, 0, 0, 0), pose.m_GoalArray[0].m_X.t);
    // A lone w of 2 normalizes to the identity.
    ExpectNear(kQuaternionIdentity, pose.m_GoalArray[3].m_X.q);
    EXPECT_NEAR(0.25f, pose.m_DoFArray[5], kTolerance);
    EXPECT_EQ(0.0f, pose.m_DoFArray[4]);
    EXPECT_NEAR(0.0f, pose.m_RightHandPose.m_DoFArray[19], kTolerance);

    HumanPoseFromValueDeltas(*clip.muscle, true, pose);
    ExpectNear(float4(0, 0, 2, 0), pose.m_RootX.t);
    EXPECT_EQ(1.0f, pose.m_RightHandPose.m_DoFArray[19]);
    HumanPoseFromValueDeltas(*clip.muscle, false, pose);
    EXPECT_EQ(-1.0f, pose.m_RightHandPose.m_DoFArray[19]);
}

TEST(ClipMuscles, LoopingMotionWrapsForwardThroughTheCycle)
{
    LineClip clip({{kMotionTx, {0.0f, 0.0f}}, {kMotionTz, {0.0f, 1.0f}}});
    clip.muscle->m_MotionStopX.t = float4(0, 0, 1, 0);
    MotionOutput out;
    EvaluateGenericRootMotion(*clip.muscle, clip.Leaf(0.9f, 1.1f), out, *clip.memory);
    // The rest of the cycle (0.1) and the start of the next (0.1).
    ExpectNear(float4(0, 0, 0.2f, 0), out.m_DX.t);
    ExpectNear(kQuaternionIdentity, out.m_DX.q);
    ExpectNear(float4(0, 0, 0.1f, 0), out.m_MotionX.t);
    // Backward across the wrap moves back by the same amount.
    EvaluateGenericRootMotion(*clip.muscle, clip.Leaf(1.1f, 0.9f), out, *clip.memory);
    ExpectNear(float4(0, 0, -0.2f, 0), out.m_DX.t);
    // Within the cycle, the plain difference; no movement without a change.
    EvaluateGenericRootMotion(*clip.muscle, clip.Leaf(0.25f, 0.5f), out, *clip.memory);
    ExpectNear(float4(0, 0, 0.25f, 0), out.m_DX.t);
    EvaluateGenericRootMotion(*clip.muscle, clip.Leaf(0.5f, 0.5f), out, *clip.memory);
    ExpectNear(float4(0, 0, 0, 0), out.m_DX.t);
}

TEST(ClipMuscles, ClipWithoutMotionCurvesStaysAtIdentity)
{
    LineClip clip({{kRootTz, {0.0f, 1.0f}}});
    MotionOutput out;
    out.m_DX.t = float4(5, 5, 5, 0);
    EvaluateGenericRootMotion(*clip.muscle, clip.Leaf(0.2f, 0.4f), out, *clip.memory);
    ExpectNear(float4(0, 0, 0, 0), out.m_DX.t);
    ExpectNear(kQuaternionIdentity, out.m_DX.q);
}

TEST(ClipMuscles, OrientationOffsetTurnsTheMotionAQuarterTurn)
{
    LineClip clip({{kMotionTx, {0.0f, 0.0f}}, {kMotionTz, {0.0f, 1.0f}}});
    clip.muscle->m_OrientationOffsetY = 90.0f;
    MotionOutput out;
    EvaluateGenericRootMotion(*clip.muscle, clip.Leaf(0.5f, 0.6f), out, *clip.memory);
    const float half = std::sqrt(0.5f);
    ExpectNear(float4(0, half, 0, half), out.m_MotionX.q);
    ExpectNear(float4(0, half, 0, half), out.m_MotionStartX.q);
    ExpectNear(float4(0, half, 0, half), out.m_MotionStopX.q);
    // The forward step seen from the turned frame: a quarter turn of (0, 0, 0.1).
    ExpectNear(float4(-0.1f, 0, 0, 0), out.m_DX.t);
}

TEST(ClipMuscles, LoopFlagsDropRotationAndHeightOfTheDelta)
{
    // The motion climbs while it turns (a half-angle tangent of 0.5 at the end).
    LineClip clip({{kMotionTx, {0.0f, 0.0f}}, {kMotionTz, {0.0f, 1.0f}}, {1, {0.0f, 1.0f}}, {4, {0.0f, 0.5f}}});
    clip.muscle->m_KeepOriginalPositionY = false;
    MotionOutput out;
    EvaluateGenericRootMotion(*clip.muscle, clip.Leaf(0.2f, 0.4f), out, *clip.memory);
    EXPECT_GT(std::fabs(out.m_DX.q.y), 0.01f);
    EXPECT_GT(std::fabs(out.m_DX.t.y), 0.1f);
    clip.muscle->m_LoopBlendOrientation = true;
    clip.muscle->m_LoopBlendPositionY = true;
    EvaluateGenericRootMotion(*clip.muscle, clip.Leaf(0.2f, 0.4f), out, *clip.memory);
    ExpectNear(kQuaternionIdentity, out.m_DX.q);
    EXPECT_EQ(0.0f, out.m_DX.t.y);
}

TEST(ClipMuscles, HumanRootMovesAlongItsLineOverNinetyFrames)
{
    // 1.5 m a cycle, looping, played for 1.5 s in steps of 1/60 s.
    LineClip clip({{kRootTz, {0.0f, 1.5f}}, {kRootTy, {0.9f, 0.9f}}});
    clip.muscle->m_StartX.t = float4(0, 0.9f, 0, 0);
    clip.muscle->m_DeltaPose.m_RootX.t = float4(0, 0, 1.5f, 0);
    xform avatar;
    HumanPose pose;
    for (int frame = 1; frame <= 90; ++frame)
    {
        const ClipLeafPlayback leaf = clip.Leaf(float(frame - 1) / 60.0f, float(frame) / 60.0f);
        MotionOutput out;
        EvaluateHumanPreviousRoot(*clip.muscle, leaf, out, *clip.memory);
        const ClipTime now = ComputeClipTime(leaf.m_CurrentTime, 0.0f, 1.0f, 0.0f, true, false);
        EvaluateClip(*clip.muscle->m_Clip, now.m_Time, *clip.memory, *clip.output);
        EvaluateHumanClip(*clip.muscle, leaf, *clip.output, out, pose, *clip.memory);
        avatar = XformMul(avatar, out.m_DX);
        // The body keeps its height above the motion, which stays on the ground.
        EXPECT_NEAR(0.9f, pose.m_RootX.t.y, kTolerance);
        EXPECT_NEAR(0.0f, pose.m_RootX.t.z, kTolerance);
    }
    ExpectNear(float4(0, 0, 2.25f, 0), avatar.t);
}

TEST(ClipMuscles, MirroredHumanClipMovesToTheOtherSide)
{
    LineClip clip({{7, {0.0f, 1.0f}}});
    clip.muscle->m_DeltaPose.m_RootX.t = float4(1, 0, 0, 0);
    ClipLeafPlayback leaf = clip.Leaf(0.2f, 0.4f);
    leaf.m_Mirror = true;
    MotionOutput out;
    HumanPose pose;
    EvaluateHumanPreviousRoot(*clip.muscle, leaf, out, *clip.memory);
    EvaluateClip(*clip.muscle->m_Clip, 0.4f, *clip.memory, *clip.output);
    EvaluateHumanClip(*clip.muscle, leaf, *clip.output, out, pose, *clip.memory);
    ExpectNear(float4(-0.2f, 0, 0, 0), out.m_DX.t);
}

TEST(ClipMuscles, TargetMatchingGivesTheTargetRelativeToTheMotion)
{
    // The root walks 1.5 m along z; its left foot stays 0.2 to its left.
    LineClip clip({{kRootTz, {0.0f, 1.5f}}, {kLeftFootTx, {-0.2f, -0.2f}}, {16, {0.0f, 1.5f}}});
    clip.muscle->m_DeltaPose.m_RootX.t = float4(0, 0, 1.5f, 0);
    ClipLeafPlayback leaf = clip.Leaf(0.2f, 0.25f);
    leaf.m_TargetTime = 0.75f;
    MotionOutput out;
    HumanPose pose;
    EvaluateHumanPreviousRoot(*clip.muscle, leaf, out, *clip.memory);
    EvaluateClip(*clip.muscle->m_Clip, 0.25f, *clip.memory, *clip.output);
    EvaluateHumanClip(*clip.muscle, leaf, *clip.output, out, pose, *clip.memory);
    // The root: where the motion will be, half a cycle (0.75 m) ahead.
    ExpectNear(float4(0, 0, 0.75f, 0), out.m_TargetX.t);
    // The left foot goal: that, and the foot beside the body there.
    leaf.m_TargetIndex = kTargetLeftFoot;
    EvaluateHumanClip(*clip.muscle, leaf, *clip.output, out, pose, *clip.memory);
    ExpectNear(float4(-0.2f, 0, 0.75f, 0), out.m_TargetX.t);
    // No target time (1): identity.
    leaf.m_TargetTime = 1.0f;
    EvaluateHumanClip(*clip.muscle, leaf, *clip.output, out, pose, *clip.memory);
    ExpectNear(float4(0, 0, 0, 0), out.m_TargetX.t);
}
