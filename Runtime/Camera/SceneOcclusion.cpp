/*
 * Binds the scene's baked occlusion block to the registry's node arrays and culls cameras and
 * shadow casters through it. Binding sorts the nodes so that baked object i is node i, which lets
 * the queries write node indices straight into the static visible list. The remaining lists have
 * no baked objects, so their bounds are tested one by one against the depth buffer the camera
 * query fills. The order is RebuildOcclusion, CreateOcclusionResult, CullSceneWithOcclusion, then
 * CullShadowCastersWithOcclusion, which reads the camera's result. Where the camera cannot use
 * occlusion, it is culled by the frustum.
 */
#include "Runtime/Camera/SceneOcclusion.h"

// Notes on the binding.
//
// The registry's first GetStaticNodeCount() nodes are the baked objects in
// object order, so that the query's object indices are node indices. Every
// baked object gets a node: its renderer's when the object's user id names a
// registered renderer of the settings' list, else a placeholder without a
// renderer (never drawn). An object whose user id names no entry gets a
// placeholder too: leaving its slot to whichever node fell there would cull
// an unrelated renderer by that object's visibility.
//
// The camera's clip depth runs over [-w, w]: the query gets depth kind 1,
// which maps it to the [0, w] the query reads (with kind 0 the query's near
// plane would sit near twice the near distance and cull boxes just in front
// of the camera).

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Visibility/VisibilityQuery.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Utilities/LogAssert.h"

// --- The registry's binding -------------------------------------------------------

void SceneNodeRegistry::ClearOcclusion()
{
    // Each pointer is nulled once its block is freed, so a second call finds nothing to free. That
    // happens in practice: ResetOcclusion clears, and the rebuild it requests clears again.
    if (m_OcclusionQuery)
        KAVIO_FREE(kMemCulling, m_OcclusionQuery);
    m_OcclusionQuery = nullptr;
    if (m_PortalStateBits)
        KAVIO_FREE(kMemCulling, m_PortalStateBits);
    m_PortalStateBits = nullptr;
    m_PortalStates = PortalStateView {};
    m_OcclusionData = nullptr;
    m_StaticNodeCount = 0;
    // RebuildOcclusion reads -1 as "claimed by no object"; an index left over from the old data
    // would make it pass over a registered renderer and use a placeholder.
    for (SceneNode& node : m_Nodes)
        node.occlusionObjectIndex = -1;
    // Placeholders go; the renderers behind them keep their order and are
    // told their new handles.
    size_t kept = 0;
    // Compacts in place. kept never exceeds i, so a copy only overwrites a slot that has already
    // been read. Nodes A, placeholder, B, C become A, B, C: B moves from 2 to 1 and C from 3 to 2.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        if (!m_Nodes[i].renderer)
            continue;
        if (kept != i)
        {
            m_Nodes[kept] = m_Nodes[i];
            m_Bounds[kept] = m_Bounds[i];
            m_Visibility[kept] = m_Visibility[i];
            if (m_Nodes[kept].link)
                m_Nodes[kept].link->SetSceneHandle(SceneHandle(kept));
        }
        ++kept;
    }
    // kept is at most the old size, so the resize only cuts the tail and exposes no uninitialized
    // element.
    m_Nodes.resize_uninitialized(kept);
    m_Bounds.resize_uninitialized(kept);
    m_Visibility.resize_uninitialized(kept);
    // Queued refreshes name handles that may have moved: refresh them all.
    m_PendingBounds.resize_uninitialized(0);
    // The boundsQueued flag moved along with its node, so the queue can be rebuilt from it, each
    // flagged node once and under its new handle.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_Nodes[i].boundsQueued)
            m_PendingBounds.push_back(SceneHandle(i));
}

void SceneNodeRegistry::ResetOcclusion()
{
    ClearOcclusion();
    // Unbinding takes effect at once, so the caller may free the block right after; only the new
    // binding waits.
    m_OcclusionRebuildRequested = true;
}

void SceneNodeRegistry::RebuildOcclusionIfNeeded()
{
    if (!m_OcclusionRebuildRequested)
        return;
    // Lowered before the rebuild and whatever its outcome, so a scene without data is not tried
    // again until the next ResetOcclusion.
    m_OcclusionRebuildRequested = false;
    RebuildOcclusion();
}

void SceneNodeRegistry::RebuildOcclusion()
{
    // The queue is worked off while its handles still match the node order; the swaps below move
    // nodes without touching m_PendingBounds.
    UpdatePendingBounds();
    // Leaves only nodes with renderers, all with object index -1, so rebuilding over an existing
    // binding starts from the same state as a first one. If there is no data, this is also the
    // final state.
    ClearOcclusion();
    const SceneSettings* settings = GetSceneSettings();
    const OcclusionData* data = settings ? settings->GetOcclusionData() : nullptr;
    if (!data)
        return;

    const uint32_t objectCount = GetObjectCount(data);
    const size_t rendererCount = settings->m_PVSObjectsArray.size();
    // The node, bounds and visibility arrays are parallel, so a placeholder has to be appended to
    // all three.
    auto appendPlaceholder = [this]() -> size_t {
        m_Nodes.push_back(SceneNode());
        m_Bounds.push_back(AABB());
        m_Visibility.push_back(0);
        return m_Nodes.size() - 1;
    };
    for (uint32_t i = 0; i < objectCount; ++i)
    {
        // The unsigned cast lets one comparison refuse negative ids as well: -1 becomes
        // 4294967295, which is not below the renderer count.
        const uint32_t user = uint32_t(GetObjectUserId(data, i));
        size_t slot = size_t(-1);
        if (user < rendererCount)
        {
            // An entry that resolves to no renderer, or to one that is not registered at the
            // moment, leaves the slot unset, and the object gets a placeholder.
            SceneRendererLink* renderer =
                AsSceneRenderer(ResolveInstanceID(settings->m_PVSObjectsArray[user].GetInstanceID()));
            // A renderer two objects name stands for the first.
            if (renderer && IsValidHandle(renderer->GetSceneHandle()) &&
                m_Nodes[size_t(renderer->GetSceneHandle())].occlusionObjectIndex == -1)
                slot = size_t(renderer->GetSceneHandle());
        }
        if (slot == size_t(-1))
            slot = appendPlaceholder();
        // After this loop each index from 0 to objectCount - 1 is held by exactly one node, so
        // there are at least objectCount nodes and the sort below always finds its target slot.
        m_Nodes[slot].occlusionObjectIndex = int32_t(i);
    }

    // Node i becomes object i.
    for (size_t p = 0; p < m_Nodes.size(); ++p)
    {
        // Each swap puts one node in its final place, so the loop ends. Object indices 2, -1, 0, 1
        // become 0, -1, 2, 1 at p = 0, and 0, 1, 2, -1 at p = 3, which leaves the ordinary node
        // behind the baked ones.
        while (m_Nodes[p].occlusionObjectIndex != -1 && size_t(m_Nodes[p].occlusionObjectIndex) != p)
        {
            const size_t k = size_t(m_Nodes[p].occlusionObjectIndex);
            std::swap(m_Nodes[p], m_Nodes[k]);
            std::swap(m_Bounds[p], m_Bounds[k]);
            std::swap(m_Visibility[p], m_Visibility[k]);
            // Both nodes changed places, so both renderers need their new handles; the one now at
            // p may move again in the next round.
            if (m_Nodes[p].link)
                m_Nodes[p].link->SetSceneHandle(SceneHandle(p));
            if (m_Nodes[k].link)
                m_Nodes[k].link->SetSceneHandle(SceneHandle(k));
        }
    }
    // Set before the query is made: if that fails, the nodes still stand in baked order and the
    // count must say so. Culling without a query then goes by the frustum.
    m_StaticNodeCount = int(objectCount);
    m_OcclusionData = data;

    void* buffer = KAVIO_MALLOC_NULL(kMemCulling, kOcclusionQueryBytes);
    m_OcclusionQuery = ConstructOcclusionQuery(buffer, data);
    if (!m_OcclusionQuery)
        return;

    // Without portals or entries no bits are allocated. SetOcclusionPortalState then ignores valid
    // indices, and IsPortalOpen answers false.
    const uint32_t portalCount = GetDynamicPortalCount(data);
    const size_t portalEntries = settings->m_PVSPortalsArray.size();
    if (portalCount == 0 || portalEntries == 0)
        return;
    const uint32_t bytes = GetPortalStateBytes(data);
    m_PortalStateBits = static_cast<uint32_t*>(KAVIO_MALLOC_NULL(kMemCulling, bytes));
    if (!m_PortalStateBits)
        return;
    std::memset(m_PortalStateBits, 0, bytes);
    m_PortalStates.Init(m_PortalStateBits, bytes, false);
    SetQueryPortalStates(m_OcclusionQuery, &m_PortalStates);
    for (uint32_t g = 0; g < portalCount; ++g)
    {
        // Portal user ids continue after the renderer entries. With 10 renderer entries, id 12
        // names portal entry 2, while id 7 wraps to 4294967293 and is skipped by the range check.
        const uint32_t entry = uint32_t(GetDynamicPortalUserId(data, g)) - uint32_t(rendererCount);
        if (entry >= portalEntries)
            continue;
        Object* object = ResolveInstanceID(settings->m_PVSPortalsArray[entry].GetInstanceID());
        if (!object || !object->IsDerivedFrom(ClassID::OcclusionPortal))
            continue;
        if (OcclusionPortalBinding* portal = dynamic_cast<OcclusionPortalBinding*>(object))
        {
            // The portal learns the index it has to report changes with, and its present state is
            // taken over, because changes made while unbound were not recorded.
            portal->SetPortalIndex(int(g));
            m_PortalStates.SetPortalOpen(g, portal->IsPortalOpen());
        }
    }
}

void SceneNodeRegistry::SetOcclusionPortalState(int portalIndex, bool open)
{
    // A query exists only while m_OcclusionData is set, since both are bound and cleared together;
    // this check therefore also guards the portal count below.
    if (!m_OcclusionQuery)
        return;
    // A negative index turns into a huge unsigned value and is reported like one that is too
    // large.
    if (uint32_t(portalIndex) >= GetDynamicPortalCount(m_OcclusionData))
    {
        ErrorString("Invalid portal index");
        return;
    }
    if (m_PortalStateBits)
        m_PortalStates.SetPortalOpen(uint32_t(portalIndex), open);
}

bool SceneNodeRegistry::IsPortalOpen(int portalIndex) const
{
    // The bits exist only while data is bound, so testing them first keeps a null block away from
    // GetDynamicPortalCount.
    if (!m_PortalStateBits || uint32_t(portalIndex) >= GetDynamicPortalCount(m_OcclusionData))
        return false;
    return m_PortalStates.IsOpen(uint32_t(portalIndex));
}

// --- Culling ----------------------------------------------------------------------

void CreateOcclusionResult(CullingOutput& output, const OcclusionData* data, int staticNodeCount)
{
    output.FreeOcclusionResult();
    // The list wraps the output's own index array, so what the query finds lands directly in
    // visible[kStaticNodes]. That array must already be allocated with room for staticNodeCount
    // entries. The count starts at 0.
    output.occlusionObjects = ConstructVisIndexList(KAVIO_MALLOC_NULL(kMemCulling, kVisIndexListBytes),
                                                    output.visible[kStaticNodes].indices, staticNodeCount, 0);
    output.occlusionDepth = ConstructOcclusionDepthBuffer(KAVIO_MALLOC_NULL(kMemCulling, kOcclusionDepthBufferBytes));
    output.occlusionResult = ConstructVisibilityResult(KAVIO_MALLOC_NULL(kMemCulling, kVisibilityResultBytes),
                                                       output.occlusionObjects, output.occlusionDepth);
    const uint32_t cellCount = GetCellCount(data);
    // At least one entry is requested, so a block without cells does not ask for zero bytes.
    output.occlusionCellIndices =
        static_cast<int32_t*>(KAVIO_MALLOC_NULL(kMemCulling, std::max<size_t>(1, cellCount) * sizeof(int32_t)));
    // If the index array could not be allocated the capacity is 0, so the list has no room to
    // write through the null pointer.
    output.occlusionCells =
        ConstructVisIndexList(KAVIO_MALLOC_NULL(kMemCulling, kVisIndexListBytes), output.occlusionCellIndices,
                              output.occlusionCellIndices ? int32_t(cellCount) : 0, 0);
    if (output.occlusionResult && output.occlusionCells)
        SetVisibleCells(output.occlusionResult, output.occlusionCells);
}

namespace
{
// The camera of the parameters: the planes beyond the frustum's six, the
// column-major world-to-clip matrix with depth kind 1, the position.
void BuildOcclusionCamera(const SceneCullingParameters& parameters, void* camera)
{
    ConstructOcclusionCamera(camera);
    if (parameters.planeCount > 6)
    {
        float planes[kMaxExtraPlanes][4];
        // With 8 planes, count is 2 and planes 6 and 7 are passed on. The limit keeps the copy
        // inside the local array; planes past it are not given to the query.
        const int count = std::min(parameters.planeCount - 6, int(kMaxExtraPlanes));
        for (int i = 0; i < count; ++i)
        {
            const Plane& plane = parameters.planes[6 + i];
            planes[i][0] = plane.normal.x;
            planes[i][1] = plane.normal.y;
            planes[i][2] = plane.normal.z;
            planes[i][3] = plane.distance;
        }
        SetCameraPlanes(camera, planes, count);
    }
    const float position[3] = {parameters.cameraPosition.x, parameters.cameraPosition.y, parameters.cameraPosition.z};
    SetCameraMatrix(camera, parameters.worldToClip.m_Data, position, 1, 0);
}

// Keeps the visible entries that pass the node tests; the new count.
int FilterByNodeTests(const SceneCullingParameters& parameters, const CullingNodeList& list, int* indices, int count)
{
    // Filters in place, keeping the order: indices 4, 7, 9 with 7 failing become 4, 9, and 2 is
    // returned. Entries past the returned count are stale.
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const int index = indices[i];
        // An index outside the list is dropped before it can address the nodes or bounds.
        if (index < 0 || index >= list.count)
            continue;
        if (IsNodeVisibleAfterBounds(parameters, list.nodes[index], list.bounds[index]))
            indices[kept++] = index;
    }
    return kept;
}

// Turns centre and extent into corners (centre 5, extent 2 gives 3 to 7) and treats every answer
// but kBoundsHidden as seen, so only a definite "hidden" drops a node.
bool BoundsSeen(const void* depth, const AABB& bounds)
{
    const Vector3f lo = bounds.m_Center - bounds.m_Extent, hi = bounds.m_Center + bounds.m_Extent;
    return TestBoundsVisibility(depth, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, 0) != kBoundsHidden;
}

// Raw aligned storage for one camera on the stack; it holds nothing usable until
// BuildOcclusionCamera has constructed the camera in it.
struct alignas(16) OcclusionCameraBuffer
{
    uint8_t bytes[kOcclusionCameraBytes];
};
} // namespace

void CullSceneWithOcclusion(SceneCullingParameters& parameters, CullingOutput& output)
{
    void* query = parameters.occlusionQuery;
    // The handles can be null after a failed allocation in CreateOcclusionResult. The visible-cell
    // list is not asked for, since the result is used without it too.
    if (!query || !output.occlusionResult || !output.occlusionObjects || !output.occlusionDepth)
    {
        CullSceneFrustum(parameters, output);
        return;
    }
    OcclusionCameraBuffer camera;
    BuildOcclusionCamera(parameters, camera.bytes);
    SetQueryDebugSink(query, static_cast<DebugSink*>(parameters.occlusionDebugSink));
    const int32_t result = QueryVisibility(query, int32_t(parameters.extraOcclusionFlags | kQueryFlagNearPlaneStart),
                                           output.occlusionResult, camera.bytes, 0.0f, -1.0f, nullptr, 0, 1);
    if (result == kQueryNoStartCell)
    {
        // The flags are cleared so that code reading these parameters afterwards does not count on
        // occlusion for this camera.
        parameters.occlusionForObjects = false;
        parameters.occlusionForDynamicNodes = false;
        CullSceneFrustum(parameters, output);
        return;
    }

    CullingIndexList& baked = output.visible[kStaticNodes];
    const int found = std::min(GetIndexCount(output.occlusionObjects), baked.capacity);
    baked.size = FilterByNodeTests(parameters, parameters.nodeLists[kStaticNodes], baked.indices, found);
    // occlusionObjects and baked share one index array, so the filtered count is written back;
    // otherwise the list would still count the entries the node tests removed.
    SetIndexCount(output.occlusionObjects, baked.size);

    const void* depth = output.occlusionDepth;
    // Has to follow QueryVisibility, which fills the depth tested here. The static list is already
    // done, so the loop starts behind it. A full list ends its scan early.
    for (int listIndex = kDynamicNodes; listIndex < kCullingNodeListCount; ++listIndex)
    {
        const CullingNodeList& list = parameters.nodeLists[listIndex];
        CullingIndexList& visible = output.visible[listIndex];
        int count = 0;
        for (int i = 0; i < list.count && count < visible.capacity; ++i)
            if (BoundsSeen(depth, list.bounds[i]) && IsNodeVisibleAfterBounds(parameters, list.nodes[i], list.bounds[i]))
                visible.indices[count++] = i;
        visible.size = count;
    }
}

// Baked casters are tested by object index, all others as boxes in one joined list whose ids are
// split back into the separate lists afterwards.
ShadowCasterOcclusionStats CullShadowCastersWithOcclusion(const SceneCullingParameters& parameters,
                                                          CullingIndexList lists[kCullingNodeListCount])
{
    ShadowCasterOcclusionStats stats;
    const CullingOutput* camera = parameters.output;
    // Allocated before the early return, so the caller receives its lists even when there is no
    // camera result to work from.
    for (int k = 0; k < kCullingNodeListCount; ++k)
        AllocateIndexList(lists[k], parameters.nodeLists[k].count);
    if (!camera || !camera->occlusionResult || !parameters.occlusionQuery)
        return stats;

    OcclusionCameraBuffer cameraBuffer;
    BuildOcclusionCamera(parameters, cameraBuffer.bytes);

    // The dynamic candidates: lists 1-4 as one list, with their boxes.
    int firstId[kCullingNodeListCount] = {};
    int total = 0;
    for (int k = kDynamicNodes; k < kCullingNodeListCount; ++k)
    {
        // Running offsets into the joined list: counts 3, 0, 5, 2 for lists 1 to 4 give first ids
        // 0, 3, 3, 8 and a total of 10.
        firstId[k] = total;
        total += parameters.nodeLists[k].count;
    }
    stats.candidateCount = total;
    dynamic_array<float> boxes(kMemCulling);
    boxes.resize_uninitialized(size_t(total) * 6);
    dynamic_array<int32_t> candidates(kMemCulling);
    candidates.resize_uninitialized(size_t(total));
    for (int k = kDynamicNodes; k < kCullingNodeListCount; ++k)
        for (int i = 0; i < parameters.nodeLists[k].count; ++i)
        {
            const AABB& bounds = parameters.nodeLists[k].bounds[i];
            const Vector3f lo = bounds.m_Center - bounds.m_Extent, hi = bounds.m_Center + bounds.m_Extent;
            float* box = &boxes[size_t(firstId[k] + i) * 6];
            box[0] = lo.x, box[1] = lo.y, box[2] = lo.z, box[3] = hi.x, box[4] = hi.y, box[5] = hi.z;
            candidates[size_t(firstId[k] + i)] = firstId[k] + i;
        }
    dynamic_array<ReceiverBox> receivers(kMemCulling);
    receivers.resize_uninitialized(size_t(total));
    for (int c = 0; c < total; ++c)
    {
        // The minimum is copied but m_Max points into boxes, so boxes must not be resized or
        // released while the receivers are in use.
        std::memcpy(receivers[size_t(c)].m_Min, &boxes[size_t(c) * 6], sizeof(float) * 3);
        receivers[size_t(c)].m_Max = &boxes[size_t(c) * 6 + 3];
    }

    // The visible dynamic casters' ids: on the stack below 500 candidates.
    constexpr int kStackCandidates = 500;
    int32_t stackIndices[kStackCandidates];
    int32_t* dynamicIndices = stackIndices;
    if (total >= kStackCandidates)
    {
        dynamicIndices = static_cast<int32_t*>(KAVIO_MALLOC(kMemCulling, size_t(total) * sizeof(int32_t)));
        stats.candidatesOnHeap = true;
    }

    alignas(16) uint8_t staticList[kVisIndexListBytes], dynamicList[kVisIndexListBytes],
        candidateList[kVisIndexListBytes];
    // The static and dynamic lists start empty and collect results, the static one directly in the
    // caller's array. The candidate list is input and starts full.
    void* staticHandle = ConstructVisIndexList(staticList, lists[kStaticNodes].indices, lists[kStaticNodes].capacity, 0);
    void* dynamicHandle = ConstructVisIndexList(dynamicList, dynamicIndices, total, 0);
    void* candidateHandle = ConstructVisIndexList(candidateList, candidates.data(), total, total);

    void* query = parameters.occlusionQuery;
    SetQueryDebugSink(query, static_cast<DebugSink*>(parameters.occlusionDebugSink));
    void* bufferMemory = KAVIO_MALLOC_ALIGNED(kMemCulling, kShadowCullBufferBytes, 16);
    const float direction[3] = {parameters.lightDirection.x, parameters.lightDirection.y, parameters.lightDirection.z};
    void* buffer = PrepareShadowCullBuffer(bufferMemory, parameters.occlusionData ? static_cast<const OcclusionData*>(parameters.occlusionData)
                                                                                  : GetOcclusionQuery(query)->m_Data,
                                           camera->occlusionResult, direction, receivers.data(), total, candidateHandle,
                                           nullptr);
    // Object indices are node indices under the binding, so the static results need no
    // translation.
    TestDataObjects(query, buffer, staticHandle, 0, 1);
    const float(*boxRecords)[6] = reinterpret_cast<const float(*)[6]>(boxes.data());
    TestCasterBoxes(buffer, dynamicHandle, boxRecords, total);

    lists[kStaticNodes].size = std::min(GetIndexCount(staticHandle), lists[kStaticNodes].capacity);
    const int visibleDynamic = std::min(GetIndexCount(dynamicHandle), total);
    for (int v = 0; v < visibleDynamic; ++v)
    {
        const int id = dynamicIndices[v];
        // Searches from the last list down for the first one starting at or below the id. With
        // first ids 0, 3, 3, 8, id 5 passes list 4 and stops at list 3 as its entry 2. The empty
        // list 2, which also starts at 3, is never reached.
        int k = kCullingNodeListCount - 1;
        while (k > kDynamicNodes && firstId[k] > id)
            --k;
        CullingIndexList& list = lists[k];
        if (list.size < list.capacity)
            list.indices[list.size++] = id - firstId[k];
    }
    for (int k = 0; k < kCullingNodeListCount; ++k)
        lists[k].size = FilterByNodeTests(parameters, parameters.nodeLists[k], lists[k].indices, lists[k].size);

    KAVIO_FREE(kMemCulling, bufferMemory);
    // Only a buffer from the heap is freed; the pointer comparison tells it from the stack array.
    if (dynamicIndices != stackIndices)
        KAVIO_FREE(kMemCulling, dynamicIndices);
    return stats;
}
