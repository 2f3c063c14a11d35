// Boxes tested against a depth buffer typed by hand: a camera at the origin
// looking along +z (90 degrees, near 1, far 100) and samples set pixel by
// pixel.

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/Visibility/QueryFrustum.h"
#include "Runtime/Camera/Visibility/ScreenProjection.h"
#include "Runtime/Camera/Visibility/Tests/TestCamera.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"
#include "Runtime/Camera/Visibility/VisibilityQuery.h"

using namespace visibility_test;

namespace
{
struct DepthFixture
{
    std::vector<uint8_t> m_Bytes = std::vector<uint8_t>(kOcclusionDepthBufferBytes);
    void* m_Handle = ConstructOcclusionDepthBuffer(m_Bytes.data());
    alignas(16) uint8_t m_CameraBytes[kOcclusionCameraBytes];

    explicit DepthFixture(float fill)
    {
        void* camera = ConstructOcclusionCamera(m_CameraBytes);
        const float eye[3] = {0, 0, 0}, target[3] = {0, 0, 1};
        TestCamera view = TestCamera::LookAt(eye, target, 90.0f, 1.0f, 100.0f);
        SetCameraMatrix(camera, view.m_ColumnMajor, view.m_Position, 1, 0);
        OcclusionDepthBuffer& depth = Buffer();
        depth.m_Frustum.Setup(*GetOcclusionCamera(camera), 0.0f, 0, 1);
        depth.m_Samples = depth.m_SampleStorage;
        depth.m_Valid = 1;
        for (float& s : depth.m_SampleStorage)
            s = fill;
    }
    OcclusionDepthBuffer& Buffer() { return *GetOcclusionDepthBuffer(m_Handle); }
    void Set(uint32_t x, uint32_t y, float d) { Buffer().m_Samples[DepthSampleIndex(x, y)] = d; }
    int32_t Test(const float lo[3], const float hi[3], int32_t flags = 0)
    {
        return TestBoundsVisibility(m_Handle, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], flags);
    }
    // z / w of a point through the view state's rows, as the test reads it.
    float DepthAt(const float p[3])
    {
        const float* r2 = Buffer().m_Frustum.m_Rows[2];
        const float* r3 = Buffer().m_Frustum.m_Rows[3];
        float z = r2[0] * p[0] + r2[1] * p[1] + r2[2] * p[2] + r2[3];
        float w = r3[0] * p[0] + r3[1] * p[1] + r3[2] * p[2] + r3[3];
        return z / w;
    }
};

// 5 to 6 ahead: pixels 57 .. 70 on both axes (ndc +-0.1), nearest depth
// 100 x 4 / (5 x 99) at the face z = 5.
const float kAheadMin[3] = {-0.5f, -0.5f, 5}, kAheadMax[3] = {0.5f, 0.5f, 6};
} // namespace

TEST(VisibilityBounds, BoxCrossingTheNearPlaneIsVisibleUnread)
{
    DepthFixture depth(0.0f);
    const float lo[3] = {-0.5f, -0.5f, 0.5f}, hi[3] = {0.5f, 0.5f, 2};
    EXPECT_EQ(depth.Test(lo, hi), kBoundsVisible);
    // Behind the camera: the frustum rejects it first.
    const float behindLo[3] = {-0.5f, -0.5f, -6}, behindHi[3] = {0.5f, 0.5f, -5};
    EXPECT_EQ(depth.Test(behindLo, behindHi), kBoundsHidden);
}

TEST(VisibilityBounds, SamplesOfZeroOnlyHide)
{
    DepthFixture depth(0.0f);
    EXPECT_EQ(depth.Test(kAheadMin, kAheadMax), kBoundsHidden);
    depth.Set(56, 64, 1.0f);
    depth.Set(71, 64, 1.0f);
    EXPECT_EQ(depth.Test(kAheadMin, kAheadMax), kBoundsHidden) << "seen pixels beside its rectangle";
    const float nearest[3] = {0, 0, 5};
    float d = depth.DepthAt(nearest);
    EXPECT_NEAR(d, 400.0f / 495.0f, 1e-5f);
    depth.Set(70, 57, d);
    EXPECT_EQ(depth.Test(kAheadMin, kAheadMax), kBoundsVisible) << "one pixel seen exactly as deep as the box";
    depth.Set(70, 57, std::nextafter(d, 0.0f));
    EXPECT_EQ(depth.Test(kAheadMin, kAheadMax), kBoundsHidden);
}

TEST(VisibilityBounds, FlagsOneAnswerThreeOnlyWhenEveryPixelReaches)
{
    DepthFixture depth(1.0f);
    EXPECT_EQ(depth.Test(kAheadMin, kAheadMax, 1), kBoundsUnoccluded);
    EXPECT_EQ(depth.Test(kAheadMin, kAheadMax, 0), kBoundsVisible);
    depth.Set(60, 66, 0.5f);
    EXPECT_EQ(depth.Test(kAheadMin, kAheadMax, 1), kBoundsVisible) << "one nearer sample";
    // Partly beyond the right-hand plane (x = z): visible at most.
    DepthFixture clear(1.0f);
    const float edgeLo[3] = {3, -0.5f, 5}, edgeHi[3] = {8, 0.5f, 6};
    EXPECT_EQ(clear.Test(edgeLo, edgeHi, 1), kBoundsVisible);
}

TEST(VisibilityBounds, BufferWithoutSamplesAnswersByTheFrustum)
{
    DepthFixture depth(0.0f);
    depth.Buffer().m_Samples = nullptr;
    EXPECT_EQ(depth.Test(kAheadMin, kAheadMax), kBoundsVisible);
    const float farLo[3] = {-0.5f, -0.5f, 150}, farHi[3] = {0.5f, 0.5f, 160};
    EXPECT_EQ(depth.Test(farLo, farHi), kBoundsHidden) << "beyond the far plane";
}

TEST(VisibilityBounds, HugeBoxIsClampedToTheScreen)
{
    DepthFixture depth(0.0f);
    const float hugeLo[3] = {-1e30f, -1e30f, 5}, hugeHi[3] = {1e30f, 1e30f, 6};
    depth.Set(0, 0, 1.0f);
    EXPECT_EQ(depth.Test(hugeLo, hugeHi), kBoundsVisible) << "its rectangle is the whole screen";
    depth.Set(0, 0, 0.0f);
    depth.Set(127, 127, 1.0f);
    EXPECT_EQ(depth.Test(hugeLo, hugeHi), kBoundsVisible);
}

// The rectangle reads against the same question asked pixel by pixel: seeded
// rectangles (off screen, inside one tile, across tiles) over seeded samples
// with a few equal to d and a few that are not numbers, which reach nothing.
TEST(VisibilityBounds, RectangleReadsAgreeWithAPixelByPixelReading)
{
    DepthFixture depth(0.0f);
    OcclusionDepthBuffer& buffer = depth.Buffer();
    std::mt19937 random(166);
    std::uniform_int_distribution<int32_t> coordinate(-6, 134), size(0, 9);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float d = 0.5f;
    for (int trial = 0; trial < 100; ++trial)
    {
        for (uint32_t y = 0; y < 128; ++y)
            for (uint32_t x = 0; x < 128; ++x)
            {
                float u = unit(random);
                // Mostly short of d, so that the reads walk several tiles.
                float s = u < 0.9f ? 0.4f * u : (u < 0.95f ? d : (u < 0.97f ? std::nanf("") : 1.0f));
                if (trial % 4 == 3)
                    s = u < 0.99f ? 1.0f : (u < 0.995f ? 0.25f : std::nanf("")); // for the all-pixels read
                depth.Set(x, y, s);
            }
        for (int r = 0; r < 50; ++r)
        {
            int32_t x0 = coordinate(random), y0 = coordinate(random);
            int32_t x1 = x0 + (r % 5 == 0 ? 8 * size(random) : size(random));
            int32_t y1 = y0 + (r % 5 == 0 ? 8 * size(random) : size(random));
            bool any = false, all = true, empty = true;
            for (int32_t y = std::max(y0, 0); y < std::min(y1, 128); ++y)
                for (int32_t x = std::max(x0, 0); x < std::min(x1, 128); ++x)
                {
                    bool reaches = buffer.m_Samples[DepthSampleIndex(uint32_t(x), uint32_t(y))] >= d;
                    any = any || reaches;
                    all = all && reaches;
                    empty = false;
                }
            ASSERT_EQ(buffer.AnyPixelReaches(x0, y0, x1, y1, d), any)
                << "trial " << trial << ": " << x0 << "," << y0 << " .. " << x1 << "," << y1;
            ASSERT_EQ(buffer.AllPixelsReach(x0, y0, x1, y1, d), all && !empty)
                << "trial " << trial << ": " << x0 << "," << y0 << " .. " << x1 << "," << y1;
        }
    }
}

// One reaching sample, put at every pixel in and around every rectangle of
// up to 9 x 9 pixels at every offset within a tile: the rectangle's read
// sees it exactly when it lies inside, whichever tiles the rectangle spans.
TEST(VisibilityBounds, EachPixelInsideARectangleIsReadAndNoneBesideIt)
{
    DepthFixture depth(0.25f);
    const OcclusionDepthBuffer& buffer = depth.Buffer();
    const float d = 0.5f;
    for (int32_t x0 = 60; x0 < 64; ++x0)
        for (int32_t y0 = 60; y0 < 64; ++y0)
            for (int32_t w = 1; w <= 9; ++w)
                for (int32_t h = 1; h <= 9; ++h)
                    for (int32_t y = y0 - 1; y <= y0 + h; ++y)
                        for (int32_t x = x0 - 1; x <= x0 + w; ++x)
                        {
                            depth.Set(uint32_t(x), uint32_t(y), d);
                            const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
                            ASSERT_EQ(buffer.AnyPixelReaches(x0, y0, x0 + w, y0 + h, d), inside)
                                << x0 << "," << y0 << " .. " << x0 + w << "," << y0 + h << ": pixel " << x << "," << y;
                            depth.Set(uint32_t(x), uint32_t(y), 0.25f);
                        }
}

// The bounds test against its steps in their general forms (the plane list
// one plane at a time, the general rectangle and nearest depth) over seeded
// cameras, margins, splits and boxes (far, near, crossing the near plane,
// behind the camera, huge): each box's samples are set so that the answer
// shows its rectangle and depth exactly. A ring of far samples just outside
// the general rectangle must not make it visible; a sample equal to the
// general depth at either corner of the rectangle must, one just nearer
// must not.
TEST(VisibilityBounds, AnswersShowTheGeneralRectangleAndDepth)
{
    std::vector<uint8_t> bytes(kOcclusionDepthBufferBytes);
    void* handle = ConstructOcclusionDepthBuffer(bytes.data());
    OcclusionDepthBuffer& depth = *GetOcclusionDepthBuffer(handle);
    alignas(16) uint8_t cameraBytes[kOcclusionCameraBytes];
    void* camera = ConstructOcclusionCamera(cameraBytes);
    std::mt19937 random(72);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto sample = [&](int32_t x, int32_t y) -> float& { return depth.m_Samples[DepthSampleIndex(uint32_t(x), uint32_t(y))]; };
    int32_t tested = 0, read = 0;
    for (int view = 0; view < 24; ++view)
    {
        const float eye[3] = {40.0f * unit(random) - 20.0f, 10.0f * unit(random), 40.0f * unit(random) - 20.0f};
        const float target[3] = {eye[0] + unit(random) - 0.5f, eye[1] + 0.6f * unit(random) - 0.3f,
                                 eye[2] + unit(random) - 0.5f};
        TestCamera lens = TestCamera::LookAt(eye, target, 40.0f + 60.0f * unit(random), 0.3f, 200.0f, view % 5 == 4);
        SetCameraMatrix(camera, lens.m_ColumnMajor, lens.m_Position, 1, 0);
        const float margin = view % 3 == 1 ? 0.25f : 0.0f;
        const int32_t splits = view % 4 == 2 ? 4 : 1;
        depth.m_Frustum.Setup(*GetOcclusionCamera(camera), margin, view % splits, splits);
        depth.m_Samples = depth.m_SampleStorage;
        depth.m_Valid = 1;
        for (float& s : depth.m_SampleStorage)
            s = 0.0f;
        const QueryFrustum& f = depth.m_Frustum;
        for (int b = 0; b < 400; ++b)
        {
            const float reach = b % 4 == 0 ? 4.0f : 60.0f;
            const float size = b % 50 == 0 ? 1e6f : (b % 3 == 0 ? 8.0f * unit(random) : 0.05f + unit(random));
            // Every other box ahead of the camera, the rest around it.
            const float ahead = b % 2 == 0 ? 2.0f + 2.0f * reach * unit(random) : 0.0f;
            float lo[3], hi[3];
            for (int a = 0; a < 3; ++a)
            {
                lo[a] = eye[a] + ahead * (target[a] - eye[a]) + reach * (2.0f * unit(random) - 1.0f);
                hi[a] = lo[a] + size * unit(random);
            }
            ++tested;
            int32_t answer = TestBoundsVisibility(handle, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], 0);
            const bool touches = BoxTouchesPlaneList(f, LoadPoint(lo), LoadPoint(hi));
            if (!touches)
            {
                ASSERT_EQ(answer, kBoundsHidden) << "view " << view << " box " << b;
                continue;
            }
            float grownLo[3], grownHi[3];
            for (int a = 0; a < 3; ++a)
            {
                grownLo[a] = lo[a] - f.m_Margin[a];
                grownHi[a] = hi[a] + f.m_Margin[a];
            }
            float d;
            const PixelRect r = BoxPixelRectAndNearestDepth(f, grownLo, grownHi, kObjectRectBias, d);
            if (d == 0.0f)
            {
                ASSERT_EQ(answer, kBoundsVisible) << "view " << view << " box " << b << " reaches the near plane";
                continue;
            }
            ASSERT_EQ(answer, kBoundsHidden) << "view " << view << " box " << b << " on empty samples";
            const int32_t x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
            const int32_t x1 = std::min(r.x1, 128), y1 = std::min(r.y1, 128);
            // The ring just outside the rectangle.
            std::vector<std::pair<int32_t, int32_t>> ring;
            for (int32_t y = y0 - 1; y <= y1; ++y)
                for (int32_t x = x0 - 1; x <= x1; ++x)
                    if (x >= 0 && y >= 0 && x < 128 && y < 128 && (x < x0 || x >= x1 || y < y0 || y >= y1))
                        ring.emplace_back(x, y);
            for (const auto& p : ring)
                sample(p.first, p.second) = 1e30f;
            answer = TestBoundsVisibility(handle, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], 0);
            for (const auto& p : ring)
                sample(p.first, p.second) = 0.0f;
            ASSERT_EQ(answer, kBoundsHidden) << "view " << view << " box " << b << ": a pixel beside "
                                             << r.x0 << "," << r.y0 << " .. " << r.x1 << "," << r.y1;
            if (x0 >= x1 || y0 >= y1)
                continue;
            ++read;
            const int32_t corners[2][2] = {{x0, y0}, {x1 - 1, y1 - 1}};
            for (const auto& c : corners)
            {
                sample(c[0], c[1]) = d;
                ASSERT_EQ(TestBoundsVisibility(handle, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], 0), kBoundsVisible)
                    << "view " << view << " box " << b << " pixel " << c[0] << "," << c[1];
                sample(c[0], c[1]) = std::nextafter(d, 0.0f);
                ASSERT_EQ(TestBoundsVisibility(handle, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], 0), kBoundsHidden)
                    << "view " << view << " box " << b << " pixel " << c[0] << "," << c[1];
                sample(c[0], c[1]) = 0.0f;
            }
        }
    }
    // Many boxes reach a rectangle to read.
    EXPECT_GT(read, tested / 8);
}

// A caller that unmasks exceptions gets the same answers without a trap, and
// its masks back.
TEST(VisibilityBounds, UnmaskedExceptionsGiveTheSameAnswers)
{
    DepthFixture depth(0.0f);
    depth.Set(64, 64, 1.0f);
    const float nan = std::nanf("");
    const float boxes[][6] = {{-0.5f, -0.5f, 5, 0.5f, 0.5f, 6},      {-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 2},
                              {-0.5f, -0.5f, -6, 0.5f, 0.5f, -5},    {nan, -0.5f, 5, 0.5f, 0.5f, 6},
                              {-1e30f, -1e30f, 5, 1e30f, 1e30f, 6}, {3, 3, 5, 4, 4, 6}};
    for (const auto& b : boxes)
    {
        const int32_t masked = depth.Test(b, b + 3);
        const uint32_t saved = _mm_getcsr();
        _mm_setcsr(saved & ~0x0280u); // unmask divide-by-zero and invalid
        const int32_t unmasked = depth.Test(b, b + 3);
        const uint32_t after = _mm_getcsr();
        _mm_setcsr(saved);
        EXPECT_EQ(unmasked, masked);
        EXPECT_EQ(after, saved & ~0x0280u);
    }
}
