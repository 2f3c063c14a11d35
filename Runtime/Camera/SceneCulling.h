#pragma once

// Culling a camera: the request and the camera become the culling
// parameters and the node lists (PrepareCullingOutput), then CullScene
// finds the visible nodes of the five lists, the lights and per-node light
// lists, tells the scene's renderers that became visible, sends
// "OnWillRenderObject" and copies each visible renderer's cached transform
// into its record. A scene without occlusion data (or a camera that does not
// ask for occlusion culling) culls by the frustum alone; otherwise the baked
// objects come from the visibility query and the other nodes are tested
// against its depth (SceneOcclusion.h).
//
// Main thread only. While "OnWillRenderObject" runs the scene-node
// registry is busy: renderers removed by it are removed after the frame's
// cameras, and are not culled as visible again.

#include "Runtime/Camera/CullingOutput.h"

// Fills the output's parameters and node lists for the camera and allocates
// its visible-index lists.
void PrepareCullingOutput(const CameraCullingParameters& request, int renderingPath, CullingOutput& output);

void CullScene(SceneCullingParameters& parameters, CullingOutput& output);

// Renderers removed by a callback (disabled or destroyed: their removal is
// pending while the scene-node registry is busy) leave the camera's visible
// set too, with their light lists, so that no record outlives its renderer.
void DropRemovedNodes(CullingOutput& output);

// Frustum culling of the five node lists into the output's index lists.
void CullSceneFrustum(const SceneCullingParameters& parameters, CullingOutput& output);

// The node tests after the bounds test: layer mask, renderer present, no
// removal pending, LOD level, layer distance.
bool IsNodeVisibleAfterBounds(const SceneCullingParameters& parameters, const SceneNode& node, const AABB& bounds);

// Per-node light lists are needed by every path but deferred lighting, and
// there only for renderers whose shaders have no deferred pass.
bool NeedsPerNodeLights(const SceneCullingParameters& parameters, int renderingPath);

// Light indices per visible node (offsets one longer than the nodes).
void CollectLightsPerNode(CullingOutput& output, int renderingPath);
