// 4x4 and 3x3 matrices: products, TRS, inverses, projections and point arrays,
// checked against Eigen (and glm for the OpenGL projection formulas), and the
// SSE paths against their scalar twins bit for bit.

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Tests/MathTestHelpers.h"

using namespace mathtest;

namespace
{
// Returns 45 matrices: 40 random ones plus identity, zero, zero scale, a TRS with very uneven
// scale and a perspective matrix. The generator is seeded afresh on each call, so the product and
// inverse tests work on the same list. Some entries are singular on purpose, so callers can't
// assume that an inverse exists.
std::vector<Matrix4x4f> ProductCases()
{
    Random rnd;
    std::vector<Matrix4x4f> cases;
    for (int i = 0; i < 40; ++i)
        cases.push_back(rnd.Matrix(-10, 10));
    // One scratch matrix serves all the special cases, because push_back stores a copy before the
    // next setter overwrites it.
    Matrix4x4f m;
    cases.push_back(m.SetIdentity());
    cases.push_back(m.SetZero());
    cases.push_back(m.SetScale(Vector3f(0, 0, 0)));
    cases.push_back(m.SetTRS(Vector3f(100, -50, 3), rnd.Rotation(), Vector3f(1e-3f, 1e3f, -2)));
    cases.push_back(m.SetPerspective(60, 1.5f, 0.3f, 1000));
    return cases;
}

} // namespace

TEST(Matrix4x4, ProductMatchesEigenAndSseEqualsScalarBitForBit)
{
    const std::vector<Matrix4x4f> cases = ProductCases();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Matrix4x4f& a = cases[i];
        // Pairs each case with another one spread over the list. With 45 cases the step of 7
        // shares no factor with the size, so every matrix is the right factor exactly once: i = 0
        // takes case 3, i = 6 wraps to 45 % 45 = 0, and i = 7 is multiplied by itself.
        const Matrix4x4f& b = cases[(i * 7 + 3) % cases.size()];
        Matrix4x4f scalar, sse;
        MultiplyMatrices4x4Scalar(&a, &b, &scalar);
        MultiplyMatrices4x4(&b, &a, &sse); // right-hand factor first
        // Comparing bytes is stricter than comparing floats: 0.0f and -0.0f differ here. A change
        // in the order of additions in just one of the two versions can be enough to fail this.
        EXPECT_EQ(0, std::memcmp(scalar.m_Data, sse.m_Data, sizeof(sse.m_Data))) << "case " << i;
        const Eigen::Matrix4f ref = ToEigen(a) * ToEigen(b);
        EXPECT_TRUE(MatricesNear(ToEigen(sse), ref)) << "case " << i;
        // The operator overwrites its left operand, so it works on a copy; a itself is a reference
        // into the const list.
        Matrix4x4f viaOperator = a;
        viaOperator *= b;
        EXPECT_EQ(0, std::memcmp(viaOperator.m_Data, sse.m_Data, sizeof(sse.m_Data)));
    }
}

TEST(Matrix4x4, ProductAcceptsAliasedAndUnalignedOperands)
{
    Random rnd;
    const Matrix4x4f a = rnd.Matrix(-2, 2), b = rnd.Matrix(-2, 2);
    Matrix4x4f expected;
    MultiplyMatrices4x4Scalar(&a, &b, &expected);

    // The buffer is 16-byte aligned, so starting at offset 4 puts both matrices off a 16-byte
    // boundary while keeping the floats on their own 4-byte alignment. An SSE load or store that
    // demands alignment would fault here.
    alignas(16) unsigned char buffer[3 * sizeof(Matrix4x4f) + 8];
    Matrix4x4f* ua = reinterpret_cast<Matrix4x4f*>(buffer + 4);
    Matrix4x4f* ub = reinterpret_cast<Matrix4x4f*>(buffer + 4 + sizeof(Matrix4x4f));
    std::memcpy(ua, &a, sizeof a);
    std::memcpy(ub, &b, sizeof b);
    // If the product wrote a result column before it had read all it needs from the left factor,
    // later columns would be computed from overwritten values and differ from the expected bytes.
    MultiplyMatrices4x4(ub, ua, ua); // out aliases the left factor
    EXPECT_EQ(0, std::memcmp(ua, &expected, sizeof expected));

    Matrix4x4f s1 = a, s2 = b;
    MultiplyMatrices4x4Scalar(&s1, &s2, &s2); // out aliases the right factor
    EXPECT_EQ(0, std::memcmp(&s2, &expected, sizeof expected));
}

// Checks only that the two versions agree, on success and on failure alike; whether the inverse is
// right is checked against Eigen in InversesMatchEigenAndRefuseSingularMatrices.
TEST(Matrix4x4, InverseSseEqualsScalarBitForBit)
{
    Random rnd;
    std::vector<Matrix4x4f> cases = ProductCases();
    Matrix4x4f m;
    for (int i = 0; i < 20; ++i)
        cases.push_back(m.SetTRS(rnd.Vec(-9, 9), rnd.Rotation(), rnd.Vec(-3, 3)));
    Matrix4x4f pivots; // needs row swaps at every step; signed zeros on the way
    // Storage is column-major, so index = row + 4 * column: 1 is (1, 0), 6 is (2, 1), 4 is (0, 1),
    // 14 is (2, 3) and 11 is (3, 2). Element (0, 0) isn't set, so the first column has its pivot
    // in row 1.
    pivots.m_Data[1] = 2;
    pivots.m_Data[6] = -0.0f;
    pivots.m_Data[4] = 3;
    pivots.m_Data[14] = -1;
    pivots.m_Data[11] = 5;
    cases.push_back(pivots);
    // Row 3 becomes a copy of row 0, which makes the matrix singular although no element needs to
    // be zero.
    Matrix4x4f dup = rnd.Matrix(-1, 1);
    for (int c = 0; c < 4; ++c)
        dup.Get(3, c) = dup.Get(0, c);
    cases.push_back(dup);
    Matrix4x4f withNaN = rnd.Matrix(-1, 1);
    // Index 5 is element (1, 1). NaN never equals itself, so results that contain it can only be
    // matched by their bytes, as the memcmp below does.
    withNaN.m_Data[5] = std::nanf("");
    cases.push_back(withNaN);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        Matrix4x4f sse, scalar;
        const bool a = InvertMatrix4x4Full(cases[i].m_Data, sse.m_Data);
        const bool b = InvertMatrix4x4FullScalar(cases[i].m_Data, scalar.m_Data);
        // Neither return value is expected to be true, since the list holds singular matrices. The
        // output bytes must match in that case too, so both versions have to leave the same
        // contents after a failure.
        EXPECT_EQ(a, b) << "case " << i;
        EXPECT_EQ(0, std::memcmp(&sse, &scalar, sizeof sse)) << "case " << i;
    }
}

TEST(Matrix4x4, TransposeSseEqualsScalar)
{
    Random rnd;
    const Matrix4x4f a = rnd.Matrix(-5, 5);
    Matrix4x4f sse, scalar, inPlace = a;
    TransposeMatrix4x4(&a, &sse);
    TransposeMatrix4x4Scalar(&a, &scalar);
    inPlace.Transpose();
    EXPECT_EQ(0, std::memcmp(&sse, &scalar, sizeof sse));
    EXPECT_EQ(0, std::memcmp(&inPlace, &scalar, sizeof sse));
    // Both tolerances are zero because a transpose only moves elements and has nothing to round.
    EXPECT_TRUE(MatricesNear(ToEigen(sse), ToEigen(a).transpose(), 0, 0));
}

TEST(Matrix4x4, ArrayAndAffineProducts)
{
    Random rnd;
    Matrix4x4f base, first[3], second[3], out[3];
    base.SetTRS(rnd.Vec(-5, 5), rnd.Rotation(), rnd.Vec(0.5f, 2));
    for (int i = 0; i < 3; ++i)
    {
        first[i].SetTRS(rnd.Vec(-5, 5), rnd.Rotation(), rnd.Vec(0.5f, 2));
        // The second factors are fully random, including the bottom row, so the array product
        // can't take the affine shortcut for them.
        second[i] = rnd.Matrix(-1, 1);
    }
    MultiplyMatrixArray4x4(&base, first, second, out, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(MatricesNear(ToEigen(out[i]), ToEigen(base) * ToEigen(first[i]) * ToEigen(second[i])));

    // The 3x4 product ignores both bottom rows and writes (0, 0, 0, 1).
    Matrix4x4f a = first[0], b = first[1];
    // Only the copies get altered bottom rows. The reference below multiplies the unaltered
    // first[0] and first[1], so the results agree only if the 5 and the -7 have no influence.
    a.Get(3, 0) = 5;
    b.Get(3, 2) = -7;
    Matrix4x4f affine;
    MultiplyMatrices3x4(a, b, affine);
    EXPECT_TRUE(MatricesNear(ToEigen(affine), ToEigen(first[0]) * ToEigen(first[1])));
}

TEST(Matrix4x4, TrsBuildersMatchEigen)
{
    Random rnd;
    struct Case
    {
        Vector3f t;
        Quaternionf q;
        Vector3f s;
    };
    std::vector<Case> cases = {
        {Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(1, 1, 1)},
        {Vector3f(1, 2, 3), rnd.Rotation(), Vector3f(0, 0, 0)},      // zero scale
        {Vector3f(-4, 0, 9), rnd.Rotation(), Vector3f(0, 1, 1)},     // one axis collapsed
        {Vector3f(0, 0, 0), rnd.Rotation(), Vector3f(-1, 2, -0.5f)}, // mirrored
        {Vector3f(1e3f, -1e3f, 0), Quaternionf(0, 1, 0, 0), Vector3f(1e-4f, 1e4f, 1)},
    };
    for (int i = 0; i < 30; ++i)
        cases.push_back({rnd.Vec(-100, 100), rnd.Rotation(), rnd.Vec(-3, 3)});

    for (const Case& c : cases)
    {
        // The reference applies scale first, then rotation, then translation. With zero or
        // negative scale this order still defines the matrix, so the degenerate cases need no
        // special reference.
        const Eigen::Affine3f ref = Eigen::Translation3f(ToEigen(c.t)) * ToEigen(c.q) * Eigen::Scaling(ToEigen(c.s));
        Matrix4x4f m;
        m.SetTRS(c.t, c.q, c.s);
        EXPECT_TRUE(MatricesNear(ToEigen(m), ref.matrix()));

        // The incremental builders agree with the one-shot one.
        Matrix4x4f incremental;
        // Scale has to multiply from the right to give the same T * R * S. Multiplied from the
        // left it would scale the translation as well.
        incremental.SetTR(c.t, c.q).Scale(c.s);
        EXPECT_TRUE(MatricesNear(ToEigen(incremental), ref.matrix()));

        Matrix4x4f inv;
        // Inverts only translation and rotation, which always have an inverse, so this also holds
        // for the cases whose scale is zero.
        inv.SetTRInverse(c.t, c.q);
        const Eigen::Affine3f tr = Eigen::Translation3f(ToEigen(c.t)) * ToEigen(c.q);
        EXPECT_TRUE(MatricesNear(ToEigen(inv), tr.inverse().matrix()));
        const Vector3f p(1, -2, 3);
        const Vector3f world = m.MultiplyPoint3(p);
        const Eigen::Vector3f refWorld = ref * ToEigen(p);
        // The relative term matters for the far translations: a coordinate near 1000 may differ by
        // about 0.01, where the absolute part alone would allow 0.00001.
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(Near(world[k], refWorld[k]));
    }

    Matrix4x4f t;
    t.SetTranslate(Vector3f(1, 2, 3)).Translate(Vector3f(1, 1, 1));
    EXPECT_EQ(t.GetPosition(), Vector3f(2, 3, 4));
}

TEST(Matrix4x4, InversesMatchEigenAndRefuseSingularMatrices)
{
    Random rnd;
    std::vector<Matrix4x4f> invertible;
    for (int i = 0; i < 30; ++i)
    {
        Matrix4x4f m;
        m.SetTRS(rnd.Vec(-50, 50), rnd.Rotation(), rnd.Vec(0.2f, 5));
        invertible.push_back(m);
        // General matrices: keep those Eigen considers well conditioned.
        Matrix4x4f g = rnd.Matrix(-2, 2);
        // The ratio of the largest to the smallest singular value tells how strongly an inverse
        // magnifies rounding errors. Keeping it below 50 lets the fixed tolerance hold for random
        // matrices. A smallest value of zero gives infinity and is dropped too.
        Eigen::JacobiSVD<Eigen::Matrix4d> svd(ToEigen(g).cast<double>());
        if (svd.singularValues()(0) / svd.singularValues()(3) < 50)
            invertible.push_back(g);
    }
    Matrix4x4f proj;
    invertible.push_back(proj.SetPerspective(60, 1.3f, 0.1f, 100));
    invertible.push_back(proj.SetOrtho(-2, 3, -1, 4, 0.5f, 20));
    Matrix4x4f pivot; // zero first pivot: needs a row swap
    // Ones at (1, 0), (0, 1), (2, 2) and (3, 3) swap the first two axes, so this matrix is its own
    // inverse and has determinant -1.
    pivot.m_Data[1] = pivot.m_Data[4] = pivot.m_Data[10] = pivot.m_Data[15] = 1;
    invertible.push_back(pivot);

    for (const Matrix4x4f& m : invertible)
    {
        Matrix4x4f out;
        ASSERT_TRUE(InvertMatrix4x4Full(m.m_Data, out.m_Data));
        const Eigen::Matrix4f ref = ToEigen(m).inverse();
        EXPECT_TRUE(MatricesNear(ToEigen(out), ref));
        // The reference determinant is computed in double, and the margin is mostly relative,
        // because determinants in this list differ widely in size; 1e-9 covers those close to
        // zero.
        EXPECT_NEAR(m.GetDeterminant(), ToEigen(m).cast<double>().determinant(), 1e-6 * std::fabs(ToEigen(m).cast<double>().determinant()) + 1e-9);
        Matrix4x4f inPlace = m;
        EXPECT_TRUE(inPlace.Invert_Full());
        EXPECT_EQ(0, std::memcmp(&inPlace, &out, sizeof out));
    }
    for (int i = 0; i < 30; ++i)
    {
        // The list has at least 33 entries, 30 TRS matrices and 3 special ones, so an index below
        // 30 is always valid. For i = 0, 10 and 20 the first TRS matrix is used.
        const Matrix4x4f& m = invertible[i * 3 % 30 == 0 ? 0 : i]; // TRS and general mixed
        // The affine inverse is only compared for matrices whose bottom row is exactly (0, 0, 0,
        // 1), which skips the random general ones.
        if (m.Get(3, 0) != 0 || m.Get(3, 1) != 0 || m.Get(3, 2) != 0 || m.Get(3, 3) != 1)
            continue;
        Matrix4x4f out;
        ASSERT_TRUE(InvertMatrix3x4(m.m_Data, out.m_Data));
        EXPECT_TRUE(MatricesNear(ToEigen(out), ToEigen(m).inverse()));
    }

    // Singular inputs: zeros and false.
    std::vector<Matrix4x4f> singular;
    Matrix4x4f s;
    singular.push_back(s.SetZero());
    singular.push_back(s.SetScale(Vector3f(1, 0, 1)));
    // A zero scale clears the 3x3 part and leaves only the translation column, so the rank is 1.
    singular.push_back(s.SetTRS(Vector3f(1, 2, 3), rnd.Rotation(), Vector3f(0, 0, 0)));
    Matrix4x4f dup = rnd.Matrix(-1, 1); // two equal rows
    for (int c = 0; c < 4; ++c)
        dup.Get(2, c) = dup.Get(1, c);
    singular.push_back(dup);
    for (const Matrix4x4f& m : singular)
    {
        // The output starts with values between 1 and 2, so the zeros found afterwards must have
        // been written by the failing call.
        Matrix4x4f out = rnd.Matrix(1, 2);
        EXPECT_FALSE(InvertMatrix4x4Full(m.m_Data, out.m_Data));
        EXPECT_TRUE(MatricesNear(ToEigen(out), Eigen::Matrix4f::Zero(), 0, 0));
        EXPECT_LT(Eigen::FullPivLU<Eigen::Matrix4d>(ToEigen(m).cast<double>()).rank(), 4); // the reference agrees
    }

    // A uniform scale of 1e-5 already counts as singular for the affine inverse.
    Matrix4x4f tiny, out = rnd.Matrix(1, 2);
    // The 3x3 determinant is about 1e-15 here, although the matrix is perfectly regular in the
    // mathematical sense.
    tiny.SetScale(Vector3f(1e-5f, 1e-5f, 1e-5f));
    EXPECT_FALSE(InvertMatrix3x4(tiny.m_Data, out.m_Data));
    EXPECT_TRUE(MatricesNear(ToEigen(out), Eigen::Matrix4f::Zero(), 0, 0));
    EXPECT_TRUE(InvertMatrix4x4Full(tiny.m_Data, out.m_Data)); // the general inverse still manages
    // With no absolute part, the allowed error is 1e-6 of 1e5, that is 0.1.
    EXPECT_TRUE(Near(out.m_Data[0], 1e5f, 0, 1e-6f));

    // NaN is refused by the affine inverse rather than producing NaNs.
    Matrix4x4f nanM = Matrix4x4f::identity;
    // NaN makes every ordered comparison false, so a check that only asks whether the determinant
    // is too small would let it through. The singularity test has to be written so that NaN ends
    // up on the refusing side.
    nanM.m_Data[0] = std::nanf("");
    EXPECT_FALSE(InvertMatrix3x4(nanM.m_Data, out.m_Data));
}

TEST(Matrix4x4, ProjectionsFollowTheOpenGlConvention)
{
    struct Persp
    {
        float fov, aspect, zn, zf;
    };
    for (const Persp& p : {Persp{60, 16.0f / 9, 0.3f, 1000}, Persp{90, 1, 0.01f, 10}, Persp{1, 0.5f, 1, 2}, Persp{179, 2, 0.1f, 1e5f}})
    {
        Matrix4x4f m;
        m.SetPerspective(p.fov, p.aspect, p.zn, p.zf);
        // SetPerspective takes degrees and glm takes radians. RH_NO means a right-handed view
        // space with depth from -1 to 1.
        const glm::mat4 ref = glm::perspectiveRH_NO(glm::radians(p.fov), p.aspect, p.zn, p.zf);
        EXPECT_TRUE(MatricesNear(ToEigen(m), ToEigen(Matrix4x4f(glm::value_ptr(ref)))));
    }
    Matrix4x4f o;
    o.SetOrtho(-3, 5, -2, 7, 0.5f, 50);
    EXPECT_TRUE(MatricesNear(ToEigen(o), ToEigen(Matrix4x4f(glm::value_ptr(glm::orthoRH_NO(-3.f, 5.f, -2.f, 7.f, 0.5f, 50.f))))));
    Matrix4x4f f;
    f.SetFrustum(-1, 2, 3, -0.5f, 0.5f, 80); // top before bottom
    // glm expects bottom before top, so -0.5 and 3 trade places compared with the call above.
    EXPECT_TRUE(MatricesNear(ToEigen(f), ToEigen(Matrix4x4f(glm::value_ptr(glm::frustumRH_NO(-1.f, 2.f, -0.5f, 3.f, 0.5f, 80.f))))));
    Matrix4x4f c, ref;
    c.SetPerspectiveCotan(2, 1, 10);
    // A cotangent of 2 means a half angle of atan(0.5), about 26.57 degrees, so the equal field of
    // view is about 53.13 degrees; the factor converts radians to degrees.
    ref.SetPerspective(2 * std::atan(0.5f) * 57.29577951308232f, 1, 1, 10);
    EXPECT_TRUE(MatricesNear(ToEigen(c), ToEigen(ref)));

    // Near and far planes land on -1 and +1.
    Matrix4x4f m;
    m.SetPerspective(60, 1, 1, 100);
    Vector3f out;
    // The camera looks down negative z, so the near plane at distance 1 is z = -1. The far point
    // below is off the axis to show that x and y don't affect depth.
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), out));
    EXPECT_TRUE(Near(out.z, -1));
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0.3f, 0.2f, -100), out));
    EXPECT_TRUE(Near(out.z, 1));
    // A point on the camera plane has w = 0.
    out = Vector3f(5, 5, 5);
    EXPECT_FALSE(m.PerspectiveMultiplyPoint3(Vector3f(1, 2, 0), out));
    EXPECT_EQ(out, Vector3f(0, 0, 0));
}

TEST(Matrix4x4, BasisBuildersAndPredicates)
{
    const Vector3f a(1, 2, 3), b(4, 5, 6), c(7, 8, 9), p(-1, -2, -3);
    Matrix4x4f m;
    // The vectors become rows here, while SetPositionAndBasis below makes them columns. Hence b is
    // read back through GetRow(1) first and through GetColumn(1) later.
    m.SetBasisTransposed(a, b, c);
    EXPECT_EQ(m.GetRow(1), Vector4f(4, 5, 6, 0));
    EXPECT_EQ(m.GetColumn(3), Vector4f(0, 0, 0, 1));
    m.SetPositionAndBasis(p, a, b, c);
    EXPECT_EQ(m.GetColumn(1), Vector4f(4, 5, 6, 0));
    EXPECT_EQ(m.GetColumn(3), Vector4f(-1, -2, -3, 1));

    Matrix4x4f id = Matrix4x4f::identity;
    EXPECT_TRUE(id.IsIdentity());
    // Element 14 is the z translation. The deviation equals the threshold passed next, and
    // equality already counts as different; doubling the threshold accepts it.
    id.m_Data[14] = 0.00001f; // strict comparison
    EXPECT_FALSE(id.IsIdentity(0.00001f));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(id, Matrix4x4f::identity, 0.00002f));

    Random rnd;
    Matrix4x4f tr;
    const Quaternionf q = rnd.Rotation();
    tr.SetTR(Vector3f(3, -4, 5), q);
    const Vector3f world = tr.MultiplyPoint3(Vector3f(0.5f, 0.25f, -1));
    const Vector3f back = tr.InverseMultiplyPoint3Affine(world);
    EXPECT_TRUE(CompareApproximately(back, Vector3f(0.5f, 0.25f, -1), 1e-5f));
}

TEST(Matrix4x4, ClassifyMatrixScale)
{
    Random rnd;
    // Starting from 0 shows that the call writes the scale even when it reports none. The result
    // is 0 for no scale, 1 for uniform and 2 for non-uniform.
    float scale = 0;
    Matrix4x4f m;
    m.SetTR(Vector3f(1, 2, 3), rnd.Rotation());
    EXPECT_EQ(0, ClassifyMatrixScale(m, scale, 0.00001f));
    EXPECT_EQ(1.0f, scale);
    m.SetTRS(Vector3f(0, 0, 0), rnd.Rotation(), Vector3f(2, 2, 2));
    EXPECT_EQ(1, ClassifyMatrixScale(m, scale, 0.00001f));
    EXPECT_TRUE(Near(scale, 2));
    m.SetScale(Vector3f(1, 2, 1));
    EXPECT_EQ(2, ClassifyMatrixScale(m, scale, 0.00001f));
    // The previous call left about 2 in scale, so this shows it is reset to 1 when there is no
    // single factor to report.
    EXPECT_EQ(1.0f, scale);
    m.SetScale(Vector3f(0, 0, 0));
    // Equal zeros on all axes are not reported as uniform scale.
    EXPECT_EQ(2, ClassifyMatrixScale(m, scale, 0.00001f));
}

TEST(Matrix4x4, PointArraysMatchPerPointFormulas)
{
    Random rnd;
    Matrix4x4f m;
    m.SetTRS(rnd.Vec(-5, 5), rnd.Rotation(), rnd.Vec(-2, 2));
    // The counts include empty input and lie below, at and above four, so code that handles points
    // in groups also meets leftovers. For count 0 the vectors' data pointers may be null and must
    // not be read.
    for (size_t count : {0, 1, 3, 4, 5, 9})
    {
        std::vector<Vector3f> in(count), points(count), dirs(count);
        for (Vector3f& v : in)
            v = rnd.Vec(-10, 10);
        TransformPoints3(m, in.data(), points.data(), count);
        TransformDirections3(m, in.data(), dirs.data(), count);
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(points[i], m.MultiplyPoint3(in[i]));
            EXPECT_EQ(dirs[i], m.MultiplyVector3(in[i]));
        }
        // Strided: vertices of 20 bytes in, 16 bytes out.
        std::vector<unsigned char> sin(count * 20 + 1), sout(count * 16 + 1, 0xCD);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(&sin[i * 20], &in[i], 12);
        TransformPointsStrided(m, sin.data(), 20, sout.data(), 16, count);
        for (size_t i = 0; i < count; ++i)
        {
            Vector3f v;
            std::memcpy(&v, &sout[i * 16], 12);
            EXPECT_EQ(v, points[i]);
            EXPECT_EQ(0xCD, sout[i * 16 + 12]); // bytes between elements untouched
        }
        // Writes over the points from the previous call, so each value read back below must come
        // from this one.
        TransformDirectionsStrided(m, sin.data(), 20, sout.data(), 16, count);
        for (size_t i = 0; i < count; ++i)
        {
            Vector3f v;
            std::memcpy(&v, &sout[i * 16], 12);
            EXPECT_EQ(v, dirs[i]);
        }
    }
}

TEST(Matrix3x3, InverseTransposeAndConstants)
{
    Random rnd;
    Matrix4x4f trs;
    trs.SetTRS(Vector3f(1, 2, 3), rnd.Rotation(), Vector3f(2, 0.5f, -3));
    // Keeps the 3x3 part of the TRS. Its determinant is 2 * 0.5 * -3 = -3, so the mirrored,
    // negative case is covered.
    Matrix3x3f m(trs);
    const Eigen::Matrix3f ref = ToEigen(m);
    Matrix3x3f inv = m;
    EXPECT_TRUE(inv.Invert());
    EXPECT_TRUE(MatricesNear(ToEigen(inv), ref.inverse()));
    Matrix3x3f invT = m;
    EXPECT_TRUE(invT.InvertTranspose());
    EXPECT_TRUE(MatricesNear(ToEigen(invT), ref.inverse().transpose()));
    EXPECT_TRUE(Near(m.GetDeterminant(), ref.determinant(), 1e-5f, 1e-5f));

    Matrix3x3f singular;
    singular.SetScale(Vector3f(1, 1, 0));
    // Like the 4x4 version, a refused inverse returns false and leaves zeros; here it is done in
    // place, so the input is lost.
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(MatricesNear(ToEigen(singular), Eigen::Matrix3f::Zero(), 0, 0));

    EXPECT_TRUE(MatricesNear(ToEigen(Matrix3x3f::identity), Eigen::Matrix3f::Identity(), 0, 0));
    EXPECT_TRUE(MatricesNear(ToEigen(Matrix4x4f::identity), Eigen::Matrix4f::Identity(), 0, 0));
    EXPECT_EQ(Vector3f::infinityVec.y, std::numeric_limits<float>::infinity());

    Matrix3x3f prod = m;
    // Uses the inverse computed above, so the product must come back to identity within the normal
    // tolerance.
    prod *= inv;
    EXPECT_TRUE(MatricesNear(ToEigen(prod), Eigen::Matrix3f::Identity()));
    Matrix3x3f basis;
    basis.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(basis.Get(1, 2), 6.0f);
    EXPECT_EQ(basis.Get(2, 0), 7.0f);
}
