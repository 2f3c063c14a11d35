/*
 * Reads xforms and poses through shared entry readers that take a callable, so sampled values,
 * stored start and stop values and live evaluation use one layout. Root movement is found by
 * gathering start, stop, previous and current frames, adjusting them where the clip's settings
 * apply and comparing them. For a humanoid the previous root and feet must already be in the
 * output; the pose is then divided by the current frame, target matching is resolved, and
 * mirroring comes just before the delta. Evaluation changes the ClipMemory passed along, so the
 * order of sampled times affects its cost.
 */
#include "Runtime/Animator/Core/ClipMuscles.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animator/Core/Human.h"

// Named: the unity build joins this file with others.
namespace clip_muscles_detail
{
// Entries come in runs of seven per xform, three for translation and four for rotation: 0 to 6 the
// motion, 7 to 13 the root, 14 to 41 the four goals. Body muscles fill 42 to 93 and each hand
// twenty more, up to 133.
constexpr int kMotionEntry = 0;
constexpr int kRootEntry = 7;
constexpr int kGoalEntry = 14;
constexpr int kMuscleEntry = 42;
constexpr int kLeftFingerEntry = 94;
constexpr int kRightFingerEntry = 114;
constexpr float kDegreesToRadians = 0.017453292f;
// Kept just below a quarter turn. The float nearest a quarter turn lies slightly past it, where
// the tangent has jumped to a large negative value.
constexpr float kMaxHalfAngle = 1.5707954f;

// Reads the value of one of the 134 quantities, `fallback` when unbound.
template <class Read>
float Entry(const ClipMuscleConstant& clip, int entry, float fallback, const Read& read)
{
    // The sign is tested before the cast, as -1 read as unsigned would become a huge curve index.
    const SInt32 curve = clip.m_IndexArray[entry];
    return curve < 0 ? fallback : read(UInt32(curve));
}

template <class Read>
xform XformFromEntries(const ClipMuscleConstant& clip, int first, const Read& read)
{
    xform x;
    x.t = float4(Entry(clip, first, 0.0f, read), Entry(clip, first + 1, 0.0f, read), Entry(clip, first + 2, 0.0f, read),
                 0.0f);
    // With no rotation lane bound, the w fallback of 1 gives the identity; four zeros would have
    // no length to normalize by.
    x.q = QuatNormalize(float4(Entry(clip, first + 3, 0.0f, read), Entry(clip, first + 4, 0.0f, read),
                               Entry(clip, first + 5, 0.0f, read), Entry(clip, first + 6, 1.0f, read)));
    return x;
}

template <class Read>
void PoseFromEntries(const ClipMuscleConstant& clip, HumanPose& pose, const Read& read)
{
    pose.m_RootX = XformFromEntries(clip, kRootEntry, read);
    // Goal g starts at 14 + 7g, so goal 3 covers 35 to 41 and ends right before the muscles.
    for (int g = 0; g < kHumanGoalCount; ++g)
        pose.m_GoalArray[g].m_X = XformFromEntries(clip, kGoalEntry + 7 * g, read);
    for (int m = 0; m < kHumanBodyMuscleCount; ++m)
        pose.m_DoFArray[m] = Entry(clip, kMuscleEntry + m, 0.0f, read);
    for (int m = 0; m < kHandMuscleCount; ++m)
    {
        pose.m_LeftHandPose.m_DoFArray[m] = Entry(clip, kLeftFingerEntry + m, 0.0f, read);
        pose.m_RightHandPose.m_DoFArray[m] = Entry(clip, kRightFingerEntry + m, 0.0f, read);
    }
}

struct CurveAt
{
    // Held by reference, so a reader must not outlive the clip and memory it was built from. Seven
    // lanes read at one time advance the streamed cache once; the later lanes find it already
    // there.
    const Clip& clip;
    ClipMemory& memory;
    float time;
    float operator()(UInt32 curve) const { return EvaluateClipCurve(clip, time, memory, curve); }
};

xform XformAt(const ClipMuscleConstant& clip, ClipMemory& memory, float time, int first)
{
    if (clip.m_Clip.IsNull())
        return xform();
    return XformFromEntries(clip, first, CurveAt {*clip.m_Clip, memory, time});
}

// The rotation of `degrees` about the vertical axis, from the tangent of
// its half angle.
float4 OffsetRotation(float degrees)
{
    // An offset of 90 degrees gives a half angle of 0.785 and a tangent of 1. Offsets past half a
    // turn are held there and not wrapped, so 270 acts like 180.
    const float half = std::clamp(degrees * kDegreesToRadians * 0.5f, -kMaxHalfAngle, kMaxHalfAngle);
    return QuatFromTan(float4(0.0f, std::tan(half), 0.0f, 0.0f));
}

xform Relative(const xform& a, const xform& b)
{
    // The inverse of b times a, that is a as seen from b: with no rotation, b at z = 2 and a at z
    // = 5 give 3.
    return XformInvMulUnscaled(b, a);
}

// The four xforms a root movement is measured between.
struct MotionFrames
{
    xform start, stop, prev, cur;
    xform* All(int i) { return i == 0 ? &start : i == 1 ? &stop : i == 2 ? &prev : &cur; }
};

// The clip's offsets, kept-original choices and loop flags on the four
// (headings already taken).
void AdjustFrames(const ClipMuscleConstant& clip, MotionFrames& f, xform* extra)
{
    // Both offsets are worked out from the start frame before a frame is moved, since adjusting
    // overwrites the start.
    float4 offsetQ = OffsetRotation(clip.m_OrientationOffsetY);
    float4 offsetT(0.0f, clip.m_Level, 0.0f, 0.0f);
    // With the start at height 1.2 and a level of 0.1 the offset is -1.1: the start lands on 0.1
    // and a frame at 1.5 lands on 0.4.
    if (clip.m_KeepOriginalPositionY)
        offsetT.y = clip.m_Level - f.start.t.y;
    // When set, the start is moved to the origin of the ground plane and the other frames by the
    // same amount; when clear, the clip's own coordinates stand.
    if (clip.m_KeepOriginalPositionXZ)
    {
        offsetT.x = -f.start.t.x;
        offsetT.z = -f.start.t.z;
    }
    // Undoing the start's heading first leaves the start at exactly the offset heading, and the
    // others at their turn from the start plus that offset.
    if (clip.m_KeepOriginalOrientation)
        offsetQ = QuatNormalize(QuatMul(offsetQ, QuatConjugate(f.start.q)));
    auto adjust = [&](xform& x)
    {
        // The position is shifted but not turned by offsetQ. Since the delta is measured in the
        // previous frame's axes, the heading offset still changes its direction.
        x.t = x.t + offsetT;
        x.q = QuatNormalize(QuatMul(offsetQ, x.q));
    };
    for (int i = 0; i < 4; ++i)
        adjust(*f.All(i));
    if (extra)
        adjust(*extra);
    // Copies from the adjusted start, so this must follow the adjusting. A lane made equal in all
    // four frames adds nothing to the movement, and its motion stays in the pose instead.
    auto loopFlags = [&](xform& x, bool rotation)
    {
        if (rotation && clip.m_LoopBlendOrientation)
            x.q = f.start.q;
        if (clip.m_LoopBlendPositionY)
            x.t.y = f.start.t.y;
        if (clip.m_LoopBlendPositionXZ)
        {
            x.t.x = f.start.t.x;
            x.t.z = f.start.t.z;
        }
    };
    for (int i = 1; i < 4; ++i)
        loopFlags(*f.All(i), true);
    if (extra)
        loopFlags(*extra, true);
}

// The movement from prev to cur, through the stop and on from the start
// when a looping clip wrapped.
xform DeltaX(const ClipMuscleConstant& clip, const MotionFrames& f, const ClipTime& previous, const ClipTime& now,
             const ClipLeafPlayback& leaf)
{
    const float c = now.m_NormalizedTime, p = previous.m_NormalizedTime;
    if (clip.m_LoopTime && std::fabs(c - p) > 0.5f)
    {
        // Forward wrap. With start 0, stop 10, previous 9 and current 1 along one axis, the
        // current frame is carried on from the stop to 11 and the step is 2, not -8.
        if (c < p)
            return Relative(XformMul(f.stop, Relative(f.cur, f.start)), f.prev);
        // Backward wrap. With previous 1 and current 9 on the same axis, the current frame is
        // carried back from the start to -1 and the step is -2.
        return Relative(XformMul(f.start, Relative(f.cur, f.stop)), f.prev);
    }
    if ((clip.m_LoopTime && c != p) || (!clip.m_LoopTime && leaf.m_CurrentTime != leaf.m_PreviousTime))
        return Relative(f.cur, f.prev);
    return xform();
}

void ReduceDelta(const ClipMuscleConstant& clip, xform& dx)
{
    // y / w is the tangent of half the heading angle. At a half turn w is 0, and the tiny divisor
    // gives a huge tangent that normalizes to almost exactly that half turn.
    const float w = dx.q.w == 0.0f ? 0.000001f : dx.q.w;
    dx.q = QuatNormalize(float4(0.0f, dx.q.y / w, 0.0f, 1.0f));
    if (clip.m_LoopBlendOrientation)
        dx.q = kQuaternionIdentity;
    if (clip.m_LoopBlendPositionY)
        dx.t.y = 0.0f;
    if (clip.m_LoopBlendPositionXZ)
    {
        dx.t.x = 0.0f;
        dx.t.z = 0.0f;
    }
}

void Times(const ClipMuscleConstant& clip, const ClipLeafPlayback& leaf, ClipTime& previous, ClipTime& now)
{
    // Both times get the same summed offset and direction, so their difference reflects the
    // playback step alone.
    const float cycleOffset = clip.m_CycleOffset + leaf.m_CycleOffset;
    previous = ComputeClipTime(leaf.m_PreviousTime, clip.m_StartTime, clip.m_StopTime, cycleOffset, clip.m_LoopTime,
                               leaf.m_Reverse);
    now = ComputeClipTime(leaf.m_CurrentTime, clip.m_StartTime, clip.m_StopTime, cycleOffset, clip.m_LoopTime,
                          leaf.m_Reverse);
}

void Mirror(xform& x)
{
    // Reflection across the plane x = 0: turns about y and z change sign and turns about x stay,
    // so a heading of 30 degrees becomes -30.
    x.t.x = -x.t.x;
    x.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
}

float LowestOf(const xform& root, const xform& left, const xform& right)
{
    return std::min(root.t.y, std::min(left.t.y, right.t.y));
}
} // namespace clip_muscles_detail

using namespace clip_muscles_detail;

void HumanPoseFromClipSamples(const ClipMuscleConstant& clip, const ClipOutput& samples, HumanPose& pose)
{
    // A bound curve past the end of the samples reads 0 here; the entry's own fallback covers
    // unbound curves.
    PoseFromEntries(clip, pose,
                    [&](UInt32 curve) { return curve < samples.m_Count ? samples.m_Values[curve] : 0.0f; });
}

void HumanPoseFromValueDeltas(const ClipMuscleConstant& clip, bool stop, HumanPose& pose)
{
    PoseFromEntries(clip, pose,
                    [&](UInt32 curve)
                    {
                        if (curve >= clip.m_ValueArrayDeltaCount)
                            return 0.0f;
                        const ValueDelta& delta = clip.m_ValueArrayDelta[curve];
                        return stop ? delta.m_Stop : delta.m_Start;
                    });
}

xform EvaluateMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float time)
{
    return XformAt(clip, memory, time, kMotionEntry);
}

xform EvaluateRootX(const ClipMuscleConstant& clip, ClipMemory& memory, float time)
{
    return XformAt(clip, memory, time, kRootEntry);
}

xform EvaluateGoalX(const ClipMuscleConstant& clip, ClipMemory& memory, float time, int goal)
{
    // Clamped because a goal of 4 would start at entry 42 and read muscles as an xform.
    return XformAt(clip, memory, time, kGoalEntry + 7 * std::clamp(goal, 0, kHumanGoalCount - 1));
}

float4 HeadingOnly(const float4& q)
{
    const float4 up(0.0f, 1.0f, 0.0f, 0.0f);
    const float4 rotatedUp = QuatRotate(q, up);
    // The shortest turn from the tilted up axis to the vertical, multiplied on the left so that it
    // acts after q and cancels the tilt.
    const float4 back = QuatNormalize(QuatFromTo(rotatedUp, up));
    return QuatNormalize(QuatMul(back, q));
}

bool ClipHasMotionCurves(const ClipMuscleConstant& clip)
{
    for (int i = kMotionEntry; i < kRootEntry; ++i)
        if (clip.m_IndexArray[i] >= 0)
            return true;
    return false;
}

void EvaluateGenericRootMotion(const ClipMuscleConstant& clip, const ClipLeafPlayback& leaf, MotionOutput& output,
                               ClipMemory& memory)
{
    // Set before the early return, so a clip without motion yields no movement; the stored start
    // and stop members are then left as the caller had them.
    output.m_DX = xform();
    output.m_MotionX = xform();
    if (clip.m_IndexArray[kMotionEntry] < 0 || clip.m_Clip.IsNull())
        return;
    ClipTime previous, now;
    Times(clip, leaf, previous, now);
    // A braced list is evaluated left to right, so the previous time is sampled before the current
    // one. In forward play within a cycle the stream then rewinds at most once.
    MotionFrames f {clip.m_MotionStartX, clip.m_MotionStopX, EvaluateMotionX(clip, memory, previous.m_Time),
                    EvaluateMotionX(clip, memory, now.m_Time)};
    // Must come before AdjustFrames, which may multiply by the inverse of the start's rotation and
    // would spread the start's tilt to the other frames.
    for (int i = 0; i < 4; ++i)
        f.All(i)->q = HeadingOnly(f.All(i)->q);
    AdjustFrames(clip, f, nullptr);
    output.m_MotionX = f.cur;
    output.m_MotionStartX = f.start;
    output.m_MotionStopX = f.stop;
    output.m_DX = DeltaX(clip, f, previous, now, leaf);
    ReduceDelta(clip, output.m_DX);
}

void EvaluateHumanPreviousRoot(const ClipMuscleConstant& clip, const ClipLeafPlayback& leaf, MotionOutput& output,
                               ClipMemory& memory)
{
    ClipTime previous, now;
    Times(clip, leaf, previous, now);
    // Stored in the clip's own space. EvaluateHumanClip rewrites the feet relative to the motion,
    // so these must be filled again before each call of it.
    output.m_PrevRootX = EvaluateRootX(clip, memory, previous.m_Time);
    output.m_PrevLeftFootX = EvaluateGoalX(clip, memory, previous.m_Time, 0);
    output.m_PrevRightFootX = EvaluateGoalX(clip, memory, previous.m_Time, 1);
}

void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipLeafPlayback& leaf, const ClipOutput& samples,
                       MotionOutput& output, HumanPose& pose, ClipMemory& memory)
{
    HumanPoseFromClipSamples(clip, samples, pose);
    ClipTime previous, now;
    Times(clip, leaf, previous, now);
    const bool motionCurves = ClipHasMotionCurves(clip);
    // A mirrored leaf playing a mirrored clip cancels out and plays unmirrored.
    const bool mirrored = leaf.m_Mirror != clip.m_Mirror;
    const bool matching = leaf.m_TargetTime != 1.0f && !clip.m_Clip.IsNull();
    ClipTime target;
    if (matching)
    {
        // Passing the target time as the current time of a copied leaf gives it the same offset,
        // looping and direction as the other times.
        ClipLeafPlayback at = leaf;
        at.m_CurrentTime = leaf.m_TargetTime;
        ClipTime unused;
        Times(clip, at, unused, target);
    }

    MotionFrames f;
    xform targetMotion;
    if (motionCurves)
    {
        // Motion curves are used as they stand: this branch takes no headings and applies no
        // offsets or loop flags.
        f = {clip.m_MotionStartX, clip.m_MotionStopX, EvaluateMotionX(clip, memory, previous.m_Time),
             EvaluateMotionX(clip, memory, now.m_Time)};
        if (matching)
            targetMotion = EvaluateMotionX(clip, memory, target.m_Time);
    }
    else
    {
        f.start = clip.m_StartX;
        // The delta pose's root is relative to the start, so the stop is the product of the two.
        f.stop = XformMul(clip.m_StartX, clip.m_DeltaPose.m_RootX);
        f.prev = output.m_PrevRootX;
        f.cur = pose.m_RootX;
        if (matching)
            targetMotion = EvaluateRootX(clip, memory, target.m_Time);
        // Uses the lowest of root and feet as the frame's height: a root at 1.0 with feet at 0.1
        // and 0.3 gives 0.1. The pose's goals must still be in the clip's space here.
        if (clip.m_HeightFromFeet)
        {
            f.start.t.y = LowestOf(f.start, clip.m_LeftFootStartX, clip.m_RightFootStartX);
            f.stop.t.y = LowestOf(f.stop, XformMul(clip.m_LeftFootStartX, clip.m_DeltaPose.m_GoalArray[0].m_X),
                                  XformMul(clip.m_RightFootStartX, clip.m_DeltaPose.m_GoalArray[1].m_X));
            f.prev.t.y = LowestOf(f.prev, output.m_PrevLeftFootX, output.m_PrevRightFootX);
            f.cur.t.y = LowestOf(f.cur, pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
            if (matching)
                targetMotion.t.y = LowestOf(targetMotion, EvaluateGoalX(clip, memory, target.m_Time, 0),
                                            EvaluateGoalX(clip, memory, target.m_Time, 1));
        }
        for (int i = 0; i < 4; ++i)
            f.All(i)->q = HeadingOnly(f.All(i)->q);
        targetMotion.q = HeadingOnly(targetMotion.q);
        // The target takes the same shift as the frames, or its distance from the current frame
        // would include the offsets.
        AdjustFrames(clip, f, matching ? &targetMotion : nullptr);
    }

    // The previous feet in the frame of the previous motion, as the pose's
    // goals are in the frame of the current one: the feet pivot and the
    // foot speeds compare the two.
    output.m_PrevLeftFootX = XformInvMul(f.prev, output.m_PrevLeftFootX);
    output.m_PrevRightFootX = XformInvMul(f.prev, output.m_PrevRightFootX);

    // The pose relative to the motion; the loop correction by the clip's
    // average pose change.
    pose.m_RootX = XformInvMul(f.cur, pose.m_RootX);
    // From here on the goals are relative to the motion, so code that needs them in the clip's
    // space has to come earlier.
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = XformInvMul(f.cur, goal.m_X);
    // The weight is the position within the clip, 0.25 a quarter of the way in. It already
    // includes reversal, so it follows the clip and not the direction of play.
    if (clip.m_LoopTime && clip.m_LoopBlend)
    {
        HumanPose weighted;
        HumanPoseInit(weighted);
        HumanPoseWeight(weighted, clip.m_DeltaPose, now.m_NormalizedTime);
        HumanPoseAdd(pose, pose, weighted);
    }

    output.m_TargetX = xform();
    if (matching)
    {
        output.m_TargetX = Relative(targetMotion, f.cur);
        const int index = std::clamp(int(leaf.m_TargetIndex), 0, int(kTargetRightHand));
        if (index >= kTargetBody)
        {
            // The products chain: current motion to target motion, on to the body, then to the
            // goal. The inner frames cancel, leaving the goal as seen from the current motion.
            const xform body = XformInvMul(targetMotion, EvaluateRootX(clip, memory, target.m_Time));
            output.m_TargetX = XformMul(output.m_TargetX, body);
            if (index >= kTargetLeftFoot)
            {
                // A mirrored clip matches the opposite side's goal.
                const int goal = mirrored ? (index - kTargetLeftFoot) ^ 1 : index - kTargetLeftFoot;
                // Index 4 gives goal 2, or goal 3 when mirrored; the Mirror call on the target
                // below then brings that goal over to the wanted side.
                const xform goalX = EvaluateGoalX(clip, memory, target.m_Time, goal);
                const xform rootAtTarget = EvaluateRootX(clip, memory, target.m_Time);
                output.m_TargetX = XformMul(output.m_TargetX, XformInvMul(rootAtTarget, goalX));
            }
        }
    }

    // Everything above works on the unmirrored clip. The frames are flipped before DeltaX runs, so
    // the delta comes out mirrored without a flip of its own.
    if (mirrored)
    {
        HumanPoseMirror(pose);
        for (int i = 0; i < 4; ++i)
            Mirror(*f.All(i));
        Mirror(output.m_TargetX);
        std::swap(output.m_PrevLeftFootX, output.m_PrevRightFootX);
        const float4 halfTurn(0.0f, 1.0f, 0.0f, 0.0f);
        output.m_PrevLeftFootX.q = QuatNormalize(QuatMul(output.m_PrevLeftFootX.q, halfTurn));
        output.m_PrevRightFootX.q = QuatNormalize(QuatMul(output.m_PrevRightFootX.q, halfTurn));
    }

    output.m_MotionX = f.cur;
    output.m_MotionStartX = f.start;
    output.m_MotionStopX = f.stop;
    output.m_DX = DeltaX(clip, f, previous, now, leaf);
    // Movement taken from the body's root is cut down to heading and the unlocked lanes; movement
    // from motion curves keeps its full rotation.
    if (!motionCurves)
        ReduceDelta(clip, output.m_DX);
}
