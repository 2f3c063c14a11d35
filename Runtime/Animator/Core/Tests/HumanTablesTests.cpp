// The humanoid tables against the values typed from the bone, muscle and
// default-record tables, and the whole-body lookups over both hands.

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/Human.h"
#include "Runtime/Animator/Core/HumanTables.h"

using namespace human;

namespace human_tables_tests
{

// One index space covers the whole body. Muscles 0 to 51 belong to the body, 52 to 71 to the left
// hand and 72 to 91 to the right; bones 24 to 38 are the left phalanges and 39 to 53 the right. An
// axis that has no muscle answers -1.
TEST(HumanTables, BonesMusclesAndTheirLookups)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(-1, MuscleFromBone(kHips, axis)) << "the hips carry no muscle";
    EXPECT_EQ(-1, MuscleFromBone(kLeftFoot, 0));
    EXPECT_EQ(24, MuscleFromBone(kLeftFoot, 1));
    EXPECT_STREQ("Left Foot Twist In-Out", MuscleName(24));
    EXPECT_EQ(24, BoneFromMuscle(52));
    EXPECT_STREQ("Left Thumb Proximal", BoneName(24));
    EXPECT_EQ(53, BoneFromMuscle(91));
    EXPECT_STREQ("Right Little Distal", BoneName(53));
    EXPECT_STREQ("Right Index Spread", MuscleName(72 + 4 + 1));
    EXPECT_STREQ("Left Thumb 1 Stretched", MuscleName(52));
    // 92 is one past the last muscle (52 + 20 + 20) and 54 one past the last bone (24 + 15 + 15).
    // Out-of-range lookups answer -1 and the names an empty string, so a caller can print a name
    // without a null check.
    EXPECT_EQ(-1, BoneFromMuscle(92));
    EXPECT_EQ(-1, BoneFromMuscle(-1));
    EXPECT_EQ(-1, MuscleFromBone(54, 2));
    EXPECT_EQ(-1, MuscleFromBone(kSpine, 3));
    EXPECT_STREQ("", BoneName(54));
    EXPECT_STREQ("", MuscleName(92));

    EXPECT_FALSE(IsRequiredBone(kChest));
    EXPECT_TRUE(IsRequiredBone(kHead));
    EXPECT_FALSE(IsRequiredBone(30)) << "no finger bone is required";
    EXPECT_FALSE(IsRequiredBone(-1));
    EXPECT_EQ(15, RequiredBoneCount());

    // Finger muscles: z of each phalanx and y of the proximal one.
    EXPECT_EQ(52 + 4 * 2 + 3, MuscleFromBone(24 + 3 * 2 + 2, 2)); // Left Middle Distal: 3 Stretched
    EXPECT_EQ(72 + 1, MuscleFromBone(39, 1));                     // Right Thumb Proximal: Spread
    EXPECT_EQ(-1, MuscleFromBone(39 + 1, 1));                     // no spread past the proximal
    EXPECT_EQ(-1, MuscleFromBone(39, 0));                         // no finger twist
    const int expectedBones[4] = {0, 0, 1, 2};
    // A finger has four muscles but three phalanges, since the first two muscles share the
    // proximal one. Muscle 7 is finger 1, slot 3, hence bone 3 * 1 + 2 = 5.
    for (int m = 0; m < 20; ++m)
    {
        EXPECT_EQ(3 * (m / 4) + expectedBones[m % 4], HandBoneFromMuscle(m)) << m;
        // Every muscle sits on exactly one axis of its bone.
        int axes = 0;
        for (int axis = 0; axis < 3; ++axis)
            axes += HandMuscleFromBone(HandBoneFromMuscle(m), axis) == m ? 1 : 0;
        EXPECT_EQ(1, axes) << m;
    }
    // The same round trip through the whole-body lookups, which add the body and hand offsets. An
    // axis that answers -1 can't be counted, as m starts at 0.
    for (int m = 0; m < 92; ++m)
    {
        int axes = 0;
        for (int axis = 0; axis < 3; ++axis)
            axes += MuscleFromBone(BoneFromMuscle(m), axis) == m ? 1 : 0;
        EXPECT_EQ(1, axes) << MuscleName(m);
    }
}

TEST(HumanTables, DefaultRangesAndMasses)
{
    struct Row
    {
        int muscle;
        float min, max;
    };
    // From the muscle table.
    const Row rows[] = {{18, -90, 50},
                        {0, -40, 40},
                        {12, -10, 15},
                        {13, -20, 20},
                        {34, -15, 30},
                        {36, -60, 100},
                        {37, -100, 100},
                        {39, -80, 80},
                        {24, -30, 30},
                        {25, -50, 50},
                        {16, -10, 10},
                        {51, -40, 40},
                        // Fingers: Left Thumb 1 Stretched, Spread; Right Middle Spread; Left Index 3 Stretched.
                        {52, -20, 20},
                        {53, -25, 25},
                        {72 + 8 + 1, -7.5f, 7.5f},
                        {52 + 4 + 3, -45, 45}};
    // The ranges are in degrees and are compared exactly; each limit listed here is a value a
    // float holds without rounding.
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.min, MuscleDefaultMin(row.muscle)) << MuscleName(row.muscle);
        EXPECT_EQ(row.max, MuscleDefaultMax(row.muscle)) << MuscleName(row.muscle);
    }
    EXPECT_STREQ("Left Upper Leg Front-Back", MuscleName(18));
    EXPECT_EQ(0.0f, MuscleDefaultMin(92));
    EXPECT_EQ(0.0f, MuscleDefaultMax(-3));

    double sum = 0.0, normalized = 0.0;
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        sum += HumanBoneMassTable(bone);
        normalized += NormalizedHumanBoneMass(bone);
    }
    // The table's masses add up to 82.5 and not to 1, so a normalized mass is the entry over that
    // sum: the chest gets 24 / 82.5, about 0.291.
    EXPECT_NEAR(82.5, sum, 1e-5);
    EXPECT_NEAR(1.0, normalized, 1e-6);
    EXPECT_NEAR(24.0 / 82.5, NormalizedHumanBoneMass(kChest), 1e-7);
    EXPECT_EQ(0.0f, NormalizedHumanBoneMass(kJaw));

    EXPECT_STREQ("LeftShoulder", HumanBoneName(kLeftShoulder));
    EXPECT_EQ(kChest, HumanBoneParent(kLeftShoulder));
    EXPECT_EQ(-1, HumanBoneParent(kHips));
    EXPECT_EQ(2, HumanBoneDefaults(kHead).fixedDirection);
    // A pre-rotation is stored as a quaternion with w = 1 and not at unit length, so it has to be
    // normalized before it is used as a rotation.
    EXPECT_EQ(float4(0, -0.268f, -0.364f, 1), HumanBoneDefaults(kRightUpperArm).preRotationTangent);
    // Finger records are indexed by phalanx within one hand, three to a finger: 14 is the last
    // phalanx of finger 4 and 9 the first of finger 3. Both hands share them.
    EXPECT_EQ(float4(0, 0, 0.33f, 1), FingerAxesDefaults(14).preRotationTangent);
    EXPECT_EQ(float4(-1, 1, -1, 0), FingerAxesDefaults(9).sign);
    EXPECT_STREQ("Little", FingerName(4));
    EXPECT_STREQ("Intermediate", PhalanxName(1));
    EXPECT_STREQ("3 Stretched", FingerMuscleName(3));
}

} // namespace human_tables_tests
