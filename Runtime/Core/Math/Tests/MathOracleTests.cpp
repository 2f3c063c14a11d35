// The maths checked against the reference libraries (Eigen, and glm for the
// OpenGL projection formulas): one file, so that their heavy templates are
// compiled once.
//
// 4x4 and 3x3 matrices: products, TRS, inverses, projections and point arrays,
// and the SSE paths against their scalar twins bit for bit. Rotations:
// quaternion, matrix and Euler conversions, and the interpolation and
// construction edge cases.

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Tests/MathTestHelpers.h"

using namespace mathtest;

namespace
{
// Supplies 45 matrices: 40 with random entries in -10..10, then identity, zero, zero scale, a TRS
// that mixes scales of 1e-3 and 1e3 with a mirrored axis, and a perspective matrix whose bottom
// row is not (0, 0, 0, 1). The product test pairs them with each other and the inverse test
// extends the list.
std::vector<Matrix4x4f> ProductCases()
{
    Random rnd;
    std::vector<Matrix4x4f> cases;
    for (int i = 0; i < 40; ++i)
        cases.push_back(rnd.Matrix(-10, 10));
    // The setters return the matrix itself and push_back copies it, so one m can be reused for the
    // fixed cases.
    Matrix4x4f m;
    cases.push_back(m.SetIdentity());
    cases.push_back(m.SetZero());
    cases.push_back(m.SetScale(Vector3f(0, 0, 0)));
    cases.push_back(m.SetTRS(Vector3f(100, -50, 3), rnd.Rotation(), Vector3f(1e-3f, 1e3f, -2)));
    cases.push_back(m.SetPerspective(60, 1.5f, 0.3f, 1000));
    return cases;
}

} // namespace

// Both routines compute a * b but take the factors in opposite order. The scalar twin is compared
// bit for bit, while Eigen, which may round differently, is compared within a tolerance.
TEST(Matrix4x4, ProductMatchesEigenAndSseEqualsScalarBitForBit)
{
    const std::vector<Matrix4x4f> cases = ProductCases();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Matrix4x4f& a = cases[i];
        // 7 shares no factor with the 45 cases, so the index visits each matrix once as the
        // right-hand factor. Case 0 is paired with 3, case 1 with 10; cases 7, 22 and 37 are
        // multiplied by themselves.
        const Matrix4x4f& b = cases[(i * 7 + 3) % cases.size()];
        Matrix4x4f scalar, sse;
        MultiplyMatrices4x4Scalar(&a, &b, &scalar);
        MultiplyMatrices4x4(&b, &a, &sse); // right-hand factor first
        // memcmp is stricter than comparing floats: it tells -0 from +0, so the two paths have to
        // agree on the order of their additions as well as on the values.
        EXPECT_EQ(0, std::memcmp(scalar.m_Data, sse.m_Data, sizeof(sse.m_Data))) << "case " << i;
        const Eigen::Matrix4f ref = ToEigen(a) * ToEigen(b);
        EXPECT_TRUE(MatricesNear(ToEigen(sse), ref)) << "case " << i;
        // The operator multiplies on the right, a = a * b, and must give the same bits as the free
        // function.
        Matrix4x4f viaOperator = a;
        viaOperator *= b;
        EXPECT_EQ(0, std::memcmp(viaOperator.m_Data, sse.m_Data, sizeof(sse.m_Data)));
    }
}

// Callers may pass the output as one of the inputs, and matrices that are only aligned as floats
// are. The expected product is computed first from separate, ordinary operands.
TEST(Matrix4x4, ProductAcceptsAliasedAndUnalignedOperands)
{
    Random rnd;
    const Matrix4x4f a = rnd.Matrix(-2, 2), b = rnd.Matrix(-2, 2);
    Matrix4x4f expected;
    MultiplyMatrices4x4Scalar(&a, &b, &expected);

    // The buffer itself is 16-byte aligned, so starting 4 bytes in keeps float alignment but
    // surely breaks 16-byte alignment. An aligned SSE load or store in the product would fault
    // here.
    alignas(16) unsigned char buffer[3 * sizeof(Matrix4x4f) + 8];
    Matrix4x4f* ua = reinterpret_cast<Matrix4x4f*>(buffer + 4);
    Matrix4x4f* ub = reinterpret_cast<Matrix4x4f*>(buffer + 4 + sizeof(Matrix4x4f));
    std::memcpy(ua, &a, sizeof a);
    std::memcpy(ub, &b, sizeof b);
    // The left factor is the second argument, so the result overwrites it while it is being read.
    // A product that stored a column or row before it had finished with the old values would
    // differ from expected.
    MultiplyMatrices4x4(ub, ua, ua); // out aliases the left factor
    EXPECT_EQ(0, std::memcmp(ua, &expected, sizeof expected));

    Matrix4x4f s1 = a, s2 = b;
    // The scalar twin takes the left factor first, so here the second argument is the right
    // factor, and it is the one overwritten.
    MultiplyMatrices4x4Scalar(&s1, &s2, &s2); // out aliases the right factor
    EXPECT_EQ(0, std::memcmp(&s2, &expected, sizeof expected));
}

// The two inverses must make the same pivot choices and the same decision about singularity, so
// the inputs aim at row swaps, signed zeros, equal rows and NaN as well as at ordinary matrices.
TEST(Matrix4x4, InverseSseEqualsScalarBitForBit)
{
    Random rnd;
    std::vector<Matrix4x4f> cases = ProductCases();
    Matrix4x4f m;
    for (int i = 0; i < 20; ++i)
        cases.push_back(m.SetTRS(rnd.Vec(-9, 9), rnd.Rotation(), rnd.Vec(-3, 3)));
    Matrix4x4f pivots; // needs row swaps at every step; signed zeros on the way
    // The nonzero values go to elements 1, 4, 11 and 14: one in each row and column, and none on
    // the diagonal. Element 6 gets -0.0, which compares equal to +0 but has different bits.
    pivots.m_Data[1] = 2;
    pivots.m_Data[6] = -0.0f;
    pivots.m_Data[4] = 3;
    pivots.m_Data[14] = -1;
    pivots.m_Data[11] = 5;
    cases.push_back(pivots);
    // Rows 0 and 3 become equal, so the matrix is singular. Rounding may still leave a tiny pivot
    // during elimination; this test only demands that both paths reach the same verdict.
    Matrix4x4f dup = rnd.Matrix(-1, 1);
    for (int c = 0; c < 4; ++c)
        dup.Get(3, c) = dup.Get(0, c);
    cases.push_back(dup);
    // A NaN makes every ordered comparison false, so a pivot search written with the opposite
    // comparison in one path would choose another row.
    Matrix4x4f withNaN = rnd.Matrix(-1, 1);
    withNaN.m_Data[5] = std::nanf("");
    cases.push_back(withNaN);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        Matrix4x4f sse, scalar;
        const bool a = InvertMatrix4x4Full(cases[i].m_Data, sse.m_Data);
        const bool b = InvertMatrix4x4FullScalar(cases[i].m_Data, scalar.m_Data);
        EXPECT_EQ(a, b) << "case " << i;
        // The outputs are compared even when both calls return false, so what is written on
        // failure is part of the agreement. Comparing bytes also works for NaN results, which
        // never equal themselves as floats.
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
    // Transposing moves values without arithmetic, so the tolerances are zero.
    EXPECT_TRUE(MatricesNear(ToEigen(sse), ToEigen(a).transpose(), 0, 0));
}

// Checks the batched product base * first[i] * second[i], then the affine shortcut. The second
// factors are general matrices, so their bottom rows have to take part in the batched product.
TEST(Matrix4x4, ArrayAndAffineProducts)
{
    Random rnd;
    Matrix4x4f base, first[3], second[3], out[3];
    base.SetTRS(rnd.Vec(-5, 5), rnd.Rotation(), rnd.Vec(0.5f, 2));
    for (int i = 0; i < 3; ++i)
    {
        first[i].SetTRS(rnd.Vec(-5, 5), rnd.Rotation(), rnd.Vec(0.5f, 2));
        second[i] = rnd.Matrix(-1, 1);
    }
    MultiplyMatrixArray4x4(&base, first, second, out, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(MatricesNear(ToEigen(out[i]), ToEigen(base) * ToEigen(first[i]) * ToEigen(second[i])));

    // The 3x4 product ignores both bottom rows and writes (0, 0, 0, 1).
    Matrix4x4f a = first[0], b = first[1];
    // Only the copies are damaged. The expected value uses the intact first[0] and first[1], so a
    // 3x4 product that read either bottom row would give a different result.
    a.Get(3, 0) = 5;
    b.Get(3, 2) = -7;
    Matrix4x4f affine;
    MultiplyMatrices3x4(a, b, affine);
    EXPECT_TRUE(MatricesNear(ToEigen(affine), ToEigen(first[0]) * ToEigen(first[1])));
}

// One set of translation, rotation and scale cases goes through the one-shot builder, the
// incremental one and the rigid inverse, each against the same composition in Eigen.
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
        // The rightmost factor acts first: a point is scaled, then rotated, then translated.
        const Eigen::Affine3f ref = Eigen::Translation3f(ToEigen(c.t)) * ToEigen(c.q) * Eigen::Scaling(ToEigen(c.s));
        Matrix4x4f m;
        m.SetTRS(c.t, c.q, c.s);
        EXPECT_TRUE(MatricesNear(ToEigen(m), ref.matrix()));

        // The incremental builders agree with the one-shot one.
        Matrix4x4f incremental;
        // Scale multiplies on the right, so it acts before the rotation and translation already in
        // the matrix. Multiplying on the left would scale the translation too.
        incremental.SetTR(c.t, c.q).Scale(c.s);
        EXPECT_TRUE(MatricesNear(ToEigen(incremental), ref.matrix()));

        Matrix4x4f inv;
        // This inverse covers translation and rotation only. It is therefore compared with the
        // inverse of T * R, which exists even for the cases whose scale is zero.
        inv.SetTRInverse(c.t, c.q);
        const Eigen::Affine3f tr = Eigen::Translation3f(ToEigen(c.t)) * ToEigen(c.q);
        EXPECT_TRUE(MatricesNear(ToEigen(inv), tr.inverse().matrix()));
        const Vector3f p(1, -2, 3);
        const Vector3f world = m.MultiplyPoint3(p);
        const Eigen::Vector3f refWorld = ref * ToEigen(p);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(Near(world[k], refWorld[k]));
    }

    Matrix4x4f t;
    // Translate adds in the matrix's own space; with no rotation or scale the two offsets simply
    // sum to (2, 3, 4).
    t.SetTranslate(Vector3f(1, 2, 3)).Translate(Vector3f(1, 1, 1));
    EXPECT_EQ(t.GetPosition(), Vector3f(2, 3, 4));
}

// Inverses are compared with Eigen where they exist. For singular input the contract is a false
// return and an all-zero output, not an untouched one.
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
        // Singular values come sorted from largest to smallest, so the quotient is the condition
        // number. A limit of 50 keeps the float error within the tolerance; a zero smallest value
        // gives infinity and drops the matrix.
        Eigen::JacobiSVD<Eigen::Matrix4d> svd(ToEigen(g).cast<double>());
        if (svd.singularValues()(0) / svd.singularValues()(3) < 50)
            invertible.push_back(g);
    }
    Matrix4x4f proj;
    invertible.push_back(proj.SetPerspective(60, 1.3f, 0.1f, 100));
    invertible.push_back(proj.SetOrtho(-2, 3, -1, 4, 0.5f, 20));
    Matrix4x4f pivot; // zero first pivot: needs a row swap
    pivot.m_Data[1] = pivot.m_Data[4] = pivot.m_Data[10] = pivot.m_Data[15] = 1;
    invertible.push_back(pivot);

    for (const Matrix4x4f& m : invertible)
    {
        Matrix4x4f out;
        ASSERT_TRUE(InvertMatrix4x4Full(m.m_Data, out.m_Data));
        const Eigen::Matrix4f ref = ToEigen(m).inverse();
        EXPECT_TRUE(MatricesNear(ToEigen(out), ref));
        // The reference determinant is computed in double. The allowance grows with its size, and
        // the fixed 1e-9 still leaves some room when the determinant is very small.
        EXPECT_NEAR(m.GetDeterminant(), ToEigen(m).cast<double>().determinant(), 1e-6 * std::fabs(ToEigen(m).cast<double>().determinant()) + 1e-9);
        // Inverting in place must give the same bytes as writing to a separate output.
        Matrix4x4f inPlace = m;
        EXPECT_TRUE(inPlace.Invert_Full());
        EXPECT_EQ(0, std::memcmp(&inPlace, &out, sizeof out));
    }
    for (int i = 0; i < 30; ++i)
    {
        // i = 0, 10 and 20 use element 0 and the others use their own index. The list holds at
        // least 33 matrices (30 TRS, two projections and the pivot case), so index 29 is in range.
        const Matrix4x4f& m = invertible[i * 3 % 30 == 0 ? 0 : i]; // TRS and general mixed
        // The 3x4 inverse takes the bottom row to be (0, 0, 0, 1), so general matrices from the
        // list are not valid input for it and are skipped.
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
    singular.push_back(s.SetTRS(Vector3f(1, 2, 3), rnd.Rotation(), Vector3f(0, 0, 0)));
    Matrix4x4f dup = rnd.Matrix(-1, 1); // two equal rows
    for (int c = 0; c < 4; ++c)
        dup.Get(2, c) = dup.Get(1, c);
    singular.push_back(dup);
    for (const Matrix4x4f& m : singular)
    {
        // The output starts with nonzero values, so the zeros checked below can only have been
        // written by the failing call.
        Matrix4x4f out = rnd.Matrix(1, 2);
        EXPECT_FALSE(InvertMatrix4x4Full(m.m_Data, out.m_Data));
        EXPECT_TRUE(MatricesNear(ToEigen(out), Eigen::Matrix4f::Zero(), 0, 0));
        EXPECT_LT(Eigen::FullPivLU<Eigen::Matrix4d>(ToEigen(m).cast<double>()).rank(), 4); // the reference agrees
    }

    // A uniform scale of 1e-5 already counts as singular for the affine inverse.
    Matrix4x4f tiny, out = rnd.Matrix(1, 2);
    // The determinant is 1e-5 cubed, or 1e-15, although the matrix is perfectly conditioned. The
    // two inverses draw the line differently: code that inverts very small objects gets zeros from
    // the affine one and a diagonal of 1e5 from the general one.
    tiny.SetScale(Vector3f(1e-5f, 1e-5f, 1e-5f));
    EXPECT_FALSE(InvertMatrix3x4(tiny.m_Data, out.m_Data));
    EXPECT_TRUE(MatricesNear(ToEigen(out), Eigen::Matrix4f::Zero(), 0, 0));
    EXPECT_TRUE(InvertMatrix4x4Full(tiny.m_Data, out.m_Data)); // the general inverse still manages
    EXPECT_TRUE(Near(out.m_Data[0], 1e5f, 0, 1e-6f));

    // NaN is refused by the affine inverse rather than producing NaNs.
    Matrix4x4f nanM = Matrix4x4f::identity;
    nanM.m_Data[0] = std::nanf("");
    EXPECT_FALSE(InvertMatrix3x4(nanM.m_Data, out.m_Data));
}

// The reference is glm's right-handed form with depth from -1 to 1: the camera looks along -z.
// Parameter order and units differ between the two libraries, so the calls below are not copies of
// each other.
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
        // SetPerspective takes the field of view in degrees, glm in radians.
        const glm::mat4 ref = glm::perspectiveRH_NO(glm::radians(p.fov), p.aspect, p.zn, p.zf);
        EXPECT_TRUE(MatricesNear(ToEigen(m), ToEigen(Matrix4x4f(glm::value_ptr(ref)))));
    }
    Matrix4x4f o;
    o.SetOrtho(-3, 5, -2, 7, 0.5f, 50);
    EXPECT_TRUE(MatricesNear(ToEigen(o), ToEigen(Matrix4x4f(glm::value_ptr(glm::orthoRH_NO(-3.f, 5.f, -2.f, 7.f, 0.5f, 50.f))))));
    Matrix4x4f f;
    f.SetFrustum(-1, 2, 3, -0.5f, 0.5f, 80); // top before bottom
    EXPECT_TRUE(MatricesNear(ToEigen(f), ToEigen(Matrix4x4f(glm::value_ptr(glm::frustumRH_NO(-1.f, 2.f, -0.5f, 3.f, 0.5f, 80.f))))));
    Matrix4x4f c, ref;
    c.SetPerspectiveCotan(2, 1, 10);
    // The first argument above is the cotangent of half the field of view. Cotangent 2 means a
    // half angle of atan(0.5), about 26.57 degrees, so the matching full angle is about 53.13
    // degrees at aspect 1.
    ref.SetPerspective(2 * std::atan(0.5f) * 57.29577951308232f, 1, 1, 10);
    EXPECT_TRUE(MatricesNear(ToEigen(c), ToEigen(ref)));

    // Near and far planes land on -1 and +1.
    Matrix4x4f m;
    m.SetPerspective(60, 1, 1, 100);
    Vector3f out;
    // With near 1 and far 100, z = -1 gives clip z (101 - 200) / 99 = -1 with w = 1. At z = -100
    // it gives (10100 - 200) / 99 = 100 with w = 100, hence +1 after the division.
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), out));
    EXPECT_TRUE(Near(out.z, -1));
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0.3f, 0.2f, -100), out));
    EXPECT_TRUE(Near(out.z, 1));
    // A point on the camera plane has w = 0.
    out = Vector3f(5, 5, 5);
    // w is -z in this projection, so z = 0 leaves nothing to divide by. The call returns false and
    // also clears the output, which held (5, 5, 5).
    EXPECT_FALSE(m.PerspectiveMultiplyPoint3(Vector3f(1, 2, 0), out));
    EXPECT_EQ(out, Vector3f(0, 0, 0));
}

TEST(Matrix4x4, BasisBuildersAndPredicates)
{
    const Vector3f a(1, 2, 3), b(4, 5, 6), c(7, 8, 9), p(-1, -2, -3);
    Matrix4x4f m;
    // The transposed form stores the three vectors as rows, whereas SetPositionAndBasis stores
    // them as columns with the position in column 3.
    m.SetBasisTransposed(a, b, c);
    EXPECT_EQ(m.GetRow(1), Vector4f(4, 5, 6, 0));
    EXPECT_EQ(m.GetColumn(3), Vector4f(0, 0, 0, 1));
    m.SetPositionAndBasis(p, a, b, c);
    EXPECT_EQ(m.GetColumn(1), Vector4f(4, 5, 6, 0));
    EXPECT_EQ(m.GetColumn(3), Vector4f(-1, -2, -3, 1));

    Matrix4x4f id = Matrix4x4f::identity;
    EXPECT_TRUE(id.IsIdentity());
    id.m_Data[14] = 0.00001f; // strict comparison
    // The deviation equals the threshold here, and a difference has to be below the threshold to
    // pass. Twice the threshold accepts the same matrix.
    EXPECT_FALSE(id.IsIdentity(0.00001f));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(id, Matrix4x4f::identity, 0.00002f));

    Random rnd;
    Matrix4x4f tr;
    const Quaternionf q = rnd.Rotation();
    tr.SetTR(Vector3f(3, -4, 5), q);
    const Vector3f world = tr.MultiplyPoint3(Vector3f(0.5f, 0.25f, -1));
    // Undoes the rigid transform directly on the point, without building an inverse matrix first.
    const Vector3f back = tr.InverseMultiplyPoint3Affine(world);
    EXPECT_TRUE(CompareApproximately(back, Vector3f(0.5f, 0.25f, -1), 1e-5f));
}

// The result is 0 for no scale, 1 for uniform and 2 for non-uniform scale. The scale output
// carries the factor only for class 1; for the class 0 and the (1, 2, 1) cases it is exactly 1.
TEST(Matrix4x4, ClassifyMatrixScale)
{
    Random rnd;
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
    EXPECT_EQ(1.0f, scale);
    m.SetScale(Vector3f(0, 0, 0));
    // A zero scale is equal on all axes, yet it is reported as class 2 rather than as uniform.
    EXPECT_EQ(2, ClassifyMatrixScale(m, scale, 0.00001f));
}

TEST(Matrix4x4, PointArraysMatchPerPointFormulas)
{
    Random rnd;
    Matrix4x4f m;
    m.SetTRS(rnd.Vec(-5, 5), rnd.Rotation(), rnd.Vec(-2, 2));
    // The counts cover the empty array, fewer than four elements, exactly four, and groups of four
    // with one left over.
    for (size_t count : {0, 1, 3, 4, 5, 9})
    {
        std::vector<Vector3f> in(count), points(count), dirs(count);
        for (Vector3f& v : in)
            v = rnd.Vec(-10, 10);
        TransformPoints3(m, in.data(), points.data(), count);
        TransformDirections3(m, in.data(), dirs.data(), count);
        for (size_t i = 0; i < count; ++i)
        {
            // Array and single-point results must compare equal without a tolerance, so changing
            // the order of operations in one of them can break this.
            EXPECT_EQ(points[i], m.MultiplyPoint3(in[i]));
            EXPECT_EQ(dirs[i], m.MultiplyVector3(in[i]));
        }
        // Strided: vertices of 20 bytes in, 16 bytes out.
        std::vector<unsigned char> sin(count * 20 + 1), sout(count * 16 + 1, 0xCD);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(&sin[i * 20], &in[i], 12);
        // Each input vertex has 12 bytes of position and 8 of other data, each output element 12
        // and 4. A stride mixed up between the two would show from the second element on.
        TransformPointsStrided(m, sin.data(), 20, sout.data(), 16, count);
        for (size_t i = 0; i < count; ++i)
        {
            Vector3f v;
            std::memcpy(&v, &sout[i * 16], 12);
            EXPECT_EQ(v, points[i]);
            EXPECT_EQ(0xCD, sout[i * 16 + 12]); // bytes between elements untouched
        }
        // Writes over the points in the same output buffer, so their check has to come first.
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
    // The unequal scale matters: for a pure rotation the inverse transpose is the matrix itself
    // and the test could not tell them apart. The determinant is 2 * 0.5 * -3 = -3.
    trs.SetTRS(Vector3f(1, 2, 3), rnd.Rotation(), Vector3f(2, 0.5f, -3));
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
    // Inversion works in place, so on failure the original is lost and replaced by zeros.
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(MatricesNear(ToEigen(singular), Eigen::Matrix3f::Zero(), 0, 0));

    EXPECT_TRUE(MatricesNear(ToEigen(Matrix3x3f::identity), Eigen::Matrix3f::Identity(), 0, 0));
    EXPECT_TRUE(MatricesNear(ToEigen(Matrix4x4f::identity), Eigen::Matrix4f::Identity(), 0, 0));
    EXPECT_EQ(Vector3f::infinityVec.y, std::numeric_limits<float>::infinity());

    Matrix3x3f prod = m;
    prod *= inv;
    EXPECT_TRUE(MatricesNear(ToEigen(prod), Eigen::Matrix3f::Identity()));
    Matrix3x3f basis;
    basis.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    // Get takes the row first: row 1 is the second vector, and its third component is 6.
    EXPECT_EQ(basis.Get(1, 2), 6.0f);
    EXPECT_EQ(basis.Get(2, 0), 7.0f);
}

// --- Rotations ------------------------------------------------------------------

namespace
{
const float kPi = 3.14159265358979323846f;

// Eigen's reading of the engine's Euler order: Z first, then X, then Y.
Eigen::Quaternionf EigenEuler(const Vector3f& e)
{
    // The rightmost rotation acts first. The vector holds radians, with x, y and z the angles
    // about the axes of the same name, whatever the order of application.
    return Eigen::Quaternionf(Eigen::AngleAxisf(e.y, Eigen::Vector3f::UnitY()) * Eigen::AngleAxisf(e.x, Eigen::Vector3f::UnitX()) *
                              Eigen::AngleAxisf(e.z, Eigen::Vector3f::UnitZ()));
}

// In this order the matrix element m12 equals -sin(x), whatever y and z are. The named cases use
// that to land on the poles (x = +-pi/2) and on both sides of the 0.999 limit; the random ones
// span more than a full turn either way.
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
        // The product is compared component by component, sign included, so it must follow Eigen's
        // factor order: b acts first, then a.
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
        // q and -q describe the same rotation, so only the absolute value of the dot product has
        // to be 1.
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
            // The angles come back in 0..2 pi with a small band of 0.0001 at both ends, not in
            // -pi..pi.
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
        // Three tolerances: x = 1.5392 gives |m12| = 0.9995 and 0.05; x = 1.516 gives 0.9985 and
        // 2e-4; an exact pole is above 1 - 1e-6 and also gets 2e-4, because there folding the roll
        // loses nothing. Below 0.99 the usual one applies.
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
    // At the pole the yaw is read from the first row, as atan2(m01, m00), and then wrapped; the
    // roll is set to 0.
    EXPECT_TRUE(Near(e.y, WrapEulerAnglesPositive(Vector3f(0, std::atan2(m.Get(0, 1), m.Get(0, 0)), 0)).y));
    EXPECT_EQ(e.z, 0.0f);

    // m12 = 0.9989 still takes the general path.
    m.SetAxisAngle(Vector3f(1, 0, 0), -std::asin(0.9989f));
    EXPECT_TRUE(Near(m.Get(1, 2), 0.9989f));
    EXPECT_TRUE(Matrix3x3ToEuler(m, e));

    // -10 degrees about Y comes back as about 6.1087 radians.
    const Vector3f yaw = QuaternionToEuler(AxisAngleToQuaternion(Vector3f(0, 1, 0), -10.0f * kPi / 180));
    // -10 degrees wraps to 350 degrees, which is 6.1087 radians.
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
    // The trace is -1, so w is 0, and a conversion that divides by w would fail. The y component
    // has to be recovered from the diagonal, and its sign comes out positive.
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
        // At or above 0.95 Slerp switches to the normalized lerp, which is not Eigen's formula;
        // that branch is checked separately below.
        if (std::fabs(Dot(a, b)) >= 0.95f)
            continue;
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
        {
            const Quaternionf s = Slerp(a, b, t);
            const Eigen::Quaternionf ref = ToEigen(a).slerp(t, ToEigen(b));
            // Signs are compared too, so for a negative dot product it must be b that is negated,
            // never a.
            EXPECT_TRUE(Near(s.x, ref.x()) && Near(s.y, ref.y()) && Near(s.z, ref.z()) && Near(s.w, ref.w()));
        }
    }
    // Dot -0.99: the second quaternion is negated first (shorter arc).
    const Quaternionf a(0, 0, 0, 1);
    // The x part makes the length 1: sqrt(1 - 0.9801) is about 0.141. Negating b puts the
    // midpoint's w near 0.9975; without the negation it would be about 0.07.
    const Quaternionf b(std::sqrt(1 - 0.99f * 0.99f), 0, 0, -0.99f);
    const Quaternionf mid = Slerp(a, b, 0.5f);
    EXPECT_GT(mid.w, 0.99f);
    EXPECT_TRUE(Near(Magnitude(mid), 1.0f));
    // Dot 0.96: the normalized lerp, exactly.
    const Quaternionf c(std::sqrt(1 - 0.96f * 0.96f), 0, 0, 0.96f);
    const Quaternionf s = Slerp(a, c, 0.3f);
    EXPECT_EQ(s, QuaternionLerp(a, c, 0.3f));
    // By hand: x is 0.3 * 0.28 = 0.084 and w is 1 + 0.3 * (0.96 - 1) = 0.988, both before
    // normalizing.
    const Quaternionf manual = Normalize(Quaternionf(0.3f * c.x, 0, 0, 1 + 0.3f * (c.w - 1)));
    EXPECT_TRUE(CompareApproximately(s, manual, 1e-7f));

    // t is not clamped.
    const Quaternionf q90 = AxisAngleToQuaternion(Vector3f(0, 0, 1), kPi / 2);
    // t = 2 carries the quarter turn on to a half turn, so callers that need to stay between the
    // ends must clamp t themselves.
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
        // The axes become the columns: z along the view, x = up cross z, y = z cross x. Up only
        // fixes the roll and need not be perpendicular to the view.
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
    // Starting from a scale of 2 shows that the failing call really writes the identity.
    m.SetScale(Vector3f(2, 2, 2));
    EXPECT_FALSE(LookRotationToMatrix3x3(Vector3f(0, 3, 0), Vector3f(0, 1, 0), &m));
    EXPECT_TRUE(MatricesNear(ToEigen(m), Eigen::Matrix3f::Identity(), 0, 0));
    // A NaN view fails without writing the output.
    m.SetScale(Vector3f(2, 2, 2));
    // The quaternion version leaves its output alone when the view has zero length, so the
    // recognizable 1, 2, 3, 4 must survive.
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
