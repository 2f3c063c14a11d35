/*
 * Turns a culling request into the records of visible renderers that the render loops draw.
 * PrepareCullingOutput must run first: it points the five node lists at the registry's, the
 * camera's and the output's own arrays and fills the parameters. CullScene then writes the visible
 * indices of each list, flattens them into one record array in list order, adds lights and runs
 * the visibility callbacks. The node lists are borrowed pointers, so nodes must not be added or
 * moved between the two calls. Callbacks can ask for removals, which only mark nodes as pending,
 * and DropRemovedNodes then takes those out of the result.
 */
#include "Runtime/Camera/SceneCulling.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroupRegistry.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Camera/SceneOcclusion.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Threads/FrameTrace.h"
#include "Runtime/Interfaces/LightsInterface.h"

namespace
{
// Copies nothing: the list is valid only as long as both arrays stay where they are.
CullingNodeList MakeNodeList(const SceneNode* nodes, const AABB* bounds, int count)
{
    CullingNodeList list;
    list.nodes = nodes;
    list.bounds = bounds;
    list.count = count;
    return list;
}

// The layer distance test: planar distances cull boxes wholly beyond the
// layer's plane (the far plane's normal, the layer's distance), spherical
// ones centres farther than the distance; a spherical distance of 0 never
// culls.
bool IsCulledByLayerDistance(const SceneCullingParameters& parameters, int layer, const AABB& bounds)
{
    // The caller has already reduced the layer to 0..31, which keeps this index in range.
    const float distance = parameters.layerCullDistances[layer];
    switch (parameters.layerCullMode)
    {
        case kLayerCullPlanar:
        {
            const Plane plane(parameters.planes[kPlaneFrustumFar].normal, distance);
            return !IntersectAABBFrustum(bounds, &plane, 1);
        }
        case kLayerCullSpherical:
            // Squared lengths avoid a root. With a distance of 10, a centre 12 away is culled (100
            // < 144) and one exactly 10 away stays. The size of the box plays no part.
            return distance != 0.0f && distance * distance < SqrMagnitude(bounds.m_Center - parameters.cameraPosition);
        default:
            return false;
    }
}
} // namespace

// Expects a box that has already passed the bounds test; the box is used here only for the layer
// distance.
bool IsNodeVisibleAfterBounds(const SceneCullingParameters& parameters, const SceneNode& node, const AABB& bounds)
{
    // Only the low five bits count, so layer 33 acts as layer 1 and the shift below stays within
    // 32 bits.
    const int layer = node.layer & 31;
    if ((parameters.cullingMask & (1u << layer)) == 0)
        return false;
    // Later steps call the renderer of a record without a null check, so nodes without one must
    // stop here.
    if (!node.renderer || node.removalPending)
        return false;
    if (node.lodMask != 0)
    {
        // A group index past the table gives no visible levels, which hides the node. Otherwise
        // one shared bit is enough: a mask of 2 is hidden while the group shows levels 1 and
        // visible once it shows 3.
        const uint8_t levels =
            int(node.lodGroupIndex) < parameters.lodGroupCount ? parameters.lodVisibility[node.lodGroupIndex] : 0;
        if ((node.lodMask & levels & 0xFFu) == 0)
            return false;
    }
    return !IsCulledByLayerDistance(parameters, layer, bounds);
}

void CullSceneFrustum(const SceneCullingParameters& parameters, CullingOutput& output)
{
    for (int listIndex = 0; listIndex < kCullingNodeListCount; ++listIndex)
    {
        const CullingNodeList& list = parameters.nodeLists[listIndex];
        CullingIndexList& visible = output.visible[listIndex];
        int count = 0;
        // The visible lists must be allocated beforehand; a full list ends the walk, and the
        // remaining nodes count as not visible.
        for (int i = 0; i < list.count && count < visible.capacity; ++i)
        {
            if (!IntersectAABBFrustum(list.bounds[i], parameters.planes, parameters.planeCount))
                continue;
            // The stored index is relative to its own list, not to the registry.
            if (IsNodeVisibleAfterBounds(parameters, list.nodes[i], list.bounds[i]))
                visible.indices[count++] = i;
        }
        visible.size = count;
    }
}

bool NeedsPerNodeLights(const SceneCullingParameters&, int renderingPath)
{
    // Deferred lighting lights renderers in its own passes; until the
    // materials say which shaders lack a deferred pass, every path gets the
    // per-node lists (a superset of what deferred lighting needs).
    (void)renderingPath;
    return true;
}

void PrepareCullingOutput(const CameraCullingParameters& request, int renderingPath, CullingOutput& output)
{
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    // The scene's occlusion binding, made again after a scene load; the
    // camera registry asks before the cameras of a frame, this covers
    // culling outside it.
    registry.RebuildOcclusionIfNeeded();
    // Boxes that changed since the last refresh are brought up to date here, before culling tests
    // them.
    registry.UpdatePendingBounds();
    SceneCullingParameters& parameters = output.parameters;

    // Static nodes fill the front of the registry's arrays and dynamic ones follow. With 100 nodes
    // of which 30 are static, the dynamic list holds 70, and its index 5 is registry node 35.
    const int staticCount = registry.GetStaticNodeCount();
    const SceneNode* nodes = registry.GetNodes();
    const AABB* bounds = registry.GetBoundsArray();
    parameters.nodeLists[kStaticNodes] = MakeNodeList(nodes, bounds, staticCount);
    parameters.nodeLists[kDynamicNodes] =
        MakeNodeList(nodes + staticCount, bounds + staticCount, registry.GetNodeCount() - staticCount);
    parameters.nodeLists[kSceneIntermediateNodes] = registry.GetIntermediateRenderers().GetNodeList();
    parameters.nodeLists[kCameraIntermediateNodes] =
        request.camera ? request.camera->GetIntermediateRenderers().GetNodeList() : CullingNodeList();
    // The terrain nodes must already be in the output, and their arrays must not grow afterwards.
    parameters.nodeLists[kTerrainNodes] =
        MakeNodeList(output.terrainNodes.data(), output.terrainBounds.data(), int(output.terrainNodes.size()));
    output.AllocateVisibleLists();
    // Needs both the request's flag and a scene with an occlusion query; otherwise culling uses
    // the frustum alone.
    const bool occlusion = (request.flags & kCullFlagOcclusionCull) != 0 && registry.GetOcclusionQuery() != nullptr;
    if (occlusion)
        CreateOcclusionResult(output, registry.GetOcclusionData(), staticCount);

    // Comes before the assignments below, so they have the last word on the fields they set, and
    // before the LOD computation, which reads the parameters.
    if (request.camera)
        request.camera->CalculateSceneCullingParameters(parameters);

    parameters.useOcclusion = occlusion;
    parameters.occlusionForObjects = occlusion;
    parameters.occlusionForDynamicNodes = occlusion;
    parameters.occlusionData = occlusion ? registry.GetOcclusionData() : nullptr;
    parameters.occlusionQuery = occlusion ? registry.GetOcclusionQuery() : nullptr;
    // The parameters live inside the output they point back to, so the output must stay at its
    // address while they are used.
    parameters.output = &output;
    parameters.occlusionDebugSink = request.occlusionDebugSink;
    parameters.extraOcclusionFlags = request.extraOcclusionFlags;
    parameters.cullLights = (request.flags & kCullFlagNeedsLighting) != 0;
    parameters.forwardWithoutDualLightmaps =
        renderingPath == kRenderPathForward && !GetLightsInterface().UsesDualLightmapsInForward();
    parameters.perNodeLights = NeedsPerNodeLights(parameters, renderingPath);
    parameters.renderingPath = renderingPath;

    output.replacementShader = request.replacementShader;
    output.replacementTag = request.replacementTag;
    output.hasReplacementTag = request.hasReplacementTag;

    const LODGroupRegistry* lods = GetLODGroupRegistry();
    // Without a LOD registry the count is 0, and any node with a LOD mask is then culled.
    const int groupCount = lods ? lods->GetEntryCount() : 0;
    output.lodVisibility.resize_initialized(size_t(groupCount), 0);
    output.lodFades.resize_initialized(size_t(groupCount), 0.0f);
    if (lods && groupCount > 0)
        lods->ComputeLODVisibility(parameters, output.lodVisibility.data(), output.lodFades.data());
    // Taken after the resize, which may move the array.
    parameters.lodVisibility = output.lodVisibility.data();
    parameters.lodGroupCount = groupCount;
}

// Stores the lists of all nodes end to end. The lights of node i run from offset i up to offset i
// + 1: nodes with 2, 0 and 3 lights give the offsets 0, 2, 2, 5.
void CollectLightsPerNode(CullingOutput& output, int renderingPath)
{
    LightsInterface& lights = GetLightsInterface();
    const size_t nodeCount = output.nodes.size();
    output.perNodeLightIndices.resize_uninitialized(0);
    output.perNodeLightIndices.reserve(nodeCount * 3);
    output.perNodeLightOffsets.resize_uninitialized(0);
    output.perNodeLightOffsets.reserve(nodeCount + 1);
    const bool dualLightmaps = lights.UsesDualLightmaps();
    const bool probesInScene = lights.HasLightProbes();
    for (size_t i = 0; i < nodeCount; ++i)
    {
        const BaseRenderer& renderer = *output.nodes[i].renderer;
        // Light probes count only outside the vertex path and without dual lightmaps. The light
        // search treats a probe-lit renderer like a lightmapped one.
        const bool probeLit = renderer.GetRendererType() != kRendererIntermediate && renderer.GetUseLightProbes() &&
                              probesInScene && renderingPath != kRenderPathVertex && !dualLightmaps;
        output.perNodeLightOffsets.push_back(int(output.perNodeLightIndices.size()));
        lights.FindLightsForNode(output, int(i), renderer.IsLightmapped() || probeLit, dualLightmaps);
    }
    // The closing offset gives the last node an end, so readers need no special case.
    output.perNodeLightOffsets.push_back(int(output.perNodeLightIndices.size()));
}

namespace
{
void CopyTransforms(CullingOutput& output)
{
    for (VisibleRendererNode& node : output.nodes)
        node.transform = node.renderer->GetTransformInfo();
}
} // namespace

// Compacts the index lists, records and light lists in place. It relies on the records being in
// the order CullScene wrote them, list after list, so one running counter matches them to the
// indices.
void DropRemovedNodes(CullingOutput& output)
{
    // Light lists exist only when lights were collected per node, which shows in the one extra
    // offset.
    const bool hasLightLists = output.perNodeLightOffsets.size() == output.nodes.size() + 1;
    size_t record = 0, kept = 0, keptLights = 0;
    for (int listIndex = 0; listIndex < kCullingNodeListCount; ++listIndex)
    {
        CullingIndexList& visible = output.visible[listIndex];
        const SceneNode* nodes = output.parameters.nodeLists[listIndex].nodes;
        int keptIndices = 0;
        for (int i = 0; i < visible.size; ++i, ++record)
        {
            if (nodes[visible.indices[i]].removalPending)
                continue;
            visible.indices[keptIndices++] = visible.indices[i];
            output.nodes[kept] = output.nodes[record];
            if (hasLightLists)
            {
                // Both ends are read before anything is written. Light counts of 2, 1 and 3 have
                // the offsets 0, 2, 3, 6; dropping the middle node leaves 0, 2, 5 and five light
                // indices.
                const int begin = output.perNodeLightOffsets[record], end = output.perNodeLightOffsets[record + 1];
                output.perNodeLightOffsets[kept] = int(keptLights);
                for (int light = begin; light < end; ++light)
                    output.perNodeLightIndices[keptLights++] = output.perNodeLightIndices[size_t(light)];
            }
            ++kept;
        }
        visible.size = keptIndices;
    }
    output.nodes.resize_uninitialized(kept);
    if (hasLightLists)
    {
        output.perNodeLightOffsets.resize_uninitialized(kept + 1);
        output.perNodeLightOffsets[kept] = int(keptLights);
        output.perNodeLightIndices.resize_uninitialized(keptLights);
    }
}

void CullScene(SceneCullingParameters& parameters, CullingOutput& output)
{
    FrameTraceSpan trace(kFrameTraceCulling);
    if (parameters.useOcclusion)
        CullSceneWithOcclusion(parameters, output);
    else
        CullSceneFrustum(parameters, output);

    // Holds instance IDs instead of pointers, because an object may be gone by the time its turn
    // comes.
    dynamic_array<int> willRender(kMemTempAlloc);
    output.nodes.resize_uninitialized(0);
    for (int listIndex = 0; listIndex < kCullingNodeListCount; ++listIndex)
    {
        const CullingIndexList& visible = output.visible[listIndex];
        const SceneNode* nodes = parameters.nodeLists[listIndex].nodes;
        for (int i = 0; i < visible.size; ++i)
        {
            const SceneNode& node = nodes[visible.indices[i]];
            if (node.willRender && node.link)
                willRender.push_back(node.link->GetRendererObject().GetInstanceID());
            VisibleRendererNode record;
            record.renderer = node.renderer;
            output.nodes.push_back(record);
        }
    }

    if (parameters.cullLights)
    {
        LightsInterface& lights = GetLightsInterface();
        lights.CullLights(parameters, output);
        // The per-node light search is handed these records, so their transforms are filled in
        // first.
        CopyTransforms(output);
        if (parameters.perNodeLights)
            CollectLightsPerNode(output, parameters.renderingPath);
        lights.CollectShadowedLights(output);
    }

    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    registry.NotifyVisible(output);

    if (!willRender.empty())
    {
        // While the registry is busy it refuses new renderers and postpones removals, so the node
        // arrays read here keep their places.
        registry.EnterCallbacks();
        for (int instanceID : willRender)
        {
            // A callback may destroy another renderer of the list.
            Object* object = Object::FindByInstanceID(instanceID);
            if (!object || !object->IsDerivedFrom(ClassID::Component))
                continue;
            MessageData data;
            static_cast<Component*>(object)->SendMessage(kWillRenderObject, data);
        }
        registry.LeaveCallbacks();
    }
    // The became-visible and will-render callbacks may have removed renderers.
    if (registry.GetDeferredRemovalCount() > 0)
        DropRemovedNodes(output);

    // Copied again because callbacks may have moved objects, and for the first time when lights
    // were not culled. It follows the drop so that no removed renderer is asked.
    CopyTransforms(output);
    output.isCulled = true;
}
