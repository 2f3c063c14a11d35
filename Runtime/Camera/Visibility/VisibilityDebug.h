#pragma once

// What a visibility query can tell a caller about its work: lines, boxes and
// quads through a caller-supplied debug sink, and its statistics counters.
// The engine's culling passes no sink, so nothing is drawn there; tests and
// tools pass one. The runtime calls the sink on the query's thread, during
// the query, and never keeps what it hands over.

#include <cstdint>

struct QueryContext;
struct QueryFrustum;
struct OcclusionDepthBuffer;

// Slots in this order: destructor, DrawLine, an unused slot, DrawBox,
// DrawQuad, ReportStatistic. Points are three floats, colours four (r, g, b, a).
class DebugSink
{
public:
    virtual ~DebugSink() = default;
    virtual void DrawLine(const float a[3], const float b[3], const float colour[4]) = 0;
    virtual void Unused() {}
    virtual void DrawBox(const float boxMin[3], const float boxMax[3], const float colour[4]) = 0;
    virtual void DrawQuad(const float p0[3], const float p1[3], const float p2[3], const float p3[3],
                          const float colour[4]) = 0;
    virtual void ReportStatistic(const char* name, int32_t value) = 0;
};

// 32 steps of longitude by 16 of latitude, each pi / 16.
void DrawWireSphere(DebugSink& sink, const float centre[3], float radius, const float colour[4]);
// One box, or with hatching each face's edges and its hatch lines every 0.1.
void DrawHatchedBox(DebugSink& sink, const float boxMin[3], const float boxMax[3], const float colour[4], bool hatched);
// The frustum's near rectangle and, with far corners, the far one and the
// four edges between them; nothing without the context's sink.
void DrawQueryFrustum(const QueryContext& context, const QueryFrustum& frustum);
// The depth samples as runs of equal depth (at most 16 columns) over row
// pairs, with walls down to depth 0 along the border; nothing without a sink
// or without samples.
void DrawDepthBuffer(const OcclusionDepthBuffer& depth, const QueryContext& context);
