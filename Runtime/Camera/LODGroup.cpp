/*
 * Links a component's detail levels to the LOD registry and to the scene nodes of the renderers
 * those levels list. m_LODGroupIndex carries the state: -1 is not registered, 0 is registered
 * without LOD control, and a positive value is a slot in the registry. Registration obtains the
 * index first and then claims renderers, writing index and level mask into their nodes. Leaving
 * goes the other way: renderers are released before the registry entry is given up. Changes to
 * settings repeat both halves, while transform changes only update the registry entry.
 */
#include "Runtime/Camera/LODGroup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LODGroupRegistry.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

template <class TransferFunction>
void LODRenderer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
}

template <class TransferFunction>
void LOD::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(renderers, "renderers");
}

// Gives null for a null object or one that isn't a Renderer, so callers can pass the result of an
// ID lookup straight in and test once.
SceneRendererLink* AsSceneRenderer(Object* object)
{
    if (!object || !object->IsDerivedFrom(ClassID::Renderer))
        return nullptr;
    return dynamic_cast<SceneRendererLink*>(object);
}

namespace
{
// The node of a renderer in the scene, or null.
SceneNode* FindNode(SceneRendererLink& renderer)
{
    const SceneHandle handle = renderer.GetSceneHandle();
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    return registry.IsValidHandle(handle) ? &registry.GetNode(handle) : nullptr;
}

void SetNodeLOD(SceneRendererLink& renderer, uint32_t index, uint32_t mask)
{
    // A renderer without a valid scene handle has no node to write and is passed over.
    if (SceneNode* node = FindNode(renderer))
    {
        node->lodGroupIndex = index;
        node->lodMask = mask;
    }
}

// A group registered as disabled (index 0) keeps its renderers without LOD
// control: their nodes carry index 0 and mask 0, and culling draws them.
uint32_t NodeMaskFor(int groupIndex, uint32_t levelMask)
{
    return groupIndex > 0 ? levelMask : 0u;
}
} // namespace

LODGroup::LODGroup(MemoryLabel label, ObjectCreationMode creationMode)
    : Component(label, creationMode), m_CachedRenderers(kMemDynamicArray)
{
}

LODGroup::~LODGroup()
{
    // Cached renderers point back at this group, so they must be released before it goes away.
    ClearRendererCache();
    LeaveRegistry();
}

void LODGroup::Reset()
{
    Component::Reset();
    m_LocalReferencePoint = Vector3f::zero;
    m_Size = 1.0f;
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_LODs.clear();
}

void LODGroup::ResetWithContext()
{
    Component::ResetWithContext();
    m_LODs.clear();
    // A fresh component starts with three levels in falling height order and no renderers, whereas
    // Reset leaves the list empty.
    for (float height : {0.6f, 0.3f, 0.1f})
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        m_LODs.push_back(lod);
    }
}

void LODGroup::CheckConsistency()
{
    Component::CheckConsistency();
    // Levels beyond the maximum are dropped from the end. SetLODs doesn't trim, which is why the
    // loops over levels check the limit again.
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
}

template <class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled", TransferMetaFlags(1));
}

KAVIO_INSTANTIATE_TRANSFER(LODGroup)
KAVIO_DEFINE_TRANSFER_REDIRECTS(LODGroup)

void LODGroup::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    // Loading can hit a group that is already registered. Its old claims are dropped first,
    // because the loaded levels may list other renderers.
    if (m_LODGroupIndex != -1)
    {
        ClearRendererCache();
        LeaveRegistry();
    }
    if (IsActive())
        UpdateRegistration();
}

void LODGroup::Deactivate(DeactivateMode deactivateMode)
{
    Component::Deactivate(deactivateMode);
    if (m_LODGroupIndex != -1)
    {
        ClearRendererCache();
        LeaveRegistry();
    }
}

void LODGroup::LeaveRegistry()
{
    // Only a positive index has a registry entry to remove. On that path the index is left to
    // RemoveLODGroup; otherwise it is set to -1 here.
    if (m_LODGroupIndex > 0)
    {
        if (LODGroupRegistry* registry = GetLODGroupRegistry())
        {
            registry->RemoveLODGroup(*this);
            return;
        }
    }
    m_LODGroupIndex = -1;
}

void LODGroup::ComputeWorldPointAndSize(Vector3f& point, float& size) const
{
    const Transform* transform = GetGameObjectPtr() ? GetGameObject().QueryTransform() : nullptr;
    if (!transform)
    {
        point = m_LocalReferencePoint;
        size = m_Size;
        return;
    }
    const Vector3f scale = transform->GetWorldScaleLossy();
    // The size grows with the largest absolute axis scale, so mirroring doesn't make it negative:
    // scale (-2, 1, 0.5) and size 3 give 6. Without a transform the local values are used as they
    // are.
    const float largest = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    size = m_Size * largest;
    point = transform->TransformPoint(m_LocalReferencePoint);
}

void LODGroup::UpdateRegistration()
{
    LODGroupRegistry* registry = GetLODGroupRegistry();
    if (m_Enabled && registry)
    {
        Vector3f point;
        float size;
        ComputeWorldPointAndSize(point, size);
        // The index isn't assigned in this branch, yet CacheRenderers reads it right below, so
        // AddLODGroup has to set it on the group before returning.
        registry->AddLODGroup(*this, point, size);
    }
    else
        m_LODGroupIndex = 0;
    // Runs for index 0 as well: a disabled group still claims its renderers, but their nodes get
    // mask 0.
    CacheRenderers();
}

void LODGroup::Reregister()
{
    // An unregistered group just keeps the new setting, which takes effect at its next
    // registration.
    if (m_LODGroupIndex == -1)
        return;
    ClearRendererCache();
    LeaveRegistry();
    UpdateRegistration();
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    Reregister();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    Reregister();
}

void LODGroup::SetLODs(const std::vector<LOD>& lods)
{
    // The levels can be replaced before the old renderers are released, because ClearRendererCache
    // walks m_CachedRenderers and not m_LODs.
    m_LODs = lods;
    Reregister();
}

void LODGroup::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    // Must be set before UpdateRegistration, which reads it to choose between a registry entry and
    // index 0.
    m_Enabled = enabled;
    if (m_LODGroupIndex != -1)
    {
        ClearRendererCache();
        LeaveRegistry();
    }
    if (IsActive())
        UpdateRegistration();
}

void LODGroup::CacheRenderers()
{
    for (size_t level = 0; level < m_LODs.size() && level < kMaximumLODLevels; ++level)
    {
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            // References are resolved at this moment; an entry that resolves to nothing or to
            // something other than a renderer is skipped.
            SceneRendererLink* renderer = AsSceneRenderer(ResolveInstanceID(entry.renderer.GetInstanceID()));
            if (!renderer)
                continue;
            const uint32_t bit = 1u << level;
            LODGroup* owner = renderer->GetLODGroup();
            // The first group to reach a renderer owns it. The node is overwritten here, not
            // merged, which clears whatever mask it held before.
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                m_CachedRenderers.push_back(renderer);
                SetNodeLOD(*renderer, uint32_t(std::max(m_LODGroupIndex, 0)), NodeMaskFor(m_LODGroupIndex, bit));
            }
            else if (owner == this)
            {
                // The renderer is listed again by this group, so only its bit is added and the
                // cache keeps a single entry. Listed in levels 0 and 1, it ends with mask 1 | 2 =
                // 3.
                if (SceneNode* node = FindNode(*renderer))
                    node->lodMask |= NodeMaskFor(m_LODGroupIndex, bit);
            }
            else
            {
                // The other group keeps the renderer; this one only warns and leaves the node
                // alone.
                Object& object = renderer->GetRendererObject();
                LogMessage(Format("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                  object.GetName(), GetName(), owner->GetName()),
                           0, "", 263, kModeWarning, object.GetInstanceID());
            }
        }
    }
}

// Every cached pointer is dereferenced here, so a renderer that is about to be destroyed has to
// leave through RemoveRendererFromCache first.
void LODGroup::ClearRendererCache()
{
    for (SceneRendererLink* renderer : m_CachedRenderers)
    {
        renderer->SetLODGroup(nullptr);
        SetNodeLOD(*renderer, 0, 0);
    }
    m_CachedRenderers.resize_uninitialized(0);
}

void LODGroup::RemoveRendererFromCache(SceneRendererLink& renderer)
{
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
    {
        if (m_CachedRenderers[i] != &renderer)
            continue;
        // The last entry fills the gap, so the cache order isn't kept. The renderer's link to its
        // group and its node are not touched here.
        m_CachedRenderers[i] = m_CachedRenderers.back();
        m_CachedRenderers.pop_back();
        return;
    }
}

// Rewrites index and mask from the current levels without changing who owns the renderers.
void LODGroup::UpdateCachedRendererNodes()
{
    for (SceneRendererLink* renderer : m_CachedRenderers)
    {
        uint32_t index, mask;
        GetLODInfo(renderer->GetRendererObject(), index, mask);
        SetNodeLOD(*renderer, index, mask);
    }
}

// Works from instance IDs alone, so the renderer need not be in the cache. Listed in levels 0 and
// 2 it gets mask 5; if it isn't listed, or the group's index isn't positive, the mask is 0.
void LODGroup::GetLODInfo(const Object& renderer, uint32_t& outIndex, uint32_t& outMask) const
{
    outIndex = uint32_t(std::max(m_LODGroupIndex, 0));
    uint32_t mask = 0;
    const int id = renderer.GetInstanceID();
    for (size_t level = 0; level < m_LODs.size() && level < kMaximumLODLevels; ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == id)
                mask |= 1u << level;
    outMask = NodeMaskFor(m_LODGroupIndex, mask);
}

void LODGroup::OnTransformChanged(int changeMask)
{
    LODGroupRegistry* registry = GetLODGroupRegistry();
    if (m_LODGroupIndex <= 0 || !registry)
        return;
    Vector3f point;
    float size;
    ComputeWorldPointAndSize(point, size);
    // Size depends on scale only, so a plain move or rotation sends just the new reference point.
    if (changeMask & kScaleChanged)
        registry->UpdateLODGroup(m_LODGroupIndex, *this, point, size);
    else
        registry->SetWorldReferencePoint(m_LODGroupIndex, point);
}

bool LODGroup::GetRendererBounds(int lod, int index, AABB& localBounds, Matrix4x4f& localToWorld) const
{
    // Neither index is checked, so the caller must pass a level and an entry that exist.
    const LODRenderer& entry = m_LODs[size_t(lod)].renderers[size_t(index)];
    SceneRendererLink* renderer = AsSceneRenderer(ResolveInstanceID(entry.renderer.GetInstanceID()));
    return renderer && renderer->GetBoundsForLODGroup(localBounds, localToWorld);
}

void LODGroup::SetForcedLODMask(uint32_t mask)
{
    if (LODGroupRegistry* registry = GetLODGroupRegistry())
        registry->SetForcedLODMask(m_LODGroupIndex, mask);
}

Transform& LODGroup::GetGroupTransform() const
{
    // Needs a game object with a transform, unlike ComputeWorldPointAndSize, which copes without
    // one.
    return *GetGameObject().QueryTransform();
}

namespace
{
void OnLODGroupTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<LODGroup*>(receiver)->OnTransformChanged(data.GetInt());
}

void RegisterClass_LODGroup()
{
    // The base class has to be registered before the class that names it as its parent.
    EnsureClassRegistered(int(ClassID::Component));
    Object::RegisterClass(int(ClassID::LODGroup), int(ClassID::Component), "LODGroup", int(sizeof(LODGroup)),
                          ProduceObjectOfClass<LODGroup>, false);
}

void InitializeClass_LODGroup()
{
    // The registry lives from class initialization to cleanup. Code that may run outside that span
    // tests GetLODGroupRegistry for null.
    CreateLODGroupRegistry();
    RegisterMessageHandler(int(ClassID::LODGroup), kTransformChanged, OnLODGroupTransformChanged, kMessageInt);
}

void CleanupClass_LODGroup()
{
    DestroyLODGroupRegistry();
}
} // namespace

void RegisterLODGroupClass()
{
    RegisterClassImplementation(int(ClassID::LODGroup), ClassCallbacks {RegisterClass_LODGroup, InitializeClass_LODGroup,
                                                                        nullptr, CleanupClass_LODGroup});
}
