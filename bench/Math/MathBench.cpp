// Maths value types against Eigen and glm in one binary: 4x4 product, TRS
// build, general inverse and quaternion slerp over the same inputs, plus
// curve evaluation with and without the cache. Each benchmark walks an array
// of kCount prepared inputs so nothing folds to a constant.

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/transform.hpp>

#include <random>
#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// One timed iteration of the matrix, quaternion and random-curve benchmarks is a pass over this
// many inputs, so their reported time is for 256 operations. The same constant sizes the output
// arrays and scales the item counts, and these must stay in step.
const int kCount = 256;

// The operands that the matrix and quaternion benchmarks share. Entry i of each array belongs
// together: a[i] is built from t[i], q[i] and s[i], so the TRS benchmarks rebuild the matrices
// that the inverse benchmarks invert.
struct Inputs
{
    std::vector<Matrix4x4f> a, b;
    std::vector<Vector3f> t, s;
    std::vector<Quaternionf> q, r;
    std::vector<float> u;

    Inputs()
    {
        // The fixed seed makes a run repeatable. The order in which a call's arguments are
        // evaluated is unspecified, so another compiler may deal the random values out
        // differently, but within one binary all the libraries get the same numbers.
        std::mt19937 gen(1);
        std::uniform_real_distribution<float> d(-1, 1);
        for (int i = 0; i < kCount; ++i)
        {
            t.emplace_back(d(gen) * 10, d(gen) * 10, d(gen) * 10);
            // Scales lie between 0.5 and 2.5. Keeping them away from zero leaves every a[i]
            // invertible, which the inverse benchmarks rely on.
            s.emplace_back(1.5f + d(gen), 1.5f + d(gen), 1.5f + d(gen));
            q.push_back(Normalize(Quaternionf(d(gen), d(gen), d(gen), d(gen))));
            Quaternionf other = Normalize(Quaternionf(d(gen), d(gen), d(gen), d(gen)));
            r.push_back(other);
            // Maps the range -1 to 1 onto 0 to 1 for the slerp parameter: a draw of -0.5 gives
            // 0.25.
            u.push_back(0.5f + 0.5f * d(gen));
            Matrix4x4f m;
            m.SetTRS(t.back(), q.back(), s.back());
            a.push_back(m);
            // The second operand reuses the same draws in other roles: s serves as the
            // translation, and t, brought down to between -1 and 1 and shifted by 2, gives scales
            // between 1 and 3, again never zero.
            m.SetTRS(s.back(), other, t.back() * 0.1f + Vector3f(2, 2, 2));
            b.push_back(m);
        }
    }
};
// Builds the inputs on the first call and returns the same constant object afterwards. The
// benchmarks call it ahead of their timed loop, so the construction isn't measured.
const Inputs& In()
{
    static const Inputs s_In;
    return s_In;
}

// Reads the 16 floats in Eigen's default column-major order and returns a copy, so the result
// doesn't depend on the lifetime of the source matrix.
Eigen::Matrix4f E(const Matrix4x4f& m) { return Eigen::Map<const Eigen::Matrix4f>(m.m_Data); }
// The glm counterpart of E. glm stores columns one after another too, so the 64 bytes (16 floats
// of 4 bytes) are copied as they stand, with no transpose.
glm::mat4 G(const Matrix4x4f& m)
{
    glm::mat4 g;
    std::memcpy(&g, m.m_Data, 64);
    return g;
}
} // namespace

// ---- 4x4 product ----------------------------------------------------------

static void BM_Multiply4x4_Kavio(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            MultiplyMatrices4x4(&in.b[i], &in.a[i], &out[i]);
        // A compiler barrier: writes to memory can't be put off past this point, so one pass isn't
        // merged with the next.
        benchmark::ClobberMemory();
    }
    // Counts single products instead of passes, so that the rate reads as products per second:
    // 1,000 iterations report 256,000 items.
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Multiply4x4_Kavio);

static void BM_Multiply4x4_KavioScalar(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            MultiplyMatrices4x4Scalar(&in.a[i], &in.b[i], &out[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Multiply4x4_KavioScalar);

static void BM_Multiply4x4_Eigen(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<Eigen::Matrix4f> a, b, out(kCount);
    // The conversion to the library's own type is done before the loop, so that only the product
    // is timed. The glm version does the same.
    for (int i = 0; i < kCount; ++i)
    {
        a.push_back(E(in.a[i]));
        b.push_back(E(in.b[i]));
    }
    for (auto _ : state)
    {
        // noalias lets Eigen write the product straight into out[i] without a temporary. This is
        // valid only because out shares no storage with a or b.
        for (int i = 0; i < kCount; ++i)
            out[i].noalias() = a[i] * b[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Multiply4x4_Eigen);

static void BM_Multiply4x4_Glm(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<glm::mat4> a, b, out(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        a.push_back(G(in.a[i]));
        b.push_back(G(in.b[i]));
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = a[i] * b[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Multiply4x4_Glm);

// ---- TRS build ------------------------------------------------------------

static void BM_TRS_Kavio(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i].SetTRS(in.t[i], in.q[i], in.s[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TRS_Kavio);

static void BM_TRS_Eigen(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<Eigen::Vector3f> t, s;
    std::vector<Eigen::Quaternionf> q;
    for (int i = 0; i < kCount; ++i)
    {
        t.emplace_back(in.t[i].x, in.t[i].y, in.t[i].z);
        s.emplace_back(in.s[i].x, in.s[i].y, in.s[i].z);
        // Eigen's constructor takes w first, unlike its internal storage order, so the components
        // are named one by one. Passing x first would compile just as well and give a different
        // rotation.
        q.emplace_back(in.q[i].w, in.q[i].x, in.q[i].y, in.q[i].z);
    }
    std::vector<Eigen::Matrix4f> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
        {
            // The idiomatic fast form: rotation matrix, scaled columns, translation.
            Eigen::Matrix4f& m = out[i];
            // Multiplying by a diagonal matrix on the right scales the columns of the rotation: a
            // scale of (2, 1, 1) doubles the first column and leaves the other two alone.
            m.topLeftCorner<3, 3>().noalias() = q[i].toRotationMatrix() * s[i].asDiagonal();
            m.topRightCorner<3, 1>() = t[i];
            // Eigen leaves a default-constructed fixed-size matrix uninitialised, so the bottom
            // row has to be written as well. With the 9 entries of the corner block and the 3 of
            // the translation, these 4 complete the 16.
            m.row(3) << 0, 0, 0, 1;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TRS_Eigen);

static void BM_TRS_Glm(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<glm::vec3> t, s;
    std::vector<glm::quat> q;
    for (int i = 0; i < kCount; ++i)
    {
        t.emplace_back(in.t[i].x, in.t[i].y, in.t[i].z);
        s.emplace_back(in.s[i].x, in.s[i].y, in.s[i].z);
        // glm's quaternion constructor also expects w first.
        q.emplace_back(in.q[i].w, in.q[i].x, in.q[i].y, in.q[i].z);
    }
    std::vector<glm::mat4> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
        {
            // The cast gives a 4x4 matrix with the rotation in its upper corner and the identity
            // elsewhere. Indexing it yields columns, so the next three lines apply the scale per
            // axis, and the zero in each column's last entry stays zero.
            glm::mat4 m = glm::mat4_cast(q[i]);
            m[0] *= s[i].x;
            m[1] *= s[i].y;
            m[2] *= s[i].z;
            // Replaces the whole last column; the 1 in its fourth entry is what keeps the matrix
            // affine.
            m[3] = glm::vec4(t[i], 1.0f);
            out[i] = m;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TRS_Glm);

// ---- general inverse ------------------------------------------------------

static void BM_Inverse_Kavio(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        // The returned value is passed to DoNotOptimize so that the compiler can't treat the
        // call's result as unused. The inverse itself goes to out.
        for (int i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(InvertMatrix4x4Full(in.a[i].m_Data, out[i].m_Data));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Inverse_Kavio);

// Runs on the same matrices as the general inverse above. They qualify because each a[i] comes
// from a TRS build and has no projective part.
static void BM_InverseAffine_Kavio(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<Matrix4x4f> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(InvertMatrix3x4(in.a[i].m_Data, out[i].m_Data));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_InverseAffine_Kavio);

static void BM_Inverse_Eigen(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<Eigen::Matrix4f> a, out(kCount);
    for (int i = 0; i < kCount; ++i)
        a.push_back(E(in.a[i]));
    for (auto _ : state)
    {
        // Eigen's inverse does not report a singular matrix, so this too depends on the non-zero
        // scales chosen in Inputs.
        for (int i = 0; i < kCount; ++i)
            out[i] = a[i].inverse();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Inverse_Eigen);

static void BM_Inverse_Glm(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<glm::mat4> a, out(kCount);
    for (int i = 0; i < kCount; ++i)
        a.push_back(G(in.a[i]));
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = glm::inverse(a[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Inverse_Glm);

// ---- slerp ----------------------------------------------------------------

static void BM_Slerp_Kavio(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<Quaternionf> out(kCount);
    for (auto _ : state)
    {
        // The pairs are independent random rotations, so the angle between them varies from one
        // entry to the next and the timing covers a mix of cases, not one fixed arc.
        for (int i = 0; i < kCount; ++i)
            out[i] = Slerp(in.q[i], in.r[i], in.u[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Slerp_Kavio);

static void BM_Slerp_Eigen(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<Eigen::Quaternionf> a, b, out(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        a.emplace_back(in.q[i].w, in.q[i].x, in.q[i].y, in.q[i].z);
        b.emplace_back(in.r[i].w, in.r[i].x, in.r[i].y, in.r[i].z);
    }
    for (auto _ : state)
    {
        // Eigen takes the parameter before the target: the call starts at a[i] for 0 and reaches
        // b[i] for 1.
        for (int i = 0; i < kCount; ++i)
            out[i] = a[i].slerp(in.u[i], b[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Slerp_Eigen);

static void BM_Slerp_Glm(benchmark::State& state)
{
    const Inputs& in = In();
    std::vector<glm::quat> a, b, out(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        a.emplace_back(in.q[i].w, in.q[i].x, in.q[i].y, in.q[i].z);
        b.emplace_back(in.r[i].w, in.r[i].x, in.r[i].y, in.r[i].z);
    }
    for (auto _ : state)
    {
        // glm::slerp takes the shorter arc, as Eigen's slerp does. glm::mix would not, and so
        // would not compute the same thing.
        for (int i = 0; i < kCount; ++i)
            out[i] = glm::slerp(a[i], b[i], in.u[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Slerp_Glm);

// ---- curves ---------------------------------------------------------------

static AnimationCurve MakeCurve(int keys)
{
    AnimationCurve c;
    // Reseeded on each call, so the cached and uncached benchmarks get an identical curve for the
    // same key count.
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> d(-1, 1);
    for (int i = 0; i < keys; ++i)
    {
        // Keys sit one unit apart from time 0, so a curve of 4 keys spans 0 to 3. The two slopes
        // are drawn separately, so the tangent generally breaks at a key.
        Keyframe k(float(i), d(gen));
        k.inSlope = d(gen);
        k.outSlope = d(gen);
        c.AddKey(k);
    }
    // Playback runs past the last key, and looping makes those times wrap back into the curve
    // instead of holding its end value.
    c.SetPostInfinity(kWrapModeLoop);
    return c;
}

// Playback: a time that advances by a small step, as an animation does.
static void BM_CurvePlayback_Cached(benchmark::State& state)
{
    AnimationCurve c = MakeCurve(int(state.range(0)));
    float t = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(c.Evaluate(t));
        // With keys one unit apart, this step gives about 60 evaluations in a segment before the
        // next one begins, so successive lookups mostly stay in the same segment.
        t += 0.0167f;
        // Starts over after three times the key count. With 4 keys that is time 12, or four loops
        // of a curve 3 units long. It also keeps t small enough for the step to stay accurate in a
        // float.
        if (t > 3 * state.range(0))
            t = 0;
    }
    // An iteration here is a single evaluation, so there is no factor of kCount, and its time
    // can't be compared directly with that of a random-access iteration.
    state.SetItemsProcessed(state.iterations());
}
// The argument is the number of keys, read back through state.range(0).
BENCHMARK(BM_CurvePlayback_Cached)->Arg(4)->Arg(64);

static void BM_CurvePlayback_WithoutCache(benchmark::State& state)
{
    AnimationCurve c = MakeCurve(int(state.range(0)));
    float t = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(c.EvaluateWithoutCache(t));
        t += 0.0167f;
        if (t > 3 * state.range(0))
            t = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurvePlayback_WithoutCache)->Arg(4)->Arg(64);

// Random access: every evaluation misses the cache.
static void BM_CurveRandom_Cached(benchmark::State& state)
{
    AnimationCurve c = MakeCurve(int(state.range(0)));
    std::vector<float> ts(kCount);
    std::mt19937 gen(5);
    // Times stay between the first and last key, so looping plays no part here. With 4 keys they
    // fall on 3 segments and with 64 on 63, so neighbouring times share a segment far less often
    // on the longer curve.
    std::uniform_real_distribution<float> d(0, float(state.range(0) - 1));
    for (float& t : ts)
        t = d(gen);
    for (auto _ : state)
    {
        for (float t : ts)
            benchmark::DoNotOptimize(c.Evaluate(t));
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_CurveRandom_Cached)->Arg(4)->Arg(64);

static void BM_CurveRandom_WithoutCache(benchmark::State& state)
{
    AnimationCurve c = MakeCurve(int(state.range(0)));
    std::vector<float> ts(kCount);
    // The same seed as in the cached version, so both evaluate the same times in the same order.
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> d(0, float(state.range(0) - 1));
    for (float& t : ts)
        t = d(gen);
    for (auto _ : state)
    {
        for (float t : ts)
            benchmark::DoNotOptimize(c.EvaluateWithoutCache(t));
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_CurveRandom_WithoutCache)->Arg(4)->Arg(64);

BENCHMARK_MAIN();
