/*
 * Answers lookups about humanoid bones and muscles from constant tables that are indexed directly
 * by bone or muscle number, so row order is part of the data. The body tables link bones and
 * muscles in both directions, while finger links are computed from the regular layout of 3 bones
 * and 4 muscles a finger. MuscleFromBone and BoneFromMuscle join both schemes by adding or
 * removing a hand's start offset, and the default limits are found by going from muscle to bone
 * and back. Full names are the only data assembled at run time, on first use.
 */
#include "Runtime/Animator/Core/HumanTables.h"

#include <string>

using namespace human;

namespace
{
// One body bone, at the index its enum value gives. The parent is the table's parent even when
// that bone is optional: Head is required, yet its parent Neck is not. A muscle of -1 marks an
// axis that no muscle drives.
struct BoneRow
{
    const char* name;
    bool required;
    int parent;
    float mass;
    int muscles[3]; // x, y, z
};

// Rows must stay in the order of the Bone enum, since nothing checks the names against it. Each
// parent stands before its children, so a single forward pass meets parents first. The muscle
// numbers must agree with kMuscles: Spine lists 2, 1, 0, so its z axis is muscle 0, front-back,
// and its x axis is muscle 2, the twist.
const BoneRow kBones[kBoneCount] = {
    {"Hips", true, -1, 12.0f, {-1, -1, -1}},
    {"LeftUpperLeg", true, kHips, 10.0f, {20, 19, 18}},
    {"RightUpperLeg", true, kHips, 10.0f, {28, 27, 26}},
    {"LeftLowerLeg", true, kLeftUpperLeg, 4.0f, {22, -1, 21}},
    {"RightLowerLeg", true, kRightUpperLeg, 4.0f, {30, -1, 29}},
    {"LeftFoot", true, kLeftLowerLeg, 0.8f, {-1, 24, 23}},
    {"RightFoot", true, kRightLowerLeg, 0.8f, {-1, 32, 31}},
    {"Spine", true, kHips, 2.5f, {2, 1, 0}},
    {"Chest", false, kSpine, 24.0f, {5, 4, 3}},
    {"Neck", false, kChest, 1.0f, {8, 7, 6}},
    {"Head", true, kNeck, 4.0f, {11, 10, 9}},
    {"LeftShoulder", false, kChest, 0.5f, {-1, 35, 34}},
    {"RightShoulder", false, kChest, 0.5f, {-1, 44, 43}},
    {"LeftUpperArm", true, kLeftShoulder, 2.0f, {38, 37, 36}},
    {"RightUpperArm", true, kRightShoulder, 2.0f, {47, 46, 45}},
    {"LeftLowerArm", true, kLeftUpperArm, 1.5f, {40, -1, 39}},
    {"RightLowerArm", true, kRightUpperArm, 1.5f, {49, -1, 48}},
    {"LeftHand", true, kLeftLowerArm, 0.5f, {-1, 42, 41}},
    {"RightHand", true, kRightLowerArm, 0.5f, {-1, 51, 50}},
    {"LeftToes", false, kLeftFoot, 0.2f, {-1, -1, 25}},
    {"RightToes", false, kRightFoot, 0.2f, {-1, -1, 33}},
    {"LeftEye", false, kHead, 0.0f, {-1, 13, 12}},
    {"RightEye", false, kHead, 0.0f, {-1, 15, 14}},
    {"Jaw", false, kHead, 0.0f, {-1, 17, 16}},
};

// The reverse link of BoneRow's muscle array: the bone a muscle turns. The axis is not stored here
// and has to be found by searching the bone's three entries.
struct MuscleRow
{
    const char* name;
    int bone;
};

// The position of a row is the muscle number used in kBones and in a pose's value array, so
// inserting or moving a row means renumbering kBones as well. Body curve names are also taken from
// these strings, so a changed spelling changes the hash a curve is found by.
const MuscleRow kMuscles[kMuscleCount] = {
    {"Spine Front-Back", kSpine},
    {"Spine Left-Right", kSpine},
    {"Spine Twist Left-Right", kSpine},
    {"Chest Front-Back", kChest},
    {"Chest Left-Right", kChest},
    {"Chest Twist Left-Right", kChest},
    {"Neck Nod Down-Up", kNeck},
    {"Neck Tilt Left-Right", kNeck},
    {"Neck Turn Left-Right", kNeck},
    {"Head Nod Down-Up", kHead},
    {"Head Tilt Left-Right", kHead},
    {"Head Turn Left-Right", kHead},
    {"Left Eye Down-Up", kLeftEye},
    {"Left Eye In-Out", kLeftEye},
    {"Right Eye Down-Up", kRightEye},
    {"Right Eye In-Out", kRightEye},
    {"Jaw Close", kJaw},
    {"Jaw Left-Right", kJaw},
    {"Left Upper Leg Front-Back", kLeftUpperLeg},
    {"Left Upper Leg In-Out", kLeftUpperLeg},
    {"Left Upper Leg Twist In-Out", kLeftUpperLeg},
    {"Left Lower Leg Stretch", kLeftLowerLeg},
    {"Left Lower Leg Twist In-Out", kLeftLowerLeg},
    {"Left Foot Up-Down", kLeftFoot},
    {"Left Foot Twist In-Out", kLeftFoot},
    {"Left Toes Up-Down", kLeftToes},
    {"Right Upper Leg Front-Back", kRightUpperLeg},
    {"Right Upper Leg In-Out", kRightUpperLeg},
    {"Right Upper Leg Twist In-Out", kRightUpperLeg},
    {"Right Lower Leg Stretch", kRightLowerLeg},
    {"Right Lower Leg Twist In-Out", kRightLowerLeg},
    {"Right Foot Up-Down", kRightFoot},
    {"Right Foot Twist In-Out", kRightFoot},
    {"Right Toes Up-Down", kRightToes},
    {"Left Shoulder Down-Up", kLeftShoulder},
    {"Left Shoulder Front-Back", kLeftShoulder},
    {"Left Arm Down-Up", kLeftUpperArm},
    {"Left Arm Front-Back", kLeftUpperArm},
    {"Left Arm Twist In-Out", kLeftUpperArm},
    {"Left Forearm Stretch", kLeftLowerArm},
    {"Left Forearm Twist In-Out", kLeftLowerArm},
    {"Left Hand Down-Up", kLeftHand},
    {"Left Hand In-Out", kLeftHand},
    {"Right Shoulder Down-Up", kRightShoulder},
    {"Right Shoulder Front-Back", kRightShoulder},
    {"Right Arm Down-Up", kRightUpperArm},
    {"Right Arm Front-Back", kRightUpperArm},
    {"Right Arm Twist In-Out", kRightUpperArm},
    {"Right Forearm Stretch", kRightLowerArm},
    {"Right Forearm Twist In-Out", kRightLowerArm},
    {"Right Hand Down-Up", kRightHand},
    {"Right Hand In-Out", kRightHand},
};

// A plain vector with w 0, used for hint axes, limits and signs.
constexpr float4 V(float x, float y, float z)
{
    return float4(x, y, z, 0.0f);
}
// An unnormalized quaternion with w fixed at 1. With a single non-zero component, that component
// is the tangent of half the angle: -0.268 on x is a turn of about -30 degrees, and 0.839 is one
// of about 80 degrees.
constexpr float4 Tan(float x, float y, float z)
{
    return float4(x, y, z, 1.0f);
}

// One record per Bone value, in the same order; only the trailing comments tell the rows apart.
// Limits are per axis, in the order x, y, z of the muscle triples in kBones. Except on the hips,
// which have no muscles, an axis without a muscle has both limits 0. Left and right rows share
// their limits; where the sides mirror each other, the difference lies in the signs and the
// pre-rotation.
const JointDefaults kBodyDefaults[kBoneCount] = {
    {Tan(0, 0, 0), V(-1, 0, 0), V(-40, -40, -40), V(40, 40, 40), V(1, 1, 1), 1, 0},                // Hips
    {Tan(-0.268f, 0, 0), V(1, 0, 0), V(-60, -60, -90), V(60, 60, 50), V(1, 1, 1), 1, 0},           // LeftUpperLeg
    {Tan(-0.268f, 0, 0), V(1, 0, 0), V(-60, -60, -90), V(60, 60, 50), V(-1, -1, 1), 1, 0},         // RightUpperLeg
    {Tan(0.839f, 0, 0), V(1, 0, 0), V(-90, 0, -80), V(90, 0, 80), V(1, 1, -1), 1, 0},              // LeftLowerLeg
    {Tan(0.839f, 0, 0), V(1, 0, 0), V(-90, 0, -80), V(90, 0, 80), V(-1, 1, -1), 1, 0},             // RightLowerLeg
    {Tan(0, 0, 0), V(1, 0, 0), V(0, -30, -50), V(0, 30, 50), V(1, 1, 1), 1, -2},                   // LeftFoot
    {Tan(0, 0, 0), V(1, 0, 0), V(0, -30, -50), V(0, 30, 50), V(1, -1, 1), 1, -2},                  // RightFoot
    {Tan(0, 0, 0), V(-1, 0, 0), V(-40, -40, -40), V(40, 40, 40), V(1, 1, 1), 1, 0},                // Spine
    {Tan(0, 0, 0), V(-1, 0, 0), V(-40, -40, -40), V(40, 40, 40), V(1, 1, 1), 1, 0},                // Chest
    {Tan(0, 0, 0), V(-1, 0, 0), V(-40, -40, -40), V(40, 40, 40), V(1, 1, 1), 1, 0},                // Neck
    {Tan(0, 0, 0), V(-1, 0, 0), V(-40, -40, -40), V(40, 40, 40), V(1, 1, 1), 1, 2},                // Head
    {Tan(0, 0, 0), V(0, 0, 1), V(0, -15, -15), V(0, 15, 30), V(1, 1, -1), 1, 0},                   // LeftShoulder
    {Tan(0, 0, 0), V(0, 0, 1), V(0, -15, -15), V(0, 15, 30), V(1, 1, 1), 1, 0},                    // RightShoulder
    {Tan(0, 0.268f, 0.364f), V(0, 0, 1), V(-90, -100, -60), V(90, 100, 100), V(1, 1, -1), 1, 0},   // LeftUpperArm
    {Tan(0, -0.268f, -0.364f), V(0, 0, 1), V(-90, -100, -60), V(90, 100, 100), V(-1, 1, 1), 1, 0}, // RightUpperArm
    {Tan(0, 0.839f, 0), V(0, 1, 0), V(-90, 0, -80), V(90, 0, 80), V(1, 1, -1), 1, 0},              // LeftLowerArm
    {Tan(0, -0.839f, 0), V(0, 1, 0), V(-90, 0, -80), V(90, 0, 80), V(-1, 1, 1), 1, 0},             // RightLowerArm
    {Tan(0, 0, 0), V(0, 0, 1), V(0, -40, -80), V(0, 40, 80), V(1, 1, -1), 1, 0},                   // LeftHand
    {Tan(0, 0, 0), V(0, 0, 1), V(0, -40, -80), V(0, 40, 80), V(1, 1, 1), 1, 0},                    // RightHand
    {Tan(0, 0, 0), V(1, 0, 0), V(0, 0, -50), V(0, 0, 50), V(1, 1, 1), 1, 3},                       // LeftToes
    {Tan(0, 0, 0), V(1, 0, 0), V(0, 0, -50), V(0, 0, 50), V(1, 1, 1), 1, 3},                       // RightToes
    {Tan(0, 0, 0), V(1, 0, 0), V(0, -20, -10), V(0, 20, 15), V(1, 1, -1), 1, 3},                   // LeftEye
    {Tan(0, 0, 0), V(1, 0, 0), V(0, -20, -10), V(0, 20, 15), V(1, -1, -1), 1, 3},                  // RightEye
    {Tan(0.09f, 0, 0), V(1, 0, 0), V(0, -10, -10), V(0, 10, 10), V(1, 1, -1), 1, 3},               // Jaw
};

// Shared by the intermediate and distal phalanges of the four fingers other than the thumb. Only z
// has a range, matching the single stretch muscle of those bones.
const JointDefaults kDistal = {Tan(0, 0, 0.33f), V(0, 0, 1), V(0, 0, -45), V(0, 0, 45), V(-1, 1, -1), 1, 0};

// Three records a finger, from proximal to distal, so the index is 3 * finger + phalanx. One table
// serves both hands, and callers must subtract the hand's bone start first. Only proximal rows
// have a y range, because spread exists only there.
const JointDefaults kFingerDefaults[kFingerBoneCount] = {
    {Tan(0, 0.125f, 0.125f), V(0, 1, 0), V(0, -25, -20), V(0, 25, 20), V(-1, -1, 1), 1, 0}, // Thumb Proximal
    {Tan(0, -0.2f, 0), V(0, 1, 0), V(0, 0, -40), V(0, 0, 35), V(-1, 1, 1), 1, 0},           // Thumb Intermediate
    {Tan(0, -0.2f, 0), V(0, 1, 0), V(0, 0, -40), V(0, 0, 35), V(-1, 1, 1), 1, 0},           // Thumb Distal
    {Tan(0, 0.08f, 0.3f), V(0, 0, 1), V(0, -20, -50), V(0, 20, 50), V(-1, -1, -1), 1, 0},   // Index Proximal
    kDistal,
    kDistal,
    {Tan(0, 0.04f, 0.3f), V(0, 0, 1), V(0, -7.5f, -50), V(0, 7.5f, 50), V(-1, -1, -1), 1, 0}, // Middle Proximal
    kDistal,
    kDistal,
    {Tan(0, -0.04f, 0.3f), V(0, 0, 1), V(0, -7.5f, -50), V(0, 7.5f, 50), V(-1, 1, -1), 1, 0}, // Ring Proximal
    kDistal,
    kDistal,
    {Tan(0, -0.08f, 0.3f), V(0, 0, 1), V(0, -20, -50), V(0, 20, 50), V(-1, 1, -1), 1, 0}, // Little Proximal
    kDistal,
    kDistal,
};

const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalanxNames[kPhalanxCount] = {"Proximal", "Intermediate", "Distal"};
// The order fixes the finger muscle numbers: spread sits at 1, between the first and second
// stretch. The tables in HandMuscleFromBone and HandBoneFromMuscle repeat this order and must
// change with it.
const char* const kFingerMuscleNames[kMusclesPerFinger] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// Names for the whole-body numbering, held as strings because finger names are put together from
// parts.
struct FullNames
{
    std::string bones[kAllBoneCount];
    std::string muscles[kAllMuscleCount];

    FullNames()
    {
        for (int b = 0; b < kBoneCount; ++b)
            bones[b] = kBones[b].name;
        for (int m = 0; m < kMuscleCount; ++m)
            muscles[m] = kMuscles[m].name;
        for (int side = 0; side < 2; ++side)
        {
            const char* prefix = side == 0 ? "Left " : "Right ";
            const int boneStart = side == 0 ? kLeftFingerBoneStart : kRightFingerBoneStart;
            const int muscleStart = side == 0 ? kLeftFingerMuscleStart : kRightFingerMuscleStart;
            for (int f = 0; f < kFingerCount; ++f)
            {
                // Left Index Intermediate, with f 1 and p 1, lands at 24 + 3 + 1 = 28. The strides
                // 3 and 4 are written out here, so they must follow kPhalanxCount and
                // kMusclesPerFinger.
                for (int p = 0; p < kPhalanxCount; ++p)
                    bones[boneStart + 3 * f + p] = std::string(prefix) + kFingerNames[f] + " " + kPhalanxNames[p];
                for (int m = 0; m < kMusclesPerFinger; ++m)
                    muscles[muscleStart + 4 * f + m] =
                        std::string(prefix) + kFingerNames[f] + " " + kFingerMuscleNames[m];
            }
        }
    }
};

// Built on the first call, and only once even when several threads arrive together. The strings
// are not modified afterwards, so the pointers BoneName and MuscleName hand out stay valid while
// the program runs.
const FullNames& Names()
{
    static const FullNames s_Names;
    return s_Names;
}

// True for body bones only; a finger bone such as 24 fails, so the body lookups treat it as out of
// range.
bool InBody(int bone)
{
    return bone >= 0 && bone < kBoneCount;
}
} // namespace

const char* HumanBoneName(int bone)
{
    return InBody(bone) ? kBones[bone].name : "";
}
int HumanBoneParent(int bone)
{
    return InBody(bone) ? kBones[bone].parent : -1;
}
float HumanBoneMassTable(int bone)
{
    return InBody(bone) ? kBones[bone].mass : 0.0f;
}
// A reference has to refer to something, so an index outside the body yields the hips record
// instead of an error. Callers that need to tell the two apart must check the range themselves.
const JointDefaults& HumanBoneDefaults(int bone)
{
    return kBodyDefaults[InBody(bone) ? bone : 0];
}
const char* HumanMuscleName(int muscle)
{
    return muscle >= 0 && muscle < kMuscleCount ? kMuscles[muscle].name : "";
}

const char* FingerName(int finger)
{
    return finger >= 0 && finger < kFingerCount ? kFingerNames[finger] : "";
}
const char* PhalanxName(int phalanx)
{
    return phalanx >= 0 && phalanx < kPhalanxCount ? kPhalanxNames[phalanx] : "";
}
const char* FingerMuscleName(int muscle)
{
    return muscle >= 0 && muscle < kMusclesPerFinger ? kFingerMuscleNames[muscle] : "";
}

// Stretch muscles are on z for every phalanx and spread is on y of the proximal one; x has none.
// Finger bone 4 is the index intermediate (finger 1, phalanx 1), so axis 2 gives 4 + 2 = 6 and
// axis 1 gives -1.
int HandMuscleFromBone(int fingerBone, int axis)
{
    if (fingerBone < 0 || fingerBone >= kFingerBoneCount)
        return -1;
    const int finger = fingerBone / 3, phalanx = fingerBone % 3;
    static const int kStretch[kPhalanxCount] = {0, 2, 3};
    if (axis == 2)
        return 4 * finger + kStretch[phalanx];
    if (axis == 1 && phalanx == 0)
        return 4 * finger + 1;
    return -1;
}

// Inverse of HandMuscleFromBone without the axis. Muscles 0 and 1 of a finger both belong to the
// proximal bone: muscle 5 gives 3 + 0 = 3, and muscle 6 gives 3 + 1 = 4.
int HandBoneFromMuscle(int fingerMuscle)
{
    if (fingerMuscle < 0 || fingerMuscle >= kFingerMuscleCount)
        return -1;
    static const int kPhalanxOfMuscle[kMusclesPerFinger] = {0, 0, 1, 2};
    return 3 * (fingerMuscle / 4) + kPhalanxOfMuscle[fingerMuscle % 4];
}

// Takes a hand-relative bone; outside 0-14 the thumb's proximal record is returned.
const JointDefaults& FingerAxesDefaults(int fingerBone)
{
    return kFingerDefaults[fingerBone >= 0 && fingerBone < kFingerBoneCount ? fingerBone : 0];
}

bool IsRequiredBone(int bone)
{
    return InBody(bone) && kBones[bone].required;
}

int RequiredBoneCount()
{
    int count = 0;
    for (const BoneRow& row : kBones)
        count += row.required ? 1 : 0;
    return count;
}

int MuscleFromBone(int bone, int axis)
{
    if (axis < 0 || axis > 2 || bone < 0 || bone >= kAllBoneCount)
        return -1;
    if (bone < kBoneCount)
        return kBones[bone].muscles[axis];
    const bool left = bone < kRightFingerBoneStart;
    const int muscle = HandMuscleFromBone(bone - (left ? kLeftFingerBoneStart : kRightFingerBoneStart), axis);
    // The -1 must be caught before the offset is added. Otherwise a missing left muscle would
    // become 51 and a missing right one 71, both valid numbers of other muscles. A real hit, bone
    // 43 on axis 2, becomes 6 + 72 = 78.
    return muscle == -1 ? -1 : muscle + (left ? kLeftFingerMuscleStart : kRightFingerMuscleStart);
}

int BoneFromMuscle(int muscle)
{
    if (muscle < 0 || muscle >= kAllMuscleCount)
        return -1;
    if (muscle < kMuscleCount)
        return kMuscles[muscle].bone;
    // After the range check above, the subtraction leaves 0-19 for either hand, so the hand lookup
    // cannot return -1 here. Muscle 78 becomes 6, then finger bone 4, then bone 43.
    if (muscle < kRightFingerMuscleStart)
        return HandBoneFromMuscle(muscle - kLeftFingerMuscleStart) + kLeftFingerBoneStart;
    return HandBoneFromMuscle(muscle - kRightFingerMuscleStart) + kRightFingerBoneStart;
}

namespace
{
// Finds the axis by asking which one maps back to the muscle, then reads that lane of the bone's
// record. Muscle 21 belongs to LeftLowerLeg, matches on axis 2 and gives -80 or 80 degrees.
float MuscleDefaultLimit(int muscle, bool maximum)
{
    if (muscle < 0 || muscle >= kAllMuscleCount)
        return 0.0f;
    const int bone = BoneFromMuscle(muscle);
    for (int axis = 0; axis < 3; ++axis)
    {
        if (MuscleFromBone(bone, axis) != muscle)
            continue;
        const JointDefaults& record =
            bone < kBoneCount ? HumanBoneDefaults(bone)
                              : FingerAxesDefaults(bone - (bone < kRightFingerBoneStart ? kLeftFingerBoneStart
                                                                                        : kRightFingerBoneStart));
        return maximum ? record.maximum[axis] : record.minimum[axis];
    }
    // Reached only if kMuscles names a bone whose kBones row does not list the muscle; with the
    // present tables every muscle finds its axis.
    return 0.0f;
}
} // namespace

float MuscleDefaultMin(int muscle)
{
    return MuscleDefaultLimit(muscle, false);
}
float MuscleDefaultMax(int muscle)
{
    return MuscleDefaultLimit(muscle, true);
}

const char* BoneName(int bone)
{
    return bone >= 0 && bone < kAllBoneCount ? Names().bones[bone].c_str() : "";
}
const char* MuscleName(int muscle)
{
    return muscle >= 0 && muscle < kAllMuscleCount ? Names().muscles[muscle].c_str() : "";
}
