#pragma once

// Culling with the scene's baked occlusion data: the result handles of a
// culling output, the camera's culling through the visibility query, and
// the shadow casters of a directional light through the caster query.
// Main thread only.

#include "Runtime/Camera/CullingOutput.h"

struct OcclusionData;

// The output's VisibilityResult over its static visible list (capacity: the
// static node count), a depth buffer and a visible-cell list of the block's
// cell count. A failed allocation leaves that handle null (no result
// without the record itself).
void CreateOcclusionResult(CullingOutput& output, const OcclusionData* data, int staticNodeCount);

// The baked objects the query sees (then the node tests), and the other
// lists' nodes whose bounds the query's depth shows (then the node tests).
// A query without a start cell (5) culls by the frustum instead and clears
// the parameters' occlusion flags.
void CullSceneWithOcclusion(SceneCullingParameters& parameters, CullingOutput& output);

// The shadow casters of the light direction in `parameters` (laid out as the
// camera's, pointing back to its culling output): the baked casters into
// list 0, the other lists' candidates into theirs, each then through the
// node tests. Lists are allocated here (label Culling) and owned by the
// caller.
struct ShadowCasterOcclusionStats
{
    int candidateCount = 0;
    bool candidatesOnHeap = false; // the visible-candidate buffer was allocated (500 or more)
};
ShadowCasterOcclusionStats CullShadowCastersWithOcclusion(const SceneCullingParameters& parameters,
                                                          CullingIndexList lists[kCullingNodeListCount]);
