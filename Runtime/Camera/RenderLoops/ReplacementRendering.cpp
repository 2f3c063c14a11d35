/*
 * Draws visible renderers with one replacement shader in place of their own, picking its
 * sub-shader for each material by tag value. Items are gathered either from render-queue entries,
 * which bring their sort distance along, or straight from the culled nodes, where it is computed;
 * both ways then share the same matching, sorting and drawing. The view matrix comes from the
 * registry's current camera, so that camera must be set before the call. Items hold pointers to
 * nodes and materials, which must stay alive until the draws are done.
 */
#include "Runtime/Camera/RenderLoops/ReplacementRendering.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// A null or empty tag means no matching: noTag is set and the returned 0 must not be used as a
// tag.
int ParseTag(const char* tag, bool& noTag)
{
    noTag = !tag || !*tag;
    return noTag ? 0 : GetShaderTagID(tag);
}

Matrix4x4f CurrentWorldToCamera()
{
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    return camera ? camera->GetWorldToCameraMatrix() : Matrix4x4f::identity;
}
} // namespace

// Layer and order are compared as signed 16-bit values. Sub-shader comes before distance to keep
// equal states together; within one, the larger distance, which is the nearer object, goes first.
bool ReplacementOrder::operator()(const ReplacementRenderItem& a, const ReplacementRenderItem& b) const
{
    const int16_t layerA = int16_t(a.sortingKey & 0xFFFF), layerB = int16_t(b.sortingKey & 0xFFFF);
    if (layerA != layerB)
        return layerA < layerB;
    const int16_t orderA = int16_t(a.sortingKey >> 16), orderB = int16_t(b.sortingKey >> 16);
    if (orderA != orderB)
        return orderA < orderB;
    if (a.subShaderIndex != b.subShaderIndex)
        return a.subShaderIndex < b.subShaderIndex;
    return a.distance > b.distance;
}

// Adds at most one item. With a tag, a material whose shader lacks it, or whose value no
// replacement sub-shader shares, is left out and so not drawn; without one, sub-shader 0 is used.
void AddReplacementItem(int tagID, Material* material, ReplacementRenderItems& items, Shader* replacement,
                        bool noTag, const VisibleRendererNode& node, float distance, int materialIndex,
                        uint32_t sortingKey)
{
    if (!material)
        material = Material::GetDefaultMaterial();
    if (!material)
        return;
    int subShader = 0;
    if (!noTag)
    {
        const Shader* shader = material->GetShader();
        const ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
        const int value = parsed ? parsed->GetTag(tagID, true) : -1;
        if (value < 0)
            return;
        subShader = replacement->FindSubShaderWithTagValue(tagID, value);
        if (subShader < 0)
            return;
    }
    items.push_back(ReplacementRenderItem {distance, subShader, material, &node, replacement, materialIndex, sortingKey});
}

void RenderReplacementItems(const Matrix4x4f& worldToCamera, ReplacementRenderItems& items)
{
    // Stable, so equal items, such as the slots of one renderer that share a sub-shader, keep the
    // order they were gathered in.
    std::stable_sort(items.begin(), items.end(), ReplacementOrder());
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera.GetPtr());
    for (const ReplacementRenderItem& item : items)
    {
        device.SetScaleVector(1.0f);
        const ParsedShader* parsed = item.shader->GetParsedForm();
        // The cast turns a negative index into a huge one, so this single test rejects both ends
        // of the range.
        if (!parsed || size_t(item.subShaderIndex) >= parsed->GetSubShaderCount())
            continue;
        const int passCount = parsed->GetSubShader(size_t(item.subShaderIndex)).GetPassCount();
        BaseRenderer& renderer = *item.node->renderer;
        for (int pass = 0; pass < passCount; ++pass)
        {
            const VertexChannelBindings* channels =
                item.material->SetPassWithShader(pass, item.shader, item.subShaderIndex);
            // Without channel bindings there is nothing to draw this pass with; the other passes
            // still get their turn.
            if (!channels)
                continue;
            SetDeviceWorldMatrix(item.node->transform.worldMatrix, item.node->transform.transformType);
            renderer.Render(renderer.GetSubsetIndex(item.materialIndex), *channels);
        }
    }
    items.clear();
}

void RenderWithReplacementShader(const RenderQueueList& entries, Shader* replacement, const char* tag)
{
    if (!replacement)
        return;
    bool noTag;
    const int tagID = ParseTag(tag, noTag);
    ReplacementRenderItems items;
    // Only a first guess for the capacity; the list grows if more items match.
    items.reserve(entries.size() / 4);
    for (const RenderQueueEntry& entry : entries)
    {
        BaseRenderer& renderer = *entry.node->renderer;
        // Reads the slot again and ignores the entry's own material and sub-shader, because the
        // match has to be made against this replacement and tag.
        Material* material = renderer.GetMaterial(entry.materialIndex);
        AddReplacementItem(tagID, material, items, replacement, noTag, *entry.node, entry.distance,
                           entry.materialIndex, renderer.GetSortingKey());
    }
    RenderReplacementItems(CurrentWorldToCamera(), items);
}

void RenderNodesWithReplacementShader(const CullingOutput& output, Shader* replacement, const char* tag)
{
    if (!replacement)
        return;
    bool noTag;
    const int tagID = ParseTag(tag, noTag);
    const Matrix4x4f worldToCamera = CurrentWorldToCamera();
    ReplacementRenderItems items;
    items.reserve(output.nodes.size() / 4);
    for (const VisibleRendererNode& node : output.nodes)
    {
        const Vector3f c = node.transform.worldAABB.GetCenter();
        // Plain view z, without the sorting fudge or the squared-distance mode of the render
        // loops. It is negative in front of the camera: -2 sorts before -10, near to far.
        const float distance = worldToCamera.Get(2, 0) * c.x + worldToCamera.Get(2, 1) * c.y +
                               worldToCamera.Get(2, 2) * c.z + worldToCamera.Get(2, 3);
        BaseRenderer& renderer = *node.renderer;
        const int materialCount = renderer.GetMaterialCount();
        for (int slot = 0; slot < materialCount; ++slot)
            AddReplacementItem(tagID, renderer.GetMaterial(slot), items, replacement, noTag, node, distance, slot,
                               renderer.GetSortingKey());
    }
    RenderReplacementItems(worldToCamera, items);
}
