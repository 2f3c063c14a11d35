#pragma once

// SceneNodeRegistry: every renderer in the scene as one SceneNode, addressed
// by its handle, with the world bounds, the visibility states and the
// pending bounds refreshes in arrays of the same order, so that culling
// streams through the bounds alone.
//
// The first GetStaticNodeCount() nodes stand for the baked objects of the
// scene's occlusion data (none without data); the rest are the ordinary
// renderers. A removal moves the last node into the hole and tells its
// renderer the new handle. While culling callbacks run (the busy counter is
// raised) additions are refused (-1; the renderer retries at its next
// update) and removals are deferred until ProcessDeferredRemovals.
//
// Visibility: NotifyVisible marks the nodes a camera saw and calls
// "became visible" once per frame per node; EndFrameVisibility calls "became
// invisible" for nodes seen in the previous frame but not in this one.
//
// One process-wide instance (GetSceneNodeRegistry), made on first use and
// reset with the engine's state. Main thread only. A bad handle is reported
// as "Invalid SceneHandle" and changes nothing.

#include <cstdint>

#include "Runtime/Camera/CullingOutput.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"
#include "Runtime/Core/Memory/dynamic_array.h"

// Renderers made for one frame (meshes drawn through the scripting API): the
// registry holds the scene's, each camera its own. The list owns them.
class IntermediateRenderers
{
public:
    IntermediateRenderers();
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // Takes the renderer; its bounds are read now.
    void Add(BaseRenderer* renderer, int layer);
    // Destroys the entries from `start` on.
    void Clear(size_t start);
    size_t Size() const { return m_Nodes.size(); }
    CullingNodeList GetNodeList() const;

private:
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
};

// Visibility state bits of a node.
enum
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleCalled = 4
};

class SceneNodeRegistry
{
public:
    SceneNodeRegistry();
    ~SceneNodeRegistry();
    SceneNodeRegistry(const SceneNodeRegistry&) = delete;
    SceneNodeRegistry& operator=(const SceneNodeRegistry&) = delete;

    // -1 while busy.
    SceneHandle AddRenderer(SceneRendererLink& renderer);
    // The removed node's renderer, or null (bad handle, deferred removal,
    // a placeholder of the static list).
    BaseRenderer* RemoveRenderer(SceneHandle handle);
    void QueueBoundsUpdate(SceneHandle handle);
    void UpdatePendingBounds();
    void EnterCallbacks() { ++m_BusyCounter; }
    void LeaveCallbacks() { --m_BusyCounter; }
    bool IsBusy() const { return m_BusyCounter > 0; }
    void ProcessDeferredRemovals();

    void NotifyVisible(const CullingOutput& output);
    void EndFrameVisibility();

    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(0); }

    // The object count of the scene's occlusion data (0: the scene has none).
    int GetStaticNodeCount() const { return m_StaticNodeCount; }
    int GetNodeCount() const { return int(m_Nodes.size()); }
    bool IsValidHandle(SceneHandle handle) const { return handle >= 0 && handle < GetNodeCount(); }
    SceneNode& GetNode(SceneHandle handle) { return m_Nodes[size_t(handle)]; }
    const SceneNode& GetNode(SceneHandle handle) const { return m_Nodes[size_t(handle)]; }
    const AABB& GetBounds(SceneHandle handle) const { return m_Bounds[size_t(handle)]; }
    // A registered renderer refreshing its own node's bounds.
    void SetBounds(SceneHandle handle, const AABB& bounds) { m_Bounds[size_t(handle)] = bounds; }
    uint8_t GetVisibilityState(SceneHandle handle) const { return m_Visibility[size_t(handle)]; }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBoundsArray() const { return m_Bounds.data(); }
    size_t GetDeferredRemovalCount() const { return m_DeferredRemovals.size(); }

    // ---- the scene's occlusion binding (SceneOcclusion.cpp) ----
    // Frees the query and the portal bits, forgets the block, and removes
    // the placeholders of baked objects; every node is an ordinary one again.
    void ClearOcclusion();
    // ClearOcclusion, and a rebuild before the next culling.
    void ResetOcclusion();
    void RebuildOcclusionIfNeeded();
    // Binds the current scene's SceneSettings: nodes 0 .. objects - 1 become
    // the baked objects in object order (placeholders where no registered
    // renderer stands for one), then the query and the portal bits.
    void RebuildOcclusion();
    // "Invalid portal index" for an index not below the dynamic portal count;
    // nothing while unbound.
    void SetOcclusionPortalState(int portalIndex, bool open);
    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    void* GetOcclusionQuery() const { return m_OcclusionQuery; }
    bool IsOcclusionRebuildRequested() const { return m_OcclusionRebuildRequested; }
    bool IsPortalOpen(int portalIndex) const;

private:
    IntermediateRenderers m_IntermediateRenderers;
    dynamic_array<SceneHandle> m_DeferredRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<SceneHandle> m_PendingBounds;
    int m_StaticNodeCount = 0;
    int m_BusyCounter = 0;
    bool m_OcclusionRebuildRequested = false;
    void* m_OcclusionQuery = nullptr; // a kOcclusionQueryBytes block, owned
    uint32_t* m_PortalStateBits = nullptr;
    PortalStateView m_PortalStates {};
    const OcclusionData* m_OcclusionData = nullptr; // SceneSettings' block, borrowed
};

SceneNodeRegistry& GetSceneNodeRegistry();
// Destroys the instance (the engine's state reset; the next use makes a new one).
void DestroySceneNodeRegistry();
