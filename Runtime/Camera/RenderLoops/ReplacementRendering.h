#pragma once

// Drawing visible objects again with another shader chosen per material by
// a tag: the cameras' depth and depth-normals textures (from the culled
// nodes), the light pre-pass's depth textures and the deferred path's
// forward-rendered objects (from entry lists). For each material the tag's
// value in its shader's active sub-shader picks the first sub-shader of the
// replacement shader with the same value; a material whose shader has no
// value, or whose value no replacement sub-shader carries, is not drawn.
// An empty tag draws every material with sub-shader 0. Draws are not
// batched: items are sorted by sorting layer, order, sub-shader and nearest
// first. Nothing persists between calls; no messages. Main thread only.

#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"

class Material;
class Shader;

struct ReplacementRenderItem
{
    float distance; // view-space z of the bounds centre (larger is nearer)
    int subShaderIndex;
    Material* material;
    const VisibleRendererNode* node;
    Shader* shader;
    int materialIndex;
    uint32_t sortingKey;
};

typedef std::vector<ReplacementRenderItem> ReplacementRenderItems;

// Sorting layer, sorting order, sub-shader ascending, distance descending.
struct ReplacementOrder
{
    bool operator()(const ReplacementRenderItem& a, const ReplacementRenderItem& b) const;
};

void AddReplacementItem(int tagID, Material* material, ReplacementRenderItems& items, Shader* replacement,
                        bool noTag, const VisibleRendererNode& node, float distance, int materialIndex,
                        uint32_t sortingKey);

void RenderReplacementItems(const Matrix4x4f& worldToCamera, ReplacementRenderItems& items);

void RenderWithReplacementShader(const RenderQueueList& entries, Shader* replacement, const char* tag);

// The nodes of a culled output, with the current camera's view.
void RenderNodesWithReplacementShader(const CullingOutput& output, Shader* replacement, const char* tag);
