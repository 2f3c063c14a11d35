#pragma once

// A humanoid or root-motion clip's extra curves turned into what the layers
// blend: the human pose of the current samples and the root's movement
// between the previous and the current normalized time of one played clip.
//
// The curve of each of the 134 quantities (MuscleCurves.h order) is
// `m_IndexArray`'s entry; a missing translation lane reads 0, a missing
// rotation lane 0 (w: 1), a missing muscle 0. Rotations are normalized.
//
// Root motion is measured between xforms of one clip: a looping clip whose
// normalized time wrapped (moved by more than half a cycle) moves through
// its stop and on from its start, forward or backward, never the short way
// back across the cycle.

#include "Runtime/Animator/Core/ClipSampling.h"
#include "Runtime/Animator/Core/HumanPose.h"

// The root's movement over one evaluation and the xforms it was measured
// from. The neutral record: eight identities, gravity weight 0.
struct MotionOutput
{
    xform m_DX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    xform m_TargetX;
    float m_GravityWeight = 0.0f;

    static const char* GetTypeString() { return "MotionOutput"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_DX, "m_DX");
        transfer.Transfer(m_MotionX, "m_MotionX");
        transfer.Transfer(m_MotionStartX, "m_MotionStartX");
        transfer.Transfer(m_MotionStopX, "m_MotionStopX");
        transfer.Transfer(m_PrevRootX, "m_PrevRootX");
        transfer.Transfer(m_PrevLeftFootX, "m_PrevLeftFootX");
        transfer.Transfer(m_PrevRightFootX, "m_PrevRightFootX");
        transfer.Transfer(m_TargetX, "m_TargetX");
        transfer.Transfer(m_GravityWeight, "m_GravityWeight");
    }
};

inline void MotionOutputClear(MotionOutput& output)
{
    output = MotionOutput();
}

// Targets a played clip can be matched on: the root, the body, the goals.
enum
{
    kTargetRoot = 0,
    kTargetBody = 1,
    kTargetLeftFoot = 2,
    kTargetRightHand = 5
};

// One weighted clip as the state machine plays it.
struct ClipLeafPlayback
{
    float m_CurrentTime = 0.0f;   // normalized
    float m_PreviousTime = 0.0f;  // normalized
    SInt32 m_TargetIndex = 0;     // 0 root, 1 body, 2 to 5 the goals
    float m_TargetTime = 1.0f;    // normalized; 1: no target matching
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

void HumanPoseFromClipSamples(const ClipMuscleConstant& clip, const ClipOutput& samples, HumanPose& pose);
// From the start (or stop) value of each curve.
void HumanPoseFromValueDeltas(const ClipMuscleConstant& clip, bool stop, HumanPose& pose);

xform EvaluateMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float time);
xform EvaluateRootX(const ClipMuscleConstant& clip, ClipMemory& memory, float time);
// Goal 0 left foot, 1 right foot, 2 left hand, 3 right hand.
xform EvaluateGoalX(const ClipMuscleConstant& clip, ClipMemory& memory, float time, int goal);

// The rotation about the vertical axis left once q's up axis is turned back
// onto the up axis.
float4 HeadingOnly(const float4& q);
bool ClipHasMotionCurves(const ClipMuscleConstant& clip);

void EvaluateGenericRootMotion(const ClipMuscleConstant& clip, const ClipLeafPlayback& leaf, MotionOutput& output,
                               ClipMemory& memory);
// The root and feet at the leaf's previous time, into `output`'s previous
// xforms.
void EvaluateHumanPreviousRoot(const ClipMuscleConstant& clip, const ClipLeafPlayback& leaf, MotionOutput& output,
                               ClipMemory& memory);
// The pose of `samples` (the clip sampled at the leaf's current time), made
// relative to the motion, and the motion itself; EvaluateHumanPreviousRoot
// must have filled `output`'s previous xforms.
void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipLeafPlayback& leaf, const ClipOutput& samples,
                       MotionOutput& output, HumanPose& pose, ClipMemory& memory);
