/*
 * Keeps the renderers of the scene in parallel arrays of nodes, world bounds and visibility bits,
 * all indexed by scene handle. Nodes below the static count keep their slots, while a removed
 * dynamic node is replaced by the last one, whose link is told its new handle. Between
 * EnterCallbacks and LeaveCallbacks additions are refused and removals queued, so walks over the
 * arrays stay valid. The visibility bits carry over from frame to frame and decide when a renderer
 * hears that it became visible or invisible. Intermediate renderers live in a separate, simpler
 * container that owns them.
 */
#include "Runtime/Camera/SceneNodeRegistry.h"

#include <algorithm>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"

// --- Intermediate renderers -----------------------------------------------------

IntermediateRenderers::IntermediateRenderers() : m_Nodes(kMemDynamicArray), m_Bounds(kMemDynamicArray)
{
}

// Takes ownership: Clear deletes the renderer. The bounds are read once, here, and the node has no
// link, so it gets no will-render message.
void IntermediateRenderers::Add(BaseRenderer* renderer, int layer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    m_Bounds.push_back(renderer->GetWorldAABB());
}

void IntermediateRenderers::Clear(size_t start)
{
    for (size_t i = start; i < m_Nodes.size(); ++i)
        delete m_Nodes[i].renderer;
    // Without this check a start beyond the end would grow the arrays.
    if (start < m_Nodes.size())
    {
        m_Nodes.resize_uninitialized(start);
        m_Bounds.resize_uninitialized(start);
    }
}

CullingNodeList IntermediateRenderers::GetNodeList() const
{
    CullingNodeList list;
    list.bounds = m_Bounds.data();
    list.nodes = m_Nodes.data();
    list.count = int(m_Nodes.size());
    return list;
}

// --- The registry -----------------------------------------------------------------

SceneNodeRegistry::SceneNodeRegistry()
    : m_DeferredRemovals(kMemDynamicArray), m_Nodes(kMemDynamicArray), m_Bounds(kMemDynamicArray),
      m_Visibility(kMemDynamicArray), m_PendingBounds(kMemDynamicArray)
{
}

SceneNodeRegistry::~SceneNodeRegistry()
{
    ClearOcclusion();
}

// The handle is only returned, not stored through the link, so the caller has to keep it.
SceneHandle SceneNodeRegistry::AddRenderer(SceneRendererLink& link)
{
    if (IsBusy())
        return kInvalidSceneHandle;
    BaseRenderer& renderer = link.GetBaseRenderer();
    SceneNode node;
    node.renderer = &renderer;
    node.link = &link;
    node.layer = renderer.GetLayer();
    m_Nodes.push_back(node);
    m_Bounds.push_back(renderer.GetWorldAABB());
    m_Visibility.push_back(0);
    return SceneHandle(m_Nodes.size() - 1);
}

// Null does not always mean failure: while the registry is busy the removal is queued and the
// renderer is not returned.
BaseRenderer* SceneNodeRegistry::RemoveRenderer(SceneHandle handle)
{
    if (!IsValidHandle(handle))
    {
        LogMessage("Invalid SceneHandle", 0, "", 88, kModeError);
        return nullptr;
    }
    SceneNode& node = m_Nodes[size_t(handle)];
    if (IsBusy())
    {
        m_DeferredRemovals.push_back(handle);
        node.removalPending = 1;
        return nullptr;
    }
    BaseRenderer* removed = node.renderer;
    if (handle < m_StaticNodeCount)
    {
        // The baked object keeps its slot, without a renderer.
        node.renderer = nullptr;
        node.link = nullptr;
        node.boundsQueued = 0;
        node.removalPending = 0;
        m_Visibility[size_t(handle)] = 0;
        return removed;
    }
    // Fills the gap with the last node. Removing handle 6 of 10 nodes moves node 9 to slot 6 and
    // sets its handle to 6; the other handles stay as they are.
    const size_t last = m_Nodes.size() - 1;
    if (size_t(handle) != last)
    {
        m_Nodes[size_t(handle)] = m_Nodes[last];
        m_Bounds[size_t(handle)] = m_Bounds[last];
        m_Visibility[size_t(handle)] = m_Visibility[last] != 0 ? kVisibleThisFrame : 0;
        SceneNode& moved = m_Nodes[size_t(handle)];
        // The pending entry still names the old slot, so the update is queued again under the new
        // one.
        if (moved.boundsQueued)
            m_PendingBounds.push_back(handle);
        if (moved.link)
            moved.link->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    return removed;
}

void SceneNodeRegistry::QueueBoundsUpdate(SceneHandle handle)
{
    if (!IsValidHandle(handle))
        return;
    SceneNode& node = m_Nodes[size_t(handle)];
    // The flag keeps a node from being queued twice, however often it moves in a frame.
    if (node.boundsQueued)
        return;
    node.boundsQueued = 1;
    m_PendingBounds.push_back(handle);
}

void SceneNodeRegistry::UpdatePendingBounds()
{
    for (SceneHandle handle : m_PendingBounds)
    {
        // A handle may have gone stale through a removal since it was queued.
        if (!IsValidHandle(handle))
            continue;
        SceneNode& node = m_Nodes[size_t(handle)];
        if (!node.boundsQueued || !node.renderer)
            continue;
        m_Bounds[size_t(handle)] = node.renderer->GetWorldAABB();
        node.boundsQueued = 0;
    }
    m_PendingBounds.resize_uninitialized(0);
}

// Must run when the registry is not busy, or the removals would just be queued again.
void SceneNodeRegistry::ProcessDeferredRemovals()
{
    if (m_DeferredRemovals.empty())
        return;
    dynamic_array<SceneHandle> handles(kMemDynamicArray);
    handles.swap(m_DeferredRemovals);
    // Removal goes from the highest handle down. With nodes 0 to 4 and removals of 1 and 4, going
    // upwards would move node 4 into slot 1 and leave handle 4 invalid.
    std::sort(handles.begin(), handles.end());
    for (size_t i = handles.size(); i-- > 0;)
    {
        // A handle removed twice is removed once.
        if (i + 1 < handles.size() && handles[i] == handles[i + 1])
            continue;
        RemoveRenderer(handles[i]);
    }
}

void SceneNodeRegistry::NotifyVisible(const CullingOutput& output)
{
    const int staticCount = m_StaticNodeCount;
    const CullingIndexList& staticList = output.visible[kStaticNodes];
    for (int i = 0; i < staticList.size; ++i)
        m_Visibility[size_t(staticList.indices[i])] |= kVisibleThisFrame;
    const CullingIndexList& dynamicList = output.visible[kDynamicNodes];
    // Dynamic indices start at 0, so the static count turns them into registry handles.
    for (int i = 0; i < dynamicList.size; ++i)
        m_Visibility[size_t(dynamicList.indices[i] + staticCount)] |= kVisibleThisFrame;

    EnterCallbacks();
    for (size_t i = 0; i < m_Visibility.size(); ++i)
    {
        // Only a node with no other bit set is new: one seen last frame, or already told by an
        // earlier camera, holds more bits and is passed over.
        if (m_Visibility[i] != kVisibleThisFrame)
            continue;
        m_Visibility[i] |= kBecameVisibleCalled;
        if (BaseRenderer* renderer = m_Nodes[i].renderer)
            renderer->SendBecameVisible();
    }
    LeaveCallbacks();
}

void SceneNodeRegistry::EndFrameVisibility()
{
    // Callbacks may remove nodes (deferred while busy): the walk stays on
    // this frame's arrays.
    EnterCallbacks();
    for (size_t i = 0; i < m_Visibility.size(); ++i)
    {
        // A node waiting for its removal may have lost its renderer already.
        if (m_Visibility[i] == kVisibleLastFrame && !m_Nodes[i].removalPending)
            if (BaseRenderer* renderer = m_Nodes[i].renderer)
                renderer->SendBecameInvisible();
        // Turns "this frame" into "last frame" and clears the rest. A node not seen again holds
        // just that bit at the next call, gets its message and drops to 0.
        m_Visibility[i] = uint8_t((m_Visibility[i] & kVisibleThisFrame) * 2);
    }
    LeaveCallbacks();
    ProcessDeferredRemovals();
}

namespace
{
SceneNodeRegistry* s_SceneNodeRegistry = nullptr;

void ResetSceneNodeRegistry()
{
    DestroySceneNodeRegistry();
}
// The constant exists so that the reset is registered during static initialization.
const bool s_SceneNodeRegistryResetRegistered = RegisterStateReset(ResetSceneNodeRegistry, kStateResetObjects + 2);
} // namespace

// Created on first use, also after a destroy, so a reference must not be kept across a state
// reset.
SceneNodeRegistry& GetSceneNodeRegistry()
{
    if (!s_SceneNodeRegistry)
        s_SceneNodeRegistry = new SceneNodeRegistry();
    return *s_SceneNodeRegistry;
}

void DestroySceneNodeRegistry()
{
    delete s_SceneNodeRegistry;
    s_SceneNodeRegistry = nullptr;
}
