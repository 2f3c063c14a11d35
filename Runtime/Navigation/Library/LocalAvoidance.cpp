/*
 * Picks a velocity for an agent that keeps it clear of other agents and walls. AgentBoundary
 * gathers the walls around a position from the navigation mesh and keeps the nearest ones sorted
 * by distance. AvoidanceSampler is filled with circles and segments first; SampleVelocity then
 * prepares them, scores candidate velocities against them and narrows the search around the best
 * one. Preparation has to come before scoring, which reads the directions, touching flags and
 * inverse factors it stores. All tests work in the horizontal x-z plane, except that the direction
 * to a circle is normalised in three dimensions.
 */
#include "Runtime/Navigation/Library/LocalAvoidance.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/Library/NavMeshGeometry.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"

using namespace NavGeometry;

namespace
{
// Finds the times at which a circle at c0, moving with v, starts and stops touching a resting
// circle at c1, from a quadratic in time. With the centres 5 apart, speed 1 straight towards c1
// and radii of 0.5 each, a = 1, b = 5, c = 24 and d = 1, so contact lasts from 4 to 6. A negative
// t0 with a positive t1 means that they overlap already.
bool SweepCircleCircle(const float* c1, const float* c0, const float* v, float r0, float r1, float& t0, float& t1)
{
    const float a = Dot2D(v, v);
    // With almost no relative motion the division by a would blow up, so this counts as no hit.
    if (a < 0.0001f)
        return false;
    float s[3];
    Sub(s, c1, c0);
    const float r = r0 + r1;
    const float c = Dot2D(s, s) - r * r;
    const float b = Dot2D(v, s);
    const float d = b * b - a * c;
    if (d < 0.0f)
        return false;
    const float rd = std::sqrt(d);
    t0 = (b - rd) / a;
    t1 = (b + rd) / a;
    return true;
}

// Returns the hit as a multiple of u, which is a time when u is a velocity. From the origin with u
// = (1, 0), a segment from (2, -1) to (2, 1) gives d = -2, t = 2 and s = 0.5. A miss is FLT_MAX,
// so callers can simply take the minimum.
float RaySegmentHit(const float* origin, const float* u, const float* p, const float* q)
{
    const float v[3] = {q[0] - p[0], 0.0f, q[2] - p[2]};
    const float w[3] = {origin[0] - p[0], 0.0f, origin[2] - p[2]};
    const float d = u[2] * v[0] - u[0] * v[2];
    // Covers a ray parallel to the segment as well as a zero u or a segment without length.
    if (std::fabs(d) < 1e-6f)
        return FLT_MAX;
    const float inv = 1.0f / d;
    const float t = (v[2] * w[0] - v[0] * w[2]) * inv;
    if (t < 0.0f)
        return FLT_MAX;
    const float s = (w[0] * u[2] - w[2] * u[0]) * inv;
    if (s < 0.0f || s > 1.0f)
        return FLT_MAX;
    return t;
}

float Length2D(const float* v)
{
    return std::sqrt(v[0] * v[0] + v[2] * v[2]);
}
} // namespace

void AgentBoundary::ResetBoundary()
{
    Set(m_Centre, FLT_MAX, FLT_MAX, FLT_MAX);
    m_SegmentCount = 0;
}

// Keeps the segments ordered from near to far, so the last one is the farthest. When the array is
// full, a segment at least as far as the last is ignored, and a nearer one pushes the last out.
void AgentBoundary::InsertBoundarySegment(float distanceSqr, const float* segment)
{
    Segment* seg = nullptr;
    if (m_SegmentCount == 0)
    {
        seg = &m_Segments[0];
    }
    else if (distanceSqr >= m_Segments[m_SegmentCount - 1].distanceSqr)
    {
        if (m_SegmentCount >= kMaxSegments)
            return;
        seg = &m_Segments[m_SegmentCount];
    }
    else
    {
        int i;
        for (i = 0; i < m_SegmentCount; ++i)
        {
            if (distanceSqr <= m_Segments[i].distanceSqr)
                break;
        }
        const int tail = m_SegmentCount - i;
        // Limits the shift to what fits. If kMaxSegments were 8, inserting at 2 into a full array
        // would have a tail of 6 but move only 5, dropping the last; with 5 stored, all 3 behind
        // it move.
        const int moved = tail < kMaxSegments - 1 - i ? tail : kMaxSegments - 1 - i;
        if (moved > 0)
            std::memmove(&m_Segments[i + 1], &m_Segments[i], sizeof(Segment) * size_t(moved));
        seg = &m_Segments[i];
    }
    seg->distanceSqr = distanceSqr;
    Copy(seg->p, segment);
    Copy(seg->q, segment + 3);
    if (m_SegmentCount < kMaxSegments)
        m_SegmentCount++;
}

// Rebuilds the wall list from scratch around position. Without a polygon there is nothing to
// search from, so the boundary is reset instead.
void AgentBoundary::UpdateBoundary(PolygonRef ref, const Vector3f& position, float range, NavMeshQuery* query,
                                   const QueryFilter* filter)
{
    if (!ref)
    {
        ResetBoundary();
        return;
    }
    Copy(m_Centre, position.GetPtr());
    m_SegmentCount = 0;
    enum { kMaxLocalPolys = 16, kMaxLocalSegments = 18 };
    PolygonRef polys[kMaxLocalPolys];
    int polyCount = 0;
    query->FindLocalNeighbourhood(ref, position, range, filter, polys, nullptr, &polyCount, kMaxLocalPolys);
    const float rangeSqr = range * range;
    for (int j = 0; j < polyCount; ++j)
    {
        float segments[kMaxLocalSegments * 6];
        PolygonRef segmentRefs[kMaxLocalSegments];
        int segmentCount = 0;
        query->GetPolyWallSegments(polys[j], filter, segments, segmentRefs, &segmentCount, kMaxLocalSegments);
        for (int k = 0; k < segmentCount; ++k)
        {
            // Portals to polygons the agent may walk are no walls.
            if (segmentRefs[k] && query->PassFilter(segmentRefs[k], filter))
                continue;
            const float* s = &segments[k * 6];
            float t;
            // Both this distance and the range are squared, which saves a root and gives
            // InsertBoundarySegment its sort key.
            const float distSqr = DistancePointSegmentSquared2D(position.GetPtr(), s, s + 3, t);
            if (distSqr > rangeSqr)
                continue;
            InsertBoundarySegment(distSqr, s);
        }
    }
}

void AvoidanceSampler::AddCircle(const Vector3f& position, float radius, float priorityFactor, const Vector3f& velocity,
                                 const Vector3f& desiredVelocity)
{
    // Once the array is full further circles are dropped silently, so the ones that matter most
    // should be added first.
    if (m_CircleCount >= kMaxCircles)
        return;
    Circle& c = m_Circles[m_CircleCount++];
    Copy(c.position, position.GetPtr());
    c.radius = radius;
    c.priorityFactor = priorityFactor;
    Copy(c.velocity, velocity.GetPtr());
    Copy(c.desiredVelocity, desiredVelocity.GetPtr());
    Set(c.direction, 0, 0, 0);
    Set(c.sideNormal, 0, 0, 0);
}

void AvoidanceSampler::AddSegment(const float* p, const float* q)
{
    if (m_SegmentCount >= kMaxSegments)
        return;
    Segment& s = m_Segments[m_SegmentCount++];
    Copy(s.p, p);
    Copy(s.q, q);
    s.touching = false;
}

// Computes what does not depend on the candidate, once per search. Neither horizonTime nor
// maxSpeed may be zero, as both are divided by; SampleVelocity rules out a tiny maxSpeed
// beforehand.
void AvoidanceSampler::Prepare(const float* position, const float* desiredVelocity, float maxSpeed, const AvoidanceParams& params)
{
    for (int i = 0; i < m_CircleCount; ++i)
    {
        Circle& c = m_Circles[i];
        Sub(c.direction, c.position, position);
        // Coinciding centres have no direction, so x is chosen to give Normalize a usable length.
        if (LengthSqr(c.direction) < 0.00001f)
            c.direction[0] = 1.0f;
        Normalize(c.direction);
        float dv[3];
        Sub(dv, c.desiredVelocity, desiredVelocity);
        // Picks the perpendicular that points to the side the other agent wants to drift to, so
        // that moving there costs more. With direction (1, 0, 0) and dv (0, 0, 1), a is -1 and the
        // normal is (0, 0, 1). In a head-on meeting a is near 0 and both agents take the first
        // branch; their directions are opposite, so they dodge to opposite sides.
        const float a = c.direction[2] * dv[0] - c.direction[0] * dv[2];
        if (a < 0.01f)
            Set(c.sideNormal, -c.direction[2], 0.0f, c.direction[0]);
        else
            Set(c.sideNormal, c.direction[2], 0.0f, -c.direction[0]);
    }
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        Segment& s = m_Segments[i];
        float t;
        s.touching = DistancePointSegmentSquared2D(position, s.p, s.q, t) < 0.0001f;
    }
    m_Params = params;
    m_InverseHorizonTime = 1.0f / params.horizonTime;
    m_InverseMaxSpeed = 1.0f / maxSpeed;
}

// Returns the penalty of one candidate, lower being better. It adds up the deviation from the
// current and desired velocities, the tendency to pass on the wrong side, and how soon something
// is hit.
float AvoidanceSampler::ScoreVelocitySample(const float* candidate, const float* position, float radius, const float* velocity,
                                            const float* desiredVelocity) const
{
    float tmin = m_Params.horizonTime;
    float side = 0.0f;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const Circle& c = m_Circles[i];
        float vab[3];
        float relative[3];
        Sub(relative, c.velocity, velocity);
        float reference[3];
        // The factor sets what the candidate is measured against: 1 is the circle's velocity, 0
        // the agent's own current one, and 0.5 the midpoint between them.
        Mad(reference, velocity, relative, c.priorityFactor);
        Sub(vab, candidate, reference);
        const float front = Dot2D(c.direction, vab) * 0.5f + 0.5f;
        const float sideways = Dot2D(c.sideNormal, vab) * 2.0f;
        // Taking the smaller value charges only motion that goes both towards the circle and to
        // its penalised side.
        side += Clamp(front < sideways ? front : sideways, 0.0f, 1.0f);
        float htmin, htmax;
        if (!SweepCircleCircle(c.position, position, vab, radius, c.radius, htmin, htmax))
            continue;
        // For circles that overlap already, the start of contact lies in the past. Flipping and
        // halving it makes it count as an impact: -0.4 becomes 0.2.
        if (htmin < 0.0f && htmax > 0.0f)
            htmin = -htmin * 0.5f;
        if (htmin >= 0.0f && htmin < tmin)
            tmin = htmin;
    }
    // Averaged, so the side penalty does not grow with the number of neighbours.
    if (m_CircleCount)
        side /= float(m_CircleCount);

    float s = m_Params.horizonTime;
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        const Segment& seg = m_Segments[i];
        if (seg.touching)
        {
            const float sdir[3] = {seg.q[0] - seg.p[0], 0.0f, seg.q[2] - seg.p[2]};
            // The sign tells which side of the line from p to q the candidate heads to, so a
            // touched wall blocks one side only. For a wall along +x, a candidate along +z gives a
            // negative value and stops at once, while one along -z is free. Moving exactly along
            // the wall or standing still gives 0 and counts as blocked.
            if (sdir[2] * candidate[0] - candidate[2] * sdir[0] <= 0.0f)
            {
                s = 0.0f;
                break;
            }
            continue;
        }
        const float hit = RaySegmentHit(position, candidate, seg.p, seg.q);
        if (hit < s)
            s = hit;
    }
    // Wall times count double, so walls weigh less than agents: a wall hit after 1 second ranks
    // like a circle hit after 2.
    if (2.0f * s < tmin)
        tmin = 2.0f * s;

    float dvCurrent[3], dvDesired[3];
    Sub(dvCurrent, candidate, velocity);
    Sub(dvDesired, candidate, desiredVelocity);
    const float vpen = m_Params.weightCurrentVelocity * Length2D(dvCurrent) * m_InverseMaxSpeed;
    const float vcpen = m_Params.weightDesiredVelocity * Length2D(dvDesired) * m_InverseMaxSpeed;
    const float spen = m_Params.weightSide * side;
    // The 0.1 keeps the division finite. An immediate hit costs ten times the weight, and no hit
    // within the horizon about 0.91 times.
    const float tpen = m_Params.weightTimeOfImpact / (tmin * m_InverseHorizonTime + 0.1f);
    return vpen + vcpen + spen + tpen;
}

// Searches from coarse to fine and returns how many candidates were scored. With no obstacles the
// desired velocity is passed through unchanged, and with practically no speed the result is zero;
// both return 0.
int AvoidanceSampler::SampleVelocity(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity,
                                     const Vector3f& desiredVelocity, const Vector3f* debugTarget, Vector3f* newVelocity,
                                     const AvoidanceParams& params)
{
    (void)debugTarget;
    if (m_CircleCount == 0 && m_SegmentCount == 0)
    {
        *newVelocity = desiredVelocity;
        return 0;
    }
    *newVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    if (maxSpeed < 0.00001f)
        return 0;
    Prepare(position.GetPtr(), desiredVelocity.GetPtr(), maxSpeed, params);

    enum { kMaxPatternDivisions = 32, kMaxPatternRings = 4 };
    float pattern[(kMaxPatternDivisions * kMaxPatternRings + 1) * 2];
    int npat = 0;
    // Divisions and rings are clamped to the limits that size the pattern array, so the loops
    // below cannot write past it.
    const int divisions = params.adaptiveDivisions < 1 ? 1 : (params.adaptiveDivisions > kMaxPatternDivisions ? kMaxPatternDivisions : params.adaptiveDivisions);
    const int rings = params.adaptiveRings < 1 ? 1 : (params.adaptiveRings > kMaxPatternRings ? kMaxPatternRings : params.adaptiveRings);
    const int depth = params.adaptiveDepth;
    const float da = 6.2831855f / float(divisions);
    // Turns the pattern so that the first sample of the outer ring points along the desired
    // velocity.
    const float baseAngle = std::atan2(desiredVelocity.z, desiredVelocity.x);

    pattern[npat * 2 + 0] = 0.0f;
    pattern[npat * 2 + 1] = 0.0f;
    npat++;
    for (int j = 0; j < rings; ++j)
    {
        // Rings run from the outside in: two rings have radii 1 and 0.5. Every second ring is
        // turned by half a step so that its samples fall between those of its neighbours. With 8
        // divisions this makes 17 points including the centre.
        const float r = float(rings - j) / float(rings);
        float a = baseAngle + ((j & 1) ? da * 0.5f : 0.0f);
        for (int i = 0; i < divisions; ++i)
        {
            pattern[npat * 2 + 0] = std::cos(a) * r;
            pattern[npat * 2 + 1] = std::sin(a) * r;
            npat++;
            a += da;
        }
    }

    // The bias moves the search centre towards the desired velocity and shrinks the radius to
    // match. With a maximum speed of 3.5 and a bias of 0.4 the radius is 2.1, and a desired speed
    // of 3.5 puts the centre at 1.4, so the outer ring just reaches 3.5.
    float cr = maxSpeed * (1.0f - params.velocityBias);
    float res[3] = {desiredVelocity.x * params.velocityBias, 0.0f, desiredVelocity.z * params.velocityBias};
    // The small margin keeps rounding from rejecting samples that lie right at the maximum speed.
    const float limit = (maxSpeed + 0.001f) * (maxSpeed + 0.001f);
    int samples = 0;
    for (int k = 0; k < depth; ++k)
    {
        float minPenalty = FLT_MAX;
        // Stays zero if every candidate of this level is over the speed limit, so the agent would
        // stop.
        float best[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < npat; ++i)
        {
            const float candidate[3] = {res[0] + pattern[i * 2 + 0] * cr, 0.0f, res[2] + pattern[i * 2 + 1] * cr};
            if (candidate[0] * candidate[0] + candidate[2] * candidate[2] > limit)
                continue;
            const float penalty = ScoreVelocitySample(candidate, position.GetPtr(), radius, velocity.GetPtr(),
                                                      desiredVelocity.GetPtr());
            samples++;
            if (penalty < minPenalty)
            {
                minPenalty = penalty;
                Copy(best, candidate);
            }
        }
        // The next level searches around the best candidate with half the radius, for example 2.1,
        // 1.05, 0.525. The centre is sampled again, so a level can keep the previous choice.
        Copy(res, best);
        cr *= 0.5f;
    }
    *newVelocity = Vector3f(res);
    return samples;
}
