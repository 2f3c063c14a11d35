// Pixel rectangles and depths of boxes and quads: the cut at the near plane,
// clamping of bounds that are huge or not numbers, and the four-wide path
// against the general one.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Camera/Visibility/ScreenProjection.h"
#include "Runtime/Camera/Visibility/Tests/TestCamera.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"

using namespace visibility_test;

namespace
{
// A camera at the origin looking along +z, 90 degrees, near 1, far 100.
QueryFrustum ForwardFrustum()
{
    alignas(16) uint8_t bytes[kOcclusionCameraBytes];
    void* camera = ConstructOcclusionCamera(bytes);
    const float eye[3] = {0, 0, 0}, target[3] = {0, 0, 1};
    TestCamera view = TestCamera::LookAt(eye, target, 90.0f, 1.0f, 100.0f);
    SetCameraMatrix(camera, view.m_ColumnMajor, view.m_Position, 1, 0);
    QueryFrustum frustum;
    frustum.Setup(*GetOcclusionCamera(camera), 0.0f, 0, 1);
    return frustum;
}

// A camera somewhere in a 10-unit cube looking any way, mirrored on odd
// indices, through split index % 5 of 5.
QueryFrustum RandomFrustum(std::mt19937& random, int index, float eye[3])
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    alignas(16) uint8_t bytes[kOcclusionCameraBytes];
    void* camera = ConstructOcclusionCamera(bytes);
    for (int a = 0; a < 3; ++a)
        eye[a] = unit(random) * 10;
    const float target[3] = {eye[0] + unit(random) - 0.5f, eye[1] + unit(random) - 0.5f, eye[2] + unit(random) - 0.5f};
    TestCamera view = TestCamera::LookAt(eye, target, 40.0f + 80.0f * unit(random), 0.1f, 200.0f, index & 1);
    SetCameraMatrix(camera, view.m_ColumnMajor, view.m_Position, 1, 0);
    QueryFrustum frustum;
    frustum.Setup(*GetOcclusionCamera(camera), 0.0f, index % 5, 5);
    return frustum;
}
} // namespace

TEST(ScreenProjection, BoxIsCutAtTheNearPlane)
{
    QueryFrustum f = ForwardFrustum();
    // Wholly behind the near plane: no rectangle.
    const float behindLo[3] = {-1, -1, 0.2f}, behindHi[3] = {1, 1, 0.8f};
    EXPECT_TRUE(IsEmptyRect(BoxPixelRect(f, behindLo, behindHi, kObjectRectBias)));
    // From behind the camera to 2 ahead, x 1..2: only the part at z >= 1
    // counts, x / z from 0.5 to 2 (clamped at the screen's edge, 128).
    const float crossingLo[3] = {1, -0.1f, -5}, crossingHi[3] = {2, 0.1f, 2};
    PixelRect r = BoxPixelRect(f, crossingLo, crossingHi, kObjectRectBias);
    EXPECT_EQ(r.x0, 96);
    EXPECT_EQ(r.x1, 128);
    EXPECT_EQ(NearestBoxDepth(f, crossingLo, crossingHi), 0.0f) << "it reaches the near plane";
    float d = -1.0f;
    PixelRect both = BoxPixelRectAndNearestDepth(f, crossingLo, crossingHi, kObjectRectBias, d);
    EXPECT_EQ(both.x0, r.x0);
    EXPECT_EQ(both.x1, r.x1);
    EXPECT_EQ(d, 0.0f);
}

TEST(ScreenProjection, BoundsThatAreNotNumbersWidenToTheScreen)
{
    QueryFrustum f = ForwardFrustum();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float lo[3] = {nan, -0.5f, 5}, hi[3] = {0.5f, 0.5f, 6};
    PixelRect r = BoxPixelRect(f, lo, hi, kObjectRectBias);
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.x1, 128);
    EXPECT_EQ(FarthestBoxDepth(f, lo, hi), 1.0f);
    const float hugeLo[3] = {-1e35f, -1e35f, 5}, hugeHi[3] = {1e35f, 1e35f, 6};
    PixelRect h = BoxPixelRect(f, hugeLo, hugeHi, kPortalRectBias);
    EXPECT_EQ(h.x0, 0);
    EXPECT_EQ(h.y0, 0);
    EXPECT_EQ(h.x1, 128);
    EXPECT_EQ(h.y1, 128);
}

TEST(ScreenProjection, FourWidePathAgreesWithTheGeneralOne)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int32_t boxes = 0;
    for (int cameraIndex = 0; cameraIndex < 8; ++cameraIndex)
    {
        float eye[3];
        QueryFrustum f = RandomFrustum(random, cameraIndex, eye);
        for (int i = 0; i < 4000; ++i)
        {
            float lo[3], hi[3];
            for (int a = 0; a < 3; ++a)
            {
                lo[a] = eye[a] - 30.0f + 60.0f * unit(random);
                hi[a] = lo[a] + 6.0f * unit(random);
            }
            for (uint32_t bias : {kObjectRectBias, kPortalRectBias})
            {
                PixelRect general = BoxPixelRect(f, lo, hi, bias);
                float d = -1.0f;
                PixelRect fast = BoxPixelRectAndNearestDepth(f, lo, hi, bias, d);
                ASSERT_EQ(d, NearestBoxDepth(f, lo, hi));
                if (IsEmptyRect(general))
                {
                    ASSERT_TRUE(IsEmptyRect(fast));
                    continue;
                }
                // The same pixels: one dropped could hide an object.
                ASSERT_EQ(fast.x0, general.x0);
                ASSERT_EQ(fast.y0, general.y0);
                ASSERT_EQ(fast.x1, general.x1);
                ASSERT_EQ(fast.y1, general.y1);
                ++boxes;
            }
        }
    }
    EXPECT_GT(boxes, 2000);
}

TEST(ScreenProjection, QuadFastPathGivesTheGeneralPixels)
{
    // Portal quads wholly in front take the four-wide path; it must give the
    // general cut's pixels exactly, since a portal one pixel short hides what
    // lies behind it. Some corners lie far off screen or behind the camera.
    const uint8_t edges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int32_t fast = 0, quads = 0;
    for (int cameraIndex = 0; cameraIndex < 6; ++cameraIndex)
    {
        float eye[3];
        QueryFrustum f = RandomFrustum(random, cameraIndex, eye);
        for (int i = 0; i < 3000; ++i)
        {
            // A parallelogram from a corner and two edge vectors.
            float corners[4][3];
            const float spread = i % 10 == 0 ? 2000.0f : 20.0f;
            for (int a = 0; a < 3; ++a)
            {
                const float origin = eye[a] - spread + 2.0f * spread * unit(random);
                const float u = 8.0f * unit(random) - 4.0f, v = 8.0f * unit(random) - 4.0f;
                corners[0][a] = origin;
                corners[1][a] = origin + u;
                corners[2][a] = origin + u + v;
                corners[3][a] = origin + v;
            }
            ClipVertex clip[4];
            bool allInFront = true;
            for (int k = 0; k < 4; ++k)
            {
                clip[k] = ToClip(f, corners[k]);
                allInFront = allInFront && clip[k].z >= 0.0f && clip[k].w > 1e-20f;
            }
            float lo[2], hi[2];
            bool generalBehind = false;
            PixelRect general{0, 0, 0, 0};
            if (VisibleNdcBounds(clip, 4, edges, 4, lo, hi, generalBehind))
                general = PixelRectFromNdc(f, lo, hi, 63.5f, 65.5f);
            bool behind = !generalBehind;
            PixelRect r = QuadPixelRect(f, clip, behind);
            ASSERT_EQ(behind, generalBehind);
            ASSERT_EQ(r.x0, general.x0);
            ASSERT_EQ(r.y0, general.y0);
            ASSERT_EQ(r.x1, general.x1);
            ASSERT_EQ(r.y1, general.y1);
            fast += allInFront;
            ++quads;
        }
    }
    EXPECT_GT(fast, quads / 10) << "the four-wide path is taken";
    EXPECT_LT(fast, quads) << "and so is the general one";
}
