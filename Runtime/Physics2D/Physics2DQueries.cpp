// The 2D queries of Physics2DManager: overlaps of a point, a circle and a
// rectangle, line and ray casts, circle and box casts, and the 3D ray
// through the 2D world. Every query object lives on the stack for one call;
// only the result lists allocate. Broad-phase candidates come from the
// library's tree (b2World::QueryAABB, b2World::RayCast), exact tests run only
// on those.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <box2d/b2_time_of_impact.h>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
// A cast of infinite distance runs this long; its fractions are scaled by it
// into distances.
const float kInfiniteCastLength = 100000.0f;
// A circle overlap with a smaller radius, negative ones included, is answered as a point overlap
// at the centre.
const float kPointCircleRadius = 0.00001f;
// Cast shapes must be larger than this: the radius of a circle, or both sides of a box. Anything
// else gives no hits.
const float kMinimumCastExtent = 0.0001f;
// A linecast whose squared length is at or below this (a length of about 1.2e-7) counts as a
// point. It reports only the colliders holding its start.
const float kEmptySegmentSquared = 1.4210855e-14f;
// Used in two units by the 3D ray: as the least difference in z between its two ends, and as the
// least z component of its unit direction.
const float kParallelRay = 1e-6f;
const float kQueryDegreesToRadians = 0.017453292f;

// Both ends belong to the range. QueryFilter needs minimum <= maximum, which NormalizeDepthRange
// arranges.
struct DepthRange
{
    float minimum;
    float maximum;
};

// Accepts the two depths in either order: (5, -2) becomes {-2, 5}. The 3D ray relies on this,
// since it passes its start and end depths and may run toward smaller z.
DepthRange NormalizeDepthRange(float minDepth, float maxDepth)
{
    // An open end becomes the largest finite float, so the range takes in every finite depth on
    // that side.
    if (minDepth == -INFINITY)
        minDepth = -FLT_MAX;
    if (maxDepth == INFINITY)
        maxDepth = FLT_MAX;
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
    return DepthRange {minDepth, maxDepth};
}

// Follows the same rule as QueryFilter::Pass: a collider without a game object or transform counts
// as lying at z = 0.
float WorldDepth(const Collider2D& collider)
{
    const Kavio::GameObject* gameObject = collider.GetGameObjectPtr();
    const Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    return transform ? transform->GetPosition().z : 0.0f;
}

// What every query asks of a reported fixture: the collider when it passes
// (trigger rule, game object, layer mask, depth range), else null. The depth
// comes out for the overlap order.
class QueryFilter
{
public:
    // The trigger setting is read once here, so one query treats all its fixtures alike. Without
    // settings m_HitTriggers stays false and sensors are skipped.
    QueryFilter(int layerMask, const DepthRange& range) : m_LayerMask(layerMask), m_Range(range)
    {
        const Physics2DSettings* settings = GetPhysics2DSettings();
        m_HitTriggers = settings && settings->GetRaycastsHitTriggers();
    }

    // Null tells the caller to skip the fixture. The cheap tests come first and the transform is
    // read last. One filter serves a whole query and is not changed by it.
    Collider2D* Pass(b2Fixture* fixture, float* depth = nullptr) const
    {
        if (fixture->IsSensor() && !m_HitTriggers)
            return nullptr;
        Collider2D* collider = Box2DAdapter::GetUserData<Collider2D>(fixture);
        if (!collider)
            return nullptr;
        const Kavio::GameObject* gameObject = collider->GetGameObjectPtr();
        // The mask has one bit per layer: a collider on layer 3 passes when bit value 8 is set.
        // The & 31 keeps the shift within the width of an int.
        if (!gameObject || !(m_LayerMask & (1 << (gameObject->GetLayer() & 31))))
            return nullptr;
        const Transform* transform = gameObject->QueryTransform();
        const float z = transform ? transform->GetPosition().z : 0.0f;
        // A collider exactly at either end of the range still passes.
        if (z < m_Range.minimum || z > m_Range.maximum)
            return nullptr;
        // Written only for a fixture that passes, so a caller may read its depth variable only
        // after a non-null result.
        if (depth)
            *depth = z;
        return collider;
    }

private:
    int m_LayerMask;
    DepthRange m_Range;
    bool m_HitTriggers = false;
};

// Keeps the depth found by the filter beside the collider, so that sorting does not have to read
// transforms again.
struct FoundCollider
{
    Collider2D* collider;
    float depth;
};

// A collider can own several fixtures, and the tree reports each of them. This linear search keeps
// such a collider to one entry in the result.
bool Listed(const std::vector<FoundCollider>& found, const Collider2D* collider)
{
    for (const FoundCollider& entry : found)
        if (entry.collider == collider)
            return true;
    return false;
}

// The overlap queries: a point (TestPoint) or a shape tested against every
// child of the fixture's shape.
class OverlapQuery2D : public b2QueryCallback
{
public:
    // The filter and the list are held by reference and must outlive the query. SetPoint or
    // SetShape has to be called before GetBox or the tree query, because the constructor gives
    // m_Box and m_Point no value.
    OverlapQuery2D(const QueryFilter& filter, std::vector<FoundCollider>& found) : m_Filter(filter), m_Found(found) {}

    // The null m_Shape makes Overlaps use the point test. The box shrinks to the point itself, and
    // the tree still finds boxes that contain it or touch it.
    void SetPoint(const Vector2f& point)
    {
        m_Point.Set(point.x, point.y);
        m_Shape = nullptr;
        m_Box.lowerBound = m_Box.upperBound = m_Point;
    }
    // Only a pointer to the shape is kept, so the caller's shape must live until the query has
    // run. Its coordinates are already world coordinates, which is why the identity transform goes
    // with it here and in Overlaps.
    void SetShape(const b2Shape& shape)
    {
        m_Shape = &shape;
        b2Transform identity;
        identity.SetIdentity();
        // Only child 0 is measured, and only child 0 is tested later, so the query shape must have
        // a single child, as a circle or a polygon has.
        shape.ComputeAABB(&m_Box, identity, 0);
    }
    const b2AABB& GetBox() const { return m_Box; }

    // The tree calls this for each fixture whose box meets the query box. Returning true continues
    // the search; false would end it at the first candidate.
    bool ReportFixture(b2Fixture* fixture) override
    {
        float depth;
        Collider2D* collider = m_Filter.Pass(fixture, &depth);
        // Looking in the list before the exact test saves work for further fixtures of a found
        // collider. A collider whose first fixture missed is not listed, so its other fixtures
        // still get their chance.
        if (!collider || Listed(m_Found, collider))
            return true;
        if (Overlaps(*fixture))
            m_Found.push_back(FoundCollider {collider, depth});
        return true;
    }

private:
    bool Overlaps(const b2Fixture& fixture) const
    {
        const b2Transform& xf = fixture.GetBody()->GetTransform();
        // In the library edge and chain shapes contain no point, so a point query finds circles
        // and polygons only.
        if (!m_Shape)
            return fixture.GetShape()->TestPoint(xf, m_Point);
        b2Transform identity;
        identity.SetIdentity();
        const b2Shape* shape = fixture.GetShape();
        // A chain has one child per edge, the other shapes have one child. The first overlapping
        // child settles the answer.
        for (int child = 0; child < shape->GetChildCount(); ++child)
            if (b2TestOverlap(m_Shape, 0, shape, child, identity, xf))
                return true;
        return false;
    }

    const QueryFilter& m_Filter;
    std::vector<FoundCollider>& m_Found;
    b2Vec2 m_Point;
    // Null selects the point test with m_Point, otherwise this shape is tested. It is not owned.
    const b2Shape* m_Shape = nullptr;
    b2AABB m_Box;
};

// Expects the query to have its point or shape set and to write into the same `found` list that is
// passed here. The result is in ascending z, so its first entry is the collider with the smallest
// depth.
int RunOverlap(OverlapQuery2D& query, std::vector<FoundCollider>& found, std::vector<Collider2D*>& out)
{
    out.clear();
    // Without a world nothing is reported, and the cleared list returns a count of 0.
    if (b2World* world = GetPhysics2DWorld())
        world->QueryAABB(&query, query.GetBox());
    // std::sort is not stable: colliders at equal depth come out in no particular order.
    std::sort(found.begin(), found.end(),
              [](const FoundCollider& a, const FoundCollider& b) { return a.depth < b.depth; });
    out.reserve(found.size());
    for (const FoundCollider& entry : found)
        out.push_back(entry.collider);
    return int(out.size());
}

// Takes a range that is already normalised. Besides the public point overlap it also gives
// LinecastList the colliders that hold the start of a line.
int OverlapPointList(const Vector2f& point, int layerMask, const DepthRange& range, std::vector<Collider2D*>& out)
{
    const QueryFilter filter(layerMask, range);
    std::vector<FoundCollider> found;
    OverlapQuery2D query(filter, found);
    query.SetPoint(point);
    return RunOverlap(query, found, out);
}

// The linecast's hit list: the colliders holding the start, then what the
// library's ray reports along the segment, one hit per collider at its
// smallest fraction. With a limit (a caller's buffer of few entries) only the
// nearest `limit` colliders can end in the result: once that many have hits
// the ray is clipped to the farthest of them, which spares the library the
// rest of the segment and gives the same nearest hits.
class RaycastQuery2D : public b2RayCastCallback
{
public:
    // A limit of 0 turns clipping off. Any other limit must not exceed kMaximumClippedLimit,
    // because Clip fills a fixed array of that size; LinecastList sees to this. The hit list may
    // already hold entries at fraction 0, and they count toward the limit.
    RaycastQuery2D(const QueryFilter& filter, std::vector<RaycastHit2D>& hits, size_t limit)
        : m_Filter(filter), m_Hits(hits), m_Limit(limit)
    {
    }

    // The returned number steers the library's ray: a negative value ignores the fixture, and a
    // positive one shortens the ray to that fraction of the segment. The tree reports fixtures in
    // no order of distance, so nearer hits can still follow farther ones.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = m_Filter.Pass(fixture);
        // Negative: this fixture is ignored and the ray keeps its length.
        if (!collider)
            return -1.0f;
        // A ray has no width, so the centroid and the contact point are the same position.
        const RaycastHit2D hit {Vector2f(point.x, point.y), Vector2f(point.x, point.y), Vector2f(normal.x, normal.y),
                                fraction, collider};
        bool listed = false;
        for (RaycastHit2D& existing : m_Hits)
        {
            // One collider may be hit through several fixtures or several edges of a chain; only
            // its nearest hit stays. An entry made for a collider holding the start has fraction
            // 0, so no ray hit can replace it.
            if (existing.collider != collider)
                continue;
            if (fraction < existing.fraction)
                existing = hit;
            listed = true;
            break;
        }
        if (!listed)
            m_Hits.push_back(hit);
        return Clip();
    }

private:
    // The fraction the ray may stop at: the limit-th smallest of the hits
    // once there are that many, else the whole segment.
    float Clip() const
    {
        // With fewer colliders than the limit, anything on the rest of the segment may still
        // belong to the result. Hits are only added or moved nearer, so the value returned here
        // never grows during one cast.
        if (m_Limit == 0 || m_Hits.size() < m_Limit)
            return 1.0f;
        // The `limit` smallest fractions, ascending.
        float fractions[kMaximumClippedLimit];
        size_t count = 0;
        for (const RaycastHit2D& hit : m_Hits)
        {
            size_t at;
            // Insertion into a short sorted array. With a limit of 2 and fractions 0.5, 0.2, 0.4
            // the array goes from [0.5] to [0.2, 0.5] to [0.2, 0.4], and the ray is clipped to
            // 0.4. Once the array is full, a new fraction must beat the last entry, which it then
            // pushes out.
            if (count < m_Limit)
                at = count++;
            else if (hit.fraction < fractions[m_Limit - 1])
                at = m_Limit - 1;
            else
                continue;
            // Moves the larger fractions up by one place until the gap is where the new one
            // belongs.
            for (; at > 0 && hit.fraction < fractions[at - 1]; --at)
                fractions[at] = fractions[at - 1];
            fractions[at] = hit.fraction;
        }
        // The early return above ensures at least m_Limit hits, so this entry has been filled.
        return fractions[m_Limit - 1];
    }

public:
    // The size of the array in Clip and so the largest limit that may be clipped. It is public
    // because LinecastList compares its limit with it.
    static const size_t kMaximumClippedLimit = 16;

private:
    const QueryFilter& m_Filter;
    std::vector<RaycastHit2D>& m_Hits;
    // The number of colliders the caller can take, or 0 for all of them.
    size_t m_Limit;
};

// Hits with equal fractions end in no particular order.
void SortByFraction(std::vector<RaycastHit2D>& hits)
{
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
}

// `limit` 0: every hit; else at least the nearest `limit` (the buffer forms).
int LinecastList(const Vector2f& start, const Vector2f& end, int layerMask, const DepthRange& range,
                 std::vector<RaycastHit2D>& out, size_t limit = 0)
{
    // The work has two parts: colliders holding the start are found by a point overlap and listed
    // at fraction 0, then the library's ray adds what lies further along. The ray alone would not
    // do, since the library reports no hit on a circle or polygon that the ray starts inside.
    out.clear();
    const Vector2f d = end - start;
    const float lengthSquared = d.x * d.x + d.y * d.y;
    const bool segment = lengthSquared > kEmptySegmentSquared;
    Vector2f back;
    // Colliders holding the start have no surface point to take a normal from, so they get the
    // direction back along the line: from (0, 0) to (3, 4) it is (-0.6, -0.8). The length test
    // keeps the division away from zero.
    if (segment)
    {
        const float length = std::sqrt(lengthSquared);
        back = Vector2f(-d.x / length, -d.y / length);
    }
    std::vector<Collider2D*> inside;
    OverlapPointList(start, layerMask, range, inside);
    for (Collider2D* collider : inside)
        out.push_back(RaycastHit2D {start, start, back, 0.0f, collider});
    b2World* world = GetPhysics2DWorld();
    // The library's ray needs a segment of some length, so a point-like line stops here. So does a
    // limited cast whose limit is already met by colliders at the start, as no hit can be nearer
    // than fraction 0.
    if (!segment || !world || (limit > 0 && out.size() >= limit))
        return int(out.size());
    const QueryFilter filter(layerMask, range);
    // A limit above 16 is turned into 0, so the whole segment is searched. The caller then gets
    // more hits than it asked for, and CopyToBuffer cuts them down after sorting.
    RaycastQuery2D query(filter, out, limit <= RaycastQuery2D::kMaximumClippedLimit ? limit : 0);
    world->RayCast(&query, b2Vec2(start.x, start.y), b2Vec2(end.x, end.y));
    // The ray's hits were appended in tree order. Sorting brings the nearest to the front, which
    // the buffer forms depend on.
    SortByFraction(out);
    return int(out.size());
}

// A zero direction stays zero.
Vector2f Normalized(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f(0.0f, 0.0f);
}

// Only positive infinity is replaced. A negative distance is kept and puts the end of the cast
// behind the origin.
float CastLength(float distance)
{
    return distance == INFINITY ? kInfiniteCastLength : distance;
}

// For an infinite cast the fraction is reported as a distance: 0.0005 of the 100000 long segment
// becomes 50. Finite casts keep fractions from 0 to 1. It must run once per hit list; all
// fractions grow by the same factor, so the order stays.
void ScaleInfiniteFractions(float distance, std::vector<RaycastHit2D>& hits)
{
    if (distance != INFINITY)
        return;
    for (RaycastHit2D& hit : hits)
        hit.fraction *= kInfiniteCastLength;
}

// Takes entries from the front, so the list must already be in its final order. The capacity must
// not be negative; the callers return early when it is zero or less.
int CopyToBuffer(const std::vector<RaycastHit2D>& hits, RaycastHit2D* buffer, int capacity)
{
    const int count = std::min(int(hits.size()), capacity);
    std::copy(hits.begin(), hits.begin() + count, buffer);
    return count;
}

// ---- shape casts ---------------------------------------------------------------

// The contact manifold of the cast shape and one child of a candidate's shape
// as the library's contact for those two shape types evaluates it (the
// library puts the circle second, edges and chains first), as world points
// and a normal from the hit collider toward the cast shape.
bool CastContact(const b2Shape& cast, const b2Transform& castXf, const b2Shape& other, int child,
                 const b2Transform& otherXf, Vector2f& point, Vector2f& normal)
{
    // Holds one edge of a chain as a shape of its own. It is declared at function level because
    // `target` points to it until the end.
    b2EdgeShape edge;
    const b2Shape* target = &other;
    if (other.GetType() == b2Shape::e_chain)
    {
        static_cast<const b2ChainShape&>(other).GetChildEdge(&edge, child);
        target = &edge;
    }
    b2Manifold manifold;
    manifold.pointCount = 0;
    // Tells which of the two shapes was passed first to the library's collide function. The world
    // manifold needs the same order, and the normal runs from the first shape to the second, so
    // each case below must keep this flag in step with its call.
    bool castIsA = true;
    const bool castCircle = cast.GetType() == b2Shape::e_circle;
    switch (target->GetType())
    {
        case b2Shape::e_circle:
            if (castCircle)
                b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(&cast), castXf,
                                 static_cast<const b2CircleShape*>(target), otherXf);
            else
                b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(&cast), castXf,
                                          static_cast<const b2CircleShape*>(target), otherXf);
            break;
        case b2Shape::e_polygon:
            if (castCircle)
            {
                b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(target), otherXf,
                                          static_cast<const b2CircleShape*>(&cast), castXf);
                // A polygon and a circle are collided with the polygon first, so here the hit
                // shape is A and the cast circle is B.
                castIsA = false;
            }
            else
                b2CollidePolygons(&manifold, static_cast<const b2PolygonShape*>(&cast), castXf,
                                  static_cast<const b2PolygonShape*>(target), otherXf);
            break;
        case b2Shape::e_edge:
            if (castCircle)
                b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(target), otherXf,
                                       static_cast<const b2CircleShape*>(&cast), castXf);
            else
                b2CollideEdgeAndPolygon(&manifold, static_cast<const b2EdgeShape*>(target), otherXf,
                                        static_cast<const b2PolygonShape*>(&cast), castXf);
            // The edge goes first in both calls above, whatever the cast shape is.
            castIsA = false;
            break;
        default:
            return false;
    }
    // No manifold points means that the shapes do not touch at this pose, so the caller gets no
    // hit from it.
    if (manifold.pointCount == 0)
        return false;
    b2WorldManifold world;
    if (castIsA)
        world.Initialize(&manifold, castXf, cast.m_radius, otherXf, target->m_radius);
    else
        world.Initialize(&manifold, otherXf, target->m_radius, castXf, cast.m_radius);
    // Two flat faces can give two contact points; the first one is reported.
    point = Vector2f(world.points[0].x, world.points[0].y);
    // With the cast shape as A the library's normal points at the hit collider, so it is turned
    // round. In both cases the result points from the collider to the cast shape.
    normal = castIsA ? Vector2f(-world.normal.x, -world.normal.y) : Vector2f(world.normal.x, world.normal.y);
    return true;
}

// One entry per fixture that passed the filter. ReportFixture sets the fixture and collider;
// TimeOfImpact fills in the rest, with t as the fraction of the path from 0 to 1. Child, t and the
// transforms mean nothing until it has returned true.
struct CastCandidate
{
    b2Fixture* fixture;
    Collider2D* collider;
    int child;
    float t;
    b2Transform castXf;
    b2Transform bodyXf;
};

// The circle and box casts: the cast shape swept at a constant angle from
// the start to the end; candidates from the swept box, each child's time of
// impact, then one hit per collider in time order.
class ShapeCastQuery2D : public b2QueryCallback
{
public:
    // Builds the search box and the moving half of the time of impact input once for all
    // candidates. The filter and the shape are kept by reference, and the proxy points into the
    // shape's vertices, so both must outlive the query.
    ShapeCastQuery2D(const QueryFilter& filter, const b2Shape& shape, const Vector2f& start, const Vector2f& end,
                     float angle)
        : m_Filter(filter), m_Shape(shape), m_Start(start.x, start.y), m_End(end.x, end.y), m_Angle(angle)
    {
        // The angle is constant and the path is straight, so the box around the start and end
        // poses covers every pose between them.
        b2Transform from(m_Start, b2Rot(angle)), to(m_End, b2Rot(angle));
        b2AABB a, b;
        shape.ComputeAABB(&a, from, 0);
        shape.ComputeAABB(&b, to, 0);
        m_Box.Combine(a, b);
        m_Input.proxyA.Set(&shape, 0);
        // With a zero local centre the sweep moves the shape's own origin, so m_Start and m_End
        // are positions of that origin.
        m_Input.sweepA.localCenter.SetZero();
        m_Input.sweepA.c0 = m_Start;
        m_Input.sweepA.c = m_End;
        // Equal start and end angles mean that the shape does not turn on its way.
        m_Input.sweepA.a0 = m_Input.sweepA.a = angle;
        m_Input.sweepA.alpha0 = 0.0f;
        // The whole path may be used, so the time found is directly the fraction of the cast.
        m_Input.tMax = 1.0f;
    }

    // Only collects during the tree query; the costly tests run afterwards in Run. A collider with
    // several fixtures gets several candidates here and is reduced to one hit later.
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (Collider2D* collider = m_Filter.Pass(fixture))
            m_Candidates.push_back(CastCandidate {fixture, collider, -1, 0.0f, b2Transform(), b2Transform()});
        return true;
    }

    // Meant to be called once per object, because the candidate list is not cleared. The steps
    // depend on each other: collect by box, keep those with a time of impact, sort by that time,
    // then compute contacts.
    int Run(std::vector<RaycastHit2D>& out)
    {
        out.clear();
        b2World* world = GetPhysics2DWorld();
        if (!world)
            return 0;
        world->QueryAABB(this, m_Box);
        // Packs the surviving candidates to the front of the same vector. The write position never
        // passes the one being read, so no unread candidate is overwritten.
        size_t kept = 0;
        for (CastCandidate& candidate : m_Candidates)
            if (TimeOfImpact(candidate))
                m_Candidates[kept++] = candidate;
        m_Candidates.resize(kept);
        std::sort(m_Candidates.begin(), m_Candidates.end(),
                  [](const CastCandidate& a, const CastCandidate& b) { return a.t < b.t; });
        for (const CastCandidate& candidate : m_Candidates)
        {
            RaycastHit2D* existing = nullptr;
            for (RaycastHit2D& hit : out)
                if (hit.collider == candidate.collider)
                    existing = &hit;
            // Candidates come in ascending time, so a collider that already has a hit keeps it. A
            // collider whose earlier fixture gave no contact has no entry yet and can still be hit
            // through a later one.
            if (existing && !(existing->fraction > candidate.t))
                continue;
            RaycastHit2D hit;
            if (!Contact(candidate, hit))
                continue;
            if (existing)
                *existing = hit;
            else
                out.push_back(hit);
        }
        return int(out.size());
    }

private:
    // Finds the child of the fixture's shape that the cast shape reaches first. It returns false,
    // and the candidate is dropped, when no child is touched along the path.
    bool TimeOfImpact(CastCandidate& candidate)
    {
        const b2Shape* shape = candidate.fixture->GetShape();
        const b2Transform& xf = candidate.fixture->GetBody()->GetTransform();
        b2TOIInput input = m_Input;
        // The body stands still for the cast: start and end of its sweep are equal. The zero local
        // centre makes the sweep use the body's origin, which matches xf.p, and not its centre of
        // mass.
        input.sweepB.localCenter.SetZero();
        input.sweepB.c0 = input.sweepB.c = xf.p;
        input.sweepB.a0 = input.sweepB.a = xf.q.GetAngle();
        input.sweepB.alpha0 = 0.0f;
        bool found = false;
        for (int child = 0; child < shape->GetChildCount(); ++child)
        {
            input.proxyB.Set(shape, child);
            b2TOIOutput output;
            b2TimeOfImpact(&output, &input);
            // Only a touch counts. The other states are skipped too: shapes that stay apart, a
            // failed solve, and shapes whose cores already overlap at the start.
            if (output.state != b2TOIOutput::e_touching)
                continue;
            // The candidate's t starts at 0, and no time is below that, so `found` is needed to
            // let the first touch in.
            if (!found || output.t < candidate.t)
            {
                candidate.child = child;
                candidate.t = output.t;
                found = true;
            }
        }
        if (!found)
            return false;
        const float t = candidate.t;
        // The pose at the moment of impact, from which Contact computes the manifold. A cast from
        // (0, 0) to (8, 0) with t = 0.25 puts the shape at (2, 0).
        candidate.castXf.Set((1.0f - t) * m_Start + t * m_End, m_Angle);
        candidate.bodyXf = xf;
        return true;
    }

    // Leaves `hit` untouched when the manifold has no points, and Run then adds nothing for this
    // candidate.
    bool Contact(const CastCandidate& candidate, RaycastHit2D& hit) const
    {
        Vector2f point, normal;
        if (!CastContact(m_Shape, candidate.castXf, *candidate.fixture->GetShape(), candidate.child, candidate.bodyXf,
                         point, normal))
            return false;
        // The centroid is where the cast shape's origin is at impact, while the point lies at the
        // contact between the surfaces.
        hit.centroid = Vector2f(candidate.castXf.p.x, candidate.castXf.p.y);
        hit.point = point;
        hit.normal = normal;
        hit.fraction = candidate.t;
        hit.collider = candidate.collider;
        return true;
    }

    // The filter and shape belong to the caller; only the candidates are owned and allocate.
    const QueryFilter& m_Filter;
    const b2Shape& m_Shape;
    b2Vec2 m_Start;
    b2Vec2 m_End;
    float m_Angle;
    b2AABB m_Box;
    b2TOIInput m_Input;
    std::vector<CastCandidate> m_Candidates;
};

// Shared by the circle and box casts; the angle is in radians. The shape is given around its own
// origin, since the sweep supplies the position. With a zero direction the end equals the origin
// and the shape is tested in place only.
int ShapeCastList(const b2Shape& shape, const Vector2f& origin, const Vector2f& direction, float distance, float angle,
                  int layerMask, float minDepth, float maxDepth, std::vector<RaycastHit2D>& out)
{
    const Vector2f end = origin + Normalized(direction) * CastLength(distance);
    const QueryFilter filter(layerMask, NormalizeDepthRange(minDepth, maxDepth));
    ShapeCastQuery2D query(filter, shape, origin, end, angle);
    query.Run(out);
    // Comes after the run, which sorts and compares the fractions while they are still parts of
    // the path.
    ScaleInfiniteFractions(distance, out);
    return int(out.size());
}
} // namespace

// ---- overlaps ------------------------------------------------------------------

int Physics2DManager::OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                                      std::vector<Collider2D*>& out) const
{
    return OverlapPointList(point, layerMask, NormalizeDepthRange(minDepth, maxDepth), out);
}

// Gives the matching collider with the smallest z, or null when there is none. The full list is
// built first, because the tree does not report by depth.
Collider2D* Physics2DManager::OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth) const
{
    std::vector<Collider2D*> found;
    return OverlapPointAll(point, layerMask, minDepth, maxDepth, found) ? found[0] : nullptr;
}

int Physics2DManager::OverlapCircleAll(const Vector2f& centre, float radius, int layerMask, float minDepth,
                                       float maxDepth, std::vector<Collider2D*>& out) const
{
    if (radius < kPointCircleRadius)
        return OverlapPointAll(centre, layerMask, minDepth, maxDepth, out);
    const QueryFilter filter(layerMask, NormalizeDepthRange(minDepth, maxDepth));
    std::vector<FoundCollider> found;
    OverlapQuery2D query(filter, found);
    // The circle's centre is set in world coordinates, as SetShape expects. The cast circle
    // differs: it stays at its own origin and is moved by the sweep.
    b2CircleShape circle;
    circle.m_p.Set(centre.x, centre.y);
    circle.m_radius = radius;
    query.SetShape(circle);
    return RunOverlap(query, found, out);
}

Collider2D* Physics2DManager::OverlapCircle(const Vector2f& centre, float radius, int layerMask, float minDepth,
                                            float maxDepth) const
{
    std::vector<Collider2D*> found;
    return OverlapCircleAll(centre, radius, layerMask, minDepth, maxDepth, found) ? found[0] : nullptr;
}

int Physics2DManager::OverlapAreaAll(const Vector2f& a, const Vector2f& b, int layerMask, float minDepth,
                                     float maxDepth, std::vector<Collider2D*>& out) const
{
    // Cleared here because the return for an invalid box below does not reach RunOverlap, which
    // would otherwise clear it.
    out.clear();
    // Any two opposite corners will do. From (4, 1) and (0, 3) come the lower corner (0, 1) and
    // the upper corner (4, 3), so the box has half extents 2 and 1 about the centre (2, 2).
    const b2Vec2 lower(std::min(a.x, b.x), std::min(a.y, b.y));
    const b2Vec2 upper(std::max(a.x, b.x), std::max(a.y, b.y));
    b2AABB box;
    box.lowerBound = lower;
    box.upperBound = upper;
    // Rejects corners with infinite or NaN coordinates before they reach the tree.
    if (!box.IsValid())
        return 0;
    // The rectangle as a box of its half extents about its centre: the same
    // polygon b2PolygonShape::Set makes of the four corners, also when the
    // rectangle is thinner than the library's weld distance (Set would give
    // up on it and make a 2 x 2 box at the origin).
    b2PolygonShape rectangle;
    rectangle.SetAsBox(0.5f * (upper.x - lower.x), 0.5f * (upper.y - lower.y), 0.5f * (lower + upper), 0.0f);
    rectangle.m_radius = b2_polygonRadius;
    const QueryFilter filter(layerMask, NormalizeDepthRange(minDepth, maxDepth));
    std::vector<FoundCollider> found;
    OverlapQuery2D query(filter, found);
    query.SetShape(rectangle);
    return RunOverlap(query, found, out);
}

Collider2D* Physics2DManager::OverlapArea(const Vector2f& a, const Vector2f& b, int layerMask, float minDepth,
                                          float maxDepth) const
{
    std::vector<Collider2D*> found;
    return OverlapAreaAll(a, b, layerMask, minDepth, maxDepth, found) ? found[0] : nullptr;
}

// ---- line and ray casts ----------------------------------------------------------

int Physics2DManager::LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth,
                                  float maxDepth, std::vector<RaycastHit2D>& out) const
{
    return LinecastList(start, end, layerMask, NormalizeDepthRange(minDepth, maxDepth), out);
}

int Physics2DManager::Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth,
                               float maxDepth, RaycastHit2D* buffer, int capacity) const
{
    // Also protects the next call, where a capacity of 0 would mean no limit and a negative one
    // would become a huge size_t.
    if (capacity <= 0)
        return 0;
    std::vector<RaycastHit2D> hits;
    // The capacity doubles as the limit, so a small buffer lets the cast stop early. The list may
    // still hold more hits than fit.
    LinecastList(start, end, layerMask, NormalizeDepthRange(minDepth, maxDepth), hits, size_t(capacity));
    return CopyToBuffer(hits, buffer, capacity);
}

int Physics2DManager::RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                                 float minDepth, float maxDepth, std::vector<RaycastHit2D>& out) const
{
    // The direction is made unit length first, so the distance is in world units whatever the
    // length of the given vector.
    const Vector2f end = origin + Normalized(direction) * CastLength(distance);
    LinecastAll(origin, end, layerMask, minDepth, maxDepth, out);
    ScaleInfiniteFractions(distance, out);
    return int(out.size());
}

int Physics2DManager::Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                              float minDepth, float maxDepth, RaycastHit2D* buffer, int capacity) const
{
    if (capacity <= 0)
        return 0;
    std::vector<RaycastHit2D> hits;
    const Vector2f end = origin + Normalized(direction) * CastLength(distance);
    // Calls LinecastList directly and not RaycastAll, because only this way can the capacity limit
    // the ray.
    LinecastList(origin, end, layerMask, NormalizeDepthRange(minDepth, maxDepth), hits, size_t(capacity));
    ScaleInfiniteFractions(distance, hits);
    return CopyToBuffer(hits, buffer, capacity);
}

// ---- shape casts -----------------------------------------------------------------

int Physics2DManager::CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance,
                                    int layerMask, float minDepth, float maxDepth, std::vector<RaycastHit2D>& out) const
{
    out.clear();
    // Written as a negated comparison so that a NaN radius is rejected as well.
    if (!(radius > kMinimumCastExtent))
        return 0;
    // The library's circle starts with its centre at (0, 0), so the sweep position is the circle's
    // centre.
    b2CircleShape circle;
    circle.m_radius = radius;
    return ShapeCastList(circle, origin, direction, distance, 0.0f, layerMask, minDepth, maxDepth, out);
}

int Physics2DManager::CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance,
                                 int layerMask, float minDepth, float maxDepth, RaycastHit2D* buffer, int capacity) const
{
    if (capacity <= 0)
        return 0;
    std::vector<RaycastHit2D> hits;
    // The complete list is computed whatever the capacity: shape casts have no early stop as the
    // linecast has.
    CircleCastAll(origin, radius, direction, distance, layerMask, minDepth, maxDepth, hits);
    return CopyToBuffer(hits, buffer, capacity);
}

int Physics2DManager::BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
                                 float distance, int layerMask, float minDepth, float maxDepth,
                                 std::vector<RaycastHit2D>& out) const
{
    out.clear();
    // Both sides must be large enough. The negated form turns away NaN sizes too.
    if (!(size.x > kMinimumCastExtent) || !(size.y > kMinimumCastExtent))
        return 0;
    b2PolygonShape box;
    // SetAsBox takes half extents, while the caller gives full side lengths: a size of (2, 1)
    // becomes (1, 0.5).
    box.SetAsBox(0.5f * size.x, 0.5f * size.y);
    box.m_radius = b2_polygonRadius;
    // The caller's angle is in degrees and the library works in radians: 90 becomes about 1.5708.
    return ShapeCastList(box, origin, direction, distance, angle * kQueryDegreesToRadians, layerMask, minDepth,
                         maxDepth, out);
}

int Physics2DManager::BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
                              float distance, int layerMask, float minDepth, float maxDepth, RaycastHit2D* buffer,
                              int capacity) const
{
    if (capacity <= 0)
        return 0;
    std::vector<RaycastHit2D> hits;
    BoxCastAll(origin, size, angle, direction, distance, layerMask, minDepth, maxDepth, hits);
    return CopyToBuffer(hits, buffer, capacity);
}

// ---- the 3D ray ------------------------------------------------------------------

int Physics2DManager::GetRayIntersectionAll(const Ray3D& ray, float distance, int layerMask,
                                            std::vector<RaycastHit2D>& out) const
{
    // Each collider is treated as a flat figure in the plane of its own z. The ray's shadow on the
    // xy plane gives the candidates through a linecast, they are put in the order in which the ray
    // meets their planes, and the point where the ray crosses each plane is then tested against
    // that collider.
    out.clear();
    Vector3f direction = ray.direction;
    const float length3 = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // With a unit direction, t in the loop below is a distance along the ray. A zero direction
    // stays zero and ends at the depth test.
    direction = length3 > 0.0f ? direction / length3 : Vector3f(0.0f, 0.0f, 0.0f);
    // Turns a distance into the reported fraction. For an infinite ray the factor is 1, so the
    // fraction is the distance itself, as in the 2D raycasts. A distance of 0 gives an infinite
    // factor, but the depth test returns before it is used.
    const float inverse = distance == INFINITY ? 1.0f : 1.0f / distance;
    const Vector3f& origin = ray.origin;
    const Vector3f end = origin + direction * CastLength(distance);
    // A ray that does not change its depth crosses no collider's plane.
    if (std::fabs(origin.z - end.z) < kParallelRay)
        return 0;

    std::vector<RaycastHit2D> hits;
    // The depth range admits only colliders between the two ends of the ray. A ray straight along
    // z has a shadow without length, and the linecast then returns the colliders holding that one
    // point.
    if (LinecastList(Vector2f(origin.x, origin.y), Vector2f(end.x, end.y), layerMask,
                     NormalizeDepthRange(origin.z, end.z), hits) == 0)
        return 0;
    // The linecast's order by 2D fraction says nothing about depth, so the depth is stored with
    // each hit for the new sort.
    struct DepthHit
    {
        RaycastHit2D hit;
        float depth;
    };
    std::vector<DepthHit> ordered;
    ordered.reserve(hits.size());
    for (const RaycastHit2D& hit : hits)
        ordered.push_back(DepthHit {hit, WorldDepth(*hit.collider)});
    // A ray toward larger z meets the smallest depth first, one toward smaller z the largest. In
    // both cases t ascends through the sorted list.
    const bool forward = direction.z > 0.0f;
    std::sort(ordered.begin(), ordered.end(), [forward](const DepthHit& a, const DepthHit& b)
              { return forward ? a.depth < b.depth : a.depth > b.depth; });
    for (const DepthHit& entry : ordered)
    {
        // The depth test above compares the ends, so a long ray with a tiny slope can pass it: a z
        // component of 1e-7 over 100000 units moves by 0.01. It is stopped here, before the
        // division.
        if (std::fabs(direction.z) < kParallelRay)
            continue;
        // From z = -10 with a direction z of 1, a collider at depth 5 is reached at t = 15.
        const float t = (entry.depth - origin.z) / direction.z;
        // Drops colliders at or behind the origin's depth, and a NaN as well.
        if (!(t > 0.0f))
            continue;
        const Vector3f p = origin + direction * t;
        // The linecast only showed that the shadow touches the collider somewhere. The ray may
        // pass that spot at another depth, so the actual crossing point has to lie inside the
        // collider.
        if (!entry.hit.collider->OverlapPoint(Vector2f(p.x, p.y)))
            continue;
        // The centroid and normal remain those of the 2D linecast; only the point and the fraction
        // are replaced by the values of the crossing.
        RaycastHit2D hit = entry.hit;
        hit.point = Vector2f(p.x, p.y);
        hit.fraction = t * inverse;
        out.push_back(hit);
    }
    return int(out.size());
}

int Physics2DManager::GetRayIntersection(const Ray3D& ray, float distance, int layerMask, RaycastHit2D* buffer,
                                         int capacity) const
{
    if (capacity <= 0)
        return 0;
    std::vector<RaycastHit2D> hits;
    // The list comes in the order in which the ray meets the colliders, so a short buffer receives
    // the first ones.
    GetRayIntersectionAll(ray, distance, layerMask, hits);
    return CopyToBuffer(hits, buffer, capacity);
}
