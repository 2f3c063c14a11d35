#pragma once

// Seeded convex quads for the rasteriser's tests and benchmarks, and the
// exact reference they are checked against: a pixel's square clipped
// against the quad's polygon.

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/Visibility/CoverageRegion.h"

namespace visibility_test
{
struct Vec2
{
    double x, y;
};

// The quad in pixel units: pixel x spans [x, x + 1).
inline ClipQuad ToClip(const Vec2 (&q)[4], const float (&w)[4])
{
    float x[4], y[4];
    for (int i = 0; i < 4; ++i)
    {
        x[i] = float((q[i].x / 64.0 - 1.0) * w[i]);
        y[i] = float((q[i].y / 64.0 - 1.0) * w[i]);
    }
    return ClipQuad{_mm_setr_ps(x[0], x[1], x[2], x[3]), _mm_setr_ps(y[0], y[1], y[2], y[3]),
                    _mm_setr_ps(w[0], w[1], w[2], w[3])};
}

// The area of the convex polygon clipped to the pixel's square.
inline double OverlapArea(const Vec2 (&quad)[4], int px, int py)
{
    // A pixel wholly outside one edge's line (either orientation) has none.
    double orientation = 0;
    for (int i = 0; i < 4; ++i)
        orientation += quad[i].x * quad[(i + 1) & 3].y - quad[(i + 1) & 3].x * quad[i].y;
    for (int i = 0; i < 4; ++i)
    {
        Vec2 a = quad[i], b = quad[(i + 1) & 3];
        bool outside = true;
        for (int k = 0; k < 4 && outside; ++k)
        {
            double x = px + (k & 1), y = py + (k >> 1);
            double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            outside = orientation > 0 ? cross <= 0 : cross >= 0;
        }
        if (outside)
            return 0;
    }
    std::vector<Vec2> poly(quad, quad + 4);
    auto clip = [&](auto inside, auto cross) {
        std::vector<Vec2> out;
        for (size_t i = 0; i < poly.size(); ++i)
        {
            Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia)
                out.push_back(a);
            if (ia != ib)
                out.push_back(cross(a, b));
        }
        poly = out;
    };
    auto clipX = [&](double limit, bool keepAbove) {
        clip([&](Vec2 p) { return keepAbove ? p.x >= limit : p.x <= limit; },
             [&](Vec2 a, Vec2 b) { return Vec2{limit, a.y + (b.y - a.y) * (limit - a.x) / (b.x - a.x)}; });
    };
    auto clipY = [&](double limit, bool keepAbove) {
        clip([&](Vec2 p) { return keepAbove ? p.y >= limit : p.y <= limit; },
             [&](Vec2 a, Vec2 b) { return Vec2{a.x + (b.x - a.x) * (limit - a.y) / (b.y - a.y), limit}; });
    };
    clipX(px, true);
    clipX(px + 1, false);
    clipY(py, true);
    clipY(py + 1, false);
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i)
        area += poly[i].x * poly[(i + 1) % poly.size()].y - poly[(i + 1) % poly.size()].x * poly[i].y;
    return std::fabs(area) / 2;
}

struct SeededQuad
{
    Vec2 m_Corners[4]; // pixel units
    float m_W[4];
    bool m_CounterClockwise;
    ClipQuad m_Clip;
};

// A convex quad on a circle of radius 2 to 72 pixels about a point of
// (-20, 148) squared, its corners 60 to 120 degrees apart, each vertex at its
// own w from 0.5 to 3.
inline SeededQuad NextSeededQuad(std::mt19937& random, bool counterClockwise)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double pi = 3.14159265358979;
    double gaps[4];
    do
    {
        for (int g = 0; g < 3; ++g)
            gaps[g] = pi / 3 + unit(random) * pi / 3;
        gaps[3] = 2 * pi - gaps[0] - gaps[1] - gaps[2];
    } while (gaps[3] < pi / 3 || gaps[3] > 2 * pi / 3);
    double radius = 2 + unit(random) * 70, cx = -20 + unit(random) * 168, cy = -20 + unit(random) * 168;
    double angle = unit(random) * 2 * pi;
    SeededQuad q;
    q.m_CounterClockwise = counterClockwise;
    for (int v = 0; v < 4; ++v)
    {
        q.m_Corners[v] = Vec2{cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
        angle += counterClockwise ? gaps[v] : -gaps[v];
        q.m_W[v] = float(0.5 + 2.5 * unit(random));
    }
    q.m_Clip = ToClip(q.m_Corners, q.m_W);
    return q;
}
} // namespace visibility_test
