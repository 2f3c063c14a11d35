// The geometric primitives: matrices, frustum planes and corners, the 4-wide
// box tests, the box-against-quad overlap and the point-triangle distance.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#include "Runtime/Camera/Visibility/VisibilityGeometry.h"

namespace
{
void Identity(float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5) == 0 ? 1.0f : 0.0f;
}

// A perspective projection (clip z in [0, w]) times a rotation and a translation.
void PerspectiveView(float m[16])
{
    // The third row sends z = n to 0 and z = f to f, and the fourth makes w = z, so z / w runs
    // from 0 at the near plane to 1 at the far one.
    const float n = 0.5f, f = 50.0f;
    float projection[16] = {1.2f, 0, 0, 0, 0, 1.6f, 0, 0, 0, 0, f / (f - n), -f * n / (f - n), 0, 0, 1, 0};
    float c = std::cos(0.3f), s = std::sin(0.3f);
    float view[16] = {c, 0, -s, 2, 0, 1, 0, -1, s, 0, c, 3, 0, 0, 0, 1};
    // The factors are passed in the reverse order of the product: the matrix that meets a point
    // first, here the view, comes first.
    CopyMultiply(m, view, projection); // projection x view
}
} // namespace

TEST(VisibilityGeometry, InverseOfATranslationAndOfAPerspective)
{
    float t[16], inverse[16];
    Identity(t);
    // Matrices are stored row by row with the translation in the last column, elements 3, 7 and
    // 11.
    t[3] = 1, t[7] = 2, t[11] = 3;
    Invert(inverse, t);
    // Whole numbers this small invert without rounding, so the translation is compared exactly;
    // the perspective below needs tolerances.
    EXPECT_EQ(inverse[3], -1.0f);
    EXPECT_EQ(inverse[7], -2.0f);
    EXPECT_EQ(inverse[11], -3.0f);
    EXPECT_EQ(inverse[0], 1.0f);
    EXPECT_EQ(inverse[15], 1.0f);

    float m[16], product[16];
    PerspectiveView(m);
    Invert(inverse, m);
    CopyMultiply(product, inverse, m); // m x inverse
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], (i % 5) == 0 ? 1.0f : 0.0f, 1e-5f) << i;
    EXPECT_NEAR(Determinant(m) * Determinant(inverse), 1.0f, 1e-4f);
}

TEST(VisibilityGeometry, OrthoFromBoxMapsTheBoxToTheClipVolume)
{
    // Two opposite corners are enough to show the scale and shift of each axis: x and y go to [-1,
    // 1] but z to [0, 1], so lo comes out as (-1, -1, 0).
    float lo[3] = {0, 0, 0}, hi[3] = {2, 4, 8}, m[16], out[3];
    OrthoFromBox(m, lo, hi);
    TransformPoint(m, hi, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    TransformPoint(m, lo, out);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
}

TEST(VisibilityGeometry, ClipPlanesAndCornersOfAPerspectiveAgree)
{
    float m[16];
    PerspectiveView(m);
    float planes[6][4];
    bool farFlag = false;
    PlanesFromClip(m, planes, farFlag);
    EXPECT_TRUE(farFlag) << "the far plane faces against the near one";
    float corners[8][3];
    CornersFromClip(m, corners);
    // The planes face inwards, so a point of the frustum gives d >= 0 for all six. Each corner
    // lies on three of them, where d is 0 but for rounding; the small negative limit allows for
    // that.
    for (int k = 0; k < 8; ++k)
        for (int p = 0; p < 6; ++p)
        {
            float d = planes[p][0] * corners[k][0] + planes[p][1] * corners[k][1] + planes[p][2] * corners[k][2] +
                      planes[p][3];
            EXPECT_GT(d, -1e-3f) << "corner " << k << " plane " << p;
        }
    // With normals of length 1 the plane values are true distances, which adding a margin in world
    // units relies on.
    for (int p = 0; p < 6; ++p)
        EXPECT_NEAR(std::sqrt(planes[p][0] * planes[p][0] + planes[p][1] * planes[p][1] + planes[p][2] * planes[p][2]),
                    1.0f, 1e-5f);

    // The direction is deliberately not of unit length: its length is the root of 10.04, about
    // 3.169, so column 2 must hold about -0.947 for y. The dot products then check that the three
    // columns are unit vectors at right angles.
    float basis[16], d[3] = {0.2f, -3.0f, 1.0f};
    BasisFromDirection(basis, d);
    float len = std::sqrt(0.04f + 9.0f + 1.0f);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(basis[4 * r + 2], d[r] / len, 1e-6f) << "column 2 is the direction";
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
        {
            float dot = 0;
            for (int r = 0; r < 3; ++r)
                dot += basis[4 * r + a] * basis[4 * r + b];
            EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-6f) << a << b;
        }
}

TEST(VisibilityGeometry, BoxTouchingAPlaneExactlyCountsAsTouching)
{
    // The half-space x <= 1: a box whose nearest corner lies on the plane.
    const float plane[4] = {-1, 0, 0, 1};
    // The plane's value is 1 - x, so the box's corner at x = 1 gives exactly 0 and still touches,
    // while 1.001 gives -0.001 and is out. The set and the single plane must agree on both.
    PlaneSet set{};
    MakeMaskedPlane(set.m_Planes[0], plane);
    set.m_Count = 1;
    SinglePlane single;
    MakeSinglePlane(single, plane);
    float lo[3] = {1, 0, 0}, hi[3] = {2, 1, 1};
    EXPECT_TRUE(BoxTouchesPlaneSet(set, LoadPoint(lo), LoadPoint(hi)));
    EXPECT_TRUE(BoxTouchesPlane(single, LoadPoint(lo), LoadPoint(hi)));
    lo[0] = 1.001f;
    EXPECT_FALSE(BoxTouchesPlaneSet(set, LoadPoint(lo), LoadPoint(hi)));
    EXPECT_FALSE(BoxTouchesPlane(single, LoadPoint(lo), LoadPoint(hi)));
    // A box is rejected only when a value is below 0, a comparison that is false for a NaN, so a
    // box with a broken coordinate is kept rather than lost.
    float nan[3] = {NAN, 0, 0};
    EXPECT_TRUE(BoxTouchesPlaneSet(set, LoadPoint(nan), LoadPoint(hi))) << "a NaN is never below 0";
    // The box at x = 1.001 that the plane has just rejected is now accepted, since an empty set
    // has nothing to reject it.
    set.m_Count = 0;
    EXPECT_TRUE(BoxTouchesPlaneSet(set, LoadPoint(lo), LoadPoint(hi))) << "no planes";
}

TEST(VisibilityGeometry, BoxOverlapsQuadThroughEachOfItsSteps)
{
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    // Each case is settled in a different way. The edge case has no quad corner in the box. The
    // pierced quad has all its edges outside, and only the box's diagonal meets it, at (0.5, 0.5,
    // 0.5). The slanted quads lie on x + y = 2.1 and 1.9: the box reaches at most 2, so the first
    // misses though its bounds overlap the box, and the second cuts the corner.
    struct Case
    {
        const char* name;
        float quad[4][3];
        bool overlaps;
    };
    const Case cases[] = {
        {"inside", {{0.2f, 0.2f, 0.5f}, {0.8f, 0.2f, 0.5f}, {0.8f, 0.8f, 0.5f}, {0.2f, 0.8f, 0.5f}}, true},
        {"far to one side", {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}}, false},
        {"an edge through the box", {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {2, 3, 3}, {-1, 3, 3}}, true},
        {"pierced by the diagonal", {{-5, -5, 0.5f}, {5, -5, 0.5f}, {5, 5, 0.5f}, {-5, 5, 0.5f}}, true},
        {"beside a corner", {{1.5f, -1, 0.5f}, {3, 0.5f, 0.5f}, {3, 3, 0.5f}, {1.5f, 3, 0.5f}}, false},
        {"a slanted plane missing the corner", {{2.1f, 0, -5}, {0, 2.1f, -5}, {0, 2.1f, 5}, {2.1f, 0, 5}}, false},
        {"a slanted plane cutting the corner", {{1.9f, 0, -5}, {0, 1.9f, -5}, {0, 1.9f, 5}, {1.9f, 0, 5}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxOverlapsQuad(lo, hi, c.quad), c.overlaps) << c.name;
}

TEST(VisibilityGeometry, PointTriangleDistanceAndDequantisation)
{
    // The point is the third argument and c the last. The nearest points are the foot inside the
    // triangle (2 squared), the corner a (2 squared) and the middle of the edge a-b (0.25 + 0.25).
    float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {0, 0, 0};
    float above[3] = {0.2f, 0.2f, 2}, beyondA[3] = {3, 0, 0}, beyondEdge[3] = {1, 1, 0};
    EXPECT_FLOAT_EQ(PointTriangleDistanceSq(a, b, above, c), 4.0f);
    EXPECT_FLOAT_EQ(PointTriangleDistanceSq(a, b, beyondA, c), 4.0f);
    EXPECT_FLOAT_EQ(PointTriangleDistanceSq(a, b, beyondEdge, c), 0.5f);
    // A triangle without area gives the largest float, so it can't win a search for the nearest
    // triangle.
    float collinear[3] = {2, 0, 0};
    EXPECT_EQ(PointTriangleDistanceSq(a, collinear, above, c), 3.4028235e38f);

    const float parentMin[3] = {-3, 0.5f, 7}, parentMax[3] = {11, 2, 100};
    // Six 16-bit fractions, high half first: min x, min y, min z, max x, max y, max z. 0 and
    // 0xFFFF must give the parent's bounds exactly.
    const uint32_t whole[3] = {0x00000000, 0x0000FFFF, 0xFFFFFFFF};
    float outMin[3], outMax[3];
    DequantiseBox(parentMin, parentMax, whole, outMin, outMax);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(outMin[i], parentMin[i]);
        EXPECT_EQ(outMax[i], parentMax[i]);
    }
    // 0x5555 is 21845, a third of 65535. Max y is the high half of the last word: 0.5 + 1.5 / 3 =
    // 1.
    const uint32_t third[3] = {0x55550000, 0x0000AAAA, 0x5555FFFF}; // x 1/3..2/3, y 0..1/3, z 0..1
    DequantiseBox(parentMin, parentMax, third, outMin, outMax);
    EXPECT_NEAR(outMin[0], -3 + 14 / 3.0f, 1e-4f);
    EXPECT_NEAR(outMax[0], -3 + 28 / 3.0f, 1e-4f);
    EXPECT_NEAR(outMax[1], 1.0f, 1e-5f);
    EXPECT_EQ(outMin[2], 7.0f);
}

TEST(VisibilityGeometry, FrustumPlaneListTestsGrowTheBoxByTheExpansionVector)
{
    // The identity clip: x, y in [-1, 1], z in [0, 1]; boxes grown by 0.1.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float planes[6][4];
    bool farFlag;
    PlanesFromClip(identity, planes, farFlag);
    auto frustum = std::make_unique<QueryFrustum>();
    frustum->Reset();
    for (int p = 0; p < 6; ++p)
    {
        MakeMaskedPlane(frustum->m_MaskedPlanes[p], planes[p]);
        frustum->m_PlaneList.m_Indices[p] = p;
    }
    frustum->m_PlaneList.m_Count = 6;
    const float margin[4] = {0.1f, 0.1f, 0.1f, 0}, boundsMin[4] = {-1, -1, 0, 0}, boundsMax[4] = {1, 1, 1, 0};
    memcpy(frustum->m_Margin, margin, sizeof(margin));
    memcpy(frustum->m_BoundsMin, boundsMin, sizeof(boundsMin));
    memcpy(frustum->m_BoundsMax, boundsMax, sizeof(boundsMax));
    // y and z stay clear of their planes even when grown by 0.1, so x alone decides each answer.
    auto box = [](float x0, float x1) {
        return std::pair{_mm_setr_ps(x0, -0.5f, 0.3f, 1), _mm_setr_ps(x1, 0.5f, 0.7f, 1)};
    };
    auto [innerMin, innerMax] = box(-0.5f, 0.5f);
    auto [edgeMin, edgeMax] = box(-0.95f, -0.5f);
    auto [nearMin, nearMax] = box(1.05f, 1.2f);
    auto [farMin, farMax] = box(1.2f, 1.3f);
    EXPECT_TRUE(BoxInsidePlaneList(*frustum, innerMin, innerMax, nullptr));
    // -0.95 - 0.1 = -1.05 lies beyond the plane.
    EXPECT_FALSE(BoxInsidePlaneList(*frustum, edgeMin, edgeMax, nullptr)) << "grown past x = -1";
    // Planes 1 and 4 are x <= 1 and z >= 0; plane 0, the one the grown box crosses, is left out.
    PlaneIndexList others{};
    others.m_Count = 2;
    others.m_Indices[0] = 1;
    others.m_Indices[1] = 4;
    EXPECT_TRUE(BoxInsidePlaneList(*frustum, edgeMin, edgeMax, &others)) << "only the listed planes";
    // 1.05 - 0.1 = 0.95 is back inside x = 1, while 1.2 - 0.1 = 1.1 is not.
    EXPECT_TRUE(BoxTouchesPlaneList(*frustum, nearMin, nearMax)) << "within the margin of x = 1";
    EXPECT_FALSE(BoxTouchesPlaneList(*frustum, farMin, farMax));
    PlaneIndexList crossing{};
    EXPECT_FALSE(PlanesCrossingBox(*frustum, innerMin, innerMax, _mm_setzero_ps(), crossing));
    // The box itself ends at -0.95, inside the plane, so it crosses only through the frustum's own
    // margin, even with a zero vector passed.
    EXPECT_TRUE(PlanesCrossingBox(*frustum, edgeMin, edgeMax, _mm_setzero_ps(), crossing));
    ASSERT_EQ(crossing.m_Count, 1u);
    EXPECT_EQ(crossing.m_Indices[0], 0) << "the plane x >= -1";

    // Bounds of a box through a quarter turn about z and a shift.
    const float turn[16] = {0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float lo[3] = {1, 2, 3}, hi[3] = {2, 4, 6};
    float outMin[3], outMax[3];
    // The turn gives x' = 5 - y and y' = x. The minus sign swaps the ends: min x' = 5 - 4 = 1
    // comes from the box's largest y.
    TransformBoxBounds(outMin, outMax, turn, lo, hi);
    EXPECT_FLOAT_EQ(outMin[0], 1.0f);
    EXPECT_FLOAT_EQ(outMax[0], 3.0f);
    EXPECT_FLOAT_EQ(outMin[1], 1.0f);
    EXPECT_FLOAT_EQ(outMax[1], 2.0f);
    EXPECT_FLOAT_EQ(outMax[2], 6.0f);
}

TEST(VisibilityGeometry, PortalRectanglesDequantiseAndGrowByTheMargin)
{
    // Axis x at 1/3 of 0..30; y and z from 1/3 to 2/3 of 0..15; margin 0.5.
    const float tileMin[3] = {0, 0, 0}, tileMax[3] = {30, 15, 15};
    // The top two bits of the first word are the axis and the low half of the second is the
    // plane's position. The last two words hold the in-plane ranges, min in the high half and max
    // in the low.
    const uint32_t portal[4] = {0, 0x5555, 0x5555AAAA, 0x5555AAAA};
    PortalQuad quad;
    DequantisePortal(tileMin, tileMax, 0.5f, portal, quad);
    EXPECT_NEAR(quad.m_Plane, 10.0f, 1e-4f);
    // The margin widens the in-plane ranges, 5 .. 10 to 4.5 .. 10.5, but leaves the plane at 10.
    // Corners 0 and 1 are diagonal, as are 2 and 3, so the order doesn't run round the outline.
    const float expected[4][3] = {{10, 4.5f, 4.5f}, {10, 10.5f, 10.5f}, {10, 4.5f, 10.5f}, {10, 10.5f, 4.5f}};
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(quad.m_Corners[k][a], expected[k][a], 1e-4f) << k << "," << a;
    // Axis z: the in-plane axes are x then y.
    const uint32_t zPortal[4] = {2u << 30, 0xFFFF, 0x0000FFFF, 0x00008000};
    DequantisePortal(tileMin, tileMax, 0.0f, zPortal, quad);
    EXPECT_EQ(quad.m_Plane, 15.0f);
    EXPECT_EQ(quad.m_Corners[1][0], 30.0f);
    EXPECT_NEAR(quad.m_Corners[1][1], 7.5f, 1e-3f);
}
