/*
 * Converts human poses between muscle values and skeleton node rotations, and builds the data that
 * conversion needs. BuildNodeAxes records two frames, limits and signs per node; MusclesToRotation
 * and RotationToMuscles then run through them in opposite directions. HumanPoseToSkeleton drives a
 * whole body: it scales the root and goals, applies muscles to a copy of the reference pose, and
 * places the hips so that the body centre follows the root. The pose functions in between copy,
 * mask, mirror, blend and add HumanPose values without touching a skeleton. Building has an order:
 * axes need the bone indices filled in, and colliders need the bone lengths that the axes store.
 */
#include "Runtime/Animator/Core/Human.h"

#include <cmath>

using namespace human;

namespace
{
const float kDegreesToRadians = 0.017453292f;
// Stands in for a quaternion w of exactly 0 (a half turn), so that dividing by w gives a large
// finite tangent instead of infinity or NaN.
const float kSmallW = 0.000001f;

float SafeW(float w)
{
    return w == 0.0f ? kSmallW : w;
}

// A muscle value that is no number at all (NaN, infinity) drives nothing.
float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// The x axis of a unit quaternion.
float4 XAxis(const float4& q)
{
    return float4(2.0f * (q.x * q.x + q.w * q.w) - 1.0f, 2.0f * (q.x * q.y + q.w * q.z), 2.0f * (q.x * q.z - q.w * q.y),
                  0.0f);
}

const Axes* NodeAxes(const Skeleton& skeleton, int node)
{
    return FindNodeAxes(skeleton, node);
}

// An unmapped bone yields the origin, not an error, so code that averages positions has to test
// Mapped first where a missing bone must not pull the result towards 0. The bone index itself is
// not range-checked here; HumanBoneNode is the checked lookup.
float4 Position(const Human& human, const SkeletonPose& global, int bone)
{
    const int node = human.m_HumanBoneIndex[bone];
    return node >= 0 ? global.m_X[node].t : float4();
}

bool Mapped(const Human& human, int bone)
{
    return human.m_HumanBoneIndex[bone] >= 0;
}

// Gathers the up to three muscles of a bone into the x, y, z lanes. An axis without a muscle has a
// negative index and stays 0, which MusclesToRotation reads as no rotation on that axis.
float4 BoneMuscleVector(const float* muscles, int bone)
{
    float4 m;
    for (int axis = 0; axis < 3; ++axis)
    {
        const int muscle = MuscleFromBone(bone, axis);
        m[axis] = muscle >= 0 ? muscles[muscle] : 0.0f;
    }
    return m;
}

float ClampUnit(float w)
{
    return w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
}
} // namespace

// Null when the node is out of range, has no axes, or has an axes id beyond the array. Callers
// treat null as a node without limits, so the two range checks also guard their array accesses.
const Axes* FindNodeAxes(const Skeleton& skeleton, int node)
{
    if (node < 0 || UInt32(node) >= skeleton.m_Count)
        return nullptr;
    const SInt32 axesId = skeleton.m_Node[node].m_AxesId;
    return axesId >= 0 && UInt32(axesId) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[axesId] : nullptr;
}

float NormalizedHumanBoneMass(int bone)
{
    // The sum of the 24 table masses.
    return HumanBoneMassTable(bone) / 82.5f;
}

// ---------------------------------------------------------------------------
// Muscle space.

// The limit mapping runs on all lanes at once: per lane, the bound on the
// value's side (the minimum below 0, the maximum from 0 up) scales the value
// when it lies on the far side of 0 (factor -min or max above 0), leaves it
// as it is when it lies on the value's own side, and drops it when it is 0.
namespace
{
// The outcome of the limit choice for four lanes: factor is the multiplier towards the chosen
// bound, and passes is an all-ones mask where that bound is not 0.
struct LimitLanes
{
    __m128 factor, passes;
};
// With limits -0.5 and 1.0, a value of -1 picks factor 0.5 and a value of 1 picks factor 1.0. With
// a minimum of 0.2, a negative value gets factor -0.2, which the callers do not apply because it
// is not above 0, so the value goes through unchanged.
inline LimitLanes SelectLimit(const Limit& limit, __m128 value)
{
    const __m128 zero = _mm_setzero_ps();
    // The comparison is strict, so a value of 0 takes the maximum's side.
    const __m128 below = _mm_cmplt_ps(value, zero);
    const __m128 lo = limit.m_Min.m(), hi = limit.m_Max.m();
    const __m128 bound = _mm_or_ps(_mm_and_ps(below, lo), _mm_andnot_ps(below, hi));
    const __m128 factor = _mm_or_ps(_mm_and_ps(below, _mm_sub_ps(zero, lo)), _mm_andnot_ps(below, hi));
    return {factor, _mm_cmpneq_ps(bound, zero)};
}
// Clears w with a bit mask rather than a multiplication, so a NaN or infinity in that lane also
// becomes 0.
inline float4 XYZ(__m128 v)
{
    return float4(_mm_and_ps(v, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))));
}
} // namespace

float4 LimitProject(const Limit& limit, const float4& m)
{
    const LimitLanes l = SelectLimit(limit, m.m());
    const __m128 scaled = _mm_mul_ps(m.m(), l.factor);
    const __m128 useScaled = _mm_cmpgt_ps(l.factor, _mm_setzero_ps());
    const __m128 other = _mm_and_ps(l.passes, m.m());
    return XYZ(_mm_or_ps(_mm_and_ps(useScaled, scaled), _mm_andnot_ps(useScaled, other)));
}

// The inverse of LimitProject, dividing by the same factor. It picks the side from the angle's
// sign, which works because a positive factor keeps the sign. Where the bound is 0 both directions
// give 0, so a rotation on a locked side does not survive the round trip.
float4 LimitUnproject(const Limit& limit, const float4& a)
{
    const LimitLanes l = SelectLimit(limit, a.m());
    const __m128 useScaled = _mm_cmpgt_ps(l.factor, _mm_setzero_ps());
    // Lanes that are not divided divide by 1 (no division by zero).
    const __m128 divisor = _mm_or_ps(_mm_and_ps(useScaled, l.factor), _mm_andnot_ps(useScaled, _mm_set1_ps(1.0f)));
    const __m128 scaled = _mm_div_ps(a.m(), divisor);
    const __m128 other = _mm_and_ps(l.passes, a.m());
    return XYZ(_mm_or_ps(_mm_and_ps(useScaled, scaled), _mm_andnot_ps(useScaled, other)));
}

// Approximates tan(a / 2) per lane with a ratio of two polynomials. For a = 1.0472 (60 degrees) h
// is 0.5236, the numerator 0.50985 and the denominator 0.88308, giving 0.57735, the tangent of 30
// degrees. The half angle is held near a quarter turn, so larger angles saturate at a big finite
// tangent instead of wrapping to the other sign.
float4 HalfTan(const float4& a)
{
    const __m128 h =
        _mm_min_ps(_mm_max_ps(_mm_mul_ps(a.m(), _mm_set1_ps(0.5f)), _mm_set1_ps(-1.5707954f)), _mm_set1_ps(1.5707973f));
    const __m128 h2 = _mm_mul_ps(h, h);
    const __m128 numerator = _mm_sub_ps(h, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.0957823f), h2), h));
    const __m128 denominator = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(0.4291162f), h2)),
                                          _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.009709937f), h2), h2));
    return float4(_mm_div_ps(numerator, denominator));
}

// Undoes HalfTan up to its approximation error, for angles within half a turn either way. All four
// lanes are converted, w included.
float4 TwoAtan(const float4& v)
{
    return float4(2.0f * std::atan(v.x), 2.0f * std::atan(v.y), 2.0f * std::atan(v.z), 2.0f * std::atan(v.w));
}

namespace
{
// The three angle lanes only (muscle vectors carry w = 0).
float4 TwoAtan3(const float4& v)
{
    return float4(2.0f * std::atan(v.x), 2.0f * std::atan(v.y), 2.0f * std::atan(v.z), 0.0f);
}
// Lanes that are no finite number become 0 (x - x is 0 only for finite x).
float4 FiniteLanes(const float4& v)
{
    const __m128 finite = _mm_cmpeq_ps(_mm_sub_ps(v.m(), v.m()), _mm_setzero_ps());
    return XYZ(_mm_and_ps(finite, v.m()));
}
} // namespace

// Input lanes are half-angle tangents. The result is the product of the swing (0, y, z, 1) and the
// roll (x, 0, 0, 1), multiplied out; w comes out as 1, so normalizing is all that is left. For
// (0.5, 0.2, 0.4) the value before normalizing is (0.5, 0.4, 0.3, 1).
float4 ZYRollToQuat(const float4& t)
{
    return QuatNormalize(float4(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1.0f));
}

// The same two factors in the other order, which flips the sign of the cross terms: (0.5, 0.2,
// 0.4) now gives (0.5, 0, 0.5, 1) before normalizing.
float4 RollZYToQuat(const float4& t)
{
    return QuatNormalize(float4(t.x, t.y - t.x * t.z, t.z + t.x * t.y, 1.0f));
}

// Solves the ZYRollToQuat product for its tangents. Dividing by w removes the normalizing scale
// and makes q and -q give the same answer. From (0.5, 0.4, 0.3, 1), d is 1.25, y is (0.4 - 0.15) /
// 1.25 = 0.2 and z is (0.2 + 0.3) / 1.25 = 0.4, the values that went in.
float4 QuatToZYRoll(const float4& q)
{
    const float w = SafeW(q.w);
    const float x = q.x / w, y = q.y / w, z = q.z / w;
    const float d = x * x + 1.0f;
    return float4(x, (y - z * x) / d, (y * x + z) / d, 0.0f);
}

// The counterpart for RollZYToQuat: from (0.5, 0, 0.5, 1) it recovers y = 0.25 / 1.25 = 0.2 and z
// = 0.5 / 1.25 = 0.4.
float4 QuatToRollZY(const float4& q)
{
    const float w = SafeW(q.w);
    const float x = q.x / w, y = q.y / w, z = q.z / w;
    const float d = 1.0f + x * x;
    return float4(x, (z * x + y) / d, (z - y * x) / d, 0.0f);
}

// The rotation is built in the joint's own frame and then carried into the node's local space by
// m_PreQ and m_PostQ. With all muscles at 0 the inner rotation is the identity, so the result is
// m_PreQ times the conjugate of m_PostQ, the joint's zero position.
float4 MusclesToRotation(const Axes& axes, const float4& muscles)
{
    // Must come before any arithmetic: one NaN lane would spread through the normalization to the
    // whole quaternion and from there to every child node.
    const float4 m = FiniteLanes(muscles);
    float4 q;
    if (axes.m_Type == 3)
        q = QuatFromEuler(m);
    else
    {
        // Sign yields 1 or -1 even for a zero component, so it can flip an axis but not switch it
        // off.
        const float4 t = Sign(axes.m_Sgn) * HalfTan(LimitProject(axes.m_Limit, m));
        q = axes.m_Type == 1 ? ZYRollToQuat(t) : axes.m_Type == 2 ? RollZYToQuat(t) : QuatFromTan(t);
    }
    return QuatNormalize(QuatMul(QuatMul(axes.m_PreQ, q), QuatConjugate(axes.m_PostQ)));
}

// Runs MusclesToRotation backwards. Since m_PreQ and m_PostQ are unit quaternions, multiplying by
// their conjugates on the opposite sides leaves just the joint's inner rotation, which is split
// into angles and then divided by the limits.
float4 RotationToMuscles(const Axes& axes, const float4& rotation)
{
    const float4 q = QuatNormalize(QuatMul(QuatMul(QuatConjugate(axes.m_PreQ), rotation), axes.m_PostQ));
    // A factor of 1 or -1 is its own inverse, so the same sign multiplication serves both
    // directions.
    const float4 sigma = Sign(axes.m_Sgn);
    float4 angles;
    switch (axes.m_Type)
    {
    case 1:
        angles = TwoAtan3(sigma * QuatToZYRoll(q));
        break;
    case 2:
        angles = TwoAtan3(sigma * QuatToRollZY(q));
        break;
    case 3:
        angles = QuatToEuler(q);
        break;
    default:
    {
        const float w = SafeW(q.w);
        angles = TwoAtan3(sigma * float4(q.x / w, q.y / w, q.z / w, 0.0f));
        break;
    }
    }
    return LimitUnproject(axes.m_Limit, angles);
}

// A node without axes has no limits to normalize by, so its values are the plain half-angle
// tangents of the local rotation. SetNodeMuscles expects that same form for such a node, and the
// two must be changed together.
float4 NodeMuscles(const Skeleton& skeleton, const SkeletonPose& local, int node)
{
    const float4& q = local.m_X[node].q;
    if (const Axes* axes = NodeAxes(skeleton, node))
        return RotationToMuscles(*axes, q);
    const float w = SafeW(q.w);
    return float4(q.x / w, q.y / w, q.z / w, 0.0f);
}

// Changes the node's rotation and leaves its translation and scale alone. Without axes the values
// are taken as half-angle tangents, and non-finite lanes are zeroed here because that path skips
// the check in MusclesToRotation.
void SetNodeMuscles(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int node)
{
    if (const Axes* axes = NodeAxes(skeleton, node))
        local.m_X[node].q = MusclesToRotation(*axes, muscles);
    else
        local.m_X[node].q = QuatFromTan(float4(Finite(muscles.x), Finite(muscles.y), Finite(muscles.z), 0.0f));
}

// Keeps just the part of a rotation change that turns the bone about its own length. m_PostQ maps
// the joint frame into the node, so a and b are the bone's x axis before and after; turning b back
// onto a makes the bone point where it did, and its children stay in place.
void RestoreBoneAxis(const Skeleton& skeleton, const float4& oldRotation, float4& newRotation, int node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (!axes)
        return;
    const float4 a = XAxis(QuatNormalize(QuatMul(oldRotation, axes->m_PostQ)));
    const float4 b = XAxis(QuatNormalize(QuatMul(newRotation, axes->m_PostQ)));
    newRotation = QuatNormalize(QuatMul(QuatFromTo(b, a), newRotation));
}

// ---------------------------------------------------------------------------
// The body.

int HumanBoneNode(const Human& human, int bone)
{
    return bone >= 0 && bone < kBoneCount ? human.m_HumanBoneIndex[bone] : -1;
}

// Returns a copy, and default-constructed axes when the bone is unmapped, the human has no
// skeleton or the node has no axes. Callers can therefore read a length without testing first.
Axes HumanBoneAxes(const Human& human, int bone)
{
    const int node = HumanBoneNode(human, bone);
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (node >= 0 && skeleton)
        if (const Axes* axes = NodeAxes(*skeleton, node))
            return *axes;
    return Axes();
}

// The point where a bone's mass is taken to sit, mostly halfway between the bone and the next
// joint. BodyCenter weights these points by the bone masses.
float4 BoneMassPoint(const Human& human, const SkeletonPose& global, int bone)
{
    auto P = [&](int b) { return Position(human, global, b); };
    switch (bone)
    {
    case kHips:
        return (P(kSpine) + P(kLeftUpperLeg) + P(kRightUpperLeg)) * 0.33333334f;
    case kLeftUpperLeg:
        return (P(kLeftLowerLeg) + P(kLeftUpperLeg)) * 0.5f;
    case kRightUpperLeg:
        return (P(kRightLowerLeg) + P(kRightUpperLeg)) * 0.5f;
    case kLeftLowerLeg:
        return (P(kLeftFoot) + P(kLeftLowerLeg)) * 0.5f;
    case kRightLowerLeg:
        return (P(kRightFoot) + P(kRightLowerLeg)) * 0.5f;
    case kSpine:
        // Without a chest the spine has to stand for the whole trunk, so the point moves up
        // towards the shoulders. The weights 0.45, 0.45 and 0.1 sum to 1: upper arms at height 1.4
        // and a spine at 1.0 give 1.36.
        if (Mapped(human, kChest))
            return (P(kSpine) + P(kChest)) * 0.5f;
        return (P(kRightUpperArm) + P(kLeftUpperArm)) * 0.45f + P(kSpine) * 0.1f;
    case kChest:
        // The four-point average needs all three neighbours, since an unmapped one would enter as
        // the origin.
        if (Mapped(human, kNeck) && Mapped(human, kLeftShoulder) && Mapped(human, kRightShoulder))
            return (P(kChest) + P(kNeck) + P(kLeftShoulder) + P(kRightShoulder)) * 0.25f;
        return (P(kLeftUpperArm) + P(kChest) + P(kRightUpperArm)) * 0.33333334f;
    case kNeck:
        return (P(kHead) + P(kNeck)) * 0.5f;
    case kLeftShoulder:
        return (P(kLeftUpperArm) + P(kLeftShoulder)) * 0.5f;
    case kRightShoulder:
        return (P(kRightUpperArm) + P(kRightShoulder)) * 0.5f;
    case kLeftUpperArm:
        return (P(kLeftLowerArm) + P(kLeftUpperArm)) * 0.5f;
    case kRightUpperArm:
        return (P(kRightLowerArm) + P(kRightUpperArm)) * 0.5f;
    // The left forearm's point lies between the hand and the upper arm.
    case kLeftLowerArm:
        return (P(kLeftHand) + P(kLeftUpperArm)) * 0.5f;
    case kRightLowerArm:
        return (P(kRightHand) + P(kRightLowerArm)) * 0.5f;
    // Bones without a following joint here, such as the head, hands and feet, use their own
    // position.
    default:
        return P(bone);
    }
}

// The mass-weighted mean of the mapped bones' points. It divides by the mass actually added up, so
// the masses need not sum to 1 and skipped bones do not drag the centre towards the origin.
float4 BodyCenter(const Human& human, const SkeletonPose& global)
{
    float4 sum;
    float mass = 0.0f;
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        if (!Mapped(human, bone))
            continue;
        sum += BoneMassPoint(human, global, bone) * human.m_HumanBoneMass[bone];
        mass += human.m_HumanBoneMass[bone];
    }
    // No mapped bone carries mass: the origin is returned instead of dividing by 0.
    if (mass <= 0.0f)
        return float4();
    const float4 center = sum * (1.0f / mass);
    return float4(center.x, center.y, center.z, 0.0f);
}

// Up runs from the middle of the hip joints to the middle of the shoulders, and right averages the
// hip line and the shoulder line, so a twisted trunk faces halfway between the two.
float4 BodyOrientation(const Human& human, const SkeletonPose& global)
{
    auto P = [&](int b) { return Position(human, global, b); };
    const float4 up =
        Normalize((P(kLeftUpperArm) + P(kRightUpperArm)) * 0.5f - (P(kLeftUpperLeg) + P(kRightUpperLeg)) * 0.5f);
    const float4 right = Normalize((P(kRightUpperLeg) - P(kLeftUpperLeg)) + (P(kRightUpperArm) - P(kLeftUpperArm)));
    // Right need not be perpendicular to up. Forward is perpendicular to both, and crossing up
    // with forward gives a side axis that completes an orthogonal frame, with up kept exactly.
    const float4 forward = Cross(right, up);
    const float4 side = Cross(up, forward);
    // Removes the orientation stored when the axes were built, so the build pose itself reads as
    // the identity and other poses read as their turn away from it.
    return QuatNormalize(QuatMul(QuatFromFrame(side, up, forward), QuatConjugate(human.m_RootX.q)));
}

// Moves the muscles of unmapped bones onto slots of neighbouring bones, so the motion is not lost.
// It edits the pose in place; because each source slot is cleared, a second call on the same pose
// adds nothing more.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    float* m = pose.m_DoFArray;
    auto fold = [m](int to, int from, float factor)
    {
        m[to] += m[from] * factor;
        m[from] = 0.0f;
    };
    if (!Mapped(human, kNeck))
        for (int i = 0; i < 3; ++i)
            fold(9 + i, 6 + i, 1.0f);
    if (!Mapped(human, kChest))
        for (int i = 0; i < 3; ++i)
            fold(0 + i, 3 + i, 1.0f);
    if (!Mapped(human, kLeftShoulder))
    {
        // The shoulder values go over at a reduced rate: 1 in slot 34 adds 0.15 to slot 36, and 1
        // in slot 35 adds 0.28125 to slot 37.
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
    }
    if (!Mapped(human, kRightShoulder))
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
    }
}

// Writes rotations into the local pose; translations, scales and undriven nodes keep what the
// caller put there, so local has to be filled beforehand. Call FoldMissingBoneMuscles first, since
// muscles of unmapped bones are skipped here.
void MusclesToSkeleton(const Human& human, const HumanPose& pose, SkeletonPose& local)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    // The loop leaves out bone 0, whose rotation stays as the caller set it.
    for (int bone = 1; bone < kBoneCount; ++bone)
    {
        const int node = human.m_HumanBoneIndex[bone];
        if (node >= 0)
            SetNodeMuscles(skeleton, local, BoneMuscleVector(pose.m_DoFArray, bone), node);
    }
    // Both the flag and the pointer must agree before the hand is dereferenced.
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        HandPoseToSkeleton(*human.m_LeftHand, skeleton, pose.m_LeftHandPose, local);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        HandPoseToSkeleton(*human.m_RightHand, skeleton, pose.m_RightHandPose, local);
}

// Relies on BuildHumanAxes, which stores the foot node's height in the build pose as the foot's
// axes length: a foot node at y = 0.08 gives 0.08.
float FootBottomHeight(const Human& human, bool left)
{
    return HumanBoneAxes(human, left ? kLeftFoot : kRightFoot).m_Length;
}

// Pose a supplies the root and the muscles that decide where the hips go; b, when given, supplies
// the goals and the final muscles. The result is in local, and work keeps the scaled root and
// goals. On return global still describes the pose from before the hips and root were placed, so
// it must be recomputed before use.
void HumanPoseToSkeleton(const Human& human, const HumanPose& a, const HumanPose* b, const xform& avatarX,
                         HumanPose& work, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    HumanPoseCopy(work, a);
    // Pose translations are in units of the human's scale, so one pose fits bodies of different
    // size: a root height of 1 on a human of scale 0.95 becomes 0.95. Scaling must precede the
    // avatar transform, whose own translation is not in those units.
    work.m_RootX.t = work.m_RootX.t * human.m_Scale;
    work.m_RootX = XformMul(avatarX, work.m_RootX);
    for (int k = 0; k < kGoalCount; ++k)
    {
        const xform& source = (b ? b : &a)->m_GoalArray[k].m_X;
        xform goal(source.t * human.m_Scale, source.q, source.s);
        goal = XformMul(avatarX, goal);
        if (k == kLeftFootGoal || k == kRightFootGoal)
        {
            const float length = FootBottomHeight(human, k == kLeftFootGoal);
            // Foot goals are shifted along their own negative x axis by the foot height, scaled
            // with the goal: a height of 0.08 at scale 1 moves the goal by 0.08.
            goal.t += QuatRotate(goal.q, float4(-length * goal.s.x, 0.0f, 0.0f, 0.0f));
        }
        work.m_GoalArray[k].m_X = goal;
    }
    // Starting from the reference pose gives every node without muscles a defined transform and
    // discards what an earlier evaluation left in local.
    CopyPose(*human.m_SkeletonPose, local);
    FoldMissingBoneMuscles(human, work);
    MusclesToSkeleton(human, work, local);
    LocalToGlobal(skeleton, local, global);

    const int hips = human.m_HumanBoneIndex[kHips];
    if (hips >= 0)
    {
        // Muscles alone shift the body centre and facing relative to the hips, so both are
        // measured on the posed skeleton. Expressing the hips relative to that body frame lets the
        // root transform written at the end place the body, not the hips.
        const xform body(BodyCenter(human, global), BodyOrientation(human, global), float4::Splat(1.0f));
        xform hipsLocal = XformInvMulUnscaled(body, global.m_X[hips]);
        // The inverse product ignores scale, so the hips' own scale is put back.
        hipsLocal.s = global.m_X[hips].s;
        local.m_X[hips] = hipsLocal;
    }
    if (b)
    {
        // Copies muscles only, which preserves the root and goals prepared above. Coming after the
        // hips step, b's muscles change the limbs without changing the body centre the hips were
        // placed by.
        HumanPoseCopy(work, *b, true);
        FoldMissingBoneMuscles(human, work);
        MusclesToSkeleton(human, work, local);
    }
    local.m_X[0] = work.m_RootX;
}

// Keeps the given share of a bone's twist and passes the rest to the child: with factor 0.5 a
// twist muscle of 0.6 leaves 0.3 on the bone. The child's global rotation is unchanged. Nothing
// happens when either bone is unmapped or the bone's node has no parent.
void TwistBone(const Human& human, SkeletonPose& local, SkeletonPose& global, int bone, int childBone, float factor)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int b = human.m_HumanBoneIndex[bone];
    const int c = human.m_HumanBoneIndex[childBone];
    if (b < 0 || c < 0)
        return;
    const int p = skeleton.m_Node[b].m_ParentId;
    if (p < 0)
        return;
    // Just rotations relative to the parent matter here, so the identity serves as base both
    // before and after the change. This overwrites the parent and the chain in global, which is
    // scratch space for this function.
    global.m_X[p].q = kQuaternionIdentity;
    LocalToGlobalChainRotation(skeleton, local, global, c, b);
    const float4 oldRotation = local.m_X[b].q;
    const float4 g = global.m_X[c].q;

    const Axes* found = NodeAxes(skeleton, b);
    const Axes axes = found ? *found : Axes();
    float4 m = RotationToMuscles(axes, local.m_X[b].q);
    m.x *= factor;
    local.m_X[b].q = MusclesToRotation(axes, m);
    // Scaling x in muscle space can also swing the bone slightly; this takes the swing out again
    // so the child joint does not move.
    RestoreBoneAxis(skeleton, oldRotation, local.m_X[b].q, b);

    // The chain is recomputed with the new twist first, then the child's saved rotation replaces
    // its entry. In the reverse order the recomputation would overwrite the saved value and the
    // child would turn with the bone.
    LocalToGlobalChainRotation(skeleton, local, global, c, b);
    global.m_X[c].q = g;
    GlobalToLocalChainRotation(skeleton, global, local, c, c);
}

// Works from the outer bone inwards on each limb. Twist taken off the upper arm lands on the
// forearm; were the upper arm first, the forearm's step would split that twist again and push part
// of it into the hand.
void ApplyTwist(const Human& human, SkeletonPose& local, SkeletonPose& global)
{
    TwistBone(human, local, global, kLeftLowerArm, kLeftHand, human.m_ForeArmTwist);
    TwistBone(human, local, global, kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist);
    TwistBone(human, local, global, kRightLowerArm, kRightHand, human.m_ForeArmTwist);
    TwistBone(human, local, global, kRightUpperArm, kRightLowerArm, human.m_ArmTwist);
    TwistBone(human, local, global, kLeftLowerLeg, kLeftFoot, human.m_LegTwist);
    TwistBone(human, local, global, kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist);
    TwistBone(human, local, global, kRightLowerLeg, kRightFoot, human.m_LegTwist);
    TwistBone(human, local, global, kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist);
}

// ---------------------------------------------------------------------------
// Human poses.

namespace
{
// Visits the root with index -1 and then the goals with their own index, so an action can tell the
// root apart by a negative number.
void ForEachGoalAndRoot(HumanPose& pose, auto&& action)
{
    action(pose.m_RootX, -1);
    for (int k = 0; k < kGoalCount; ++k)
        action(pose.m_GoalArray[k].m_X, k);
}

xform WeightXform(const xform& x, float w)
{
    return xform(x.t * w, QuatWeight(x.q, w), ScaleWeight(x.s, w));
}
} // namespace

// All 59 mask bits: 32 in the first word and the low 27 in the second. HumanPoseCopyMasked
// compares against this exact value to take its short path.
HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = (1u << 27) - 1u;
    return mask;
}

// Bits 19 to 34 make sixteen, and a single clear one is enough for false.
bool MaskHasBothLegs(const HumanPoseMask& mask)
{
    for (int bit = 19; bit <= 34; ++bit)
        if (!mask.Test(bit))
            return false;
    return true;
}

void HandPoseInit(HandPose& pose)
{
    pose.m_GrabX = xform();
    for (float& v : pose.m_DoFArray)
        v = 0.0f;
    pose.m_Override = pose.m_CloseOpen = pose.m_InOut = pose.m_Grab = 0.0f;
}

// Copies the finger muscles alone; the grab transform and the hand's four other values stay as
// they are in the destination.
void HandPoseCopyFingers(const HandPose& source, HandPose& destination)
{
    for (int i = 0; i < kFingerMuscleCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

void HumanPoseInit(HumanPose& pose)
{
    pose.m_RootX = xform();
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = xform();
        goal.m_WeightT = goal.m_WeightR = 0.0f;
    }
    pose.m_LookAtPosition = float4();
    pose.m_LookAtWeight = float4();
    for (float& v : pose.m_DoFArray)
        v = 0.0f;
    HandPoseInit(pose.m_LeftHandPose);
    HandPoseInit(pose.m_RightHandPose);
}

// Weaker than HumanPoseInit: goal weights, the look-at values and the hands' non-finger values are
// kept.
void HumanPoseReset(HumanPose& pose)
{
    pose.m_RootX = xform();
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = xform();
    for (float& v : pose.m_DoFArray)
        v = 0.0f;
    for (float& v : pose.m_LeftHandPose.m_DoFArray)
        v = 0.0f;
    for (float& v : pose.m_RightHandPose.m_DoFArray)
        v = 0.0f;
}

// Goal weights and look-at values are not copied in either mode, so a destination must have them
// set separately, for instance by HumanPoseInit.
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly)
{
    if (!musclesOnly)
    {
        dst.m_RootX = src.m_RootX;
        for (int k = 0; k < kGoalCount; ++k)
            dst.m_GoalArray[k].m_X = src.m_GoalArray[k].m_X;
    }
    for (int i = 0; i < kMuscleCount; ++i)
        dst.m_DoFArray[i] = src.m_DoFArray[i];
    HandPoseCopyFingers(src.m_LeftHandPose, dst.m_LeftHandPose);
    HandPoseCopyFingers(src.m_RightHandPose, dst.m_RightHandPose);
}

// Parts outside the mask are reset to neutral, unlike HumanPoseLerpMasked and HumanPoseAddMasked,
// which leave them as they were.
void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    if (mask == FullHumanPoseMask())
    {
        HumanPoseCopy(dst, src);
        return;
    }
    dst.m_RootX = mask.Test(kMaskRootBit) ? src.m_RootX : xform();
    for (int k = 0; k < kGoalCount; ++k)
        dst.m_GoalArray[k].m_X = mask.Test(kMaskFirstGoalBit + k) ? src.m_GoalArray[k].m_X : xform();
    for (int i = 0; i < kMuscleCount; ++i)
        dst.m_DoFArray[i] = mask.Test(kMaskFirstMuscleBit + i) ? src.m_DoFArray[i] : 0.0f;
    for (int i = 0; i < kFingerMuscleCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = mask.Test(kMaskLeftHandBit) ? src.m_LeftHandPose.m_DoFArray[i] : 0.0f;
        dst.m_RightHandPose.m_DoFArray[i] = mask.Test(kMaskRightHandBit) ? src.m_RightHandPose.m_DoFArray[i] : 0.0f;
    }
}

// Muscles add, while transforms compose with b on the right, as an offset inside a's frame. The
// order of a and b therefore matters for the root and goals.
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    out.m_RootX = XformMul(a.m_RootX, b.m_RootX);
    for (int k = 0; k < kGoalCount; ++k)
        out.m_GoalArray[k].m_X = XformMul(a.m_GoalArray[k].m_X, b.m_GoalArray[k].m_X);
    for (int i = 0; i < kMuscleCount; ++i)
        out.m_DoFArray[i] = a.m_DoFArray[i] + b.m_DoFArray[i];
    for (int i = 0; i < kFingerMuscleCount; ++i)
    {
        out.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] + b.m_LeftHandPose.m_DoFArray[i];
        out.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] + b.m_RightHandPose.m_DoFArray[i];
    }
}

// Expresses a relative to b, with the inverse of b on the left. HumanPoseAdd with b as its first
// input and this difference as its second therefore leads back to a, as long as scales are 1.
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    out.m_RootX = XformInvMulUnscaled(b.m_RootX, a.m_RootX);
    for (int k = 0; k < kGoalCount; ++k)
        out.m_GoalArray[k].m_X = XformInvMulUnscaled(b.m_GoalArray[k].m_X, a.m_GoalArray[k].m_X);
    for (int i = 0; i < kMuscleCount; ++i)
        out.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (int i = 0; i < kFingerMuscleCount; ++i)
    {
        out.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i];
        out.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i];
    }
}

void HumanPoseWeight(HumanPose& out, const HumanPose& in, float weight)
{
    out.m_RootX = WeightXform(in.m_RootX, weight);
    for (int k = 0; k < kGoalCount; ++k)
        out.m_GoalArray[k].m_X = WeightXform(in.m_GoalArray[k].m_X, weight);
    for (int i = 0; i < kMuscleCount; ++i)
        out.m_DoFArray[i] = in.m_DoFArray[i] * weight;
    for (int i = 0; i < kFingerMuscleCount; ++i)
    {
        out.m_LeftHandPose.m_DoFArray[i] = in.m_LeftHandPose.m_DoFArray[i] * weight;
        out.m_RightHandPose.m_DoFArray[i] = in.m_RightHandPose.m_DoFArray[i] * weight;
    }
}

// Reflects the pose across the plane x = 0. Muscles below slot 18 belong to no side and change
// sign where listed; the side muscles trade places and keep their sign. Goal weights, look-at and
// the hands' non-finger values are untouched. Mirroring twice returns the original, apart from
// rounding.
void HumanPoseMirror(HumanPose& pose)
{
    static const float kSigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    float* m = pose.m_DoFArray;
    for (int i = 0; i < 18; ++i)
        m[i] *= kSigns[i];
    for (int i = 0; i < 9; ++i)
        std::swap(m[34 + i], m[43 + i]);
    for (int i = 0; i < 8; ++i)
        std::swap(m[18 + i], m[26 + i]);
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    ForEachGoalAndRoot(pose,
                       [](xform& x, int goal)
                       {
                           // A reflection in x negates the x translation and the rotation's y and
                           // z components.
                           x.t.x = -x.t.x;
                           x.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
                           if (goal < 0)
                               return;
                           // Goals also need a half turn in their own frame, about y for feet and
                           // about z for hands. The root returns before this.
                           const float4 halfTurn = goal < kLeftHandGoal ? float4(0, 1, 0, 0) : float4(0, 0, 1, 0);
                           x.q = QuatNormalize(QuatMul(x.q, halfTurn));
                       });
    for (int i = 0; i < kFingerMuscleCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
}

// Sums weighted poses into out. Out is cleared first, so it must not be one of the inputs. Muscles
// and translations are not divided by the weight sum: weights adding to 0.8 give 0.8 of the
// motion.
void HumanPoseBlend(HumanPose& out, const HumanPose* const* poses, const float* weights, int count)
{
    // The rotation starts at zero, not at the identity, because it is used as a plain sum.
    const xform start(float4(), float4(0, 0, 0, 0), float4::Splat(1.0f));
    ForEachGoalAndRoot(out, [&](xform& x, int) { x = start; });
    for (float& v : out.m_DoFArray)
        v = 0.0f;
    for (int i = 0; i < kFingerMuscleCount; ++i)
        out.m_LeftHandPose.m_DoFArray[i] = out.m_RightHandPose.m_DoFArray[i] = 0.0f;

    float sum = 0.0f;
    for (int p = 0; p < count; ++p)
    {
        const HumanPose& in = *poses[p];
        const float w = weights[p];
        for (int i = 0; i < kMuscleCount; ++i)
            out.m_DoFArray[i] += in.m_DoFArray[i] * w;
        for (int i = 0; i < kFingerMuscleCount; ++i)
        {
            out.m_LeftHandPose.m_DoFArray[i] += in.m_LeftHandPose.m_DoFArray[i] * w;
            out.m_RightHandPose.m_DoFArray[i] += in.m_RightHandPose.m_DoFArray[i] * w;
        }
        auto accumulate = [w](xform& x, const xform& source)
        {
            x.t += source.t * w;
            // q and -q are the same rotation but would cancel in a sum, so each source is added
            // with the sign closer to the running total. For the first pose the dot product is 0
            // and the weight is used as it is.
            x.q += source.q * (Dot(x.q, source.q) < 0.0f ? -w : w);
            x.s *= ScaleWeight(source.s, w);
        };
        accumulate(out.m_RootX, in.m_RootX);
        for (int k = 0; k < kGoalCount; ++k)
            accumulate(out.m_GoalArray[k].m_X, in.m_GoalArray[k].m_X);
        sum += w;
    }
    // Weight not used up goes to the identity rotation: weights 0.3 and 0.5 leave 0.2 for w. With
    // no poses the rest is 1 and the rotation is the identity. A sum above 1 leaves 0, and
    // normalizing absorbs the excess.
    const float rest = ClampUnit(1.0f - sum);
    ForEachGoalAndRoot(out, [rest](xform& x, int) { x.q = QuatNormalize(x.q + float4(0, 0, 0, rest)); });
}

void HumanPoseLerpMasked(HumanPose& dst, const HumanPose& src, float w, const HumanPoseMask& mask)
{
    // Written as a negation so that a NaN weight also returns without changing dst.
    if (!(w > 0.0f))
        return;
    const bool full = w >= 1.0f;
    // A weight of 1 or more copies the source exactly, with no rounding and no overshoot.
    // Otherwise, with w = 0.25, 0.2 moves towards 0.6 as 0.15 + 0.15 = 0.3.
    auto lerp = [w, full](float& d, float s) { d = full ? s : w * s + (1.0f - w) * d; };
    for (int i = 0; i < kMuscleCount; ++i)
        if (mask.Test(kMaskFirstMuscleBit + i))
            lerp(dst.m_DoFArray[i], src.m_DoFArray[i]);
    for (int i = 0; i < kFingerMuscleCount; ++i)
    {
        if (mask.Test(kMaskLeftHandBit))
            lerp(dst.m_LeftHandPose.m_DoFArray[i], src.m_LeftHandPose.m_DoFArray[i]);
        if (mask.Test(kMaskRightHandBit))
            lerp(dst.m_RightHandPose.m_DoFArray[i], src.m_RightHandPose.m_DoFArray[i]);
    }
    auto blend = [w, full](xform& d, const xform& s)
    {
        if (full)
        {
            d = s;
            return;
        }
        d = xform(d.t + (s.t - d.t) * w, QuatNlerp(d.q, s.q, w), ScaleBlend(d.s, s.s, w));
    };
    if (mask.Test(kMaskRootBit))
        blend(dst.m_RootX, src.m_RootX);
    for (int k = 0; k < kGoalCount; ++k)
        if (mask.Test(kMaskFirstGoalBit + k))
            blend(dst.m_GoalArray[k].m_X, src.m_GoalArray[k].m_X);
}

// Layers src on top of dst. The weight has no upper bound, so 2 adds the muscles twice. Transforms
// are weighted first and then composed on the right, as in HumanPoseAdd.
void HumanPoseAddMasked(HumanPose& dst, const HumanPose& src, float w, const HumanPoseMask& mask)
{
    if (!(w > 0.0f))
        return;
    for (int i = 0; i < kMuscleCount; ++i)
        if (mask.Test(kMaskFirstMuscleBit + i))
            dst.m_DoFArray[i] += w * src.m_DoFArray[i];
    for (int i = 0; i < kFingerMuscleCount; ++i)
    {
        if (mask.Test(kMaskLeftHandBit))
            dst.m_LeftHandPose.m_DoFArray[i] += w * src.m_LeftHandPose.m_DoFArray[i];
        if (mask.Test(kMaskRightHandBit))
            dst.m_RightHandPose.m_DoFArray[i] += w * src.m_RightHandPose.m_DoFArray[i];
    }
    if (mask.Test(kMaskRootBit))
        dst.m_RootX = XformMul(dst.m_RootX, WeightXform(src.m_RootX, w));
    for (int k = 0; k < kGoalCount; ++k)
        if (mask.Test(kMaskFirstGoalBit + k))
            dst.m_GoalArray[k].m_X = XformMul(dst.m_GoalArray[k].m_X, WeightXform(src.m_GoalArray[k].m_X, w));
}

// ---------------------------------------------------------------------------
// Hands.

void HandPoseToSkeleton(const Hand& hand, const Skeleton& skeleton, const HandPose& pose, SkeletonPose& local)
{
    // Each finger uses four muscles: slots 0, 2 and 3 bend the three phalanges, and slot 1 goes to
    // the y axis of the first phalanx. Finger 2, phalanx 1 reads bone index 7 and muscle 4 * 2 + 2
    // = 10.
    static const int kStretch[kPhalanxCount] = {0, 2, 3};
    for (int f = 0; f < kFingerCount; ++f)
        for (int p = 0; p < kPhalanxCount; ++p)
        {
            const int node = hand.m_HandBoneIndex[3 * f + p];
            if (node < 0)
                continue;
            const float4 m(0.0f, p == 0 ? pose.m_DoFArray[4 * f + 1] : 0.0f, pose.m_DoFArray[4 * f + kStretch[p]],
                           0.0f);
            SetNodeMuscles(skeleton, local, m, node);
        }
}

// ---------------------------------------------------------------------------
// Building.

Human* CreateHuman(Skeleton& skeleton, SkeletonPose& referencePose, UInt32 handleCount, UInt32 colliderCount,
                   BlobAllocator& allocator)
{
    Human* human = NewBlobRecord<Human>(allocator);
    if (!human)
        return nullptr;
    human->m_Skeleton.Set(&skeleton);
    human->m_SkeletonPose.Set(&referencePose);
    Handle* handles = NewBlobArray<Handle>(allocator, handleCount);
    Collider* colliders = NewBlobArray<Collider>(allocator, colliderCount);
    // A failed array allocation leaves a count of 0, so loops over the count do not touch a null
    // array. The human is still returned; null means that the record itself could not be
    // allocated.
    human->m_HandlesCount = handles ? handleCount : 0;
    human->m_Handles.Set(handles);
    human->m_ColliderCount = colliders ? colliderCount : 0;
    human->m_ColliderArray.Set(colliders);
    return human;
}

Hand* CreateHand(BlobAllocator& allocator)
{
    return NewBlobRecord<Hand>(allocator);
}

// BodyCenter skips unmapped bones, so their mass is moved to a neighbour to keep the total. Neck
// and shoulders go into the chest before the chest goes into the spine: if both neck and chest are
// missing, the neck's mass reaches the spine in two steps, and the reverse order would strand it
// on the chest.
void FoldMissingBoneMass(Human& human)
{
    float* mass = human.m_HumanBoneMass;
    auto fold = [mass](int to, int from)
    {
        mass[to] += mass[from];
        mass[from] = 0.0f;
    };
    if (!Mapped(human, kNeck))
        fold(kChest, kNeck);
    if (!Mapped(human, kLeftShoulder))
        fold(kChest, kLeftShoulder);
    if (!Mapped(human, kRightShoulder))
        fold(kChest, kRightShoulder);
    if (!Mapped(human, kChest))
        fold(kSpine, kChest);
    if (!Mapped(human, kLeftToes))
        fold(kLeftFoot, kLeftToes);
    if (!Mapped(human, kRightToes))
        fold(kRightFoot, kRightToes);
}

// Fills a node's axes from the joint defaults and the build pose. The frame's x axis runs towards
// childNode, or away from it for a negative factor, and the distance times the factor's magnitude
// becomes the length. Without a child the length is the magnitude alone. Nodes without axes are
// ignored.
void BuildNodeAxes(Skeleton& skeleton, const SkeletonPose& global, const JointDefaults& record, int node, int childNode,
                   bool asIs, float factor)
{
    if (node < 0 || UInt32(node) >= skeleton.m_Count)
        return;
    const SInt32 axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0 || UInt32(axesId) >= skeleton.m_AxesCount)
        return;
    Axes& axes = skeleton.m_AxesArray[axesId];
    axes.m_Limit.m_Min = float4(record.minimum.x, record.minimum.y, record.minimum.z, 0.0f) * kDegreesToRadians;
    axes.m_Limit.m_Max = float4(record.maximum.x, record.maximum.y, record.maximum.z, 0.0f) * kDegreesToRadians;
    // When asIs is false the defaults are mirrored: the signs of x and z flip, and negating w of
    // the pre-rotation turns it into its inverse.
    const float4 mirror = asIs ? float4::Splat(1.0f) : float4(-1, 1, -1, -1);
    axes.m_Sgn = float4(record.sign.x, record.sign.y, record.sign.z, 1.0f) * mirror;
    const float4 pre = record.preRotationTangent * (asIs ? float4::Splat(1.0f) : float4(1, 1, 1, -1));
    axes.m_Length = 1.0f;
    axes.m_Type = UInt32(record.jointType);

    float4 frame = kQuaternionIdentity;
    const float4 hint = record.hintAxis;
    // Builds an orthogonal frame around x, with the hint axis fixing the roll: y is perpendicular
    // to both hint and x, and z completes the frame.
    auto frameFrom = [&hint](const float4& x)
    {
        const float4 y = Normalize(Cross(hint, x));
        return QuatFromFrame(x, y, Cross(x, y));
    };
    if (childNode >= 0)
    {
        const float4 d = global.m_X[childNode].t - global.m_X[node].t;
        const float4 d3(d.x, d.y, d.z, 0.0f);
        frame = frameFrom(Normalize(d3 * factor));
        axes.m_Length = Length(d3).x;
    }
    // A fixed direction replaces the frame derived from the child but keeps the length measured
    // above.
    if (record.fixedDirection != 0)
    {
        float4 x;
        switch (record.fixedDirection)
        {
        case -2:
            x = float4(0, -1, 0, 0);
            break;
        case -1:
            x = float4(-1, 0, 0, 0);
            break;
        case 1:
            x = float4(1, 0, 0, 0);
            break;
        case 2:
            x = float4(0, 1, 0, 0);
            break;
        case 3:
            x = float4(0, 0, 1, 0);
            break;
        default:
            x = float4(0, 0, -1, 0);
            break;
        }
        frame = frameFrom(x);
    }
    axes.m_Length *= std::fabs(factor);
    // The frame as seen from the node and, below, from its parent with the pre-rotation applied.
    // In MusclesToRotation the frames cancel at zero muscles, leaving the build pose's local
    // rotation changed by the pre-rotation alone.
    axes.m_PostQ = QuatNormalize(QuatMul(QuatConjugate(global.m_X[node].q), frame));
    const int parent = skeleton.m_Node[node].m_ParentId;
    const float4 parentQ = parent >= 0 ? global.m_X[parent].q : kQuaternionIdentity;
    axes.m_PreQ = QuatNormalize(QuatMul(QuatConjugate(parentQ), QuatMul(pre, frame)));
}

void BuildHumanAxes(Human& human, const SkeletonPose& G)
{
    // BodyOrientation multiplies by the inverse of this rotation, so it has to be neutral while
    // the new reference orientation is measured.
    human.m_RootX = xform();
    human.m_RootX = xform(BodyCenter(human, G), BodyOrientation(human, G), float4::Splat(1.0f));
    // The body centre's height in the build pose is the unit for pose translations, so G is
    // expected to have the ground at y = 0.
    human.m_Scale = human.m_RootX.t.y;
    Skeleton& skeleton = *human.m_Skeleton;
    GlobalToLocal(skeleton, G, *human.m_SkeletonPose);

    auto node = [&human](int bone) { return human.m_HumanBoneIndex[bone]; };
    // Finds the next joint up the trunk when optional bones in between are unmapped.
    auto firstMapped = [&](std::initializer_list<int> bones)
    {
        for (int bone : bones)
            if (node(bone) >= 0)
                return node(bone);
        return -1;
    };
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        const int n = node(bone);
        if (n < 0)
            continue;
        int child = -1;
        float factor = 1.0f;
        switch (bone)
        {
        case kHips:
            child = node(kSpine);
            break;
        case kLeftUpperLeg:
            child = node(kLeftLowerLeg);
            break;
        case kRightUpperLeg:
            child = node(kRightLowerLeg);
            break;
        case kLeftLowerLeg:
            child = node(kLeftFoot);
            break;
        case kRightLowerLeg:
            child = node(kRightFoot);
            break;
        case kLeftFoot:
        case kRightFoot:
            // There is no child, so the length becomes the foot's height above y = 0, the value
            // FootBottomHeight returns.
            factor = -G.m_X[n].t.y;
            break;
        case kSpine:
            child = firstMapped({kChest, kNeck, kHead});
            break;
        case kChest:
            child = firstMapped({kNeck, kHead});
            break;
        case kNeck:
            child = node(kHead);
            break;
        case kHead:
            // The head has no joint above it, so a joint below is used with a negative factor to
            // point away from it. The factor shrinks as that joint gets farther off: a chest 0.3
            // below gives a length of 0.15.
            if (node(kNeck) >= 0)
                child = node(kNeck), factor = -1.0f;
            else if (node(kChest) >= 0)
                child = node(kChest), factor = -0.5f;
            else
                child = node(kSpine), factor = -0.25f;
            break;
        case kLeftShoulder:
            child = node(kLeftUpperArm);
            break;
        case kRightShoulder:
            child = node(kRightUpperArm);
            break;
        case kLeftUpperArm:
            child = node(kLeftLowerArm);
            break;
        case kRightUpperArm:
            child = node(kRightLowerArm);
            break;
        case kLeftLowerArm:
            child = node(kLeftHand);
            break;
        case kRightLowerArm:
            child = node(kRightHand);
            break;
        // A hand points on from the forearm, at half its length: a forearm of 0.26 gives 0.13.
        case kLeftHand:
            child = node(kLeftLowerArm), factor = -0.5f;
            break;
        case kRightHand:
            child = node(kRightLowerArm), factor = -0.5f;
            break;
        case kLeftToes:
            child = node(kLeftFoot), factor = 0.5f;
            break;
        case kRightToes:
            child = node(kRightFoot), factor = 0.5f;
            break;
        default:
            factor = 0.1f;
            break; // eyes and jaw
        }
        BuildNodeAxes(skeleton, G, HumanBoneDefaults(bone), n, child, true, factor);
    }
}

// A phalanx aims at the next one. The last one, or one whose successor is unmapped, points away
// from the previous one at 0.75 of that distance. Passing left as asIs mirrors the defaults for
// the right hand.
void BuildHandAxes(const Hand& hand, const SkeletonPose& global, Skeleton& skeleton, bool left)
{
    for (int f = 0; f < kFingerCount; ++f)
        for (int p = 0; p < kPhalanxCount; ++p)
        {
            const int node = hand.m_HandBoneIndex[3 * f + p];
            if (node < 0)
                continue;
            int child = -1;
            float factor = 1.0f;
            if (p < 2 && hand.m_HandBoneIndex[3 * f + p + 1] >= 0)
                child = hand.m_HandBoneIndex[3 * f + p + 1];
            else if (p > 0 && hand.m_HandBoneIndex[3 * f + p - 1] >= 0)
                child = hand.m_HandBoneIndex[3 * f + p - 1], factor = -0.75f;
            BuildNodeAxes(skeleton, global, FingerAxesDefaults(3 * f + p), node, child, left, factor);
        }
}

// Sizes come from the bone lengths, the hip width W and the shoulder width S, so BuildHumanAxes
// must have run before. Colliders are handed out to mapped bones in bone order; when
// m_ColliderCount is used up, the remaining bones get none and their index is not written.
void BuildHumanColliders(Human& human, const SkeletonPose& G)
{
    auto P = [&](int bone) { return Position(human, G, bone); };
    const float W = Length(P(kLeftUpperLeg) - P(kRightUpperLeg)).x;
    const float S = Length(P(kLeftUpperArm) - P(kRightUpperArm)).x;
    UInt32 next = 0;
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        if (!Mapped(human, bone) || next >= human.m_ColliderCount)
            continue;
        human.m_ColliderIndex[bone] = SInt32(next);
        Collider& c = human.m_ColliderArray[next++];
        const float L = HumanBoneAxes(human, bone).m_Length;
        // Default placement: centred halfway along the bone's x axis. The cases below adjust it.
        c.m_X = xform(float4(0.5f * L, 0, 0, 0), kQuaternionIdentity, float4(L, 1, 1, 1));
        auto set = [&c](UInt32 type, float sx, float sy, float sz, UInt32 mx, UInt32 my, UInt32 mz)
        {
            c.m_Type = type;
            c.m_X.s = float4(sx, sy, sz, 1.0f);
            c.m_XMotionType = mx;
            c.m_YMotionType = my;
            c.m_ZMotionType = mz;
        };
        auto limits = [&c](float minX, float maxX, float maxY, float maxZ)
        {
            c.m_MinLimitX = minX * kDegreesToRadians;
            c.m_MaxLimitX = maxX * kDegreesToRadians;
            c.m_MaxLimitY = maxY * kDegreesToRadians;
            c.m_MaxLimitZ = maxZ * kDegreesToRadians;
        };
        const float4 kLegRadius = float4::Splat(0.175f);
        switch (bone)
        {
        case kHips:
            set(1, L, W, 1.5f * W, 0, 0, 0);
            // The hips' shape is centred on the node instead of halfway along the bone.
            c.m_X.t.x = 0.0f;
            break;
        case kLeftUpperLeg:
        case kRightUpperLeg:
            set(4, L, kLegRadius.y * L, kLegRadius.z * L, 2, 2, 2);
            limits(-70, 10, 45, 60);
            break;
        case kLeftLowerLeg:
        case kRightLowerLeg:
            set(4, L, kLegRadius.y * L, kLegRadius.z * L, 2, 1, 2);
            limits(0, 130, 0, 10);
            break;
        case kLeftFoot:
        case kRightFoot:
            set(1, L, 0.85f * S, 0.4f * S, 2, 2, 2);
            // Reads the y size, so it must follow set: with S = 0.4 that size is 0.34 and the
            // offset -0.085.
            c.m_X.t.y = -0.25f * c.m_X.s.y;
            limits(-45, 20, 30, 50);
            break;
        case kSpine:
            set(2, L, 0.8f * W, 1.2f * W, 2, 2, 2);
            limits(-7, 7, 7, 7);
            break;
        case kChest:
            set(1, L, 0.6f * S, S, 2, 2, 2);
            limits(-11, 11, 11, 11);
            break;
        case kNeck:
            set(2, L, 0.33f * L, 0.33f * L, 2, 2, 2);
            c.m_X.t.y = 0.1f * L;
            limits(-10, 10, 20, 5);
            break;
        // The head is sized by the shoulder width and not by its own length, which may come from a
        // distant joint when the neck is unmapped.
        case kHead:
            set(2, 0.6f * S, 0.45f * S, 0.4f * S, 2, 2, 2);
            c.m_X.t.y = 0.2f * c.m_X.s.x;
            limits(-5, 8, 20, 10);
            break;
        case kLeftShoulder:
        case kRightShoulder:
            set(0, L, 0.2f * S, 0.1f * S, 0, 0, 0);
            break;
        case kLeftUpperArm:
        case kRightUpperArm:
            set(4, L, 0.25f * L, 0.25f * L, 2, 2, 2);
            limits(-100, 100, 20, 45);
            break;
        case kLeftLowerArm:
            set(4, L, 0.25f * L, 0.25f * L, 2, 1, 2);
            // The elbows bend in opposite directions about x, so the left range is the right one
            // negated.
            limits(-130, 0, 5, 20);
            break;
        case kRightLowerArm:
            set(4, L, 0.25f * L, 0.25f * L, 2, 1, 2);
            limits(0, 130, 5, 20);
            break;
        case kLeftHand:
        case kRightHand:
            set(1, L, 0.2f * L, 0.5f * L, 2, 2, 2);
            limits(-30, 30, 40, 25);
            break;
        case kLeftToes:
        case kRightToes:
            set(0, L, 0.2f * S, 0.4f * S, 0, 0, 0);
            c.m_X.t.y = -0.5f * c.m_X.s.y;
            break;
        default:
            set(0, L, 1, 1, 0, 0, 0);
            break; // eyes and jaw
        }
    }
}
