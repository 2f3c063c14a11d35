// Rotations: quaternion, matrix and Euler conversions against Eigen, and the
// interpolation and construction edge cases.

#include <vector>

#include "Runtime/Core/Math/Tests/MathTestHelpers.h"

using namespace mathtest;

namespace
{
const float kPi = 3.14159265358979323846f;

// Eigen's reading of the engine's Euler order: Z first, then X, then Y.
Eigen::Quaternionf EigenEuler(const Vector3f& e)
{
    return Eigen::Quaternionf(Eigen::AngleAxisf(e.y, Eigen::Vector3f::UnitY()) * Eigen::AngleAxisf(e.x, Eigen::Vector3f::UnitX()) *
                              Eigen::AngleAxisf(e.z, Eigen::Vector3f::UnitZ()));
}

std::vector<Vector3f> EulerCases()
{
    Random rnd;
    std::vector<Vector3f> cases = {
        Vector3f(0, 0, 0),
        Vector3f(kPi / 2, 0.3f, 0),      // gimbal lock, looking down
        Vector3f(-kPi / 2, 1.2f, 0),     // gimbal lock, looking up
        Vector3f(kPi / 2, 0.4f, 0.7f),   // gimbal lock with roll: folds into yaw
        Vector3f(0, kPi, 0),
        Vector3f(kPi, 0, kPi),
        Vector3f(0, -10.0f * kPi / 180, 0),
        Vector3f(1.5f, 6.2f, -3),
        Vector3f(1.516f, 0.5f, 0.8f),   // m12 = -0.9985: general path, ill-conditioned
        Vector3f(-1.52f, 2, 1),
        Vector3f(1.5392f, 0.3f, 0.6f),  // m12 = -0.9995: inside the pole band, roll folded into yaw
    };
    for (int i = 0; i < 40; ++i)
        cases.push_back(rnd.Vec(-7, 7));
    return cases;
}
} // namespace

TEST(Quaternion, ProductAndMatrixMatchEigen)
{
    Random rnd;
    for (int i = 0; i < 40; ++i)
    {
        const Quaternionf a = rnd.Rotation(), b = rnd.Rotation();
        const Quaternionf ab = a * b;
        const Eigen::Quaternionf ref = ToEigen(a) * ToEigen(b);
        EXPECT_TRUE(Near(ab.x, ref.x()) && Near(ab.y, ref.y()) && Near(ab.z, ref.z()) && Near(ab.w, ref.w()));

        Matrix3x3f m3;
        QuaternionToMatrix3x3(a, m3);
        EXPECT_TRUE(MatricesNear(ToEigen(m3), ToEigen(a).toRotationMatrix()));
        Matrix4x4f m4;
        QuaternionToMatrix(a, m4);
        Eigen::Matrix4f ref4 = Eigen::Matrix4f::Identity();
        ref4.topLeftCorner<3, 3>() = ToEigen(a).toRotationMatrix();
        EXPECT_TRUE(MatricesNear(ToEigen(m4), ref4));

        const Vector3f v = rnd.Vec(-3, 3);
        const Vector3f rv = RotateVectorByQuaternion(a, v);
        const Eigen::Vector3f refV = ToEigen(a) * ToEigen(v);
        EXPECT_TRUE(Near(rv.x, refV.x()) && Near(rv.y, refV.y()) && Near(rv.z, refV.z()));

        // Matrix back to quaternion: same rotation, possibly the negated quaternion.
        const Quaternionf back = MatrixToQuaternion(m3);
        EXPECT_TRUE(Near(std::fabs(Dot(back, a)), 1.0f));
        Matrix3x3f m3back;
        QuaternionToMatrix3x3(back, m3back);
        EXPECT_TRUE(MatricesNear(ToEigen(m3back), ToEigen(a).toRotationMatrix()));
    }
}

TEST(Quaternion, EulerRoundTripsMatchEigen)
{
    for (const Vector3f& e : EulerCases())
    {
        const Quaternionf q = EulerToQuaternion(e);
        const Eigen::Quaternionf ref = EigenEuler(e);
        EXPECT_TRUE(Near(std::fabs(ToEigen(q).dot(ref)), 1.0f)) << e.x << " " << e.y << " " << e.z;

        const Vector3f back = QuaternionToEuler(q);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(back[k], -0.0001f);
            EXPECT_LT(back[k], 2 * kPi + 0.0001f);
        }
        // Euler angles are not unique, so compare the rotations the angles
        // describe. Inside the pole band (|m12| >= 0.999) the conversion
        // assumes an exact pole and folds the roll into the yaw, which moves
        // elements by up to about sqrt(2 * 0.001); just outside it the float
        // asin is ill-conditioned.
        const Eigen::Matrix3f r0 = ref.toRotationMatrix();
        const Eigen::Matrix3f r1 = EigenEuler(back).toRotationMatrix();
        const float m12 = std::fabs(r0(1, 2));
        const float tol = m12 >= 0.999f && m12 < 1.0f - 1e-6f ? 0.05f : (m12 > 0.99f ? 2e-4f : kAbsTol);
        EXPECT_TRUE(MatricesNear(r1, r0, tol)) << e.x << " " << e.y << " " << e.z;
    }
}

TEST(Quaternion, EulerEdgeCases)
{
    // About X by exactly pi/2: m12 = -1, the pole branch, reported false.
    Matrix3x3f m;
    m.SetAxisAngle(Vector3f(1, 0, 0), kPi / 2);
    m.Get(1, 2) = -1; // exact, whatever sin/cos rounding gave
    Vector3f e;
    EXPECT_FALSE(Matrix3x3ToEuler(m, e));
    EXPECT_TRUE(Near(e.x, kPi / 2));
    EXPECT_TRUE(Near(e.y, WrapEulerAnglesPositive(Vector3f(0, std::atan2(m.Get(0, 1), m.Get(0, 0)), 0)).y));
    EXPECT_EQ(e.z, 0.0f);

    // m12 = 0.9989 still takes the general path.
    m.SetAxisAngle(Vector3f(1, 0, 0), -std::asin(0.9989f));
    EXPECT_TRUE(Near(m.Get(1, 2), 0.9989f));
    EXPECT_TRUE(Matrix3x3ToEuler(m, e));

    // -10 degrees about Y comes back as about 6.1087 radians.
    const Vector3f yaw = QuaternionToEuler(AxisAngleToQuaternion(Vector3f(0, 1, 0), -10.0f * kPi / 180));
    EXPECT_NEAR(yaw.y, 6.1087f, 1e-4f);
    EXPECT_NEAR(yaw.x, 0.0f, 1e-6f);

    // Wrapping corrects once, and only outside the tolerance band.
    const Vector3f w = WrapEulerAnglesPositive(Vector3f(-0.00005f, 6.2831f, -1));
    EXPECT_EQ(w.x, -0.00005f);
    EXPECT_NEAR(w.y, 6.2831f - 6.2831855f, 1e-6f);
    EXPECT_NEAR(w.z, 6.2831855f - 1, 1e-6f);

    // NaN input takes the pole branch (every comparison fails) without crashing.
    Matrix3x3f nanM = Matrix3x3f::identity;
    nanM.Get(1, 2) = std::nanf("");
    EXPECT_FALSE(Matrix3x3ToEuler(nanM, e));
}

TEST(Quaternion, MatrixToQuaternionHalfTurnAboutY)
{
    Matrix3x3f m;
    m.SetScale(Vector3f(-1, 1, -1));
    const Quaternionf q = MatrixToQuaternion(m);
    EXPECT_EQ(q, Quaternionf(0, 1, 0, 0));
}

TEST(Quaternion, SlerpAndLerp)
{
    Random rnd;
    // Far apart: the sine formula, which equals Eigen's slerp.
    for (int i = 0; i < 30; ++i)
    {
        const Quaternionf a = rnd.Rotation(), b = rnd.Rotation();
        if (std::fabs(Dot(a, b)) >= 0.95f)
            continue;
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
        {
            const Quaternionf s = Slerp(a, b, t);
            const Eigen::Quaternionf ref = ToEigen(a).slerp(t, ToEigen(b));
            EXPECT_TRUE(Near(s.x, ref.x()) && Near(s.y, ref.y()) && Near(s.z, ref.z()) && Near(s.w, ref.w()));
        }
    }
    // Dot -0.99: the second quaternion is negated first (shorter arc).
    const Quaternionf a(0, 0, 0, 1);
    const Quaternionf b(std::sqrt(1 - 0.99f * 0.99f), 0, 0, -0.99f);
    const Quaternionf mid = Slerp(a, b, 0.5f);
    EXPECT_GT(mid.w, 0.99f);
    EXPECT_TRUE(Near(Magnitude(mid), 1.0f));
    // Dot 0.96: the normalized lerp, exactly.
    const Quaternionf c(std::sqrt(1 - 0.96f * 0.96f), 0, 0, 0.96f);
    const Quaternionf s = Slerp(a, c, 0.3f);
    EXPECT_EQ(s, QuaternionLerp(a, c, 0.3f));
    const Quaternionf manual = Normalize(Quaternionf(0.3f * c.x, 0, 0, 1 + 0.3f * (c.w - 1)));
    EXPECT_TRUE(CompareApproximately(s, manual, 1e-7f));

    // t is not clamped.
    const Quaternionf q90 = AxisAngleToQuaternion(Vector3f(0, 0, 1), kPi / 2);
    const Quaternionf q180 = Slerp(Quaternionf::identity(), q90, 2.0f);
    EXPECT_TRUE(Near(QuaternionAngle(q180, AxisAngleToQuaternion(Vector3f(0, 0, 1), kPi)), 0.0f, 1e-3f));
    EXPECT_TRUE(Near(QuaternionAngle(Quaternionf::identity(), q90), kPi / 2, 1e-5f));
}

TEST(Quaternion, LookAndFromToRotations)
{
    Random rnd;
    for (int i = 0; i < 30; ++i)
    {
        const Vector3f view = rnd.Vec(-5, 5), up = rnd.Vec(-5, 5);
        Matrix3x3f m;
        ASSERT_TRUE(LookRotationToMatrix3x3(view, up, &m));
        const Eigen::Vector3f z = ToEigen(view).normalized();
        const Eigen::Vector3f x = ToEigen(up).cross(z).normalized();
        Eigen::Matrix3f ref;
        ref << x, z.cross(x), z;
        EXPECT_TRUE(MatricesNear(ToEigen(m), ref));

        Quaternionf q;
        ASSERT_TRUE(LookRotationToQuaternion(view, up, &q));
        const Vector3f forward = RotateVectorByQuaternion(q, Vector3f(0, 0, 1));
        EXPECT_TRUE(CompareApproximately(forward, Normalize(view)));

        const Vector3f from = rnd.Vec(-2, 2), to = rnd.Vec(-2, 2);
        const Quaternionf ft = FromToRotationQuaternion(from, to);
        const Eigen::Quaternionf refFt = Eigen::Quaternionf::FromTwoVectors(ToEigen(from), ToEigen(to));
        EXPECT_TRUE(Near(std::fabs(ToEigen(ft).dot(refFt)), 1.0f));
    }

    // View parallel to up: identity and false.
    Matrix3x3f m;
    m.SetScale(Vector3f(2, 2, 2));
    EXPECT_FALSE(LookRotationToMatrix3x3(Vector3f(0, 3, 0), Vector3f(0, 1, 0), &m));
    EXPECT_TRUE(MatricesNear(ToEigen(m), Eigen::Matrix3f::Identity(), 0, 0));
    // A NaN view fails without writing the output.
    m.SetScale(Vector3f(2, 2, 2));
    Quaternionf q(1, 2, 3, 4);
    EXPECT_FALSE(LookRotationToMatrix3x3(Vector3f(std::nanf(""), 0, 1), Vector3f(0, 1, 0), &m));
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &q));
    EXPECT_EQ(q, Quaternionf(1, 2, 3, 4));

    // Opposite vectors: a half-turn about an axis perpendicular to z.
    const Quaternionf half = FromToRotationQuaternion(Vector3f(0, 0, 1), Vector3f(0, 0, -1));
    EXPECT_TRUE(Near(std::fabs(half.w), 0.0f));
    EXPECT_TRUE(Near(half.z, 0.0f));
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuaternion(half, Vector3f(0, 0, 1)), Vector3f(0, 0, -1)));
    // Zero-length input: identity.
    EXPECT_EQ(FromToRotationQuaternion(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), Quaternionf::identity());
    // Nearly parallel: identity.
    EXPECT_EQ(FromToRotationQuaternion(Vector3f(1, 0, 0), Vector3f(2, 0, 0)), Quaternionf::identity());
}
