#pragma once

// Local avoidance helpers of the crowd. AgentBoundary caches the walls near
// one agent; AvoidanceSampler picks a velocity near the desired one that
// keeps clear of neighbouring circles and wall segments, scoring candidates
// on rings refined several times. Fixed capacities: nothing is allocated. A
// sampler is used by one thread at a time.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/Library/NavMeshTypes.h"

class NavMeshQuery;
struct QueryFilter;

struct AvoidanceParams
{
    float velocityBias = 0.7f;
    float weightDesiredVelocity = 0.2f;
    float weightCurrentVelocity = 0.1f;
    float weightSide = 0.8f;
    float weightTimeOfImpact = 1.0f;
    float spare = 0.0f;
    float horizonTime = 2.0f;
    uint8_t spareByte = 0;
    uint8_t adaptiveDivisions = 7;
    uint8_t adaptiveRings = 3;
    uint8_t adaptiveDepth = 3;
};

class AgentBoundary
{
public:
    enum { kMaxSegments = 8 };

    struct Segment
    {
        float p[3];
        float q[3];
        float distanceSqr;
    };

    AgentBoundary() { ResetBoundary(); }

    void ResetBoundary();
    void UpdateBoundary(PolygonRef ref, const Vector3f& position, float range, NavMeshQuery* query, const QueryFilter* filter);

    const float* GetCentre() const { return m_Centre; }
    int GetSegmentCount() const { return m_SegmentCount; }
    const Segment& GetSegment(int i) const { return m_Segments[i]; }

    void InsertBoundarySegment(float distanceSqr, const float* segment);

private:
    float m_Centre[3];
    Segment m_Segments[kMaxSegments];
    int m_SegmentCount;
};

class AvoidanceSampler
{
public:
    enum { kMaxCircles = 8, kMaxSegments = 8 };

    struct Circle
    {
        float position[3];
        float velocity[3];
        float radius;
        float priorityFactor;
        float desiredVelocity[3];
        float direction[3];
        float sideNormal[3];
    };
    struct Segment
    {
        float p[3];
        float q[3];
        bool touching;
    };

    AvoidanceSampler() { Clear(); }

    void Clear() { m_CircleCount = m_SegmentCount = 0; }
    void AddCircle(const Vector3f& position, float radius, float priorityFactor, const Vector3f& velocity,
                   const Vector3f& desiredVelocity);
    void AddSegment(const float* p, const float* q);
    // Returns the number of samples scored.
    int SampleVelocity(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity,
                       const Vector3f& desiredVelocity, const Vector3f* debugTarget, Vector3f* newVelocity,
                       const AvoidanceParams& params);

    int GetCircleCount() const { return m_CircleCount; }
    int GetSegmentCount() const { return m_SegmentCount; }

private:
    void Prepare(const float* position, const float* desiredVelocity, float maxSpeed, const AvoidanceParams& params);
    float ScoreVelocitySample(const float* candidate, const float* position, float radius, const float* velocity,
                              const float* desiredVelocity) const;

    AvoidanceParams m_Params;
    float m_InverseHorizonTime = 0.0f;
    float m_InverseMaxSpeed = 0.0f;
    Circle m_Circles[kMaxCircles];
    Segment m_Segments[kMaxSegments];
    int m_CircleCount;
    int m_SegmentCount;
};
