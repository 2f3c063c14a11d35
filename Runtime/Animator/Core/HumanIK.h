#pragma once

// Human IK and look-at, run on a human skeleton after a human pose has been
// retargeted onto it: the look-at clamp and the spine, chest, neck, head and
// eye turns toward the target, then per limb goal (left foot, right foot,
// left hand, right hand) the stretch, the two-bone solver and the goal
// rotation with its twist hand-off to the middle bone. Only rotations change,
// apart from the stretch, which lengthens two local translations.
//
// Conventions: a turn in world space pre-multiplies the node's global
// rotation; the node's local rotation is refreshed from it and the globals
// below are recomputed along the chain before they are read again. Missing
// bones skip their step. Weights are clamped to [0, 1]; all weights 0 change
// nothing.

#include "Runtime/Animator/Core/Human.h"

// The fixed frame relating a goal's stored rotation to the rotation scripts
// see (script rotation = goal rotation * GoalAxes(goal)).
float4 GoalAxes(int goal);

// q * post-rotation of the node's axes (its x axis runs along the bone), and
// back.
float4 BoneFrame(const Skeleton& skeleton, int node, const float4& q);
float4 BoneFrameInverse(const Skeleton& skeleton, int node, const float4& frame);

float4 LookAtRotation(const float4& bonePosition, const float4& lookOrigin, const float4& frame, const float4& axis,
                      const float4& target, float weight);
void StretchLimb(const Skeleton& skeleton, int top, int middle, int end, const float4& target, float stretch,
                 SkeletonPose& local, SkeletonPose& global);
void SolveTwoBone(const Skeleton& skeleton, int top, int middle, int end, const float4& target, float weight,
                  SkeletonPose& local, SkeletonPose& global);
void SetEndRotation(const Human& human, const float4& rotation, int goal, SkeletonPose& local, SkeletonPose& global,
                    SkeletonPose& scratch);
// The look origin: the head, or midway between the eyes' reference places
// on the head when both eyes are mapped.
float4 LookAtEyeCentre(const Human& human, const SkeletonPose& global);
// The target limited to within (1 - clamp weight) half turns of the head's
// look direction (the head looks along -y of its bone frame).
float4 LookAtClampTarget(const Human& human, const SkeletonPose& global, const float4& target, float clampWeight);
// The look-at, then the limb goals, from the work pose (goals and look-at in
// avatar space). On return the global pose matches the local one.
void SolveHumanIK(const Human& human, const HumanPose& work, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch);
