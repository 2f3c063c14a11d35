/*
 * Turns the alpha of a texture rectangle into outline paths, a triangle mesh and a tight
 * rectangle. GenerateSpriteGeometry copies the pixels into a block and drives a
 * SpriteOutlineGenerator, whose BuildGrids marks pixel corners as bits and whose TraceNextContour
 * consumes those bits one contour at a time. GenerateSpriteContours reduces, inflates and measures
 * the contours in a first pass and simplifies, clips and rounds them in a second, because
 * automatic detail needs totals over the stored contours. TriangulateContours and the path output
 * read the stored contours, so they have to run after it.
 */
#include "Runtime/Meshes/Sprites/SpriteOutline.h"

#include <GL/glu.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Meshes/Sprites/Polygon2D.h"
#include "Runtime/Textures/Texture2D.h"

// Notes on the pipeline.
//
// Tracing walks the corner grid with a fixed neighbour order starting one
// step past the direction it came from, so each boundary is followed with
// the region on one side; the signed area tells the orientation, and outer
// contours are made counter-clockwise (positive) and holes clockwise, which
// makes "move along the normal" grow the opaque area for both. A traced
// region is removed from the working grid by toggling row spans against the
// column of its first point, which empties the region and turns the holes
// inside it into set bits of their own; those are then traced as holes.
// The first set bit of the working grid never moves backwards (every toggle
// lies on the first point's row to its right, or on later rows), so the scan
// resumes where the last one stopped.
//
// Three guards the plain pipeline lacks: a rect starting below or left of
// the texture is clamped there as on the high sides, so the copy never reads
// outside the pixels; tracing stops after at most the grid's point count of
// steps, so a malformed grid cannot loop; and the simplification keeps a cap
// on the segment tests it spends on one contour, after which the contour
// keeps the points it has, so a large noisy sprite stays fast. An empty mask
// is not grown (the growth's "far" distance w + h would otherwise count as
// near for blocks smaller than the extrusion).

namespace
{
constexpr float kEpsilon = 0.00001f;
constexpr float kCollinearDistance = 0.0001f;
constexpr float kMergeDistance = 0.00001f;
// In square pixels, and the test against it is strict: a traced block of 2 by 2 pixels has area 4
// and is kept, a strip of 1 by 3 has area 3 and is dropped.
constexpr float kMinContourArea = 4.0f;
// Serves twice: as the lowest vertex budget, and as the contour size below which no vertex is
// removed.
constexpr int kMinBudget = 5;
// Segment tests one contour's simplification may spend (the cap above).
constexpr uint64_t kMaxSegmentTests = uint64_t(1) << 27;

// Neighbours in circular order, 45 degrees apart. The order carries meaning: adding 1 modulo 8
// turns by one neighbour, and the code values 1 and 5 tested in RemoveTracedRegion depend on it.
const int kSteps[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

int Sign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

// The index of the step from q back to p, advanced by one; -1 for p = q.
int DirectionCode(float px, float py, float qx, float qy)
{
    // Only the signs count, so the points need not be adjacent. For p = (3, 7) and q = (4, 7) the
    // signs are (-1, 0), which is entry 0, so the result is 1: a move to the right. A move to the
    // left gives 5.
    const int dx = Sign(px - qx), dy = Sign(py - qy);
    if (dx == 0 && dy == 0)
        return -1;
    for (int k = 0; k < 8; ++k)
        if (kSteps[k][0] == dx && kSteps[k][1] == dy)
            return (k + 1) % 8;
    return -1;
}

int DirectionCode(const OutlinePoint& p, const OutlinePoint& q)
{
    return DirectionCode(p.x, p.y, q.x, q.y);
}

// Measures closeness in representable floats, so the tolerance scales with the values. Ten steps
// near 1 are about a millionth; ten steps near 0 are so small that in effect only zero itself
// passes.
bool AlmostEqualUlps(float a, float b, int maxUlps)
{
    if (a == b)
        return true;
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Float bits are sign and magnitude, so negative values would sort backwards as integers. The
    // mapping makes the order continuous through zero: -0.0 becomes 0 and the smallest negative
    // value becomes -1.
    if (ia < 0)
        ia = int32_t(0x80000000u - uint32_t(ia));
    if (ib < 0)
        ib = int32_t(0x80000000u - uint32_t(ib));
    // The difference is taken in 64 bits because two values of opposite sign can lie further apart
    // than 32 bits hold.
    return std::abs(int64_t(ia) - int64_t(ib)) <= maxUlps;
}

// A vector no longer than kEpsilon gives zero instead of a division by almost nothing. A point
// whose normal comes out as zero is then simply not moved by the inflation.
Vector2f NormalizeOrZero(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    if (length <= kEpsilon)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(x / length, y / length);
}

float Cross(const Vector2f& u, const Vector2f& v)
{
    return u.x * v.y - u.y * v.x;
}

Vector2f Sub(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}

Vector2f Pos(const OutlinePoint& p)
{
    return Vector2f(p.x, p.y);
}

Vector2f Normal(const OutlinePoint& p)
{
    return Vector2f(p.nx, p.ny);
}

// The outward normal of point i from its two edges.
void ComputeNormal(std::vector<OutlinePoint>& points, size_t i)
{
    const size_t n = points.size();
    const OutlinePoint& prev = points[(i + n - 1) % n];
    OutlinePoint& cur = points[i];
    const OutlinePoint& next = points[(i + 1) % n];
    // Each edge is turned a quarter to its right, which is outward on a counter-clockwise contour.
    // For (0,0), (4,0), (4,4) the middle point gets (0,-1) and (1,0), so its normal is about
    // (0.71,-0.71). The sum is normalized again, so a corner moves by the inflation distance along
    // the diagonal, not by that distance on each side.
    const Vector2f q1 = NormalizeOrZero(-(prev.y - cur.y), prev.x - cur.x);
    const Vector2f q2 = NormalizeOrZero(-(cur.y - next.y), cur.x - next.x);
    const Vector2f normal = NormalizeOrZero(q1.x + q2.x, q1.y + q2.y);
    cur.nx = normal.x;
    cur.ny = normal.y;
}

// Line through a and b as A x + B y + C = 0.
struct Line
{
    // The coefficients are not normalized: Eval gives twice the signed area of the triangle a, b,
    // p, positive when p lies left of the direction a to b. With a = (0,0), b = (4,2) and p =
    // (1,1), A is -2, B is 4, C is 0 and the result is 2.
    float A, B, C;
    Line(const OutlinePoint& a, const OutlinePoint& b)
        : A(a.y - b.y), B(b.x - a.x), C(-(a.y - b.y) * a.x - a.y * (b.x - a.x))
    {
    }
    float Eval(const OutlinePoint& p) const { return A * p.x + B * p.y + C; }
};

// Appends to kept the points needed between a and b, walking the indices cyclically. It pushes b
// but not a, so chained calls share their end points without duplicates.
void ReduceSegment(const std::vector<OutlinePoint>& points, size_t a, size_t b, std::vector<size_t>& kept)
{
    const size_t n = points.size();
    while (a != b && b != (a + 1) % n)
    {
        const Line line(points[a], points[b]);
        float largest = -1.0f;
        size_t best = n;
        for (size_t k = a;; k = (k + 1) % n)
        {
            const float e = std::fabs(line.Eval(points[k]));
            if (e > largest)
            {
                largest = e;
                best = k;
            }
            if (k == b)
                break;
        }
        // Dividing the residual by the larger coefficient gives the offset along one axis, so a
        // point may be off by at most half a pixel. For the line (0,0) to (4,2) the limit is 2:
        // (1,1) gives 2 and is dropped, (2,2) gives 4 and splits the segment.
        if (best == n || largest <= std::max(std::fabs(line.A), std::fabs(line.B)) * 0.5f)
            break;
        // The recursion settles the part up to the farthest point and pushes that point; the loop
        // then goes on with the rest, which keeps the output in contour order.
        ReduceSegment(points, a, best, kept);
        a = best;
    }
    kept.push_back(b);
}

// Expects the traced points, one grid step apart. It cuts the contour into nearly straight runs,
// reduces each run with ReduceSegment, then moves the remaining points along their normals. Fewer
// than three points are left as they are.
void ReduceAndInflateContour(std::vector<OutlinePoint>& points, float distance)
{
    const size_t n = points.size();
    if (n < 3)
        return;
    // Index 0 is always a run boundary, so the cyclic walk has a fixed place to begin and end.
    std::vector<size_t> corners{0};
    int last = -1;
    unsigned flags = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const int c = DirectionCode(points[i], points[(i + 1) % n]);
        if (c < 0)
            continue;
        flags |= 1u << c;
        if (last < 0)
        {
            last = c;
            continue;
        }
        // A run goes on while its steps use at most two directions and these are neighbours, as a
        // straight line drawn on a grid does. Steps right and up-right can share a run; a step up
        // after steps right ends it at point i.
        if ((c == last || c == (last + 7) % 8 || c == (last + 1) % 8) && std::popcount(flags) <= 2)
            continue;
        flags = 0;
        last = -1;
        corners.push_back(i);
    }
    std::vector<size_t> kept;
    // The remainder closes the loop: the last run leads back to corner 0, so point 0 is pushed
    // last, and exactly once.
    for (size_t k = 1; k <= corners.size(); ++k)
        ReduceSegment(points, corners[k - 1], corners[k % corners.size()], kept);
    std::vector<OutlinePoint> reduced;
    reduced.reserve(kept.size());
    for (size_t index : kept)
        reduced.emplace_back(points[index].x, points[index].y);
    points.swap(reduced);
    // The normals of all points are computed before any point moves, because each one reads the
    // positions of both neighbours.
    for (size_t i = 0; i < points.size(); ++i)
        ComputeNormal(points, i);
    for (OutlinePoint& p : points)
    {
        p.x += p.nx * distance;
        p.y += p.ny * distance;
    }
}

// Runs on the inflated contour before it is simplified. The result later serves both as the clip
// box of ClipToBounds and as the source of the tight rectangle.
void ComputeBounds(OutlineContour& contour)
{
    float minX = FLT_MAX, minY = FLT_MAX, maxX = FLT_MIN, maxY = FLT_MIN;
    for (const OutlinePoint& p : contour.points)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // Inflation can push points past the block, so the box is held inside it: a leftmost point at
    // -0.7 gives minX = 0.
    auto limit = [](float v, float high) { return std::min(std::max(v, 0.0f), high); };
    contour.minX = limit(minX, float(contour.blockWidth));
    contour.maxX = limit(maxX, float(contour.blockWidth));
    contour.minY = limit(minY, float(contour.blockHeight));
    contour.maxY = limit(maxY, float(contour.blockHeight));
}

bool SegmentsIntersect(const Vector2f& p1, const Vector2f& p2, const Vector2f& p3, const Vector2f& p4)
{
    const float den = (p2.x - p1.x) * (p4.y - p3.y) - (p2.y - p1.y) * (p4.x - p3.x);
    // Parallel segments count as not crossing, even when they overlap on the same line.
    if (std::fabs(den) < kEpsilon)
        return false;
    const float ta = ((p4.x - p3.x) * (p1.y - p3.y) - (p4.y - p3.y) * (p1.x - p3.x)) / den;
    const float tb = ((p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x)) / den;
    // ta and tb are the positions of the crossing along each segment. Both ends are included, so a
    // mere touch counts as a crossing.
    return ta >= 0.0f && ta <= 1.0f && tb >= 0.0f && tb <= 1.0f;
}

bool SamePoint(const Vector2f& a, const OutlinePoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// Simplification of one contour under its vertex budget.
class ContourSimplifier
{
public:
    explicit ContourSimplifier(std::vector<OutlinePoint>& points) : m_Points(points) {}

    // Tests a proposed new edge against the contour as it stands. Each call is charged the full
    // point count, even when it finds a crossing early, which is what RemoveCheapestVertex
    // compares with kMaxSegmentTests.
    bool SegmentIntersectsContour(const Vector2f& p, const Vector2f& q)
    {
        const size_t n = m_Points.size();
        m_Tests += n;
        for (size_t k = 0; k < n; ++k)
        {
            const OutlinePoint& a = m_Points[k];
            const OutlinePoint& b = m_Points[(k + 1) % n];
            // Edges sharing an end with the tested segment would be reported as touching it, so
            // they are skipped. Exact comparison works because an unmoved end is a copy of a
            // contour point.
            if (SamePoint(p, a) || SamePoint(q, a) || SamePoint(p, b) || SamePoint(q, b))
                continue;
            if (SegmentsIntersect(p, q, Pos(a), Pos(b)))
                return true;
        }
        return false;
    }

    // On a counter-clockwise contour a point left of the line from its previous to its next
    // neighbour is a notch (+1), and one on the right is a convex corner (-1). The sign decides
    // how the point can be removed without cutting into the region.
    void ComputeSide(size_t i)
    {
        const size_t n = m_Points.size();
        const OutlinePoint& prev = m_Points[(i + n - 1) % n];
        const OutlinePoint& next = m_Points[(i + 1) % n];
        OutlinePoint& p = m_Points[i];
        const Line line(prev, next);
        const float v = line.Eval(p);
        // A point exactly on the line is decided by the direction of travel: +1 when the
        // neighbours lead upward in y, or towards lower x when they are level.
        p.side = (v > 0.0f || (v == 0.0f && (line.A == 0.0f ? line.B < 0.0f : line.A < 0.0f))) ? 1 : -1;
    }

    // Sets removalCost to twice the area the removal would add; a negative value means the point
    // can't be removed. It needs side and the neighbours' normals to be current, so Simplify
    // refreshes those first.
    void ComputeCost(size_t i)
    {
        const size_t n = m_Points.size();
        OutlinePoint& c = m_Points[i];
        const OutlinePoint& prev = m_Points[(i + n - 1) % n];
        const OutlinePoint& next = m_Points[(i + 1) % n];
        c.removalCost = -1.0f;
        c.t = 0.0f;
        // A notch is filled by joining its two neighbours directly, so the cost is just the
        // triangle they form with it and no point has to move.
        if (c.side > 0)
        {
            const float r = (next.x - prev.x) * (c.y - prev.y) - (prev.x - c.x) * (prev.y - next.y);
            if (r > 0.0f || AlmostEqualUlps(r, 0.0f, 10))
                c.removalCost = r;
            return;
        }
        // The two points before, the two after and the point itself are distinct only from five
        // points up.
        if (n < 5)
            return;
        const OutlinePoint& pp = m_Points[(i + n - 2) % n];
        const OutlinePoint& nn = m_Points[(i + 2) % n];
        const Vector2f nP = Normal(prev), nN = Normal(next);
        // The neighbours are to slide along their normals. Normals at a right angle or more, or
        // practically parallel ones, rule the removal out.
        const float dot = nP.x * nN.x + nP.y * nN.y;
        if (dot < 0.0f || AlmostEqualUlps(dot, 0.0f, 10) || AlmostEqualUlps(dot, 1.0f, 10))
            return;
        const Vector2f e = Sub(Pos(prev), Pos(next));
        const Vector2f dv = Sub(Pos(c), Pos(prev));
        const Vector2f f = Sub(nN, nP);
        // Removing a convex corner moves both neighbours outward by the same t until the line
        // between them passes through the corner. Requiring zero area for the moved neighbours and
        // c gives this quadratic in t.
        const float qa = Cross(nN, nP);
        const float qb = -(Cross(e, nP) + Cross(f, dv));
        const float qc = Cross(e, dv);
        float r1 = -1.0f, r2 = -1.0f;
        SolveQuadratic(qa, qb, qc, r1, r2);
        // Takes the smaller root when both are positive, else the larger. For prev (-2,0), c
        // (0,-1), next (2,0) and normals (-0.6,-0.8) and (0.6,-0.8), the equation is -0.96t² - 2t
        // + 4 = 0 with roots 1.25 and about -3.33. With t = 1.25 the neighbours land on (-2.75,-1)
        // and (2.75,-1), level with c.
        const float t = (r1 > 0.0f && r2 > 0.0f) ? std::min(r1, r2) : std::max(r1, r2);
        if (!(t > 0.0f || AlmostEqualUlps(t, 0.0f, 10)))
            return;
        const Vector2f P1(prev.x + t * nP.x, prev.y + t * nP.y);
        const Vector2f N1(next.x + t * nN.x, next.y + t * nN.y);
        auto T = [](const Vector2f& a, const Vector2f& b, const Vector2f& cc) { return Cross(Sub(b, a), Sub(cc, a)); };
        // Adds up twice the signed area of the four slivers between the old edges and the new
        // ones. A negative sum rules the point out just as -1 does.
        float cost = T(Pos(pp), P1, Pos(prev));
        cost += T(P1, Pos(c), Pos(prev));
        cost += T(Pos(c), N1, Pos(next));
        cost += T(N1, Pos(nn), Pos(next));
        c.removalCost = cost;
        c.t = t;
    }

    // Writes only the roots it finds. The caller must preset r1 and r2 to a negative value, which
    // is how "no root" reaches it; an almost linear equation sets r1 alone.
    static void SolveQuadratic(float a, float b, float c, float& r1, float& r2)
    {
        if (std::fabs(a) < kEpsilon)
        {
            if (std::fabs(b) >= kEpsilon)
                r1 = -c / b;
            return;
        }
        const float d = b * b - 4.0f * a * c;
        if (d < 0.0f)
            return;
        const float s = std::sqrt(d);
        r1 = (-b - s) / (2.0f * a);
        r2 = (-b + s) / (2.0f * a);
    }

    // Removes one point and returns true, leaving in dirty the indices to recompute, already
    // adjusted to the shortened contour. It returns false when the contour is too small, the test
    // allowance is spent or no candidate is left.
    bool RemoveCheapestVertex(std::vector<int32_t>& dirty)
    {
        const size_t n = m_Points.size();
        if (n < size_t(kMinBudget))
            return false;
        // Each failed candidate is marked with -1 and the next cheapest is tried, so the loop runs
        // out of candidates after at most n failures.
        for (size_t attempt = 0; attempt <= n; ++attempt)
        {
            if (m_Tests > kMaxSegmentTests)
                return false;
            size_t best = n;
            float bestCost = 0.0f;
            for (size_t k = 0; k < n; ++k)
            {
                const OutlinePoint& p = m_Points[k];
                if (p.removalCost < 0.0f)
                    continue;
                // The accumulated part carries the cost of earlier removals next door, so places
                // that have already been changed become dearer and the removals spread along the
                // contour.
                const float cost = p.removalCost + p.accumulatedCost;
                if (best == n || cost < bestCost)
                {
                    best = k;
                    bestCost = cost;
                }
            }
            if (best == n)
                return false;
            const size_t i = best;
            const size_t ip = (i + n - 1) % n, in = (i + 1) % n;
            OutlinePoint& c = m_Points[i];
            if (c.side < 0)
            {
                OutlinePoint& P = m_Points[ip];
                OutlinePoint& N = m_Points[in];
                const Vector2f P1(P.x + c.t * P.nx, P.y + c.t * P.ny);
                const Vector2f N1(N.x + c.t * N.nx, N.y + c.t * N.ny);
                // The three edges the removal would create are tested before anything is written,
                // so a rejected candidate leaves the points in place. The references c, P and N
                // stay meaningful only until the erase below.
                if (SegmentIntersectsContour(P1, N1) || SegmentIntersectsContour(Pos(m_Points[(i + n - 2) % n]), P1) ||
                    SegmentIntersectsContour(N1, Pos(m_Points[(i + 2) % n])))
                {
                    c.removalCost = -1.0f;
                    continue;
                }
                P.x = P1.x;
                P.y = P1.y;
                N.x = N1.x;
                N.y = N1.y;
                P.accumulatedCost += c.removalCost;
                N.accumulatedCost += c.removalCost;
                dirty = {int32_t((i + n - 2) % n), int32_t(ip), int32_t(in), int32_t((i + 2) % n)};
            }
            else
            {
                if (SegmentIntersectsContour(Pos(m_Points[ip]), Pos(m_Points[in])))
                {
                    c.removalCost = -1.0f;
                    continue;
                }
                m_Points[ip].accumulatedCost += c.removalCost;
                m_Points[in].accumulatedCost += c.removalCost;
                dirty = {int32_t(i), int32_t(in)};
            }
            m_Points.erase(m_Points.begin() + std::ptrdiff_t(i));
            // Erasing point i moves every later point down by one, so the stored indices beyond i
            // follow.
            for (int32_t& d : dirty)
                if (d > int32_t(i))
                    --d;
            return true;
        }
        return false;
    }

    // Here detail is the share of points to give up: 0.25 on a contour of 40 points makes a budget
    // of 30. Contours under five points are not touched.
    void Simplify(float detail, std::vector<int32_t>& dirty)
    {
        const size_t n = m_Points.size();
        const float t = std::clamp(detail, 0.0f, 1.0f);
        size_t budget = size_t((1.0f - t) * float(n));
        if (n < size_t(kMinBudget))
            return;
        budget = std::max(budget, size_t(kMinBudget));
        // The first round computes every point; later rounds compute only what the last removal
        // marked.
        dirty.resize(n);
        for (size_t i = 0; i < n; ++i)
            dirty[i] = int32_t(i);
        size_t count;
        do
        {
            count = m_Points.size();
            const size_t current = m_Points.size();
            for (int32_t d : dirty)
            {
                // When the last point was the one removed, an index can equal the new size. The
                // remainder then wraps it to 0, which is the point that followed.
                const size_t i = size_t(d) % current;
                ComputeNormal(m_Points, i);
                ComputeSide(i);
            }
            // A separate loop, because a cost reads the normals of both neighbours, and these may
            // be in the dirty list as well.
            for (int32_t d : dirty)
                ComputeCost(size_t(d) % current);
            dirty.clear();
            if (!RemoveCheapestVertex(dirty))
                break;
        } while (count > budget);
    }

private:
    std::vector<OutlinePoint>& m_Points;
    uint64_t m_Tests = 0;
};

// Sutherland-Hodgman against one axis-aligned side.
template <class Inside, class Cross> void ClipSide(std::vector<OutlinePoint>& points, Inside inside, Cross crossing)
{
    if (points.empty())
        return;
    std::vector<OutlinePoint> out;
    out.reserve(points.size() + 4);
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const OutlinePoint& current = points[(i + n - 1) % n];
        const OutlinePoint& next = points[i];
        // Each edge runs from current to next. It contributes next when that is inside, preceded
        // by a crossing on the way in, or a crossing alone on the way out. New points are built
        // from x and y only, so normals and costs don't survive. A contour wholly outside becomes
        // empty.
        if (inside(next))
        {
            if (!inside(current))
                out.push_back(crossing(current, next));
            out.emplace_back(next.x, next.y);
        }
        else if (inside(current))
            out.push_back(crossing(current, next));
    }
    points.swap(out);
}

OutlinePoint CrossX(const OutlinePoint& a, const OutlinePoint& b, float x)
{
    const float s = (b.y - a.y) / (b.x - a.x);
    const float g = a.y - s * a.x;
    return OutlinePoint(x, g + s * x);
}

OutlinePoint CrossY(const OutlinePoint& a, const OutlinePoint& b, float y)
{
    const float s = (b.y - a.y) / (b.x - a.x);
    const float g = a.y - s * a.x;
    // A vertical edge has an infinite slope, and its crossing keeps the x of the edge.
    if (std::isinf(s) || std::isnan(s))
        return OutlinePoint(a.x, y);
    return OutlinePoint((y - g) / s, y);
}

// Simplifying a convex corner pushes its neighbours outward, possibly beyond the box ComputeBounds
// took earlier; this cuts the contour back to that box.
void ClipToBounds(OutlineContour& contour)
{
    std::vector<OutlinePoint>& p = contour.points;
    const float minX = contour.minX, maxX = contour.maxX, minY = contour.minY, maxY = contour.maxY;
    ClipSide(
        p, [&](const OutlinePoint& q) { return q.x >= minX; },
        [&](const OutlinePoint& a, const OutlinePoint& b) { return CrossX(a, b, minX); });
    ClipSide(
        p, [&](const OutlinePoint& q) { return q.x <= maxX; },
        [&](const OutlinePoint& a, const OutlinePoint& b) { return CrossX(a, b, maxX); });
    ClipSide(
        p, [&](const OutlinePoint& q) { return q.y >= minY; },
        [&](const OutlinePoint& a, const OutlinePoint& b) { return CrossY(a, b, minY); });
    ClipSide(
        p, [&](const OutlinePoint& q) { return q.y <= maxY; },
        [&](const OutlinePoint& a, const OutlinePoint& b) { return CrossY(a, b, maxY); });
}

// Distance of b to the segment a-c, to its nearest point.
float DistanceToSegment(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c)
{
    const float dx = c.x - a.x, dy = c.y - a.y;
    const float lengthSq = dx * dx + dy * dy;
    float u = 0.0f;
    // The clamp makes a spike count as far away: for a = (0,0), c = (4,0) and b = (6,0) the
    // nearest point is c, so the distance is 2 and b is not taken as collinear. When a and c
    // coincide, u stays 0 and the distance is to a.
    if (lengthSq > 0.0f)
        u = std::clamp(((b.x - a.x) * dx + (b.y - a.y) * dy) / lengthSq, 0.0f, 1.0f);
    const float ex = a.x + u * dx - b.x, ey = a.y + u * dy - b.y;
    return std::sqrt(ex * ex + ey * ey);
}

} // namespace

// Drops points that lie on the segment between their neighbours, including repeated points.
void RemoveCollinearOutlinePoints(std::vector<OutlinePoint>& points)
{
    size_t k = 0;
    while (k + 2 < points.size())
    {
        // After an erase k stays, since the point that moved into k + 1 has to be tested against
        // the same k.
        if (DistanceToSegment(points[k], points[k + 1], points[k + 2]) <= kCollinearDistance)
            points.erase(points.begin() + std::ptrdiff_t(k + 1));
        else
            ++k;
    }
    // The loop does not test the first and the last point, whose neighbours lie across the wrap,
    // so they are handled here.
    if (points.size() >= 3 && DistanceToSegment(points.back(), points[0], points[1]) <= kCollinearDistance)
        points.erase(points.begin());
    if (points.size() >= 3 &&
        DistanceToSegment(points[points.size() - 2], points.back(), points[0]) <= kCollinearDistance)
        points.pop_back();
}

// --- Grids and tracing ---------------------------------------------------------------------------------

void SpriteOutlineGenerator::BuildGrids(const ColorRGBA32* block, int width, int height, uint8_t alphaTolerance,
                                        int extrude)
{
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<int32_t> distance(pixels);
    bool any = false;
    for (size_t i = 0; i < pixels; ++i)
    {
        const bool set = block[i].a > alphaTolerance;
        any |= set;
        // The start value exceeds every possible step distance in the block, which is at most
        // width + height - 2.
        distance[i] = set ? 0 : width + height;
    }
    if (any)
    {
        // Two sweeps give each pixel its distance in horizontal and vertical steps to the nearest
        // opaque pixel. This one carries distances from lower x and y, the next one from higher x
        // and y, so it has to run on the finished result of this one.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                int32_t& d = distance[size_t(y) * size_t(width) + size_t(x)];
                if (d == 0)
                    continue;
                if (y > 0)
                    d = std::min(d, distance[size_t(y - 1) * size_t(width) + size_t(x)] + 1);
                if (x > 0)
                    d = std::min(d, distance[size_t(y) * size_t(width) + size_t(x - 1)] + 1);
            }
        for (int y = height - 1; y >= 0; --y)
            for (int x = width - 1; x >= 0; --x)
            {
                int32_t& d = distance[size_t(y) * size_t(width) + size_t(x)];
                if (y + 1 < height)
                    d = std::min(d, distance[size_t(y + 1) * size_t(width) + size_t(x)] + 1);
                if (x + 1 < width)
                    d = std::min(d, distance[size_t(y) * size_t(width) + size_t(x + 1)] + 1);
            }
    }
    // The grid holds pixel corners, one more than the pixels in each direction. A block of 10 by
    // 10 pixels needs 121 bits, rounded up to 2 words.
    m_Reference.width = width + 1;
    m_Reference.height = height + 1;
    m_Reference.bits.assign((size_t(width + 1) * size_t(height + 1) + 63) / 64, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int32_t d = distance[size_t(y) * size_t(width) + size_t(x)];
            if (!any || d > extrude)
                continue;
            // Each pixel within the extrusion sets its four corners; neighbouring pixels share
            // corners, so setting a bit twice is normal.
            const int w1 = width + 1;
            uint64_t* bits = m_Reference.bits.data();
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                {
                    const size_t i = size_t(x + dx) + size_t(y + dy) * size_t(w1);
                    bits[i >> 6] |= uint64_t(1) << (i & 63);
                }
        }
    // Tracing empties m_Working while m_Reference stays as built, which is how a hole can later be
    // told from an outer region.
    m_Working = m_Reference;
    m_ScanStart = 0;
}

// Delivers the next contour of at least kMinContourArea, or false once the grid is used up. kind
// and area describe a result only when it returns true. BuildGrids must have run before.
bool SpriteOutlineGenerator::TraceNextContour(std::vector<OutlinePoint>& points, int32_t& kind, float& area)
{
    const int width = m_Working.width, height = m_Working.height;
    const size_t total = size_t(width) * size_t(height);
    for (;;)
    {
        // The first set bit from where the last scan stopped.
        size_t start = total;
        for (size_t word = m_ScanStart >> 6; word < m_Working.bits.size(); ++word)
        {
            uint64_t bits = m_Working.bits[word];
            // Masks out the bits before the resume position, which matters in the first word only.
            if (word == (m_ScanStart >> 6))
                bits &= ~uint64_t(0) << (m_ScanStart & 63);
            if (bits)
            {
                start = word * 64 + size_t(std::countr_zero(bits));
                break;
            }
        }
        if (start >= total)
            return false;
        m_ScanStart = start;
        const int sx = int(start % size_t(width)), sy = int(start / size_t(width));
        // A working bit that is clear in the reference was switched on by removing the region
        // around it, so it belongs to a hole.
        kind = m_Reference.Get(sx, sy) ? kOutlineOuter : kOutlineHole;

        points.clear();
        // The start is the first set bit in row order, so nothing of the region lies to its left
        // or on an earlier row. Pretending to arrive from the left therefore begins the search
        // outside the region.
        int prevX = sx - 1, prevY = sy, curX = sx, curY = sy;
        double signedArea = 0.0;
        for (size_t steps = 0; steps < total; ++steps)
        {
            points.emplace_back(float(curX), float(curY));
            const int s = DirectionCode(float(prevX), float(prevY), float(curX), float(curY));
            if (s < 0)
                break;
            int nextX = 0, nextY = 0;
            bool found = false;
            for (int k = 0; k < 8; ++k)
            {
                const int d = (s + k) % 8;
                const int x = curX + kSteps[d][0], y = curY + kSteps[d][1];
                if (x >= 0 && y >= 0 && x < width && y < height && m_Working.Get(x, y))
                {
                    nextX = x;
                    nextY = y;
                    found = true;
                    break;
                }
            }
            // An isolated bit has no neighbour; its contour is a single point of area 0, removed
            // and then dropped below.
            if (!found)
                break;
            // Shoelace sum, one triangle with the origin per step. It comes before the check for
            // the start so that the closing step is counted as well.
            signedArea += (double(nextY) * curX - double(nextX) * curY) / 2.0;
            if (nextX == sx && nextY == sy)
                break;
            prevX = curX;
            prevY = curY;
            curX = nextX;
            curY = nextY;
        }
        // Comes before the area test so that dropped regions leave the grid too; otherwise the
        // next scan would find the same start again. It also comes before the reversal, since it
        // takes its anchor column from the first point and follows the traced order.
        RemoveTracedRegion(points);
        const float a = float(signedArea);
        if (std::fabs(a) < kMinContourArea)
            continue;
        if ((kind == kOutlineOuter && a < 0.0f) || (kind == kOutlineHole && a > 0.0f))
            std::reverse(points.begin(), points.end());
        area = std::fabs(a);
        return true;
    }
}

// Flips, for each crossing of a row, the columns between the crossing and the anchor column a.
// What two crossings flip in common cancels: with a = 0, crossings at 2 and 5 flip columns 0-1 and
// 0-4, which leaves 2-4 flipped.
void SpriteOutlineGenerator::RemoveTracedRegion(const std::vector<OutlinePoint>& points)
{
    const size_t n = points.size();
    if (n == 0)
        return;
    const int a = int(points[0].x);
    const int width = m_Working.width, height = m_Working.height;
    auto toggleSpan = [&](int y, int x)
    {
        if (y < 0 || y >= height)
            return;
        // The span is half open, so it leaves out its right end; boundary points themselves are
        // cleared at the end.
        const int from = std::max(std::min(x, a), 0), to = std::min(std::max(x, a), width);
        for (int column = from; column < to; ++column)
            m_Working.Toggle(column, y);
    };
    OutlinePoint prev = points[n - 1];
    size_t i = 0;
    while (i < n)
    {
        OutlinePoint cur = points[i];
        // Consecutive points on one row count as a single crossing. Its column follows the run
        // only when the walk goes right after y has grown, or left after y has shrunk.
        while (i + 1 < n && points[i + 1].y == cur.y)
        {
            const size_t j = i + 1;
            const int code = DirectionCode(cur, points[j]);
            if ((code == 1 && cur.y > prev.y) || (code == 5 && cur.y < prev.y))
                cur = points[j];
            i = j;
        }
        const int y = int(cur.y), x = int(cur.x);
        toggleSpan(y, x);
        // When the boundary turns back to the row it came from, it touches this row without
        // crossing it, so a second toggle undoes the first.
        if (i + 1 < n && prev.y != cur.y && points[i + 1].y == prev.y)
            toggleSpan(y, x);
        prev = cur;
        ++i;
    }
    // The spans may leave boundary bits set or switch them on, so these are cleared last, whatever
    // state they are in.
    for (const OutlinePoint& p : points)
        m_Working.Clear(int(p.x), int(p.y));
}

// Counts the contours the tracer would deliver, holes included, without simplifying them. It
// overwrites both grids but leaves the stored contours alone.
int SpriteOutlineGenerator::TraceOnly(const ColorRGBA32* block, int width, int height, uint8_t alphaTolerance,
                                      int extrude)
{
    BuildGrids(block, width, height, alphaTolerance, extrude);
    std::vector<OutlinePoint> points;
    int32_t kind;
    float area;
    int count = 0;
    while (TraceNextContour(points, kind, area))
        ++count;
    return count;
}

void SpriteOutlineGenerator::GenerateSpriteContours(const ColorRGBA32* block, int width, int height, float detail,
                                                    uint8_t alphaTolerance, bool holeDetection, int extrude,
                                                    float inflation, int /*mode*/)
{
    m_Contours.clear();
    BuildGrids(block, width, height, alphaTolerance, extrude);
    const bool automatic = detail < 0.0f;
    float netArea = 0.0f;
    std::vector<OutlinePoint> points;
    int32_t kind;
    float area;
    while (TraceNextContour(points, kind, area))
    {
        // Holes still have to be traced when they are not wanted, since each one must leave the
        // grid before the scan can go on. Skipping it here leaves the region filled.
        if (kind == kOutlineHole && !holeDetection)
            continue;
        float signedArea = area;
        if (kind == kOutlineHole)
        {
            // Automatic mode keeps only holes of at least a quarter of the block: 2500 square
            // pixels in a block of 100 by 100. A skipped hole doesn't reduce netArea.
            if (automatic && area < 0.25f * float(width) * float(height))
                continue;
            signedArea = -area;
        }
        netArea += signedArea;
        OutlineContour contour;
        contour.blockWidth = width;
        contour.blockHeight = height;
        contour.kind = kind;
        contour.area = area;
        contour.points = points;
        ReduceAndInflateContour(contour.points, inflation);
        ComputeBounds(contour);
        contour.basePoints = contour.points;
        m_Contours.push_back(std::move(contour));
    }

    if (automatic)
    {
        // An estimate of the triangles before simplification: point count less 2 for an outer
        // contour, 2 for a hole.
        float sum = 0.0f;
        for (const OutlineContour& contour : m_Contours)
            sum += contour.kind == kOutlineHole ? 2.0f : float(contour.points.size()) - 2.0f;
        // The area earns 1000 triangles per 1920 by 1280 pixels. A netArea of 24576 earns 10;
        // against an estimate of 40, detail becomes 1 - 10/40 = 0.75, so each contour gets a
        // budget of a quarter of its points. No contours give 0.
        detail = sum > 0.0f ? 1.0f - (1000.0f / (1920.0f * 1280.0f) * netArea) / sum : 0.0f;
        detail = std::clamp(detail, 0.0f, 1.0f);
    }

    for (OutlineContour& contour : m_Contours)
    {
        contour.points = contour.basePoints;
        ContourSimplifier(contour.points).Simplify(detail, contour.dirty);
        if (contour.kind == kOutlineOuter)
            ClipToBounds(contour);
        // Rounds to whole pixels, halves upward, after the clipping, so crossing points are
        // rounded too.
        for (OutlinePoint& p : contour.points)
        {
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}

// --- Triangulation -------------------------------------------------------------------------------------

namespace
{
// What the tessellator's callbacks fill: the corners of each triangle in
// output order; combined vertices live as long as the tessellation.
struct TessellationOutput
{
    std::vector<Vector2f> corners;
    // A deque, because the tessellator keeps the addresses TessCombine hands out and growing a
    // deque at its end does not move its elements.
    std::deque<GLdouble[3]> combined;
};

void TessVertex(void* vertex, void* user)
{
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    static_cast<TessellationOutput*>(user)->corners.push_back(Vector2f(float(v[0]), float(v[1])));
}

// Called where contours cross or vertices merge; the tessellator needs a vertex of its own there,
// and gets one stored in the output.
void TessCombine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weights*/[4], void** out, void* user)
{
    TessellationOutput& output = *static_cast<TessellationOutput*>(user);
    output.combined.emplace_back();
    GLdouble* v = output.combined.back();
    v[0] = coords[0];
    v[1] = coords[1];
    v[2] = coords[2];
    *out = v;
}

// With an edge-flag callback the tessellator gives independent triangles only.
void TessEdgeFlag(GLboolean, void*) {}
void TessBegin(GLenum, void*) {}
void TessEnd(void*) {}
void TessError(GLenum, void*) {}
} // namespace

// Leaves both arrays untouched when there are no contours, and otherwise replaces their contents.
// The vertices are in whole block pixels.
void SpriteOutlineGenerator::TriangulateContours(dynamic_array<Vector2f>& vertices,
                                                 dynamic_array<int32_t>& indices) const
{
    if (m_Contours.empty())
        return;
    vertices.clear();
    indices.clear();
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return;
    typedef void (*Callback)();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(TessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(TessVertex));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(TessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(TessCombine));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(TessEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(TessError));
    // Outer contours run counter-clockwise and count +1, holes run clockwise and count -1. Inside
    // a hole the sum is 0 and stays empty, while overlapping outer contours are filled once.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);

    TessellationOutput output;
    // Lives outside the loop because the tessellator holds pointers into it until
    // gluTessEndPolygon; the coordinates must not be released or moved before that.
    std::vector<std::vector<GLdouble>> coordinates;
    coordinates.reserve(m_Contours.size());
    for (const OutlineContour& contour : m_Contours)
    {
        std::vector<OutlinePoint> points = contour.points;
        RemoveCollinearOutlinePoints(points);
        if (points.empty())
            continue;
        std::vector<GLdouble>& xyz = coordinates.emplace_back(points.size() * 3);
        for (size_t i = 0; i < points.size(); ++i)
        {
            xyz[i * 3] = points[i].x;
            xyz[i * 3 + 1] = points[i].y;
            xyz[i * 3 + 2] = 0.0;
        }
    }
    gluTessBeginPolygon(tess, &output);
    for (std::vector<GLdouble>& xyz : coordinates)
    {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < xyz.size(); i += 3)
            gluTessVertex(tess, &xyz[i], &xyz[i]);
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    // Counts whole triangles only.
    const size_t corners = output.corners.size() / 3 * 3;
    for (size_t c = 0; c < corners; ++c)
    {
        const Vector2f& v = output.corners[c];
        // The tessellator repeats a corner for each triangle using it. A linear search folds
        // corners within kMergeDistance into one vertex, so the time grows with corners times
        // vertices.
        size_t found = vertices.size();
        for (size_t k = 0; k < vertices.size(); ++k)
            if (std::fabs(vertices[k].x - v.x) <= kMergeDistance && std::fabs(vertices[k].y - v.y) <= kMergeDistance)
            {
                found = k;
                break;
            }
        if (found == vertices.size())
            vertices.push_back(v);
        indices.push_back(int32_t(found));
    }
    // Rounding follows the merge, so the indices are already fixed and vertices that round to the
    // same pixel remain separate entries.
    for (Vector2f& v : vertices)
        v = Vector2f(std::floor(v.x + 0.5f), std::floor(v.y + 0.5f));
}

// --- The request ---------------------------------------------------------------------------------------

void GenerateSpriteGeometry(const SpriteGeometryRequest& request)
{
    // Without a texture, or when its pixels can't be read, the function returns before writing any
    // of the requested outputs.
    Texture2D* texture = request.texture.Resolve();
    if (!texture)
        return;
    const int W = texture->GetDataWidth(), H = texture->GetDataHeight();
    const Rectf& rect = request.rect;
    // The rectangle is widened to whole pixels, then cut to the texture. From x = 10.25 and width
    // 20 it covers pixels 10 up to but not including 31.
    int x0 = int(std::floor(rect.x)), y0 = int(std::floor(rect.y));
    int x1 = int(std::ceil(rect.x + rect.width)), y1 = int(std::ceil(rect.y + rect.height));
    x1 = std::min(x1, W);
    y1 = std::min(y1, H);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    const float fx = rect.x - float(x0), fy = rect.y - float(y0);
    const int w = std::max(x1 - x0, 0), h = std::max(y1 - y0, 0);

    dynamic_array<ColorRGBA32> image(kMemTempAlloc);
    image.resize_uninitialized(size_t(std::max(W, 0)) * size_t(std::max(H, 0)));
    if (!texture->GetPixels32(0, image.data()))
    {
        ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the "
                    "texture readable?");
        return;
    }
    dynamic_array<ColorRGBA32> block(kMemTempAlloc);
    block.resize_uninitialized(size_t(w) * size_t(h));
    // Copied row by row, since a row of the block is w pixels long and a row of the image W.
    for (int y = 0; y < h; ++y)
        std::memcpy(block.data() + size_t(y) * size_t(w), image.data() + size_t(y0 + y) * size_t(W) + size_t(x0),
                    size_t(w) * sizeof(ColorRGBA32));

    float detail = request.detail;
    // Flips the meaning: the request states how much to keep, the generator takes how much to give
    // up, so 0.75 becomes 0.25. A negative value passes through and selects automatic detail.
    if (detail >= 0.0f)
        detail = detail >= 1.0f ? 0.0f : 1.0f - detail;
    // An extrusion of 0 is raised to 1, so the mask grows by at least one pixel.
    const int extrude = int(std::clamp<uint32_t>(request.extrude, 1, 32));

    SpriteOutlineGenerator generator;
    if (w > 0 && h > 0)
        generator.GenerateSpriteContours(block.data(), w, h, detail, request.alphaTolerance, request.holeDetection,
                                         extrude, 1.0f, request.mode);
    const std::vector<OutlineContour>& contours = generator.GetContours();

    const float ppu = request.pixelsToUnits;
    // The block position that becomes the origin of paths and vertices. With rect.x = 10.25, width
    // 20 and no offset, w is 21 and fx is 0.25, so px is 10.25.
    const float px = float(w) * 0.5f + request.offset.x - fx;
    const float py = float(h) * 0.5f + request.offset.y - fy;
    // Stored as scale and offset for x, then for y. For a rectangle on whole pixels inside the
    // texture, a position times ppu plus the offset gives the texture pixel.
    if (request.uvTransform)
        *request.uvTransform = Vector4f(ppu, rect.x + px, ppu, rect.y + py);

    if (request.paths)
    {
        request.paths->SetPathCount(int(contours.size()));
        for (size_t i = 0; i < contours.size(); ++i)
        {
            std::vector<OutlinePoint> points = contours[i].points;
            RemoveCollinearOutlinePoints(points);
            Polygon2D::Path path(kMemDefault);
            path.reserve(points.size());
            for (const OutlinePoint& p : points)
                path.push_back(Vector2f((p.x - px) / ppu, (p.y - py) / ppu));
            request.paths->SetPath(int(i), path);
        }
    }

    if (request.vertices && request.indices)
    {
        dynamic_array<Vector2f> vertices(kMemTempAlloc);
        dynamic_array<int32_t> indices(kMemTempAlloc);
        generator.TriangulateContours(vertices, indices);
        // With no triangles the caller's vertex and index arrays keep their former contents.
        if (!indices.empty())
        {
            request.vertices->clear();
            request.indices->clear();
            // Reversing the whole list flips the winding of each triangle, and their order with
            // it: 0,1,2,0,2,3 becomes 3,2,0,2,1,0.
            std::reverse(indices.begin(), indices.end());
            request.indices->reserve(indices.size());
            for (int32_t index : indices)
                request.indices->push_back(uint16_t(index));
            request.vertices->reserve(vertices.size());
            for (const Vector2f& v : vertices)
                request.vertices->push_back(
                    SpriteVertex{Vector3f((v.x - px) / ppu, (v.y - py) / ppu, 0.0f), Vector2f(0.0f, 0.0f)});
        }
    }

    // Given in block pixels, not in units. It joins the boxes taken before simplification, so the
    // detail setting has no effect on them; without contours it is the whole block.
    if (request.tightRect)
    {
        if (contours.empty())
            *request.tightRect = Rectf{0.0f, 0.0f, float(w), float(h)};
        else
        {
            float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
            for (const OutlineContour& c : contours)
            {
                minX = std::min(minX, c.minX);
                minY = std::min(minY, c.minY);
                maxX = std::max(maxX, c.maxX);
                maxY = std::max(maxY, c.maxY);
            }
            *request.tightRect = Rectf{minX, minY, maxX - minX, maxY - minY};
        }
    }
}
