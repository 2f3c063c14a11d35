#pragma once

// The fixed tables of the humanoid rig: the 24 body bones (names, required
// flags, parents, masses, the muscle on each joint axis), the 52 body muscles,
// the default joint records the builder derives every joint's axes from, the
// 15 finger bones and 20 finger muscles of a hand, and the whole-body
// numbering that puts both hands behind the body: bones 0-23 body, 24-38 left
// fingers, 39-53 right fingers; muscles 0-51 body, 52-71 left fingers, 72-91
// right fingers. Angles in these tables are degrees; the builder converts
// them.

#include "Runtime/Animator/Core/Float4.h"

namespace human
{
enum Bone
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kBoneCount // 24
};

enum
{
    kMuscleCount = 52,
    kFingerCount = 5,
    kPhalanxCount = 3,
    kFingerBoneCount = 15,
    kFingerMuscleCount = 20,
    kMusclesPerFinger = 4,
    kLeftFingerBoneStart = 24,
    kRightFingerBoneStart = 39,
    kLeftFingerMuscleStart = 52,
    kRightFingerMuscleStart = 72,
    kAllBoneCount = 54,
    kAllMuscleCount = 92,
    kRequiredBoneCount = 15
};

// Goals, in the order of a human pose's goal array.
enum Goal
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal,
    kGoalCount
};
} // namespace human

// A default joint record: what the builder turns into a joint's Axes.
struct JointDefaults
{
    float4 preRotationTangent; // unnormalized quaternion, w = 1
    float4 hintAxis;           // near the joint frame's z axis
    float4 minimum;            // degrees
    float4 maximum;            // degrees
    float4 sign;
    int jointType;
    // 0: the frame aims at the child bone; otherwise its x axis is fixed:
    // -2 (0, -1, 0), -1 (-1, 0, 0), 1 (1, 0, 0), 2 (0, 1, 0), 3 (0, 0, 1),
    // anything else (0, 0, -1).
    int fixedDirection;
};

// Body bones 0-23.
const char* HumanBoneName(int bone);
int HumanBoneParent(int bone);      // -1 for the hips
float HumanBoneMassTable(int bone); // relative; the 24 sum to 82.5
const JointDefaults& HumanBoneDefaults(int bone);
// Body muscles 0-51.
const char* HumanMuscleName(int muscle);

// Fingers (Part of a hand): finger 0-4, phalanx 0-2, finger muscle 0-3.
const char* FingerName(int finger);
const char* PhalanxName(int phalanx);
const char* FingerMuscleName(int muscle);
// Finger bone 0-14 and axis 0-2: the finger muscle 0-19 on that axis, or -1.
int HandMuscleFromBone(int fingerBone, int axis);
// Finger muscle 0-19: the finger bone it drives.
int HandBoneFromMuscle(int fingerMuscle);
const JointDefaults& FingerAxesDefaults(int fingerBone);

// Whole-body queries (the ranges are checked: out of range gives -1, false
// or 0).
bool IsRequiredBone(int bone);
int RequiredBoneCount();
int MuscleFromBone(int bone, int axis);
int BoneFromMuscle(int muscle);
float MuscleDefaultMin(int muscle);
float MuscleDefaultMax(int muscle);
// The full names: body names as in the tables, fingers "Left Thumb Proximal",
// "Right Index Spread"; empty outside 0-53 and 0-91.
const char* BoneName(int bone);
const char* MuscleName(int muscle);
