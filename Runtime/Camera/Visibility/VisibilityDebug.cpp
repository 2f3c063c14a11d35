/*
 * Turns spheres, boxes, query frusta and occlusion depth samples into lines, boxes and quads on a
 * DebugSink. The sphere and box functions are handed the sink, while the frustum and depth
 * functions take it from the context's query and return before any work when there is none.
 * Corners come from the shared geometry helpers, whose corner order decides how the edges are
 * joined here.
 */
#include "Runtime/Camera/Visibility/VisibilityDebug.h"

#include <cmath>

#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"

namespace
{
// 32 steps make the full turn of 2 pi and 16 steps the half turn from pole to pole.
const float kSphereStep = 0.19634955f; // pi / 16

void Lerp(const float a[3], const float b[3], float g, float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + g * (b[i] - a[i]);
}

DebugSink* SinkOf(const QueryContext& context) { return context.m_Query != nullptr ? context.m_Query->m_DebugSink : nullptr; }
} // namespace

void DrawWireSphere(DebugSink& sink, const float centre[3], float radius, const float colour[4])
{
    // t is the longitude and p the angle from the +z axis, so p = 0 gives the pole at centre z +
    // radius whatever t is.
    auto point = [&](float t, float p, float out[3]) {
        out[0] = centre[0] + radius * (std::cos(t) * std::sin(p));
        out[1] = centre[1] + radius * (std::sin(t) * std::sin(p));
        out[2] = centre[2] + radius * std::cos(p);
    };
    // Each cell draws its whole outline, so edges shared by neighbours are drawn twice; at the
    // poles one side of a cell shrinks to a point.
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 16; ++j)
        {
            float t0 = float(i) * kSphereStep, t1 = float(i + 1) * kSphereStep;
            float p0 = float(j) * kSphereStep, p1 = float(j + 1) * kSphereStep;
            float q[4][3];
            point(t0, p0, q[0]);
            point(t1, p0, q[1]);
            point(t1, p1, q[2]);
            point(t0, p1, q[3]);
            for (int k = 0; k < 4; ++k)
                sink.DrawLine(q[k], q[(k + 1) & 3], colour);
        }
}

void DrawHatchedBox(DebugSink& sink, const float boxMin[3], const float boxMax[3], const float colour[4], bool hatched)
{
    if (!hatched)
    {
        sink.DrawBox(boxMin, boxMax, colour);
        return;
    }
    for (int face = 0; face < 6; ++face)
    {
        float c[4][3];
        BoxFaceCorners(boxMin, boxMax, face, c);
        for (int k = 0; k < 4; ++k)
            sink.DrawLine(c[k], c[(k + 1) & 3], colour);
        // The first line of each pair sweeps from corner 0 toward the diagonal between corners 1
        // and 3, the second from that diagonal toward corner 2. At g = 0 the first is a point and
        // the second is the diagonal itself.
        for (float g = 0.0f; g <= 1.0f; g += 0.1f)
        {
            float a[3], b[3];
            Lerp(c[0], c[1], g, a);
            Lerp(c[0], c[3], g, b);
            sink.DrawLine(a, b, colour);
            Lerp(c[1], c[2], g, a);
            Lerp(c[3], c[2], g, b);
            sink.DrawLine(a, b, colour);
        }
    }
}

void DrawQueryFrustum(const QueryContext& context, const QueryFrustum& frustum)
{
    DebugSink* sink = SinkOf(context);
    if (sink == nullptr)
        return;
    static const float kYellow[4] = {1, 1, 0, 1};
    // Neighbours in this order differ in one bit of the corner index, so the loop follows the
    // rectangle's edges; 0, 1, 2, 3 would cross it.
    static const int kLoop[4] = {0, 1, 3, 2};
    float corners[8][3];
    for (int k = 0; k < 8; ++k)
        FrustumCorner(frustum, k, corners[k]);
    // Corners 4 to 7 lie on the second plane and are used only past this test.
    bool hasFar = frustum.m_NearFarDistance < kVisibilityFloatMax;
    for (int i = 0; i < 4; ++i)
        sink->DrawLine(corners[kLoop[i]], corners[kLoop[(i + 1) & 3]], kYellow);
    if (!hasFar)
        return;
    for (int i = 0; i < 4; ++i)
        sink->DrawLine(corners[4 + kLoop[i]], corners[4 + kLoop[(i + 1) & 3]], kYellow);
    for (int i = 0; i < 4; ++i)
        sink->DrawLine(corners[i], corners[4 + i], kYellow);
}

void DrawDepthBuffer(const OcclusionDepthBuffer& depth, const QueryContext& context)
{
    DebugSink* sink = SinkOf(context);
    if (sink == nullptr || depth.m_Samples == nullptr)
        return;
    float inverse[16];
    Invert(inverse, depth.m_Frustum.m_ClipMatrix);
    // Column 0 maps to clip x = -1, column 64 to 0 and column 127 to 0.984375; rows map to y the
    // same way.
    auto unproject = [&](int column, int row, float d, float out[3]) {
        float clip[3] = {float(column) / 64.0f - 1.0f, float(row) / 64.0f - 1.0f, d};
        TransformPoint(inverse, clip, out);
    };
    auto sample = [&](int column, int row) { return depth.m_Samples[DepthSampleIndex(uint32_t(column), uint32_t(row))]; };
    static const float kSideWall[4] = {0, 0.5f, 0, 0.5f};
    static const float kEndWall[4] = {0, 1, 0, 0.5f};
    const int kLastColumn = 127;
    // Stops at row 126 because each strip also uses the row below it.
    for (int row = 0; row < 127; ++row)
    {
        for (int start = 0; start < 128;)
        {
            float d = sample(start, row);
            int end = start + 1;
            // Equality is exact and must hold on both rows. Equal depths in columns 0 to 19 give a
            // run of 16 starting at 0 and one of 4 starting at 16.
            while (end < 128 && end - start < 16 && sample(end, row) == d && sample(end, row + 1) == d)
                ++end;
            // A run's quad reaches the next run's first column, so the surface has no gaps between
            // runs; at the border it is held to column 127.
            int last = end < kLastColumn ? end : kLastColumn;
            float q[4][3];
            unproject(start, row, d, q[0]);
            unproject(last, row, d, q[1]);
            unproject(last, row + 1, d, q[2]);
            unproject(start, row + 1, d, q[3]);
            float n[3] = {q[1][0] - q[0][0], q[1][1] - q[0][1], q[1][2] - q[0][2]};
            float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // Shade follows the angle between the run's first edge and (1, 1, 1), from 0 to 1. A
            // run starting at column 127 has no width, so its length is 0 and it keeps the middle
            // shade.
            float s = 0.5f;
            if (length != 0.0f)
                s = 0.5f + 0.5f * ((n[0] + n[1] + n[2]) / length / std::sqrt(3.0f));
            float colour[4] = {0, s, 0, 0.5f};
            sink->DrawQuad(q[0], q[1], q[2], q[3], colour);
            float w[4][3];
            if (start == 0)
            {
                unproject(0, row, d, w[0]);
                unproject(0, row + 1, d, w[1]);
                unproject(0, row + 1, 0.0f, w[2]);
                unproject(0, row, 0.0f, w[3]);
                sink->DrawQuad(w[0], w[1], w[2], w[3], kSideWall);
            }
            if (last == kLastColumn)
            {
                unproject(last, row, d, w[0]);
                unproject(last, row + 1, d, w[1]);
                unproject(last, row + 1, 0.0f, w[2]);
                unproject(last, row, 0.0f, w[3]);
                sink->DrawQuad(w[0], w[1], w[2], w[3], kSideWall);
            }
            // Row 0 closes the top edge at 0; row 126 closes the other at 127.
            if (row == 0 || row + 1 == 127)
            {
                int edge = row == 0 ? 0 : 127;
                unproject(start, edge, d, w[0]);
                unproject(last, edge, d, w[1]);
                unproject(last, edge, 0.0f, w[2]);
                unproject(start, edge, 0.0f, w[3]);
                sink->DrawQuad(w[0], w[1], w[2], w[3], kEndWall);
            }
            start = end;
        }
    }
}
