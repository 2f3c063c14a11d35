// Debug drawing through a recording sink: the depth buffer's runs and walls,
// the frustum, spheres and boxes; nothing at all without a sink.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Camera/Visibility/Tests/VisibilityTestBlocks.h"
#include "Runtime/Camera/Visibility/VisibilityDebug.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"

using namespace visibility_test;

namespace
{
using Point = std::array<float, 3>;

// Copies the points and colours it is handed, in call order, so a test can still read them after
// the drawing call has returned. Entry i of m_Quads and m_Colours belongs to the same quad.
class RecordingSink : public DebugSink
{
public:
    void DrawLine(const float a[3], const float b[3], const float*) override
    {
        m_Lines.push_back({Point{a[0], a[1], a[2]}, Point{b[0], b[1], b[2]}});
    }
    void DrawBox(const float*, const float*, const float*) override { ++m_Boxes; }
    void DrawQuad(const float p0[3], const float p1[3], const float p2[3], const float p3[3], const float c[4]) override
    {
        m_Quads.push_back({Point{p0[0], p0[1], p0[2]}, Point{p1[0], p1[1], p1[2]}, Point{p2[0], p2[1], p2[2]},
                           Point{p3[0], p3[1], p3[2]}});
        m_Colours.push_back({c[0], c[1], c[2], c[3]});
    }
    void ReportStatistic(const char*, int32_t) override { ++m_Statistics; }
    std::vector<std::array<Point, 2>> m_Lines;
    std::vector<std::array<Point, 4>> m_Quads;
    std::vector<std::array<float, 4>> m_Colours;
    int m_Boxes = 0, m_Statistics = 0;
};

// Holds the depth buffer's bytes inline and keeps pointers to them, m_Samples among them, so a
// fixture must stay where it was built. Making it on the heap keeps the 64 KB that 128 x 128 float
// samples take off the stack.
struct DebugFixture
{
    QueryBuffer m_Query;
    alignas(16) uint8_t m_DepthBytes[kOcclusionDepthBufferBytes];
    void* m_Handle;
    OcclusionDepthBuffer* m_Depth;
    DebugFixture()
    {
        m_Handle = ConstructOcclusionQuery(m_Query.Handle(), nullptr);
        m_Depth = GetOcclusionDepthBuffer(ConstructOcclusionDepthBuffer(m_DepthBytes));
        m_Depth->m_Samples = m_Depth->m_SampleStorage;
        for (float& s : m_Depth->m_SampleStorage)
            s = 0.5f;
    }
};
} // namespace

TEST(VisibilityDebug, ConstantDepthDrawsRowsOfSixteenColumnRunsAndBorderWalls)
{
    auto fixture = std::make_unique<DebugFixture>();
    RecordingSink sink;
    SetQueryDebugSink(fixture->m_Handle, &sink);
    QueryContext context;
    context.Begin(GetOcclusionQuery(fixture->m_Handle), 0);
    DrawDepthBuffer(*fixture->m_Depth, context); // the identity clip: points come back in clip space
    context.End();

    int runs = 0, shortRuns = 0, walls = 0;
    for (size_t i = 0; i < sink.m_Quads.size(); ++i)
    {
        const auto& q = sink.m_Quads[i];
        // With the identity clip a depth of 0.5 comes back exactly, so == can tell the runs, flat
        // at that depth, from the walls, which go down to 0.
        bool flat = q[0][2] == 0.5f && q[1][2] == 0.5f && q[2][2] == 0.5f && q[3][2] == 0.5f;
        if (!flat)
        {
            ++walls;
            EXPECT_EQ(q[2][2], 0.0f) << "walls go down to depth 0";
            continue;
        }
        ++runs;
        // Pixel x lies at x / 64 - 1 in clip space, so a difference times 64 is a width in pixels:
        // 0.25 is 16 columns.
        float width = (q[1][0] - q[0][0]) * 64.0f;
        EXPECT_NEAR((q[3][1] - q[0][1]) * 64.0f, 1.0f, 1e-4f) << "a row pair";
        if (std::fabs(width - 16.0f) < 1e-3f)
            continue;
        // Quads join sample positions, and 128 samples span 127 steps: runs start at columns 0, 16
        // .. 112, and the last goes from 112 to 127.
        ++shortRuns;
        EXPECT_NEAR(width, 15.0f, 1e-3f) << "the last run of a row ends at column 127";
        EXPECT_NEAR(q[1][0], 127.0f / 64.0f - 1.0f, 1e-5f);
    }
    EXPECT_EQ(runs, 127 * 8);
    EXPECT_EQ(shortRuns, 127);
    EXPECT_EQ(walls, 127 + 127 + 8 + 8) << "first and last column of every row, runs of rows 0 and 127";
}

TEST(VisibilityDebug, RunsBreakWhereEitherRowChanges)
{
    auto fixture = std::make_unique<DebugFixture>();
    fixture->m_Depth->m_SampleStorage[DepthSampleIndex(5, 11)] = 0.25f; // the second row of pair 10
    RecordingSink sink;
    SetQueryDebugSink(fixture->m_Handle, &sink);
    QueryContext context;
    context.Begin(GetOcclusionQuery(fixture->m_Handle), 0);
    DrawDepthBuffer(*fixture->m_Depth, context);
    context.End();
    std::vector<float> starts10, starts11;
    // A wall is at depth 0 at corner 2, so equal, nonzero depths at the opposite corners 0 and 2
    // pick out the runs.
    for (const auto& q : sink.m_Quads)
        if (q[0][2] == q[2][2] && q[0][2] != 0.0f)
        {
            // The way back from clip space to pixels: y = -0.84375 gives (-0.84375 + 1) x 64 = row
            // 10. Starts from column 32 on are dropped, which ends the lists before 37 and 38.
            float row = (q[0][1] + 1.0f) * 64.0f, start = (q[0][0] + 1.0f) * 64.0f;
            if (std::fabs(row - 10) < 1e-3f && start < 32)
                starts10.push_back(std::round(start));
            if (std::fabs(row - 11) < 1e-3f && start < 32)
                starts11.push_back(std::round(start));
        }
    // Pair 10 gets no new run at column 6, where row 11 goes back to 0.5; in pair 11 the same step
    // does start one.
    EXPECT_EQ(starts10, (std::vector<float>{0, 5, 21})) << "pair (10, 11): run 0-5, then 16 columns from 5";
    EXPECT_EQ(starts11, (std::vector<float>{0, 5, 6, 22})) << "pair (11, 12): column 5 alone";
}

TEST(VisibilityDebug, NothingWithoutASinkOrSamplesAndTheShapesLieWhereAsked)
{
    auto fixture = std::make_unique<DebugFixture>();
    QueryContext context;
    context.Begin(GetOcclusionQuery(fixture->m_Handle), 0x400);
    context.Count(kStatCellsProcessed);
    DrawDepthBuffer(*fixture->m_Depth, context);
    QueryFrustum frustum;
    frustum.Reset();
    DrawQueryFrustum(context, frustum);
    context.End(); // no sink: nothing to report to, nothing drawn, no crash

    RecordingSink sink;
    SetQueryDebugSink(fixture->m_Handle, &sink);
    context.Begin(GetOcclusionQuery(fixture->m_Handle), 0);
    fixture->m_Depth->m_Samples = nullptr;
    DrawDepthBuffer(*fixture->m_Depth, context);
    EXPECT_TRUE(sink.m_Quads.empty()) << "a buffer without samples";
    context.End();

    // An orthographic frustum: the near rectangle at z = 0, then with far
    // corners the far rectangle and the four edges.
    float planes[6][4];
    bool farFlag;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    PlanesFromClip(identity, planes, farFlag);
    // PlanesFromClip and m_Planes number the planes differently. Entry p is the PlanesFromClip
    // index that goes into m_Planes[p]: m_Planes[2], the right plane, comes from planes[1].
    const int order[6] = {4, 5, 1, 0, 3, 2}; // near, far, right, left, top, bottom
    for (int p = 0; p < 6; ++p)
        memcpy(frustum.m_Planes[p], planes[order[p]], sizeof(planes[0]));
    frustum.m_NearFarDistance = 1.0f;
    // This draws after End and still expects its lines in the sink, so End has to leave the
    // context's sink in place.
    DrawQueryFrustum(context, frustum);
    // Four near edges, four far edges and four joining them. ASSERT stops the test on a shorter
    // list, before the indexing below reads past its end.
    ASSERT_EQ(sink.m_Lines.size(), 12u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sink.m_Lines[size_t(i)][0][2], 0.0f);
    EXPECT_EQ(sink.m_Lines[4][0][2], 1.0f);

    sink.m_Lines.clear();
    const float centre[3] = {1, 2, 3}, colour[4] = {1, 0, 0, 1};
    DrawWireSphere(sink, centre, 2.0f, colour);
    EXPECT_EQ(sink.m_Lines.size(), 32u * 16u * 4u);
    for (const auto& line : sink.m_Lines)
        for (const Point& p : line)
            ASSERT_NEAR(std::sqrt((p[0] - 1) * (p[0] - 1) + (p[1] - 2) * (p[1] - 2) + (p[2] - 3) * (p[2] - 3)), 2.0f,
                        1e-5f);

    sink.m_Lines.clear();
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 2, 3};
    DrawHatchedBox(sink, lo, hi, colour, false);
    EXPECT_EQ(sink.m_Boxes, 1);
    EXPECT_TRUE(sink.m_Lines.empty());
    DrawHatchedBox(sink, lo, hi, colour, true);
    EXPECT_GT(sink.m_Lines.size(), 6u * 4u);
    for (const auto& line : sink.m_Lines)
        for (const Point& p : line)
        {
            // A point passes when at least one coordinate equals lo or hi on its axis; one in the
            // middle of the box, such as (0.5, 1, 1.5), fails.
            bool onFace = false;
            for (int a = 0; a < 3; ++a)
                onFace = onFace || std::fabs(p[size_t(a)] - lo[a]) < 1e-5f || std::fabs(p[size_t(a)] - hi[a]) < 1e-5f;
            ASSERT_TRUE(onFace) << "hatch lines lie on the box's faces";
        }
}
