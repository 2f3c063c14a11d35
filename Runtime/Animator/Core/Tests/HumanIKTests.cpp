// Human IK and look-at on the hand-made rig: goals reached and blended, the
// limb stretch, the look-at clamp, the head turning to its target, goal
// rotations with the forearm keeping its direction, and no change at all
// with every weight 0.

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/HumanIK.h"
#include "Runtime/Animator/Core/Tests/HumanRigFixture.h"

using namespace human;

namespace human_ik_tests
{

// Only x, y and z count; w is ignored.
float Distance(const float4& a, const float4& b)
{
    const float4 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// In radians. The inputs need not be unit vectors, but neither may have zero length, since the dot
// product is divided by both lengths. The clamp keeps a quotient rounded just past 1 from making
// acos return NaN.
double AngleBetween(const float4& a, const float4& b)
{
    const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    const double la = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
    const double lb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
    return std::acos(std::max(-1.0, std::min(1.0, dot / (la * lb))));
}

// The angle in radians of the rotation between two unit quaternions. The absolute value makes q
// and -q count as the same rotation. For identity and a quarter turn the dot is 0.7071, whose acos
// is 45 degrees, doubled to 90.
double RotationAngle(const float4& a, const float4& b)
{
    const double d = std::fabs(double(Dot(a, b)));
    return 2.0 * std::acos(std::min(1.0, d));
}

// The rig at its zero-muscle pose (arms and legs bent by their
// pre-rotations), with the poses the solver works on.
struct Solver
{
    human_rig::Rig rig;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
    HumanPose work;

    Solver()
    {
        human_rig::Build(rig);
        local = CreateSkeletonPose(*rig.skeleton, rig.allocator);
        global = CreateSkeletonPose(*rig.skeleton, rig.allocator);
        scratch = CreateSkeletonPose(*rig.skeleton, rig.allocator);
        CopyPose(*rig.reference, *local);
        MusclesToSkeleton(*rig.human, work, *local);
        // Has to come last: P and the tests read positions from `global`, which must follow from
        // the finished `local`.
        LocalToGlobal(*rig.skeleton, *local, *global);
    }
    // The default rig has no finger bones and their entries are -1, so pass body bones only.
    int Node(int bone) const { return rig.boneNode[size_t(bone)]; }
    // Reads the pose as it is now, so a value taken before Solve is the starting position.
    float4 P(int bone) const { return global->m_X[Node(bone)].t; }
    void Solve() { SolveHumanIK(*rig.human, work, *local, *global, *scratch); }
    // A point at `distance` from the left shoulder joint, off the arm's line.
    float4 ArmTarget(float distance) const
    {
        const float4 top = P(kLeftUpperArm);
        // Normalized, so that `distance` is the true distance from the joint and can be compared
        // with the arm's length.
        const float4 direction = Normalize(float4(-0.4f, -0.5f, 0.6f, 0));
        return top + direction * distance;
    }
};

TEST(HumanIK, ReachableHandGoalIsReachedAndHalfWeightBlends)
{
    Solver s;
    const float a = Distance(s.P(kLeftLowerArm), s.P(kLeftUpperArm));
    const float b = Distance(s.P(kLeftHand), s.P(kLeftLowerArm));
    // From the rig's T-pose x positions: shoulder joint -0.2, elbow -0.5 and hand -0.75 give 0.3
    // and 0.25. Together they reach 0.55, so the goal at 0.4 can be met by bending alone.
    EXPECT_NEAR(0.3f, a, 1e-6f);
    EXPECT_NEAR(0.25f, b, 1e-6f);
    const float4 target = s.ArmTarget(0.4f);
    s.work.m_GoalArray[kLeftHandGoal].m_X.t = target;
    s.work.m_GoalArray[kLeftHandGoal].m_WeightT = 1.0f;
    s.Solve();
    EXPECT_NEAR(0.0f, Distance(target, s.P(kLeftHand)), 1e-5f);
    EXPECT_NEAR(a, Distance(s.P(kLeftLowerArm), s.P(kLeftUpperArm)), 1e-5f) << "no stretch for a reachable goal";

    // Weight 0.5: the top keeps about 15/16 of its own correction (the blend
    // back uses (1 - 0.5)^4).
    Solver half;
    const int top = half.Node(kLeftUpperArm);
    const float4 before = half.local->m_X[top].q;
    SolveTwoBone(*half.rig.skeleton, top, half.Node(kLeftLowerArm), half.Node(kLeftHand), target, 0.5f, *half.local,
                 *half.global);
    const float4 after = half.local->m_X[top].q;
    // The correction the top would take in full, from the middle as it now is.
    SkeletonPose& local = *half.local;
    SkeletonPose& global = *half.global;
    // Puts the top's old rotation back while the middle keeps its solved bend. The chain has to be
    // recomputed before the hand's position is read, or `turn` would start from the already
    // corrected arm.
    local.m_X[top].q = before;
    LocalToGlobalChain(*half.rig.skeleton, local, global, half.Node(kLeftHand), top);
    const float4 pt = global.m_X[top].t;
    const float4 turn = QuatNormalize(QuatFromTo(global.m_X[half.Node(kLeftHand)].t - pt, target - pt));
    // `turn` is a global rotation, so it is applied to the top's global rotation, and the parent's
    // conjugate then brings the result back to local space for comparison with `before`.
    const float4 full = QuatNormalize(QuatMul(QuatConjugate(global.m_X[half.rig.skeleton->m_Node[top].m_ParentId].q),
                                              QuatMul(turn, global.m_X[top].q)));
    const double whole = RotationAngle(before, full);
    // The next check divides by this angle; a tiny one would make the ratio meaningless.
    ASSERT_GT(whole, 0.05);
    // (1 - 0.5)^4 is 1/16, which leaves 0.9375 of the correction. A plain linear blend would give
    // 0.5 and fail.
    EXPECT_NEAR(15.0 / 16.0, RotationAngle(before, after) / whole, 0.01);
}

TEST(HumanIK, StretchLengthensOnlyPastTheLimbsReach)
{
    Solver s;
    const int top = s.Node(kLeftUpperArm), middle = s.Node(kLeftLowerArm), end = s.Node(kLeftHand);
    // Upper arm 0.3 plus forearm 0.25.
    const float length = 0.55f;
    const float4 middleT = s.local->m_X[middle].t, endT = s.local->m_X[end].t;
    // Aims at 0.495, inside the reach. As this call must leave the translations alone, the next
    // one, at 0.66, can be measured against the same starting values.
    StretchLimb(*s.rig.skeleton, top, middle, end, s.ArmTarget(0.9f * length), 0.05f, *s.local, *s.global);
    EXPECT_EQ(middleT, s.local->m_X[middle].t) << "0.9 of the length does not stretch";
    EXPECT_EQ(endT, s.local->m_X[end].t);
    StretchLimb(*s.rig.skeleton, top, middle, end, s.ArmTarget(1.2f * length), 0.05f, *s.local, *s.global);
    // Comparing x is enough because the arm runs along x in the T-pose: -0.3 becomes -0.315 and
    // -0.25 becomes -0.2625.
    EXPECT_NEAR(1.05f * middleT.x, s.local->m_X[middle].t.x, 1e-6f);
    EXPECT_NEAR(1.05f * endT.x, s.local->m_X[end].t.x, 1e-6f);

    // Through the solver: an unreachable goal at weight 1 with the arm's
    // stretch of 0.05 straightens the arm at 1.05 times its length.
    Solver reach;
    EXPECT_EQ(0.05f, reach.rig.human->m_ArmStretch);
    // At 0.66 the goal lies beyond even the stretched arm, 1.05 * 0.55 = 0.5775, so the hand stops
    // short of it and the test checks length and direction instead.
    reach.work.m_GoalArray[kLeftHandGoal].m_X.t = reach.ArmTarget(1.2f * length);
    reach.work.m_GoalArray[kLeftHandGoal].m_WeightT = 1.0f;
    reach.Solve();
    EXPECT_NEAR(1.05f * length, Distance(reach.P(kLeftHand), reach.P(kLeftUpperArm)), 1e-4f);
    EXPECT_LT(AngleBetween(reach.P(kLeftHand) - reach.P(kLeftUpperArm), reach.ArmTarget(1.0f) - reach.P(kLeftUpperArm)),
              1e-3);
}

TEST(HumanIK, ClampMovesATargetNinetyDegreesOffToFortyFive)
{
    Solver s;
    const int head = s.Node(kHead);
    const float4 eye = LookAtEyeCentre(*s.rig.human, *s.global);
    // Midway between the eyes, on the head.
    EXPECT_NEAR(1.65f, eye.y, 1e-6f);
    EXPECT_NEAR(0.08f, eye.z, 1e-6f);
    const float4 look = QuatRotate(BoneFrame(*s.rig.skeleton, head, s.global->m_X[head].q), float4(0, -1, 0, 0));
    // Perpendicular to the look direction, which puts the target at exactly 90 degrees.
    const float4 side = Normalize(Cross(look, float4(1, 0, 0, 0)));
    const float4 target = eye + side * 0.5f;
    const float4 clamped = LookAtClampTarget(*s.rig.human, *s.global, target, 1.0f);
    EXPECT_NEAR(45.0 * 3.14159265358979 / 180.0, AngleBetween(clamped - eye, look), 1e-4);
    // 0.5 sideways and 0.5 forward make 45 degrees and a distance of 0.7071, so the clamped target
    // is farther from the eyes than the original 0.5.
    EXPECT_NEAR(std::sqrt(2.0f) * 0.5f, Distance(clamped, eye), 1e-5f);
    EXPECT_EQ(target, LookAtClampTarget(*s.rig.human, *s.global, target, 0.0f)) << "no clamp at weight 0";
    // Half the clamp weight leaves a target within 90 degrees alone.
    EXPECT_NEAR(0.0f, Distance(target, LookAtClampTarget(*s.rig.human, *s.global, target, 0.5f)), 1e-6f);
}

TEST(HumanIK, HeadTurnsToLookAtItsTarget)
{
    Solver s;
    const float4 eye = LookAtEyeCentre(*s.rig.human, *s.global);
    const float4 target = eye + Normalize(float4(0.3f, -0.2f, 1.0f, 0)) * 2.0f;
    s.work.m_LookAtPosition = target;
    // The third component turns the head; the eyes have the fourth, used alone in the next test.
    s.work.m_LookAtWeight = float4(0, 0, 1, 0);
    s.Solve();
    const int head = s.Node(kHead);
    const float4 look = QuatRotate(BoneFrame(*s.rig.skeleton, head, s.global->m_X[head].q), float4(0, -1, 0, 0));
    // Turning the head carries the eyes along, so the direction to the target has to be measured
    // from their new centre.
    const float4 newEye = LookAtEyeCentre(*s.rig.human, *s.global);
    EXPECT_LT(AngleBetween(look, target - newEye), 2e-3);
    EXPECT_NE(kQuaternionIdentity, s.local->m_X[s.Node(kNeck)].q) << "the neck takes part";
}

TEST(HumanIK, EyesLookAlongTheirFrameAtTheTarget)
{
    Solver s;
    const float4 target(0.5f, 2.0f, 3.0f, 0);
    s.work.m_LookAtPosition = target;
    s.work.m_LookAtWeight = float4(0, 0, 0, 1);
    const float4 headBefore = s.local->m_X[s.Node(kHead)].q;
    s.Solve();
    EXPECT_EQ(headBefore, s.local->m_X[s.Node(kHead)].q) << "the eyes alone turn";
    for (int eye : {kLeftEye, kRightEye})
    {
        const int node = s.Node(eye);
        // An eye looks along +x of its bone frame, whereas the head looks along -y of its own.
        const float4 axis = QuatRotate(BoneFrame(*s.rig.skeleton, node, s.global->m_X[node].q), float4(1, 0, 0, 0));
        // Measured from each eye's own position, so the two converge on the target and are not
        // parallel.
        EXPECT_LT(AngleBetween(axis, target - s.P(eye)), 1e-5) << HumanBoneName(eye);
    }
}

TEST(HumanIK, GoalRotationTurnsTheHandWhileTheForearmKeepsItsDirection)
{
    Solver s;
    const int hand = s.Node(kLeftHand), forearm = s.Node(kLeftLowerArm);
    // Only the axis is compared later, not the full rotation, so the forearm is free to twist
    // about its length.
    const float4 forearmAxis =
        QuatRotate(BoneFrame(*s.rig.skeleton, forearm, s.global->m_X[forearm].q), float4(1, 0, 0, 0));
    const float4 goal = QuatNormalize(float4(0.3f, -0.5f, 0.2f, 0.8f));
    s.work.m_GoalArray[kLeftHandGoal].m_X.q = goal;
    s.work.m_GoalArray[kLeftHandGoal].m_WeightR = 1.0f;
    s.Solve();
    // The goal is met by the hand's bone frame, not by the node's raw global rotation.
    const float4 frame = BoneFrame(*s.rig.skeleton, hand, s.global->m_X[hand].q);
    EXPECT_LT(RotationAngle(goal, frame), 1e-3);
    const float4 after = QuatRotate(BoneFrame(*s.rig.skeleton, forearm, s.global->m_X[forearm].q), float4(1, 0, 0, 0));
    EXPECT_LT(AngleBetween(forearmAxis, after), 1e-4);
    // A fresh Solver supplies the elbow's starting position, as `s` has already been solved.
    EXPECT_NEAR(0.0f, Distance(s.P(kLeftLowerArm), Solver().P(kLeftLowerArm)), 1e-6f) << "only rotations change";
    // The script frames of the goals.
    EXPECT_EQ(float4(0.5f, -0.5f, 0.5f, 0.5f), GoalAxes(kRightFootGoal));
    // These must be the six-digit constants: a computed sqrt(0.5) is a different float.
    EXPECT_EQ(float4(0.707107f, 0, 0.707107f, 0), GoalAxes(kLeftHandGoal));
    EXPECT_EQ(float4(0, 0.707107f, 0, 0.707107f), GoalAxes(kRightHandGoal));
}

TEST(HumanIK, AllWeightsZeroChangeNothing)
{
    Solver s;
    s.work.m_LookAtPosition = float4(3, 2, 1, 0);
    // Goals and look-at target are set well away from the pose, so an unchanged result can only
    // come from the zero weights.
    for (int k = 0; k < 4; ++k)
        s.work.m_GoalArray[k].m_X =
            xform(float4(0.5f, 0.5f, 0.5f, 0), QuatNormalize(float4(1, 0, 0, 1)), float4::Splat(1));
    // Built the same way but never solved, which allows exact comparison: even a rounding-sized
    // rewrite of a rotation or translation would fail.
    Solver reference;
    s.Solve();
    for (UInt32 i = 0; i < s.local->m_Count; ++i)
    {
        EXPECT_EQ(reference.local->m_X[i].q, s.local->m_X[i].q) << i;
        EXPECT_EQ(reference.local->m_X[i].t, s.local->m_X[i].t) << i;
        EXPECT_EQ(reference.global->m_X[i].t, s.global->m_X[i].t) << i;
    }
}

} // namespace human_ik_tests
