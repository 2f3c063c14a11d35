/*
 * Turns the joints of a human skeleton so that the gaze and the hands and feet reach the goals of
 * a human pose, each by its own weight. The look-at runs first, from the spine up to the eyes,
 * then the four limb positions are solved, then the hand and foot rotations. Local rotations and
 * global transforms are edited together, but a turn updates only the turned node's global, so
 * chains are recomputed before anything below is read. The scratch pose is overwritten, and the
 * whole global pose is rebuilt at the end if anything moved.
 */
#include "Runtime/Animator/Core/HumanIK.h"

#include <cmath>

using namespace human;

namespace
{
const float kLookDegreesToRadians = 0.017453292f;

struct Limb
{
    int top, middle, end;
};
// Indexed by goal number, so the rows must keep the order of the goals: legs first, then arms.
const Limb kLimbs[kGoalCount] = {{kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                 {kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                 {kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                 {kRightUpperArm, kRightLowerArm, kRightHand}};

// A NaN fails the first comparison and becomes 0.
float ClampWeight(float w)
{
    return w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f;
}
float4 Point(const float4& v)
{
    return float4(v.x, v.y, v.z, 0.0f);
}
float Distance(const float4& a, const float4& b)
{
    return Length(Point(a - b)).x;
}

// Turns node n in world space by r and refreshes its local rotation.
void TurnNode(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int n, const float4& r)
{
    // The turn multiplies from the left, so it acts in world axes about the node's own position.
    // Globals of the children stay stale until the caller refreshes the chain.
    global.m_X[n].q = QuatNormalize(QuatMul(r, global.m_X[n].q));
    GlobalToLocalChainRotation(skeleton, global, local, n, n);
}

Axes AxesOf(const Skeleton& skeleton, int node)
{
    const Axes* axes = FindNodeAxes(skeleton, node);
    return axes ? *axes : Axes();
}

// Bundles the poses for the look-at steps. Node lookups are not checked here, so callers must test
// that a bone exists before asking for its position or frame.
struct LookAt
{
    const Human& human;
    const Skeleton& skeleton;
    SkeletonPose& local;
    SkeletonPose& global;

    int Node(int bone) const { return human.m_HumanBoneIndex[bone]; }
    float4 P(int bone) const { return global.m_X[Node(bone)].t; }
    // Globals from the spine (or the node itself) down to node n.
    void Refresh(int n) const
    {
        // Without a spine only node n itself is recomputed, from its parent's global as it stands.
        const int spine = Node(kSpine);
        LocalToGlobalChain(skeleton, local, global, n, spine >= 0 ? spine : n);
    }
    float4 EyeCentre() const { return LookAtEyeCentre(human, global); }
    float4 HeadFrame() const { return BoneFrame(skeleton, Node(kHead), global.m_X[Node(kHead)].q); }
};
} // namespace

float4 GoalAxes(int goal)
{
    // The hand components are the float nearest to 0.707107, not sqrt(1/2).
    switch (goal)
    {
    case kLeftFootGoal:
    case kRightFootGoal:
        return float4(0.5f, -0.5f, 0.5f, 0.5f);
    case kLeftHandGoal:
        return float4(0.707107f, 0.0f, 0.707107f, 0.0f);
    case kRightHandGoal:
        return float4(0.0f, 0.707107f, 0.0f, 0.707107f);
    default:
        return kQuaternionIdentity;
    }
}

// Applies the joint's post-rotation, giving the frame in which gaze axes and goal rotations are
// expressed. BoneFrameInverse undoes it to get a node rotation again.
float4 BoneFrame(const Skeleton& skeleton, int node, const float4& q)
{
    const Axes* axes = FindNodeAxes(skeleton, node);
    return axes ? QuatNormalize(QuatMul(q, axes->m_PostQ)) : q;
}

float4 BoneFrameInverse(const Skeleton& skeleton, int node, const float4& frame)
{
    const Axes* axes = FindNodeAxes(skeleton, node);
    return axes ? QuatNormalize(QuatMul(frame, QuatConjugate(axes->m_PostQ))) : frame;
}

// P is the pivot, E the eye, and the gaze runs along minus c in frame f. The gaze point as far
// away as the target is swung about P towards T. With P (0,0,0), E (0,1,0), gaze +Z and T (0,1,2),
// that point is already (0,1,2), so no turn results.
float4 LookAtRotation(const float4& P, const float4& E, const float4& f, const float4& c, const float4& T, float w)
{
    const float distance = Distance(T, E);
    const float4 looked = Point(E - QuatRotate(f, c * distance) - P);
    return QuatWeight(QuatNormalize(QuatFromTo(looked, Point(T - P))), w);
}

void StretchLimb(const Skeleton& skeleton, int top, int middle, int end, const float4& target, float s,
                 SkeletonPose& local, SkeletonPose& global)
{
    (void)skeleton;
    if (!(s > 0.0f))
        return;
    const float a = Distance(global.m_X[middle].t, global.m_X[top].t);
    const float b = Distance(global.m_X[end].t, global.m_X[middle].t);
    if (!(a + b > 0.0f))
        return;
    // Reach needed as a share of the limb's full length; 1 means the target is just reachable with
    // the limb straight.
    const float r = Distance(target, global.m_X[top].t) / (a + b);
    if (r > 1.0f - s)
    {
        // The ramp runs from 0 at r = 1 - s to 1 at r = 1 + s, and squaring it makes the stretch
        // start gently before the limb is straight. With s = 0.05 and r = 1, f is 0.5 and g is
        // 1.0125; the growth never exceeds s.
        const float f = ClampWeight((r - (1.0f - s)) / (2.0f * s));
        const float g = f * s * f + 1.0f;
        // Only local offsets change, so the caller must refresh the chain from the top before
        // solving the angles.
        local.m_X[middle].t = local.m_X[middle].t * g;
        local.m_X[end].t = local.m_X[end].t * g;
    }
}

void SolveTwoBone(const Skeleton& skeleton, int top, int middle, int end, const float4& T, float w, SkeletonPose& local,
                  SkeletonPose& global)
{
    // Both rotations are kept so the full solution can be blended back by weight.
    const float4 rememberedTop = local.m_X[top].q;
    const float4 rememberedMiddle = local.m_X[middle].q;
    // Drops the middle joint's second muscle and pulls the third to nine tenths, so a value of 1
    // starts from 0.9. The distances below must be measured on this altered pose, hence the
    // refresh.
    SetNodeMuscles(skeleton, local, NodeMuscles(skeleton, local, middle) * float4(1, 0, 0.9f, 0), middle);
    LocalToGlobalChain(skeleton, local, global, end, top);

    const float4 pt = global.m_X[top].t, pm = global.m_X[middle].t, pe = global.m_X[end].t;
    const float a = Distance(pm, pt), b = Distance(pe, pm), c = Distance(pe, pt), d = Distance(T, pt);
    // Angles at the middle joint, now and as needed for the end to lie at the target's distance.
    // With both bones 1 long, an end distance of 1.414 gives 90 degrees and a target at distance 1
    // needs 60, so the joint bends 30 more.
    const float now = TriangleAngle(a, b, c), goal = TriangleAngle(a, b, d);
    // The bend keeps the plane the limb already has; a positive turn about this axis folds the
    // joint further.
    const float4 axis = Normalize(Cross(Point(pm - pt), Point(pe - pm)));
    const float half = (now - goal) * 0.5f;
    const float sine = std::sin(half);
    TurnNode(skeleton, local, global, middle, float4(axis.x * sine, axis.y * sine, axis.z * sine, std::cos(half)));
    local.m_X[middle].q = QuatNlerp(rememberedMiddle, local.m_X[middle].q, w);

    // The blend changed only the local rotation, so the end position must be recomputed before
    // aiming the top joint.
    LocalToGlobalChain(skeleton, local, global, end, middle);
    const float4 turn = QuatNormalize(QuatFromTo(Point(global.m_X[end].t - pt), Point(T - pt)));
    TurnNode(skeleton, local, global, top, turn);
    // The fourth power lets the top joint follow early: at weight 0.5 only 0.0625 of the old
    // rotation returns, and at weight 0 all of it.
    const float back = (1.0f - w) * (1.0f - w) * (1.0f - w) * (1.0f - w);
    local.m_X[top].q = QuatNlerp(local.m_X[top].q, rememberedTop, back);
}

// Gives the end bone the world rotation q while letting the middle joint take up part of it. The
// global of the end's parent must be current on entry.
void SetEndRotation(const Human& human, const float4& q, int goal, SkeletonPose& local, SkeletonPose& global,
                    SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int middle = human.m_HumanBoneIndex[kLimbs[goal].middle];
    const int end = human.m_HumanBoneIndex[kLimbs[goal].end];
    if (middle < 0 || end < 0)
        return;
    const int endParent = skeleton.m_Node[end].m_ParentId;
    const float4 parentQ = endParent >= 0 ? global.m_X[endParent].q : kQuaternionIdentity;
    local.m_X[end].q = QuatNormalize(QuatMul(QuatConjugate(parentQ), q));

    const int p = skeleton.m_Node[middle].m_ParentId;
    // The end already has its rotation here; without a parent for the middle joint only the
    // sharing is skipped.
    if (p < 0)
        return;
    // An identity parent makes the scratch rotations relative to the middle joint's parent, so D
    // is the end rotation to preserve.
    scratch.m_X[p].q = kQuaternionIdentity;
    LocalToGlobalChainRotation(skeleton, local, scratch, end, middle);
    const float4 rememberedMiddle = local.m_X[middle].q;
    const float4 D = scratch.m_X[end].q;
    const float4 zeroMiddle = MusclesToRotation(AxesOf(skeleton, middle), float4());
    local.m_X[middle].q = zeroMiddle;
    local.m_X[end].q = MusclesToRotation(AxesOf(skeleton, end), float4());
    LocalToGlobalChainRotation(skeleton, local, scratch, end, middle);
    // The rotation the middle joint would need to produce D alone, with the end at zero muscles.
    // RestoreBoneAxis then corrects it against the remembered rotation.
    const float4 delta = QuatMul(D, QuatConjugate(scratch.m_X[end].q));
    local.m_X[middle].q = QuatNormalize(QuatMul(delta, zeroMiddle));
    RestoreBoneAxis(skeleton, rememberedMiddle, local.m_X[middle].q, middle);
    LocalToGlobalChainRotation(skeleton, local, scratch, end, middle);
    // Putting D back and deriving the end's local from it cancels whatever the middle joint
    // changed, so the end still arrives at q.
    scratch.m_X[end].q = D;
    GlobalToLocalChainRotation(skeleton, scratch, local, end, end);
}

float4 LookAtEyeCentre(const Human& human, const SkeletonPose& global)
{
    const int head = human.m_HumanBoneIndex[kHead];
    const int left = human.m_HumanBoneIndex[kLeftEye], right = human.m_HumanBoneIndex[kRightEye];
    if (left < 0 || right < 0)
        return global.m_X[head].t;
    // Eye offsets come from the reference pose and are taken as relative to the head, so turning
    // the eyes does not move this centre. If either eye is missing, the head position serves.
    const SkeletonPose& reference = *human.m_SkeletonPose;
    const float4 middle = (reference.m_X[left].t + reference.m_X[right].t) * 0.5f;
    return Point(XformMulPoint(global.m_X[head], Point(middle)));
}

float4 LookAtClampTarget(const Human& human, const SkeletonPose& global, const float4& target, float clampWeight)
{
    const float c = ClampWeight(clampWeight);
    const int head = human.m_HumanBoneIndex[kHead];
    if (!(c > 0.0f) || head < 0)
        return target;
    const float4 E = LookAtEyeCentre(human, global);
    const float4 d = Point(target - E);
    // The head looks along minus Y of its frame; the vector is made as long as the target is far.
    const float4 look =
        QuatRotate(BoneFrame(*human.m_Skeleton, head, global.m_X[head].q), float4(0, -Length(d).x, 0, 0));
    float4 r = QuatNormalize(QuatFromTo(look, d));
    // Used as the clamp returns it: with a clamp weight of 1 a target 90
    // degrees off the look direction ends 45 degrees off, sqrt(2) as far.
    r = QuatClampAngle(r, (1.0f - c) * 180.0f * kLookDegreesToRadians);
    return Point(E + QuatRotate(r, look));
}

// The globals must match the locals on entry, because the look-at reads them before its first
// refresh.
void SolveHumanIK(const Human& human, const HumanPose& work, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    LookAt look{human, skeleton, local, global};
    auto node = [&human](int bone) { return human.m_HumanBoneIndex[bone]; };
    const int head = node(kHead);
    const float c = ClampWeight(work.m_LookAtWeight.x), b = ClampWeight(work.m_LookAtWeight.y);
    const float h = ClampWeight(work.m_LookAtWeight.z), e = ClampWeight(work.m_LookAtWeight.w);
    bool changed = false;

    if (head >= 0 && (c > 0.0f || b > 0.0f || h > 0.0f || e > 0.0f))
    {
        changed = true;
        float4 T = Point(work.m_LookAtPosition);
        const float4 up(0, 1, 0, 0);
        // Clamped once against the incoming head pose, so all later stages aim at the same point.
        if (c > 0.0f)
            T = LookAtClampTarget(human, global, T, c);
        const int spine = node(kSpine), chest = node(kChest), neck = node(kNeck);
        if (b > 0.0f && spine >= 0)
        {
            // With a chest present the spine takes half the turn and the chest then closes what is
            // left at full body weight.
            const float w = chest >= 0 ? 0.5f * b : b;
            TurnNode(skeleton, local, global, spine,
                     LookAtRotation(look.P(kSpine), look.P(kHead), look.HeadFrame(), up, T, w));
            if (chest >= 0)
            {
                look.Refresh(head);
                TurnNode(skeleton, local, global, chest,
                         LookAtRotation(look.P(kChest), look.P(kHead), look.HeadFrame(), up, T, b));
            }
        }
        if (h > 0.0f)
        {
            look.Refresh(head);
            if (neck >= 0)
            {
                TurnNode(skeleton, local, global, neck,
                         LookAtRotation(look.P(kNeck), look.EyeCentre(), look.HeadFrame(), up, T, 0.5f * h));
                LocalToGlobalChain(skeleton, local, global, head, neck);
            }
            // Turning the head also moves the eye centre, so the aim is repeated. Each pass covers
            // share h of the remainder: at 0.5 about 87.5 percent after three.
            for (int pass = 0; pass < 3; ++pass)
            {
                TurnNode(skeleton, local, global, head,
                         LookAtRotation(look.P(kHead), look.EyeCentre(), look.HeadFrame(), up, T, h));
                LocalToGlobalChain(skeleton, local, global, head, head);
            }
        }
        if (e > 0.0f)
            for (int eyeBone : {kLeftEye, kRightEye})
            {
                const int eye = node(eyeBone);
                if (eye < 0)
                    continue;
                look.Refresh(eye);
                const float4 P = look.P(eyeBone);
                // The eye is its own pivot and looks along plus X of its frame, unlike the head.
                TurnNode(skeleton, local, global, eye,
                         LookAtRotation(P, P, BoneFrame(skeleton, eye, global.m_X[eye].q), float4(-1, 0, 0, 0), T, e));
            }
    }

    const int hips = node(kHips);
    for (int k = 0; k < kGoalCount; ++k)
    {
        const HumanGoal& goal = work.m_GoalArray[k];
        const int top = node(kLimbs[k].top), middle = node(kLimbs[k].middle), end = node(kLimbs[k].end);
        if (!(goal.m_WeightT > 0.0f) || top < 0 || middle < 0 || end < 0)
            continue;
        changed = true;
        const float w = ClampWeight(goal.m_WeightT);
        // Starts at the hips because the look-at may have turned the spine and left the arms'
        // globals stale.
        LocalToGlobalChain(skeleton, local, global, end, hips >= 0 ? hips : top);
        const float4 endPosition = global.m_X[end].t;
        // The stretch is measured against the weighted target, while SolveTwoBone gets the full
        // goal since it blends by weight itself.
        const float4 blended = Point(endPosition + (goal.m_X.t - endPosition) * w);
        const float s = k < kLeftHandGoal ? human.m_LegStretch : human.m_ArmStretch;
        StretchLimb(skeleton, top, middle, end, blended, s * w, local, global);
        LocalToGlobalChain(skeleton, local, global, end, top);
        SolveTwoBone(skeleton, top, middle, end, Point(goal.m_X.t), w, local, global);
    }
    // Rotations come after all positions, because bending a limb would otherwise carry its end
    // away from the rotation set.
    for (int k = 0; k < kGoalCount; ++k)
    {
        const HumanGoal& goal = work.m_GoalArray[k];
        const int end = node(kLimbs[k].end);
        if (!(goal.m_WeightR > 0.0f) || end < 0 || node(kLimbs[k].middle) < 0)
            continue;
        changed = true;
        const float w = ClampWeight(goal.m_WeightR);
        LocalToGlobalChain(skeleton, local, global, end, hips >= 0 ? hips : end);
        // Blended in the bone frame, where the goal rotation is given, then converted back to a
        // node rotation.
        const float4 f = QuatNlerp(BoneFrame(skeleton, end, global.m_X[end].q), goal.m_X.q, w);
        SetEndRotation(human, BoneFrameInverse(skeleton, end, f), k, local, global, scratch);
    }
    if (changed)
        LocalToGlobal(skeleton, local, global);
}
