// The human rig against values worked out by hand: the body frame and masses
// of a hand-made T-pose built through the builders' order, muscle rotations
// against their angles, retargeting one bone across two rigs, the human pose
// operations and the fingers.

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/Human.h"
#include "Runtime/Animator/Core/Tests/HumanRigFixture.h"

using namespace human;

namespace human_tests
{

const double kPi = 3.14159265358979323846;

// Equal as rotations (q and -q are the same rotation).
void ExpectSameRotation(const float4& expected, const float4& actual, float tolerance, const char* what = "")
{
    // For unit quaternions this is the cosine of half the angle between them, so the tolerance is
    // not an angle: 1e-6 still lets through about 0.0028 radians. A quaternion that is not of unit
    // length can fail here too, even when its direction is right.
    const float d = std::fabs(Dot(expected, actual));
    EXPECT_NEAR(1.0f, d, tolerance) << what << " expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                    << ", " << expected.w << ") got (" << actual.x << ", " << actual.y << ", "
                                    << actual.z << ", " << actual.w << ")";
}

float4 XAxisOf(const float4& q)
{
    // The x axis is the one a bone's axis frame points along the bone, so this turns a frame into
    // the bone's direction.
    return QuatRotate(q, float4(1, 0, 0, 0));
}

void ExpectNear3(const float4& expected, const float4& actual, float tolerance, const char* what = "")
{
    // w is left out, so points and directions can be compared whatever their fourth component
    // holds.
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// The rotation by `angle` radians about the unit axis.
float4 AxisAngle(const float4& axis, double angle)
{
    // The axis must have unit length, or the result is no unit quaternion. For 40 degrees about z
    // the half angle is 20, which gives (0, 0, 0.342, 0.940).
    const float s = float(std::sin(angle / 2));
    return float4(axis.x * s, axis.y * s, axis.z * s, float(std::cos(angle / 2)));
}

// ---------------------------------------------------------------------------
// Building.

TEST(HumanBuild, ScaleIsTheHeightOfTheCentreOfMass)
{
    human_rig::Rig rig;
    human_rig::Build(rig);
    const Human& h = *rig.human;
    // The mass points of the fully mapped T-pose (heights only), weighted by
    // the table masses over their sum.
    auto y = [](int bone) { return double(human_rig::BodyPosition(bone).y); };
    // The entries must stand in the order of the bone enumeration, hips first and jaw last,
    // because the loop below pairs them with the masses by index.
    const double points[kBoneCount] = {(y(kSpine) + y(kLeftUpperLeg) + y(kRightUpperLeg)) / 3,
                                       (y(kLeftLowerLeg) + y(kLeftUpperLeg)) / 2,
                                       (y(kRightLowerLeg) + y(kRightUpperLeg)) / 2,
                                       (y(kLeftFoot) + y(kLeftLowerLeg)) / 2,
                                       (y(kRightFoot) + y(kRightLowerLeg)) / 2,
                                       y(kLeftFoot),
                                       y(kRightFoot),
                                       (y(kSpine) + y(kChest)) / 2,
                                       (y(kChest) + y(kNeck) + y(kLeftShoulder) + y(kRightShoulder)) / 4,
                                       (y(kHead) + y(kNeck)) / 2,
                                       y(kHead),
                                       (y(kLeftUpperArm) + y(kLeftShoulder)) / 2,
                                       (y(kRightUpperArm) + y(kRightShoulder)) / 2,
                                       (y(kLeftLowerArm) + y(kLeftUpperArm)) / 2,
                                       (y(kRightLowerArm) + y(kRightUpperArm)) / 2,
                                       (y(kLeftHand) + y(kLeftUpperArm)) / 2,
                                       (y(kRightHand) + y(kRightLowerArm)) / 2,
                                       y(kLeftHand),
                                       y(kRightHand),
                                       y(kLeftToes),
                                       y(kRightToes),
                                       y(kLeftEye),
                                       y(kRightEye),
                                       y(kJaw)};
    // These are the unnormalized masses, which add up to 82.5. The eyes and the jaw weigh nothing,
    // so their points have no effect on the centre.
    const double masses[kBoneCount] = {12,  10, 10, 4,   4,   0.8, 0.8, 2.5, 24,  1, 4, 0.5,
                                       0.5, 2,  2,  1.5, 1.5, 0.5, 0.5, 0.2, 0.2, 0, 0, 0};
    double weighted = 0.0;
    for (int bone = 0; bone < kBoneCount; ++bone)
        weighted += masses[bone] * points[bone];
    const double height = weighted / 82.5;
    EXPECT_NEAR(height, h.m_Scale, 1e-5);
    EXPECT_GT(h.m_Scale, 0.0f);
    // The scale and the height of the body root are the same number here, which is why a root
    // height of 1 in a human pose means the height of the T-pose's own centre of mass.
    EXPECT_NEAR(height, h.m_RootX.t.y, 1e-5);
    // Not quite centred: the left forearm's mass point lies between the hand
    // and the upper arm, the right one's between the hand and the forearm.
    EXPECT_NEAR(1.5 / 82.5 * ((-0.75 - 0.2) / 2 + (0.75 + 0.5) / 2), h.m_RootX.t.x, 1e-6);
    // Facing +z with the left side toward -x, the body frame is the identity.
    ExpectSameRotation(kQuaternionIdentity, h.m_RootX.q, 1e-6f, "body orientation");

    // Lengths: the hips to the spine, the head back to the neck, the foot's
    // height above the ground, the hand half its forearm.
    EXPECT_NEAR(0.1f, HumanBoneAxes(h, kHips).m_Length, 1e-6f);
    EXPECT_NEAR(0.1f, HumanBoneAxes(h, kHead).m_Length, 1e-6f);
    EXPECT_NEAR(0.1f, FootBottomHeight(h, true), 1e-6f);
    EXPECT_NEAR(0.125f, HumanBoneAxes(h, kRightHand).m_Length, 1e-6f);
    EXPECT_EQ(1u, HumanBoneAxes(h, kSpine).m_Type);
    // Limits are kept in radians although the muscle table is in degrees: 40 * 0.017453292 is
    // about 0.698.
    EXPECT_EQ(float4(-40, -40, -40, 0) * 0.017453292f, HumanBoneAxes(h, kSpine).m_Limit.m_Min);
    // The hips' frame aims up at the spine; the head's is fixed to +y.
    ExpectNear3(float4(0, 1, 0, 0),
                XAxisOf(QuatMul(rig.global->m_X[rig.boneNode[kHips]].q, HumanBoneAxes(h, kHips).m_PostQ)), 1e-6f,
                "hips");
    ExpectNear3(float4(0, 1, 0, 0), XAxisOf(HumanBoneAxes(h, kHead).m_PostQ), 1e-6f, "head");
    ExpectNear3(float4(0, -1, 0, 0), XAxisOf(HumanBoneAxes(h, kLeftFoot).m_PostQ), 1e-6f, "foot");

    // Colliders, packed in bone order (hip width 0.2, shoulder width 0.4).
    EXPECT_EQ(0, h.m_ColliderIndex[kHips]);
    EXPECT_EQ(23, h.m_ColliderIndex[kJaw]);
    const Collider& hips = h.m_ColliderArray[0];
    EXPECT_EQ(1u, hips.m_Type);
    ExpectNear3(float4(0.1f, 0.2f, 0.3f, 0), hips.m_X.s, 1e-6f, "hips collider");
    EXPECT_EQ(0.0f, hips.m_X.t.x);
    const Collider& head = h.m_ColliderArray[h.m_ColliderIndex[kHead]];
    ExpectNear3(float4(0.24f, 0.18f, 0.16f, 0), head.m_X.s, 1e-6f, "head collider");
    // The head is 0.1 long and its collider 0.24 along x. Half the length gives 0.05, where half
    // the collider's size would give 0.12.
    EXPECT_NEAR(0.05f, head.m_X.t.x, 1e-6f) << "half the head's length, not of its size";
    EXPECT_NEAR(0.048f, head.m_X.t.y, 1e-6f);
    const Collider& forearm = h.m_ColliderArray[h.m_ColliderIndex[kLeftLowerArm]];
    EXPECT_EQ(1u, forearm.m_YMotionType);
    // The collider's joint limit is separate from the muscle range: the stretch muscle of this
    // bone ends at 80 degrees, while the limit here is 130, also in radians.
    EXPECT_NEAR(-130 * 0.017453292f, forearm.m_MinLimitX, 1e-6f);
    // The shin is 0.4 long in this rig, so 0.175 * 0.4 = 0.07.
    EXPECT_NEAR(0.07f, h.m_ColliderArray[h.m_ColliderIndex[kLeftLowerLeg]].m_X.s.y, 1e-6f) << "0.175 L";
}

TEST(HumanBuild, WithoutAChestTheSpineAimsAtTheNeckAndCarriesTheChestMass)
{
    human_rig::Rig rig;
    human_rig::Options options;
    options.chest = false;
    human_rig::Build(rig, options);
    const Human& h = *rig.human;
    EXPECT_EQ(-1, h.m_HumanBoneIndex[kChest]);
    // The mass of an unmapped bone moves to a mapped one and is not dropped: the spine holds 2.5 +
    // 24 = 26.5 of 82.5, about 0.321, and the chest's own entry falls to 0.
    EXPECT_NEAR((2.5 + 24) / 82.5, h.m_HumanBoneMass[kSpine], 1e-7);
    EXPECT_EQ(0.0f, h.m_HumanBoneMass[kChest]);
    EXPECT_NEAR(0.5f / 82.5f, h.m_HumanBoneMass[kLeftShoulder], 1e-7f) << "mapped shoulders keep theirs";
    const Axes spine = HumanBoneAxes(h, kSpine);
    // The spine stands at 1.1 and the neck at 1.5. With no chest in between, the spine's frame and
    // length come from the next mapped bone up the chain.
    EXPECT_NEAR(0.4f, spine.m_Length, 1e-6f) << "from the spine to the neck";
    ExpectNear3(float4(0, 1, 0, 0), XAxisOf(QuatMul(rig.global->m_X[rig.boneNode[kSpine]].q, spine.m_PostQ)), 1e-6f);
    // An unmapped bone has no collider and takes no slot, so every later index moves down by one.
    // Code that needs a bone's collider must go through m_ColliderIndex and check for -1.
    EXPECT_EQ(-1, h.m_ColliderIndex[kChest]);
    EXPECT_EQ(h.m_ColliderIndex[kSpine] + 1, h.m_ColliderIndex[kNeck]) << "colliders are packed";
    double total = 0.0;
    // However the masses were moved, they must still add up to 1, or the weighted centre of mass
    // would be scaled along with them.
    for (float m : h.m_HumanBoneMass)
        total += m;
    EXPECT_NEAR(1.0, total, 1e-6);
}

TEST(HumanBuild, HeadWithoutNeckAndChestIsAQuarterOfTheSpineToHead)
{
    human_rig::Rig rig;
    human_rig::Options options;
    options.chest = options.neck = false;
    human_rig::Build(rig, options);
    // The head normally measures back to the neck. Without a neck or a chest it takes a fixed
    // share of the spine-to-head distance: 0.25 * 0.5 = 0.125.
    EXPECT_NEAR(0.25f * (1.6f - 1.1f), HumanBoneAxes(*rig.human, kHead).m_Length, 1e-6f);
    EXPECT_NEAR(0.5f, HumanBoneAxes(*rig.human, kSpine).m_Length, 1e-6f) << "the spine aims at the head";
    // The order of the two moves matters. If the chest were emptied first, the neck's mass would
    // then land on the unmapped chest and be lost to the spine, which needs 27.5 / 82.5, a third
    // of the body.
    EXPECT_NEAR((2.5 + 24 + 1) / 82.5, rig.human->m_HumanBoneMass[kSpine], 1e-7)
        << "the neck's mass goes to the chest, and the chest's to the spine";
}

TEST(HumanBuild, RightHandAxesMirrorTheLeft)
{
    human_rig::Rig rig;
    human_rig::Options options;
    options.fingers = true;
    human_rig::Build(rig, options);
    const Skeleton& s = *rig.skeleton;
    for (int i = 0; i < kFingerBoneCount; ++i)
    {
        SCOPED_TRACE(BoneName(kLeftFingerBoneStart + i));
        const int ln = rig.human->m_LeftHand->m_HandBoneIndex[i], rn = rig.human->m_RightHand->m_HandBoneIndex[i];
        // ASSERT ends the test at once, which is needed because the axes of both nodes are
        // dereferenced below and a phalanx that isn't mapped has index -1.
        ASSERT_GE(ln, 0);
        ASSERT_GE(rn, 0);
        const Axes& left = *FindNodeAxes(s, ln);
        const Axes& right = *FindNodeAxes(s, rn);
        const JointDefaults& record = FingerAxesDefaults(i);
        // The left hand takes the record's signs as they are. The right one negates x and z, keeps
        // y and has -1 in w, so a record of (-1, 1, -1) becomes (-1, 1, -1, 1) on the left and (1,
        // 1, 1, -1) on the right. The limits below are shared, as the signs alone carry the
        // mirroring.
        EXPECT_EQ(float4(record.sign.x, record.sign.y, record.sign.z, 1), left.m_Sgn);
        EXPECT_EQ(float4(-record.sign.x, record.sign.y, -record.sign.z, -1), right.m_Sgn);
        EXPECT_EQ(left.m_Limit.m_Min, right.m_Limit.m_Min);
        EXPECT_EQ(left.m_Limit.m_Max, right.m_Limit.m_Max);
        EXPECT_NEAR(left.m_Length, right.m_Length, 1e-6f);
        // Each bone points along its mirror image.
        const float4 l = XAxisOf(left.m_PostQ), r = XAxisOf(right.m_PostQ);
        // The rig is symmetric about the plane x = 0, so a mirrored direction differs only in the
        // sign of x.
        ExpectNear3(float4(-l.x, l.y, l.z, 0), r, 1e-5f);
        // The mirrored side starts from the inverse pre-rotation.
        const float4 pre = record.preRotationTangent;
        const float4 leftRest = MusclesToRotation(left, float4());
        const float4 rightRest = MusclesToRotation(right, float4());
        ExpectSameRotation(QuatNormalize(pre), leftRest, 1e-6f, "left rest");
        // Negating w alone gives the conjugate up to an overall sign, and ExpectSameRotation
        // ignores that sign. A record of (0, 0, 0.33, 1) turns the left phalanx by about 36.5
        // degrees about z and the right one by as much the other way.
        ExpectSameRotation(QuatNormalize(float4(pre.x, pre.y, pre.z, -1)), rightRest, 1e-6f, "right rest");
    }
    // A finger with only its proximal phalanx mapped: an identity frame and
    // length 1.
    Hand lone;
    lone.m_HandBoneIndex[3] = rig.human->m_LeftHand->m_HandBoneIndex[3];
    // This writes new axes into the rig's own skeleton, so it has to come after the mirror checks
    // above. Only the proximal node of finger 1 is mapped in this hand, so the distal node read
    // below still has the axes of the first build.
    BuildHandAxes(lone, *rig.global, *rig.skeleton, true);
    const Axes& proximal = *FindNodeAxes(s, lone.m_HandBoneIndex[3]);
    EXPECT_EQ(1.0f, proximal.m_Length);
    ExpectSameRotation(kQuaternionIdentity, proximal.m_PostQ, 1e-7f, "identity frame");
    // The distal phalanx points on along its finger, three quarters as long
    // as the intermediate one (0.03 apart).
    const int distal = rig.human->m_LeftHand->m_HandBoneIndex[3 * 1 + 2];
    EXPECT_NEAR(0.0225f, FindNodeAxes(s, distal)->m_Length, 1e-6f);
}

// ---------------------------------------------------------------------------
// Muscles.

TEST(HumanMuscles, ZeroMusclesGiveTheReferenceRotation)
{
    // A rig whose nodes carry rotations of their own: zero muscles give the
    // reference local rotation turned by the bone's pre-rotation.
    human_rig::Rig rig;
    human_rig::Options options;
    options.rotatedNodes = true;
    options.scale = 1.3f;
    human_rig::Build(rig, options);
    const Skeleton& s = *rig.skeleton;
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        SCOPED_TRACE(HumanBoneName(bone));
        const int node = rig.boneNode[size_t(bone)];
        // Every bone's node needs a parent, the hips included, because the parent's id is used as
        // an index without a check.
        const float4 parent = rig.global->m_X[s.m_Node[node].m_ParentId].q;
        const float4 pre = QuatNormalize(HumanBoneDefaults(bone).preRotationTangent);
        // The pre-rotation is applied in global space, between the node's global rotation and the
        // inverse of its parent's. Where the pre-rotation is the identity, the product is just the
        // node's local rotation, which is what the spine check below relies on.
        const float4 expected = QuatNormalize(QuatMul(QuatMul(QuatConjugate(parent), pre), rig.global->m_X[node].q));
        ExpectSameRotation(expected, MusclesToRotation(*FindNodeAxes(s, node), float4()), 2e-6f);
    }
    HumanPose zero;
    // The pose comes from the rig's allocator and is not freed by the test. It starts as a copy of
    // the reference, so nodes that no muscle drives have a sensible rotation too.
    SkeletonPose& local = *CreateSkeletonPose(s, rig.allocator);
    CopyPose(*rig.reference, local);
    MusclesToSkeleton(*rig.human, zero, local);
    const int spine = rig.boneNode[kSpine];
    ExpectSameRotation(rig.reference->m_X[spine].q, local.m_X[spine].q, 2e-6f,
                       "the spine has no pre-rotation: its reference rotation");
}

TEST(HumanMuscles, ForearmStretchBendsEightyDegreesAboutTheJointZ)
{
    human_rig::Rig rig;
    human_rig::Build(rig);
    const Axes axes = HumanBoneAxes(*rig.human, kLeftLowerArm);
    EXPECT_STREQ("Left Forearm Stretch", HumanMuscleName(39));
    EXPECT_EQ(39, MuscleFromBone(kLeftLowerArm, 2));
    const float4 rest = MusclesToRotation(axes, float4());
    // A muscle value is a share of its range: 1 on z means the maximum of muscle 39, which is 80
    // degrees.
    const float4 bent = MusclesToRotation(axes, float4(0, 0, 1, 0));
    // Multiplying by the inverse of the rest on the right cancels m_PostQ and leaves the bend as
    // seen in the parent's space. That is why its axis is compared with z turned by m_PreQ, and
    // not with z itself.
    const float4 relative = QuatNormalize(QuatMul(bent, QuatConjugate(rest)));
    // The absolute value picks the shorter of the two equal rotations. The upper bound is needed
    // because rounding can push w just above 1, where acos gives NaN.
    const double angle = 2.0 * std::acos(std::min(1.0, double(std::fabs(relative.w))));
    EXPECT_NEAR(80.0 * kPi / 180.0, angle, 1e-4);
    const float4 axis = Normalize(float4(relative.x, relative.y, relative.z, 0));
    // The axis may come out reversed, through the joint's sign or the sign of the quaternion, so
    // only its line is checked. The direction is covered by reading the muscles back below.
    EXPECT_NEAR(1.0f, std::fabs(Dot(axis, QuatRotate(axes.m_PreQ, float4(0, 0, 1, 0)))), 1e-5f);
    ExpectNear3(float4(0, 0, 1, 0), RotationToMuscles(axes, bent), 1e-4f, "back to muscles");

    // Through a human pose.
    HumanPose pose;
    pose.m_DoFArray[39] = 1.0f;
    SkeletonPose& local = *CreateSkeletonPose(*rig.skeleton, rig.allocator);
    CopyPose(*rig.reference, local);
    MusclesToSkeleton(*rig.human, pose, local);
    ExpectSameRotation(bent, local.m_X[rig.boneNode[kLeftLowerArm]].q, 1e-6f);
    ExpectNear3(float4(0, 0, 1, 0), NodeMuscles(*rig.skeleton, local, rig.boneNode[kLeftLowerArm]), 1e-4f);

    // A value that is no number drives nothing.
    const float nan = std::nanf("");
    // Each component is handled on its own: x and y are not finite and count as 0, while z keeps
    // its 0.5.
    ExpectSameRotation(MusclesToRotation(axes, float4(0, 0, 0.5f, 0)),
                       MusclesToRotation(axes, float4(nan, INFINITY, 0.5f, 0)), 1e-7f, "non-finite as 0");
    HumanPose broken;
    broken.m_DoFArray[39] = nan;
    // The pose still holds the bent forearm from above. Ending at the rest rotation shows that a
    // NaN muscle is written as 0, and that the node isn't just skipped.
    MusclesToSkeleton(*rig.human, broken, local);
    ExpectSameRotation(rest, local.m_X[rig.boneNode[kLeftLowerArm]].q, 1e-6f);
}

TEST(HumanMuscles, OneBoneRetargetsAcrossRigsOfOtherProportions)
{
    human_rig::Rig a, b;
    human_rig::Build(a);
    human_rig::Options other;
    other.scale = 1.3f;
    other.rotatedNodes = true;
    human_rig::Build(b, other);
    const Axes axesA = HumanBoneAxes(*a.human, kLeftLowerArm);
    const Axes axesB = HumanBoneAxes(*b.human, kLeftLowerArm);
    EXPECT_NEAR(0.25f * 1.3f, axesB.m_Length, 1e-5f);

    // Rig A: the forearm bent 40 degrees (exactly) from its rest about the
    // joint's z axis, in the muscle's direction.
    const double forty = 40.0 * kPi / 180.0;
    // m_Sgn.z tells which way a positive muscle value turns about z. Each rig uses its own sign,
    // so that the same value bends both arms the same way.
    const float sigmaA = axesA.m_Sgn.z < 0 ? -1.0f : 1.0f;
    const float4 zA = QuatRotate(axesA.m_PreQ, float4(0, 0, 1, 0));
    // The turn stands on the left of the rest rotation, in the parent's space, so its axis has to
    // be z as turned by m_PreQ.
    const float4 bentA = QuatMul(AxisAngle(zA, sigmaA * forty), MusclesToRotation(axesA, float4()));
    const float4 read = RotationToMuscles(axesA, bentA);
    // 40 of the 80 degrees of the range is 0.5. This share carries no lengths or node rotations of
    // rig A, which is what lets rig B use it.
    EXPECT_NEAR(0.5f, read.z, 1e-5f);
    EXPECT_NEAR(0.0f, read.x, 1e-5f);

    // Rig B shows the value: its rotation from its own axes.
    HumanPose pose;
    pose.m_DoFArray[39] = read.z;
    SkeletonPose& local = *CreateSkeletonPose(*b.skeleton, b.allocator);
    CopyPose(*b.reference, local);
    MusclesToSkeleton(*b.human, pose, local);
    const float sigmaB = axesB.m_Sgn.z < 0 ? -1.0f : 1.0f;
    // Rig B's rotation is put together from its parts: m_PreQ, the turn about the joint's plain z,
    // then the inverse of m_PostQ. The turn sits between them here, so its axis needs no turning
    // by m_PreQ, unlike on rig A.
    const float4 expected = QuatNormalize(
        QuatMul(QuatMul(axesB.m_PreQ, AxisAngle(float4(0, 0, 1, 0), sigmaB * forty)), QuatConjugate(axesB.m_PostQ)));
    ExpectSameRotation(expected, local.m_X[b.boneNode[kLeftLowerArm]].q, 1e-4f);
}

TEST(HumanMuscles, LimitsAndTheDefaultAxes)
{
    Limit limit;
    limit.m_Min = float4(0, -0.5f, 0.25f, 0);
    limit.m_Max = float4(0.5f, 0, -0.25f, 0);
    // A negative value is scaled by the size of the minimum: y is -1 * 0.5 = -0.5. On z the
    // minimum is positive, so -0.5 passes unscaled.
    EXPECT_EQ(float4(0, -0.5f, -0.5f, 0), LimitProject(limit, float4(-1, -1, -0.5f, 0)))
        << "a zero minimum gives no rotation, a positive one passes the value on";
    // A positive value uses the maximum in the same way: x is 0.5 * 0.5 = 0.25, y has a zero
    // maximum and gives 0, and z has a negative one and passes on.
    EXPECT_EQ(float4(0.25f, 0, 0.5f, 0), LimitProject(limit, float4(0.5f, 1, 0.5f, 0)));
    // The way back divides by the limit, 0.25 / 0.5 = 0.5 on x. On y the maximum is 0, and the
    // answer is 0 where a plain division would give infinity.
    EXPECT_EQ(float4(0.5f, 0, 0.5f, 0), LimitUnproject(limit, float4(0.25f, 0.75f, 0.5f, 0)));
    // The default axes: Euler angles both ways.
    const Axes axes;
    // Axes as constructed have no limits to scale by, so the components are angles in radians and
    // not shares of a range.
    const float4 e(0.3f, -0.4f, 0.7f, 0);
    ExpectNear3(e, RotationToMuscles(axes, MusclesToRotation(axes, e)), 1e-5f);
    ExpectSameRotation(QuatFromEuler(e), MusclesToRotation(axes, e), 1e-7f);
    // HalfTan against tan(a / 2), and its clamp just past a half turn.
    for (float a : {-2.5f, -1.0f, 0.0f, 0.5f, 1.4f, 2.8f})
        EXPECT_NEAR(std::tan(a / 2), HalfTan(float4(a, 0, 0, 0)).x, 1e-3f * (1 + std::fabs(std::tan(a / 2))));
    // An angle of 10 radians lies far past the half turn where the tangent has its pole. The
    // result only has to be finite there; its value isn't checked.
    EXPECT_TRUE(std::isfinite(HalfTan(float4(10, -10, 0, 0)).x));
}

// ---------------------------------------------------------------------------
// Human poses.

HumanPose SamplePose()
{
    // Nearly every field gets a value of its own that differs from the default, so a field that
    // was skipped or copied to the wrong place shows up. Body muscle i holds 0.01 * (i + 1), so
    // none of them is 0.
    HumanPose pose;
    pose.m_RootX = xform(float4(1, 2, 3, 0), QuatNormalize(float4(0.2f, 0.3f, 0.1f, 0.9f)), float4(2, 2, 2, 1));
    for (int k = 0; k < 4; ++k)
    {
        pose.m_GoalArray[k].m_X = xform(float4(0.1f * float(k + 1), -0.2f, 0.3f, 0),
                                        QuatNormalize(float4(0.1f, -0.2f * float(k), 0.3f, 0.8f)), float4::Splat(1));
        pose.m_GoalArray[k].m_WeightT = 0.25f * float(k);
        pose.m_GoalArray[k].m_WeightR = 0.5f;
    }
    for (int i = 0; i < kMuscleCount; ++i)
        pose.m_DoFArray[i] = 0.01f * float(i + 1);
    for (int i = 0; i < kFingerMuscleCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 0.5f + 0.01f * float(i);
        pose.m_RightHandPose.m_DoFArray[i] = -0.01f * float(i);
    }
    pose.m_LookAtPosition = float4(4, 5, 6, 0);
    pose.m_LookAtWeight = float4(1, 0.5f, 0.25f, 0);
    return pose;
}

TEST(HumanPoseOperations, BlendOfOnePoseWeighsTowardTheIdentity)
{
    const HumanPose pose = SamplePose();
    const HumanPose* poses[1] = {&pose};
    const float weights[1] = {0.25f};
    HumanPose out;
    // The 9s are a marker: no source pose holds them, so finding them after the blend shows that
    // it left the field alone.
    out.m_LookAtWeight = float4(9, 9, 9, 9);
    HumanPoseBlend(out, poses, weights, 1);
    const float4 q = pose.m_RootX.q;
    // Weights that add up to less than 1 are filled up with the identity, so the missing 0.75 goes
    // to w before normalizing. Muscles and positions just shrink, as their neutral value is 0.
    const float4 expected = QuatNormalize(float4(0.25f * q.x, 0.25f * q.y, 0.25f * q.z, 0.25f * q.w + 0.75f));
    // No absolute value is taken here, so unlike ExpectSameRotation this check also fixes the sign
    // of the quaternion.
    EXPECT_NEAR(0.0f, 1.0f - Dot(expected, out.m_RootX.q), 1e-6f);
    ExpectNear3(float4(0.25f, 0.5f, 0.75f, 0), out.m_RootX.t, 1e-7f);
    // Scale is blended as a power, so that its neutral value is 1: 2 to the power 0.25 is about
    // 1.19, where a weighted sum would give 0.5.
    EXPECT_NEAR(std::pow(2.0f, 0.25f), out.m_RootX.s.x, 1e-6f);
    EXPECT_NEAR(0.25f * 0.05f, out.m_DoFArray[4], 1e-7f);
    EXPECT_NEAR(0.25f * 0.6f, out.m_LeftHandPose.m_DoFArray[10], 1e-7f);
    EXPECT_EQ(float4(9, 9, 9, 9), out.m_LookAtWeight) << "look-at is not written";
    // Two poses at one half each: the rotations meet halfway.
    HumanPose identity;
    const HumanPose* two[2] = {&pose, &identity};
    const float halves[2] = {0.5f, 0.5f};
    // The output still holds the first blend. It must be overwritten and not added to for this to
    // come out halfway.
    HumanPoseBlend(out, two, halves, 2);
    ExpectSameRotation(QuatNlerp(kQuaternionIdentity, q, 0.5f), out.m_RootX.q, 1e-6f);
}

TEST(HumanPoseOperations, MirroringTwiceGivesThePoseBack)
{
    const HumanPose pose = SamplePose();
    HumanPose once = pose;
    HumanPoseMirror(once);
    // Muscles on the body's midline stay at their index; one that acts within the plane of
    // symmetry keeps its value, while one that leans or turns to a side changes sign.
    EXPECT_EQ(pose.m_DoFArray[0], once.m_DoFArray[0]);
    EXPECT_EQ(-pose.m_DoFArray[1], once.m_DoFArray[1]);
    EXPECT_EQ(pose.m_DoFArray[12], once.m_DoFArray[12]) << "the eyes keep their side";
    // Limb muscles swap with the other side unchanged, as both sides count in the same sense. An
    // arm block has 9 muscles, so 36 pairs with 45, and a leg block has 8, so 18 pairs with 26.
    EXPECT_EQ(pose.m_DoFArray[45], once.m_DoFArray[36]);
    EXPECT_EQ(pose.m_DoFArray[18], once.m_DoFArray[26]);
    EXPECT_EQ(-pose.m_GoalArray[1].m_X.t.x, once.m_GoalArray[0].m_X.t.x);
    // Goal 0 now has the mirrored transform of goal 1 but still its own weight of 0, and not the
    // 0.25 of goal 1. Callers that want the weights mirrored have to swap them.
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, once.m_GoalArray[0].m_WeightT) << "weights stay in place";
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[3], once.m_LeftHandPose.m_DoFArray[3]);
    EXPECT_EQ(-pose.m_RootX.t.x, once.m_RootX.t.x);

    HumanPose twice = once;
    HumanPoseMirror(twice);
    // Mirroring muscles only swaps and negates, which loses nothing, so the comparison can be
    // exact. Rotations are compared with a tolerance and up to sign.
    for (int i = 0; i < kMuscleCount; ++i)
        EXPECT_EQ(pose.m_DoFArray[i], twice.m_DoFArray[i]) << i;
    for (int i = 0; i < kFingerMuscleCount; ++i)
        EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[i], twice.m_LeftHandPose.m_DoFArray[i]);
    ExpectSameRotation(pose.m_RootX.q, twice.m_RootX.q, 1e-7f);
    EXPECT_EQ(pose.m_RootX.t, twice.m_RootX.t);
    for (int k = 0; k < 4; ++k)
    {
        ExpectSameRotation(pose.m_GoalArray[k].m_X.q, twice.m_GoalArray[k].m_X.q, 1e-6f);
        EXPECT_EQ(pose.m_GoalArray[k].m_X.t, twice.m_GoalArray[k].m_X.t);
    }
}

TEST(HumanPoseOperations, MasksCopiesAndWeights)
{
    const HumanPose src = SamplePose();
    HumanPose dst;
    dst.m_LookAtWeight = float4(7, 7, 7, 7);
    dst.m_GoalArray[2].m_WeightT = 3.0f;
    HumanPoseCopyMasked(dst, src, FullHumanPoseMask());
    EXPECT_EQ(float4(7, 7, 7, 7), dst.m_LookAtWeight) << "the full copy keeps look-at and goal weights";
    EXPECT_EQ(3.0f, dst.m_GoalArray[2].m_WeightT);
    EXPECT_EQ(src.m_DoFArray[51], dst.m_DoFArray[51]);
    EXPECT_TRUE(MaskHasBothLegs(FullHumanPoseMask()));
    // The second word has its 27 low bits set. Bits above those stay clear, so this value changes
    // as soon as the mask gets a new entry.
    EXPECT_EQ(0x07FFFFFFu, FullHumanPoseMask().word1);

    HumanPoseMask legs;
    // Muscle m sits on bit m + 1, so bits 19 to 34 are muscles 18 to 33, the 8 muscles of each
    // leg. One missing bit is enough for MaskHasBothLegs to answer false.
    for (int bit = 19; bit <= 34; ++bit)
        legs.Set(bit);
    legs.Set(kMaskLeftHandBit);
    EXPECT_TRUE(MaskHasBothLegs(legs));
    legs.Set(27, false);
    EXPECT_FALSE(MaskHasBothLegs(legs));
    // dst still holds the full copy made above. The zeros and the identity checked below therefore
    // show that a masked copy resets what the mask leaves out, and doesn't keep the old values.
    HumanPoseCopyMasked(dst, src, legs);
    EXPECT_EQ(0.0f, dst.m_DoFArray[0]);
    EXPECT_EQ(src.m_DoFArray[18], dst.m_DoFArray[18]);
    EXPECT_EQ(0.0f, dst.m_DoFArray[26]) << "muscle 26 sits on the cleared bit 27";
    EXPECT_EQ(src.m_LeftHandPose.m_DoFArray[5], dst.m_LeftHandPose.m_DoFArray[5]);
    EXPECT_EQ(0.0f, dst.m_RightHandPose.m_DoFArray[5]);
    EXPECT_EQ(kQuaternionIdentity, dst.m_RootX.q);

    HumanPose lerp;
    HumanPoseLerpMasked(lerp, src, 0.5f, FullHumanPoseMask());
    EXPECT_NEAR(0.5f * src.m_DoFArray[10], lerp.m_DoFArray[10], 1e-7f);
    ExpectNear3(src.m_RootX.t * 0.5f, lerp.m_RootX.t, 1e-6f);
    ExpectSameRotation(QuatNlerp(kQuaternionIdentity, src.m_RootX.q, 0.5f), lerp.m_RootX.q, 1e-7f);
    HumanPose untouched = lerp;
    // The target starts with a value of its own, 0.055 in muscle 10. At weight 0 it must keep it,
    // where the masked copy above would have reset what it doesn't take.
    HumanPoseLerpMasked(untouched, src, 0.0f, FullHumanPoseMask());
    EXPECT_EQ(lerp.m_DoFArray[10], untouched.m_DoFArray[10]);

    HumanPose added;
    HumanPoseAddMasked(added, src, 0.5f, FullHumanPoseMask());
    EXPECT_NEAR(0.5f * src.m_DoFArray[3], added.m_DoFArray[3], 1e-7f);
    ExpectSameRotation(QuatWeight(src.m_RootX.q, 0.5f), added.m_RootX.q, 1e-7f);

    HumanPose sum, difference;
    // Adding src to itself and taking it off again must give src back. For rotations the two
    // operations have to be inverse in their order of multiplication too, or the difference would
    // only match for a shared axis.
    HumanPoseAdd(sum, src, src);
    HumanPoseSub(difference, sum, src);
    EXPECT_NEAR(src.m_DoFArray[7], difference.m_DoFArray[7], 1e-7f);
    ExpectSameRotation(src.m_RootX.q, difference.m_RootX.q, 1e-6f);
    HumanPose weighted;
    HumanPoseWeight(weighted, src, 0.0f);
    EXPECT_EQ(kQuaternionIdentity, weighted.m_RootX.q);
    EXPECT_EQ(0.0f, weighted.m_DoFArray[40]);

    HumanPose reset = src;
    // Reset clears the muscles but leaves the look-at fields alone, while init below clears the
    // look-at weight and the goal weights as well. Code that reuses a pose has to pick the one
    // that fits.
    HumanPoseReset(reset);
    EXPECT_EQ(src.m_LookAtWeight, reset.m_LookAtWeight);
    EXPECT_EQ(0.0f, reset.m_LeftHandPose.m_DoFArray[0]);
    HumanPoseInit(reset);
    EXPECT_EQ(float4(), reset.m_LookAtWeight);
    EXPECT_EQ(0.0f, reset.m_GoalArray[3].m_WeightT);
}

TEST(HumanPoseOperations, FoldingMissingBonesOntoTheirNeighbours)
{
    human_rig::Rig rig;
    human_rig::Options options;
    options.chest = false;
    human_rig::Build(rig, options);
    // Only the mapping is changed, after the build. Folding goes by m_HumanBoneIndex, so this is
    // enough to make the shoulder count as missing, though its node and axes are still there.
    rig.human->m_HumanBoneIndex[kLeftShoulder] = -1;
    HumanPose pose;
    pose.m_DoFArray[3] = 0.25f;  // chest front-back
    pose.m_DoFArray[0] = 0.5f;   // spine front-back
    pose.m_DoFArray[34] = 1.0f;  // left shoulder down-up
    pose.m_DoFArray[35] = -1.0f; // left shoulder front-back
    pose.m_DoFArray[36] = 0.1f;
    FoldMissingBoneMuscles(*rig.human, pose);
    // The chest's value is added to the spine's one to one, 0.5 + 0.25, and then cleared, so that
    // the bend isn't counted twice.
    EXPECT_EQ(0.75f, pose.m_DoFArray[0]);
    EXPECT_EQ(0.0f, pose.m_DoFArray[3]);
    // The shoulder's values are scaled before they are added to the upper arm: 0.1 + 1 * 0.15 =
    // 0.25 here, and 0 - 1 * 0.28125 on the next muscle.
    EXPECT_NEAR(0.25f, pose.m_DoFArray[36], 1e-7f);
    EXPECT_EQ(-0.28125f, pose.m_DoFArray[37]);
    EXPECT_EQ(0.0f, pose.m_DoFArray[34]);
}

TEST(HumanPoseOperations, RetargetingPlacesTheBodyFrameOnTheRoot)
{
    human_rig::Rig rig;
    human_rig::Build(rig);
    const Human& h = *rig.human;
    HumanPose pose;
    pose.m_RootX.t = float4(0.5f, 1.0f, -0.25f, 0);
    pose.m_RootX.q = QuatNormalize(float4(0, 0.38f, 0, 0.92f));
    // The bent knee moves the centre of mass relative to the hips. Placing the hips as in the
    // reference would therefore miss the root, so the body has to be measured in the pose and
    // moved back.
    pose.m_DoFArray[21] = 0.5f; // bend a knee
    pose.m_GoalArray[kLeftHandGoal].m_X.t = float4(0.1f, 0.2f, 0.3f, 0);
    HumanPose work;
    SkeletonPose& local = *CreateSkeletonPose(*rig.skeleton, rig.allocator);
    SkeletonPose& global = *CreateSkeletonPose(*rig.skeleton, rig.allocator);
    const xform avatar(float4(0, 0, 2, 0), kQuaternionIdentity, float4::Splat(1));
    HumanPoseToSkeleton(h, pose, nullptr, avatar, work, local, global);
    // The global pose is worked out again from the local one, so the checks below measure the
    // local result that a caller would put on its nodes.
    LocalToGlobal(*rig.skeleton, local, global);
    // The root position counts in units of the human's scale, and the avatar's transform is
    // applied after scaling: z is -0.25 * m_Scale + 2, and the 2 isn't scaled.
    const float4 expectedCentre = float4(0.5f * h.m_Scale, h.m_Scale, -0.25f * h.m_Scale + 2, 0);
    ExpectNear3(expectedCentre, BodyCenter(h, global), 2e-5f, "the centre of mass sits on the root");
    ExpectSameRotation(pose.m_RootX.q, BodyOrientation(h, global), 2e-5f);
    ExpectNear3(float4(0.1f * h.m_Scale, 0.2f * h.m_Scale, 0.3f * h.m_Scale + 2, 0),
                work.m_GoalArray[kLeftHandGoal].m_X.t, 1e-6f, "goals in avatar space");
    // The foot goals move from the sole to the ankle, the foot's height (0.1)
    // back along the goal's x axis (an identity goal here).
    ExpectNear3(float4(-0.1f, 0, 2, 0), work.m_GoalArray[kLeftFootGoal].m_X.t, 1e-6f, "sole to ankle");
}

TEST(HumanPoseOperations, TwistMovesIntoTheChildWhichKeepsItsOrientation)
{
    human_rig::Rig rig;
    human_rig::Build(rig);
    const Human& h = *rig.human;
    HumanPose pose;
    pose.m_DoFArray[40] = 0.6f; // Left Forearm Twist In-Out
    pose.m_DoFArray[39] = 0.4f;
    SkeletonPose& local = *CreateSkeletonPose(*rig.skeleton, rig.allocator);
    SkeletonPose& global = *CreateSkeletonPose(*rig.skeleton, rig.allocator);
    CopyPose(*rig.reference, local);
    MusclesToSkeleton(h, pose, local);
    // ApplyTwist takes both poses, so the global one is brought in line with the local one first.
    // It also supplies the hand's and the forearm's state from before the change, which must be
    // read before ApplyTwist runs.
    LocalToGlobal(*rig.skeleton, local, global);
    const int forearm = rig.boneNode[kLeftLowerArm], hand = rig.boneNode[kLeftHand];
    const float4 handBefore = global.m_X[hand].q;
    const float4 forearmAxis = XAxisOf(QuatMul(global.m_X[forearm].q, HumanBoneAxes(h, kLeftLowerArm).m_PostQ));
    ApplyTwist(h, local, global);
    // The global pose has to be refreshed again after the change, or the hand would be compared
    // with its own old value.
    LocalToGlobal(*rig.skeleton, local, global);
    ExpectSameRotation(handBefore, global.m_X[hand].q, 1e-6f, "the hand keeps its orientation");
    const float4 after = NodeMuscles(*rig.skeleton, local, forearm);
    // Half of the twist stays in the forearm: 0.5 * 0.6 = 0.3. The rest goes into the hand's local
    // rotation, which is why the hand's global orientation doesn't change.
    EXPECT_NEAR(0.5f * 0.6f, after.x, 2e-3f) << "the twist shrinks to the factor times its value";
    ExpectNear3(forearmAxis, XAxisOf(QuatMul(global.m_X[forearm].q, HumanBoneAxes(h, kLeftLowerArm).m_PostQ)), 1e-5f,
                "the forearm keeps its direction");
}

TEST(HumanPoseOperations, RetargetingWithASecondPosePlacesTheBodyFromTheFirst)
{
    human_rig::Rig rig;
    human_rig::Build(rig);
    const Human& h = *rig.human;
    HumanPose a, b, work;
    a.m_RootX.t = float4(0, 1, 0, 0);
    b.m_DoFArray[21] = 0.8f; // Left Lower Leg Stretch
    b.m_GoalArray[kRightHandGoal].m_X.t = float4(0.25f, 0, 0, 0);
    SkeletonPose& local = *CreateSkeletonPose(*rig.skeleton, rig.allocator);
    SkeletonPose& global = *CreateSkeletonPose(*rig.skeleton, rig.allocator);
    SkeletonPose& alone = *CreateSkeletonPose(*rig.skeleton, rig.allocator);
    // The run without a second pose is the baseline. Both runs share work and global, so only what
    // the second run wrote is left in them; the local results are kept apart for the comparison.
    HumanPoseToSkeleton(h, a, nullptr, xform(), work, alone, global);
    HumanPoseToSkeleton(h, a, &b, xform(), work, local, global);
    const int hips = rig.boneNode[kHips], knee = rig.boneNode[kLeftLowerLeg];
    // The comparison is exact. B bends a knee, so if B's muscles had any part in measuring the
    // centre of mass, the hips would end up elsewhere.
    EXPECT_EQ(alone.m_X[hips].t, local.m_X[hips].t) << "the body is placed from A's muscles";
    EXPECT_EQ(alone.m_X[hips].q, local.m_X[hips].q);
    EXPECT_NEAR(0.8f, NodeMuscles(*rig.skeleton, local, knee).z, 1e-4f) << "B's muscles are shown";
    EXPECT_NEAR(0.0f, NodeMuscles(*rig.skeleton, alone, knee).z, 1e-5f);
    EXPECT_NEAR(0.25f * h.m_Scale, work.m_GoalArray[kRightHandGoal].m_X.t.x, 1e-6f) << "the goals come from B";
}

// ---------------------------------------------------------------------------
// Hands.

TEST(HumanHands, ZeroHandPosePutsEveryFingerAtItsReference)
{
    human_rig::Rig rig;
    human_rig::Options options;
    options.fingers = true;
    human_rig::Build(rig, options);
    const Skeleton& s = *rig.skeleton;
    // No reference is copied in here, so the finger rotations checked below can only come from
    // HandPoseToSkeleton.
    SkeletonPose& local = *CreateSkeletonPose(s, rig.allocator);
    HandPose zero;
    HandPoseToSkeleton(*rig.human->m_LeftHand, s, zero, local);
    HandPoseToSkeleton(*rig.human->m_RightHand, s, zero, local);
    for (const Hand* hand : {rig.human->m_LeftHand.Get(), rig.human->m_RightHand.Get()})
        for (int i = 0; i < kFingerBoneCount; ++i)
        {
            const int node = hand->m_HandBoneIndex[i];
            const Axes& axes = *FindNodeAxes(s, node);
            // With all muscles at 0 the joint's own turn is the identity and drops out, leaving
            // m_PreQ times the inverse of m_PostQ.
            ExpectSameRotation(QuatNormalize(QuatMul(axes.m_PreQ, QuatConjugate(axes.m_PostQ))), local.m_X[node].q,
                               1e-6f);
        }

    // "Spread" of the thumb turns only the thumb's proximal phalanx, about its y.
    SkeletonPose& spread = *CreateSkeletonPose(s, rig.allocator);
    HandPose thumb;
    thumb.m_DoFArray[1] = 1.0f;
    HandPoseToSkeleton(*rig.human->m_LeftHand, s, thumb, spread);
    for (int i = 0; i < kFingerBoneCount; ++i)
    {
        const int node = rig.human->m_LeftHand->m_HandBoneIndex[i];
        // A full spread of the thumb is 25 degrees, so the dot product is the cosine of 12.5
        // degrees, about 0.976 and below the 0.99 asked for. The other phalanges must stay at 1.
        const float d = std::fabs(Dot(local.m_X[node].q, spread.m_X[node].q));
        if (i == 0)
            EXPECT_LT(d, 0.99f);
        else
            EXPECT_NEAR(1.0f, d, 2e-7f) << i;
    }
    const Axes& proximal = *FindNodeAxes(s, rig.human->m_LeftHand->m_HandBoneIndex[0]);
    ExpectNear3(float4(0, 1, 0, 0),
                RotationToMuscles(proximal, spread.m_X[rig.human->m_LeftHand->m_HandBoneIndex[0]].q), 1e-4f);

    // A hand without distal phalanges still gets the others; copying fingers
    // leaves the rest of the hand pose.
    Hand partial;
    // Within a hand, index i is finger i / 3 and phalanx i % 3, so this leaves out the last
    // phalanx of each finger.
    for (int i = 0; i < kFingerBoneCount; ++i)
        partial.m_HandBoneIndex[i] = i % 3 == 2 ? -1 : rig.human->m_LeftHand->m_HandBoneIndex[i];
    SkeletonPose& partialPose = *CreateSkeletonPose(s, rig.allocator);
    HandPose curl;
    // Muscle 6 is finger 1, slot 2, which drives bone 3 * 1 + 1 = 4, the phalanx just before the
    // missing one.
    curl.m_DoFArray[4 + 2] = 1.0f; // index 2 Stretched
    HandPoseToSkeleton(partial, s, curl, partialPose);
    EXPECT_NEAR(1.0f, NodeMuscles(s, partialPose, partial.m_HandBoneIndex[4]).z, 1e-4f);
    // This node belongs to the missing distal phalanx. It must still have the identity from
    // CreateSkeletonPose, which shows that an index of -1 is skipped without touching other nodes.
    EXPECT_EQ(kQuaternionIdentity, partialPose.m_X[rig.human->m_LeftHand->m_HandBoneIndex[5]].q);
    HandPose target;
    target.m_Grab = 0.5f;
    target.m_GrabX.t = float4(1, 0, 0, 0);
    // The source comes first here and the target second, the reverse of HumanPoseCopyMasked. The
    // grab fields hold values the source lacks, so they would show if more than the finger muscles
    // were copied.
    HandPoseCopyFingers(curl, target);
    EXPECT_EQ(1.0f, target.m_DoFArray[6]);
    EXPECT_EQ(0.5f, target.m_Grab);
    EXPECT_EQ(float4(1, 0, 0, 0), target.m_GrabX.t);
}

} // namespace human_tests
