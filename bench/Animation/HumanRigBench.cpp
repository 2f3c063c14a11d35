// The human rig's hot paths on the 55-node test rig (54 human bones under a
// root), each beside a scalar double-precision twin of the same formulas in
// the same binary:
// - skeleton to muscles and back: every node's local rotation read as
//   muscles, the muscles set back as rotations, then the global pose;
// - the IK pass with four position goals (stretch, the two-bone solver and
//   the chain updates of each limb), from the same start pose each time.
// Before timing, each pair's results are compared (within 1e-5; a larger
// difference stops the benchmark with an error). Compare the pairs' items a
// second side by side.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Animator/Core/HumanIK.h"
#include "Runtime/Animator/Core/Tests/HumanRigFixture.h"

namespace
{
using namespace human;

// ---- the double twin --------------------------------------------------------

struct D4
{
    double x = 0, y = 0, z = 0, w = 0;
};
D4 Make(const float4& v)
{
    return D4{v.x, v.y, v.z, v.w};
}
// Adds all four components, w included, which QNlerp relies on when it blends quaternions.
D4 operator+(D4 a, D4 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
D4 operator-(D4 a, D4 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
D4 operator*(D4 a, double s)
{
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
D4 Mul3(D4 a, D4 b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
double Dot3(D4 a, D4 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Dot4(D4 a, D4 b)
{
    return Dot3(a, b) + a.w * b.w;
}
double Len3(D4 a)
{
    return std::sqrt(Dot3(a, a));
}
// The w of the result is 0; QFromTo then fills it in to make a quaternion.
D4 Cross(D4 a, D4 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
// A zero vector comes back as zero instead of dividing by zero. TwoBone meets this when the limb
// is perfectly straight and has no bend axis.
D4 Normalize3(D4 a)
{
    const double l = Len3(a);
    return l > 0 ? D4{a.x / l, a.y / l, a.z / l, 0} : D4{};
}
// A quaternion of zero length becomes the identity, so degenerate input turns into "no rotation"
// and not into NaN.
D4 QNorm(D4 q)
{
    const double l = std::sqrt(Dot4(q, q));
    return l > 0 ? q * (1.0 / l) : D4{0, 0, 0, 1};
}
// Hamilton product: the result applies b first and then a, so a parent's rotation goes on the
// left.
D4 QMul(D4 a, D4 b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
D4 QConj(D4 q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
// Expects a unit quaternion. A quarter turn about z has z = w = 0.7071; for v = (1, 0, 0) the
// first two terms vanish and the cross term gives (0, 0.7071, 0) * 1.4142 = (0, 1, 0). The w of v
// passes through unchanged.
D4 QRotate(D4 q, D4 v)
{
    const D4 axis{q.x, q.y, q.z, 0};
    const D4 r = v * (2 * q.w * q.w - 1) + axis * (2 * Dot3(axis, v)) + Cross(axis, v) * (2 * q.w);
    return {r.x, r.y, r.z, v.w};
}
// Gets the half angle without trigonometry and returns it unnormalized, so callers must apply
// QNorm. For perpendicular unit vectors the cross product has length 1 and w is 1, a half angle of
// 45 degrees and so a turn of 90. Exactly opposite vectors give all zeros, which QNorm makes the
// identity.
D4 QFromTo(D4 u, D4 v)
{
    D4 q = Cross(u, v);
    q.w = Len3(u) * Len3(v) + Dot3(u, v);
    return q;
}
// q and -q are the same rotation, so b is negated when the dot product is negative and the blend
// takes the shorter way. t = 0 gives a, t = 1 gives b up to sign.
D4 QNlerp(D4 a, D4 b, double t)
{
    const double sigma = Dot4(a, b) < 0 ? -1.0 : 1.0;
    return QNorm(a + (b * sigma - a) * t);
}

struct DXform
{
    D4 t, q{0, 0, 0, 1}, s{1, 1, 1, 1};
};
// The child's offset is scaled by the parent, then rotated, then moved. Scales multiply per
// component, so no shear is represented.
DXform XMul(const DXform& p, const DXform& c)
{
    return {p.t + QRotate(p.q, Mul3(p.s, c.t)), QNorm(QMul(p.q, c.q)), Mul3(p.s, c.s)};
}

// A node without axes keeps these zeros. Its products collapse to zero length and QNorm makes them
// the identity, so it reads as zero muscles and is written back as the identity rotation.
struct DAxes
{
    D4 pre, post, sgn, min, max;
    bool present = false;
};

// All four arrays are indexed by node number. global is derived from local and goes stale whenever
// local changes, until Chain or LocalToGlobal runs.
struct DRig
{
    std::vector<int> parent;
    std::vector<DAxes> axes;
    std::vector<DXform> local, global;
};

double Project(double m, double lo, double hi)
{
    if (m < 0)
        return lo < 0 ? m * -lo : (lo > 0 ? m : 0);
    return hi > 0 ? m * hi : (hi < 0 ? m : 0);
}
// Inverse of Project: with a lower limit of -0.8, -0.4 gives -0.5 again. A zero limit returns 0,
// which also avoids dividing by it.
double Unproject(double a, double lo, double hi)
{
    if (a < 0)
        return lo < 0 ? a / -lo : (lo > 0 ? a : 0);
    return hi > 0 ? a / hi : (hi < 0 ? a : 0);
}
// Approximates tan(a / 2) by a ratio of polynomials. For a = 1, h is 0.5 and the ratio 0.48803 /
// 0.89333 is 0.5463, as tan(0.5) is. The clamp keeps h close to a quarter turn either way, where
// the denominator is small but still above zero.
double HalfTan(double a)
{
    double h = std::clamp(a * 0.5, -1.5707954, 1.5707973);
    const double h2 = h * h;
    return (h - 0.0957823 * h2 * h) / (1 - 0.4291162 * h2 + 0.009709937 * h2 * h2);
}
// Zero counts as positive, so the factor is always 1 or -1 and cannot wipe out an angle.
double Sgn(double v)
{
    return std::signbit(v) ? -1.0 : 1.0;
}

D4 MusclesToRotation(const DAxes& a, D4 m)
{
    const D4 t{Sgn(a.sgn.x) * HalfTan(Project(m.x, a.min.x, a.max.x)),
               Sgn(a.sgn.y) * HalfTan(Project(m.y, a.min.y, a.max.y)),
               Sgn(a.sgn.z) * HalfTan(Project(m.z, a.min.z, a.max.z)), 0};
    // This is the product (0, t.y, t.z, 1) * (t.x, 0, 0, 1) written out: the twist about x is
    // applied first, then the swing about y and z. RotationToMuscles undoes exactly this form.
    const D4 q = QNorm(D4{t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1});
    return QNorm(QMul(QMul(a.pre, q), QConj(a.post)));
}
D4 RotationToMuscles(const DAxes& a, D4 rotation)
{
    const D4 q = QNorm(QMul(QMul(QConj(a.pre), rotation), a.post));
    const double w = q.w == 0 ? 0.000001 : q.w;
    const double x = q.x / w, y = q.y / w, z = q.z / w, d = x * x + 1;
    // Solves y = ty + tx * tz and z = tz - tx * ty for the swing. With tx = 0.5, ty = 0.2 and tz =
    // 0.4, MusclesToRotation forms y = 0.4 and z = 0.3; here d = 1.25, (0.4 - 0.15) / 1.25 = 0.2
    // and (0.2 + 0.3) / 1.25 = 0.4.
    const D4 zy{x, (y - z * x) / d, (y * x + z) / d, 0};
    return {Unproject(2 * std::atan(Sgn(a.sgn.x) * zy.x), a.min.x, a.max.x),
            Unproject(2 * std::atan(Sgn(a.sgn.y) * zy.y), a.min.y, a.max.y),
            Unproject(2 * std::atan(Sgn(a.sgn.z) * zy.z), a.min.z, a.max.z), 0};
}
D4 NodeMuscles(const DRig& r, int n)
{
    return RotationToMuscles(r.axes[size_t(n)], r.local[size_t(n)].q);
}
void SetNodeMuscles(DRig& r, D4 m, int n)
{
    r.local[size_t(n)].q = MusclesToRotation(r.axes[size_t(n)], m);
}

// One forward pass is enough only if every parent has a lower index than its children, with the
// root at node 0.
void LocalToGlobal(DRig& r)
{
    r.global[0] = r.local[0];
    for (size_t i = 1; i < r.local.size(); ++i)
        r.global[i] = XMul(r.global[size_t(r.parent[i])], r.local[i]);
}
// Rebuilds the globals from stop down to node, stop included. The global of stop's parent is used
// as it is and must be current. If stop is not an ancestor of node, the recursion runs up to the
// root.
void Chain(DRig& r, int node, int stop)
{
    const int p = r.parent[size_t(node)];
    if (p == -1)
    {
        r.global[size_t(node)] = r.local[size_t(node)];
        return;
    }
    if (node != stop)
        Chain(r, p, stop);
    r.global[size_t(node)] = XMul(r.global[size_t(p)], r.local[size_t(node)]);
}
void RefreshLocalRotation(DRig& r, int n)
{
    const int p = r.parent[size_t(n)];
    r.local[size_t(n)].q =
        p < 0 ? r.global[size_t(n)].q : QNorm(QMul(QConj(r.global[size_t(p)].q), r.global[size_t(n)].q));
}
// The turn is in global space, hence q on the left. Globals below the node still hold the old pose
// until the caller runs Chain.
void Turn(DRig& r, int n, D4 q)
{
    r.global[size_t(n)].q = QNorm(QMul(q, r.global[size_t(n)].q));
    RefreshLocalRotation(r, n);
}
// Law of cosines: the angle between sides a and b, opposite c. Sides 3, 4 and 5 give acos(0), a
// right angle. The clamp turns a c longer than a + b into a straight angle instead of NaN.
double Triangle(double a, double b, double c)
{
    return std::acos(std::clamp((a * a + b * b - c * c) / (2 * a * b), -1.0, 1.0));
}

void Stretch(DRig& r, int top, int mid, int end, D4 target, double s)
{
    if (!(s > 0))
        return;
    const double a = Len3(r.global[size_t(mid)].t - r.global[size_t(top)].t);
    const double b = Len3(r.global[size_t(end)].t - r.global[size_t(mid)].t);
    const double ratio = Len3(target - r.global[size_t(top)].t) / (a + b);
    if (ratio > 1 - s)
    {
        const double f = std::clamp((ratio - (1 - s)) / (2 * s), 0.0, 1.0);
        const double g = f * s * f + 1;
        r.local[size_t(mid)].t = r.local[size_t(mid)].t * g;
        r.local[size_t(end)].t = r.local[size_t(end)].t * g;
    }
}
void TwoBone(DRig& r, int top, int mid, int end, D4 T, double w)
{
    // Kept from before any change, because the weight blends back towards these two at the end.
    const D4 oldTop = r.local[size_t(top)].q, oldMid = r.local[size_t(mid)].q;
    D4 m = NodeMuscles(r, mid);
    // Drops the mid joint's y muscle and reduces z to nine tenths before solving. The factor is
    // the float 0.9f widened, not the double 0.9, which would differ in the eighth digit.
    SetNodeMuscles(r, D4{m.x, 0, m.z * double(0.9f), 0}, mid);
    Chain(r, end, top);
    const D4 pt = r.global[size_t(top)].t, pm = r.global[size_t(mid)].t, pe = r.global[size_t(end)].t;
    const double a = Len3(pm - pt), b = Len3(pe - pm), c = Len3(pe - pt), d = Len3(T - pt);
    const D4 axis = Normalize3(Cross(pm - pt, pe - pm));
    // c is the present distance from top to end, d the wanted one. With a = b = 1, c = 1.4142 and
    // d = 1 the inner angles are 90 and 60 degrees, so half is 15 and the lower bone bends 30
    // degrees further. The quaternion needs the half angle.
    const double half = (Triangle(a, b, c) - Triangle(a, b, d)) / 2;
    Turn(r, mid, D4{axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half)});
    r.local[size_t(mid)].q = QNlerp(oldMid, r.local[size_t(mid)].q, w);
    // The end must be placed with the blended bend before the top joint is aimed, or the aim would
    // use an outdated position.
    Chain(r, end, mid);
    // The bend has set the distance; this swings the whole limb so that the end lies on the line
    // from top to target.
    Turn(r, top, QNorm(QFromTo(r.global[size_t(end)].t - pt, T - pt)));
    // The old top rotation fades fast: at w = 0.5 only 0.0625 of it remains, at w = 1 none, and at
    // w = 0 all of it.
    const double back = std::pow(1 - w, 4);
    r.local[size_t(top)].q = QNlerp(r.local[size_t(top)].q, oldTop, back);
}

// Rows follow the order of the goals, columns run top, mid, end. Legs come first, which the k < 2
// tests rely on, and even rows are left, which Setup uses to choose a side.
const int kLimbBones[4][3] = {{kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                              {kRightUpperLeg, kRightLowerLeg, kRightFoot},
                              {kLeftUpperArm, kLeftLowerArm, kLeftHand},
                              {kRightUpperArm, kRightLowerArm, kRightHand}};

void TwinIK(DRig& r, const Human& h, const HumanPose& work)
{
    for (int k = 0; k < 4; ++k)
    {
        const HumanGoal& goal = work.m_GoalArray[k];
        const int top = h.m_HumanBoneIndex[kLimbBones[k][0]], mid = h.m_HumanBoneIndex[kLimbBones[k][1]],
                  end = h.m_HumanBoneIndex[kLimbBones[k][2]];
        const double w = std::clamp(double(goal.m_WeightT), 0.0, 1.0);
        Chain(r, end, h.m_HumanBoneIndex[kHips]);
        const D4 endP = r.global[size_t(end)].t, goalP = Make(goal.m_X.t);
        // Stretch gets the goal already blended by the weight, while TwoBone below gets the full
        // goal and does its own blending with w.
        const D4 blended = endP + (goalP - endP) * w;
        Stretch(r, top, mid, end, blended, double(k < 2 ? h.m_LegStretch : h.m_ArmStretch) * w);
        Chain(r, end, top);
        TwoBone(r, top, mid, end, goalP, w);
    }
    // TwoBone leaves the globals of the limb behind its final rotations, so everything is rebuilt
    // once all limbs are done.
    LocalToGlobal(r);
}

// ---- the shared setup -------------------------------------------------------

struct Setup
{
    human_rig::Rig rig;
    SkeletonPose* start = nullptr; // a bent pose of every muscle at 0.3
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* scratch = nullptr;
    HumanPose work;
    DRig twin;

    Setup()
    {
        human_rig::Options options;
        options.fingers = true;
        human_rig::Build(rig, options);
        const Skeleton& s = *rig.skeleton;
        start = CreateSkeletonPose(s, rig.allocator);
        local = CreateSkeletonPose(s, rig.allocator);
        global = CreateSkeletonPose(s, rig.allocator);
        scratch = CreateSkeletonPose(s, rig.allocator);
        // Gives every node a valid transform first, so whatever MusclesToSkeleton leaves alone
        // holds the reference pose.
        CopyPose(*rig.reference, *start);
        HumanPose pose;
        for (float& m : pose.m_DoFArray)
            m = 0.3f;
        for (float& m : pose.m_LeftHandPose.m_DoFArray)
            m = 0.3f;
        for (float& m : pose.m_RightHandPose.m_DoFArray)
            m = 0.3f;
        MusclesToSkeleton(*rig.human, pose, *start);
        LocalToGlobal(s, *start, *global);
        // Goals within reach of each limb, off its line.
        for (int k = 0; k < 4; ++k)
        {
            const float4 top = global->m_X[rig.human->m_HumanBoneIndex[kLimbBones[k][0]]].t;
            const float reach = k < 2 ? 0.6f : 0.4f;
            const float side = k % 2 == 0 ? -1.0f : 1.0f;
            // The direction is normalized, so each goal lies exactly reach away from the limb's
            // top joint: 0.6 for legs and 0.4 for arms.
            work.m_GoalArray[k].m_X.t = top + Normalize(float4(0.4f * side, -0.6f, 0.5f, 0)) * reach;
            work.m_GoalArray[k].m_WeightT = 1.0f;
        }
        twin.parent.resize(s.m_Count);
        twin.axes.resize(s.m_Count);
        twin.local.resize(s.m_Count);
        twin.global.resize(s.m_Count);
        for (UInt32 i = 0; i < s.m_Count; ++i)
        {
            twin.parent[i] = s.m_Node[i].m_ParentId;
            if (const Axes* a = FindNodeAxes(s, int(i)))
                twin.axes[i] = DAxes{Make(a->m_PreQ),        Make(a->m_PostQ),       Make(a->m_Sgn),
                                     Make(a->m_Limit.m_Min), Make(a->m_Limit.m_Max), true};
        }
    }
    // Restores only the local transforms. TwinIK reads globals, so LocalToGlobal must follow
    // before it; TwinMuscles works from locals and rebuilds the globals itself.
    void ResetTwin()
    {
        for (UInt32 i = 0; i < start->m_Count; ++i)
            twin.local[i] = DXform{Make(start->m_X[i].t), Make(start->m_X[i].q), Make(start->m_X[i].s)};
    }
};

// Built on first use and shared by all benchmarks here. Each run overwrites the working poses, so
// every user must restore them from start first.
Setup& TheSetup()
{
    static Setup s_Setup;
    return s_Setup;
}

// Starts at node 1, so the root keeps its rotation and muscles[0] is not written; the array still
// needs one slot per node.
void FloatMuscles(Setup& s, float4* muscles)
{
    const Skeleton& skeleton = *s.rig.skeleton;
    for (UInt32 n = 1; n < skeleton.m_Count; ++n)
        muscles[n] = NodeMuscles(skeleton, *s.local, int(n));
    for (UInt32 n = 1; n < skeleton.m_Count; ++n)
        SetNodeMuscles(skeleton, *s.local, muscles[n], int(n));
    LocalToGlobal(skeleton, *s.local, *s.global);
}

void TwinMuscles(Setup& s, D4* muscles)
{
    for (size_t n = 1; n < s.twin.local.size(); ++n)
        muscles[n] = NodeMuscles(s.twin, int(n));
    for (size_t n = 1; n < s.twin.local.size(); ++n)
        SetNodeMuscles(s.twin, muscles[n], int(n));
    LocalToGlobal(s.twin);
}

double MaxDifference(const Setup& s)
{
    double worst = 0;
    for (UInt32 i = 0; i < s.global->m_Count; ++i)
    {
        const xform& f = s.global->m_X[i];
        const DXform& d = s.twin.global[i];
        // Opposite signs describe the same rotation, so the twin's quaternion is flipped to match
        // before subtracting. Scales are not compared.
        const double sign = Dot4(Make(f.q), d.q) < 0 ? -1 : 1;
        const double values[] = {f.t.x - d.t.x,        f.t.y - d.t.y,        f.t.z - d.t.z,       f.q.x - sign * d.q.x,
                                 f.q.y - sign * d.q.y, f.q.z - sign * d.q.z, f.q.w - sign * d.q.w};
        for (double v : values)
            worst = std::max(worst, std::fabs(v));
    }
    return worst;
}

bool CheckMuscles(benchmark::State& state)
{
    Setup& s = TheSetup();
    std::vector<float4> fm(s.start->m_Count);
    std::vector<D4> dm(s.start->m_Count);
    CopyPose(*s.start, *s.local);
    FloatMuscles(s, fm.data());
    s.ResetTwin();
    TwinMuscles(s, dm.data());
    const double difference = MaxDifference(s);
    // Stored before the test, so that the measured difference is recorded on success too.
    state.counters["max_difference"] = difference;
    if (difference > 1e-5)
    {
        state.SkipWithError("the float and double muscle round trips differ by more than 1e-5");
        return false;
    }
    return true;
}

bool CheckIK(benchmark::State& state)
{
    Setup& s = TheSetup();
    CopyPose(*s.start, *s.local);
    // The solver is given globals that match the restored locals; without this they would be left
    // over from an earlier run.
    LocalToGlobal(*s.rig.skeleton, *s.local, *s.global);
    SolveHumanIK(*s.rig.human, s.work, *s.local, *s.global, *s.scratch);
    s.ResetTwin();
    LocalToGlobal(s.twin);
    TwinIK(s.twin, *s.rig.human, s.work);
    const double difference = MaxDifference(s);
    state.counters["max_difference"] = difference;
    if (difference > 1e-5)
    {
        state.SkipWithError("the float and double IK passes differ by more than 1e-5");
        return false;
    }
    return true;
}

void BM_MusclesRoundTrip(benchmark::State& state)
{
    if (!CheckMuscles(state))
        return;
    Setup& s = TheSetup();
    std::vector<float4> muscles(s.start->m_Count);
    for (auto _ : state)
    {
        // The round trip writes into local, so the restore has to be inside the timed loop. The
        // twin's loop pays for its own restore as well.
        CopyPose(*s.start, *s.local);
        FloatMuscles(s, muscles.data());
        benchmark::DoNotOptimize(s.global->m_X[5].q.x);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MusclesRoundTrip);

void BM_MusclesRoundTrip_DoubleTwin(benchmark::State& state)
{
    if (!CheckMuscles(state))
        return;
    Setup& s = TheSetup();
    std::vector<D4> muscles(s.start->m_Count);
    for (auto _ : state)
    {
        s.ResetTwin();
        TwinMuscles(s, muscles.data());
        benchmark::DoNotOptimize(s.twin.global[5].q.x);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MusclesRoundTrip_DoubleTwin);

void BM_HumanIKFourGoals(benchmark::State& state)
{
    if (!CheckIK(state))
        return;
    Setup& s = TheSetup();
    for (auto _ : state)
    {
        // Solving again from an already solved pose would be different work, so each iteration
        // restores the locals and rebuilds the globals first.
        CopyPose(*s.start, *s.local);
        LocalToGlobal(*s.rig.skeleton, *s.local, *s.global);
        SolveHumanIK(*s.rig.human, s.work, *s.local, *s.global, *s.scratch);
        benchmark::DoNotOptimize(s.global->m_X[5].t.x);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HumanIKFourGoals);

void BM_HumanIKFourGoals_DoubleTwin(benchmark::State& state)
{
    if (!CheckIK(state))
        return;
    Setup& s = TheSetup();
    for (auto _ : state)
    {
        // Same steps as the float loop: restore, globals, solve. Both timings therefore cover the
        // same stages.
        s.ResetTwin();
        LocalToGlobal(s.twin);
        TwinIK(s.twin, *s.rig.human, s.work);
        benchmark::DoNotOptimize(s.twin.global[5].t.x);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HumanIKFourGoals_DoubleTwin);
} // namespace

BENCHMARK_MAIN();
