/*
 * Keeps a drawable component's state and its one scene node in step. Changes to the enabled or
 * renderable switches or the game object's state put the renderer in a shared update list;
 * UpdateAllRenderers later walks that list and adds or refreshes the node, while removal from the
 * scene happens at once. Transform and bounds changes set dirty flags and queue a bounds refresh
 * for a registered node. Material slots, the optional subset table, the sorting key and the
 * property block hash are kept in agreement by the setters here. Class start-up must create the
 * identity transform before batched renderers without a root can be drawn.
 */
#include "Runtime/Meshes/Renderers/Renderer.h"

#include "Runtime/Core/GameObjects/ObjectDestruction.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Interfaces/ParticlesInterface.h"
#include "Runtime/Meshes/Renderers/RendererBindings.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// The one update list that all renderers share. It is a function-local static, so it is built on
// the first call, whichever caller comes first.
List<RendererUpdateNode>& UpdateList()
{
    static List<RendererUpdateNode> s_List;
    return s_List;
}

// Null until PostInitializeClass_Renderer has run and again after CleanupClass_Renderer.
// GetTransformForRendering dereferences it without a test, so a batched renderer without a root
// needs the class to be started.
Transform* s_IdentityTransform = nullptr;
int s_IdentityTransformID = 0; // its game object

// Bit 0x10 of a game object's message mask: a component handles
// "OnWillRenderObject".
constexpr uint32_t kWillRenderMessageBit = 0x10;
} // namespace

Renderer::Renderer(RendererType type, MemoryLabel label, ObjectCreationMode creationMode)
    : Component(label, creationMode), BaseRenderer(type), m_UpdateNode(this), m_Materials(label), m_SubsetIndices(label)
{
}

// The LOD group and the update list both hold references to this object, so it takes itself out of
// each before its memory goes.
Renderer::~Renderer()
{
    ClearPropertyBlock();
    if (m_LODGroup)
        m_LODGroup->RemoveRendererFromCache(*this);
    m_UpdateNode.RemoveFromList();
}

// The order of the calls and the Align steps fix the layout of streamed data, so moving a field
// changes the stored format. The sorting layer is stored by its unique ID; the 16-bit layer value
// is derived from it on reading. The packed sorting key is not rebuilt here but in AwakeAfterLoad.
template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", TransferMetaFlags(1));
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", TransferMetaFlags(0x800001));
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", TransferMetaFlags(0x800001));
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", TransferMetaFlags(1));
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", TransferMetaFlags(1));
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
    transfer.Align();
    // Only SafeBinaryRead carries the stored type tree, so the older field can be looked for in
    // this instantiation alone; the branch is compiled out of the others.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Older data stores the layer's value under "m_SortingLayer".
        bool hasID = false;
        for (const TypeTree& child : transfer.GetCurrentStoredNode().m_Children)
            hasID = hasID || child.m_Name == "m_SortingLayerID";
        // The old value is turned into a unique ID before the regular transfer of m_SortingLayerID
        // below, so the derivation of m_SortingLayer after it works the same way for both forms of
        // data.
        if (!hasID)
        {
            SInt16 value = 0;
            transfer.Transfer(value, "m_SortingLayer", TransferMetaFlags(1));
            m_SortingLayerID = SortingLayerUniqueIDAt(value);
        }
    }
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", TransferMetaFlags(1));
    // Looked up again on each read, because the place of a layer in the project's list is not part
    // of the stored data.
    if (transfer.IsReading())
        m_SortingLayer = int16_t(SortingLayerValueForUniqueID(m_SortingLayerID));
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", TransferMetaFlags(1));
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(Renderer)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Renderer)

// --- Object slots ------------------------------------------------------------------------------------

void Renderer::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    if ((int(awakeMode) & 1) == 0)
        SetRenderable(m_Renderable);
    GameObject* gameObject = GetGameObjectPtr();
    // Queued on the game object's state alone. A disabled renderer may be queued too; its update
    // then finds that it should not be in the scene and leaves it.
    SetUpdateListMembership(gameObject && gameObject->IsActive());
    UpdateSortingKey();
}

// Loaded data may hold a subset table of another length than the material list; it is brought to
// the same length here, before GetSubsetIndex indexes it by material.
void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    SyncSubsetIndices();
}

// Leaves one material slot. If the list was empty the slot holds a null reference; if it was
// longer, the first entry stays.
void Renderer::ResetWithContext()
{
    Component::ResetWithContext();
    SetMaterialCount(1);
}

// The node keeps its own copy of the bit. A renderer without a node needs nothing, as
// RefreshSceneNode reads the whole mask when one is made.
void Renderer::OnMessageMaskChanged(uint32_t mask)
{
    Component::OnMessageMaskChanged(mask);
    if (m_SceneHandle != kInvalidSceneHandle)
        GetSceneNodeRegistry().GetNode(m_SceneHandle).willRender = (mask & kWillRenderMessageBit) ? 1 : 0;
}

void Renderer::Deactivate(DeactivateMode deactivateMode)
{
    Component::Deactivate(deactivateMode);
    LeaveScene();
    m_UpdateNode.RemoveFromList();
}

// --- Scene membership --------------------------------------------------------------------------------

void Renderer::LeaveScene()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    GetSceneNodeRegistry().RemoveRenderer(m_SceneHandle);
    // Cleared before the invisible notice goes out: a handler that disables this renderer comes
    // back into LeaveScene, which then returns at the first test and does not remove the same node
    // twice.
    m_SceneHandle = kInvalidSceneHandle;
    if (m_IsVisibleInScene)
        SendBecameInvisible();
}

// The flag must be stored first, since SetRenderable combines it with the renderable flag and the
// game object's state.
void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetRenderable(m_Renderable);
}

// Compares the wanted membership with the actual one, told by the scene handle. Leaving takes
// effect immediately, but joining only queues the renderer, so the handle stays invalid until the
// next update. Passing the current value, as SetEnabled and AwakeAfterLoad do, simply evaluates
// the conditions again.
void Renderer::SetRenderable(bool renderable)
{
    m_Renderable = renderable;
    GameObject* gameObject = GetGameObjectPtr();
    const bool wanted = m_Enabled && renderable && gameObject && gameObject->IsActive();
    if (wanted == (m_SceneHandle != kInvalidSceneHandle))
        return;
    if (!wanted)
    {
        LeaveScene();
        m_UpdateNode.RemoveFromList();
        InvokeEvent(kRendererBecameInvisible);
        return;
    }
    if (!m_UpdateNode.IsInList())
        UpdateList().push_front(m_UpdateNode);
}

// The conditions are tested again because they can change while the renderer waits: SetRenderable
// returns early for one that has no handle yet and leaves it in the list. With the test here such
// a renderer is not added after all.
void Renderer::UpdateSceneRegistration()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (m_Enabled && m_Renderable && gameObject && gameObject->IsActive())
    {
        if (m_SceneHandle == kInvalidSceneHandle)
            m_SceneHandle = GetSceneNodeRegistry().AddRenderer(*this);
        RefreshSceneNode();
        return;
    }
    LeaveScene();
}

// Linking puts the node at the front. The list is tested for being empty first, since only then is
// there a front node to compare with; a node already at the front is left alone.
void Renderer::SetUpdateListMembership(bool linked)
{
    if (!linked)
    {
        m_UpdateNode.RemoveFromList();
        return;
    }
    List<RendererUpdateNode>& list = UpdateList();
    if (!list.empty() && &list.front() == &m_UpdateNode)
        return;
    list.push_front(m_UpdateNode);
}

// Copies into the node what culling needs: world bounds, message bit, layer and LOD data. This is
// also what fills a node that was just added.
void Renderer::RefreshSceneNode()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    registry.SetBounds(m_SceneHandle, GetWorldAABB());
    SceneNode& node = registry.GetNode(m_SceneHandle);
    // The bounds were set just above, so a refresh queued earlier has nothing left to do.
    node.boundsQueued = 0;
    GameObject* gameObject = GetGameObjectPtr();
    node.willRender = gameObject && (gameObject->GetMessageMask() & kWillRenderMessageBit) ? 1 : 0;
    node.layer = GetLayer();
    UpdateLODGroupInfo();
}

// Without a LOD group both values are written as zero, which also wipes what a former group had
// left in the node.
void Renderer::UpdateLODGroupInfo()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    uint32_t index = 0, mask = 0;
    if (m_LODGroup)
        m_LODGroup->GetLODInfo(*this, index, mask);
    SceneNode& node = GetSceneNodeRegistry().GetNode(m_SceneHandle);
    node.lodGroupIndex = index;
    node.lodMask = mask;
}

void UpdateAllRenderers()
{
    // Particle renderers get their bounds when the particle jobs finish.
    GetParticlesInterface().SyncJobs();
    List<RendererUpdateNode>& list = UpdateList();
    // The successor is taken before the update: a renderer that links itself
    // again goes to the front and waits for the next walk.
    ListNode* node = list.empty() ? nullptr : &list.front();
    // The list is circular: the node before the first one is the list's own head, which marks the
    // end of the walk and stays put while renderers are unlinked.
    ListNode* end = list.empty() ? nullptr : list.front().GetPrev();
    while (node && node != end)
    {
        ListNode* next = node->GetNext();
        Renderer* renderer = static_cast<RendererUpdateNode*>(node)->GetOwner();
        // Unlinked before the update, so that a link made during it survives. With A and B queued,
        // if A links itself again in its update, the walk still goes on to B and ends, and A is
        // left in the list.
        node->RemoveFromList();
        renderer->UpdateRenderer();
        node = next;
    }
}

size_t GetRendererUpdateListSizeForTests()
{
    return UpdateList().size_slow();
}

// --- Bounds and transform ----------------------------------------------------------------------------

void Renderer::QueueBoundsUpdate()
{
    if (m_SceneHandle != kInvalidSceneHandle)
        GetSceneNodeRegistry().QueueBoundsUpdate(m_SceneHandle);
}

void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
    QueueBoundsUpdate();
}

// Both flags are needed: the world box depends on the matrix, and with non-uniform scale the
// cached local box has the scale worked into it.
void Renderer::TransformChanged()
{
    m_TransformDirty = true;
    m_BoundsDirty = true;
    QueueBoundsUpdate();
}

// Writes the layer straight into the node; a renderer not yet in the scene picks it up in
// RefreshSceneNode.
void Renderer::OnLayersChanged()
{
    if (m_SceneHandle != kInvalidSceneHandle)
        GetSceneNodeRegistry().GetNode(m_SceneHandle).layer = GetLayer();
}

// A subset table that is not empty marks the renderer as statically batched: it then draws with
// the batch root, or with the identity transform when the root does not resolve, and not with its
// own transform.
Transform& Renderer::GetTransformForRendering() const
{
    if (!m_SubsetIndices.empty())
    {
        if (Transform* root = m_StaticBatchRoot.Resolve())
            return *root;
        return *s_IdentityTransform;
    }
    return *static_cast<Transform*>(GetGameObject().QueryComponentExactClassID(int(ClassID::Transform)));
}

Matrix4x4f Renderer::GetLocalToWorldMatrix() const
{
    return GetTransformForRendering().GetLocalToWorldMatrix();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix() const
{
    return GetTransformForRendering().GetWorldToLocalMatrix();
}

// Fills the cached block: matrix, inverse scale, local and world boxes. The world box is taken
// with the matrix from GetWorldMatrix, before a scaled transform has that matrix replaced by the
// one from GetWorldMatrixAndScale.
void Renderer::UpdateTransformInfo()
{
    const Transform& transform = GetTransformForRendering();
    if (m_TransformDirty)
    {
        m_TransformInfo.invScale = 1.0f;
        m_TransformInfo.transformType = int(transform.GetWorldMatrix(m_TransformInfo.worldMatrix));
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    m_TransformInfo.worldAABB = TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
    if (m_TransformInfo.transformType != 0)
    {
        Matrix4x4f scale;
        float uniformScale = 1.0f;
        const int kind = int(transform.GetWorldMatrixAndScale(m_TransformInfo.worldMatrix, scale, uniformScale));
        // With a uniform scale of 2 this gives 0.5; an unscaled transform keeps the 1.0 set above.
        m_TransformInfo.invScale = 1.0f / uniformScale;
        if (kind & kNonUniformScaleTransform)
        {
            // The cached box may already hold the scale from an earlier pass. Derived classes fill
            // it afresh here, so that the scale is applied once and not on top of itself.
            UpdateLocalAABB();
            m_TransformInfo.localAABB = TransformAABB(m_TransformInfo.localAABB, scale);
        }
    }
}

// The two results belong together: for non-uniform scale the box already contains the scale, so it
// must be paired with the cached matrix and not with the transform's own.
bool Renderer::GetBoundsForLODGroup(AABB& localBounds, Matrix4x4f& localToWorld)
{
    RefreshTransformInfoIfDirty();
    localBounds = m_TransformInfo.localAABB;
    localToWorld = m_TransformInfo.worldMatrix;
    return true;
}

void Renderer::SendBecameVisible()
{
    BaseRenderer::SendBecameVisible();
    InvokeEvent(kRendererBecameVisible);
    MessageData data;
    SendMessage(kBecameVisible, data);
}

void Renderer::SendBecameInvisible()
{
    BaseRenderer::SendBecameInvisible();
    MessageData data;
    SendMessage(kBecameInvisible, data);
    InvokeEvent(kRendererBecameInvisible);
}

int Renderer::GetLayer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? int(gameObject->GetLayer()) : 0;
}

// --- Materials and sub-meshes ------------------------------------------------------------------------

bool Renderer::SetMaterialCount(int count)
{
    if (count < 0 || size_t(count) == m_Materials.size())
        return true;
    // Scripts choose the count: the list and its subset table stay as they
    // were when memory for them cannot be had.
    const size_t old = m_Materials.size();
    if (!m_Materials.try_resize_initialized(size_t(count), PPtr<Material>()))
        return false;
    // Memory for the table is reserved up front because SyncSubsetIndices has no way to report
    // failure. Growing from 2 to 5 materials reserves 5 entries; if that fails, the list goes back
    // to 2 and the table still has its 2.
    if (!m_SubsetIndices.empty() && size_t(count) > m_SubsetIndices.size() &&
        !m_SubsetIndices.try_reserve(size_t(count)))
    {
        m_Materials.resize_uninitialized(old);
        return false;
    }
    SyncSubsetIndices();
    BoundsChanged();
    return true;
}

// An empty table means that material i draws sub-mesh i. The first call writes that mapping out in
// full, so that changing one entry leaves the others as they were. An index outside the table is
// ignored, though the table has been made by then.
void Renderer::SetSubsetIndex(int materialIndex, int subMeshIndex)
{
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_uninitialized(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = uint32_t(i);
    }
    if (materialIndex >= 0 && size_t(materialIndex) < m_SubsetIndices.size())
        m_SubsetIndices[size_t(materialIndex)] = uint32_t(subMeshIndex);
    BoundsChanged();
}

// Entries beyond the old length get their own index. With a table of {4, 7} and 4 materials the
// result is {4, 7, 2, 3}; with 1 material it is {4}. An empty table stays empty, since it already
// stands for any count.
void Renderer::SyncSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize_uninitialized(m_Materials.size());
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = uint32_t(i);
    BoundsChanged();
}

// Going back to the empty table also ends static batching for GetTransformForRendering, which uses
// the renderer's own transform again.
void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.free_and_clear();
    BoundsChanged();
}

Object* Renderer::GetMaterialInstance(int index, bool quiet)
{
    // An index outside the list gives a null source, and the material interface decides what to
    // return for it.
    Object* material = index >= 0 && index < GetMaterialCount() ? ResolveInstanceID(m_Materials[size_t(index)].GetInstanceID()) : nullptr;
    Object* copy = GetMaterialInterface().CreateInstanceCopy(material, *this, quiet);
    if (copy != material && index >= 0)
    {
        SetMaterialCount(std::max(GetMaterialCount(), index + 1));
        m_Materials[size_t(index)] = PPtr<Material>(copy ? copy->GetInstanceID() : 0);
    }
    return copy;
}

// --- Lightmap, light probes, sorting ----------------------------------------------------------------

void Renderer::SetLightmapST(const Vector4f& st)
{
    if (st.x != m_LightmapTilingOffset.x || st.y != m_LightmapTilingOffset.y || st.z != m_LightmapTilingOffset.z ||
        st.w != m_LightmapTilingOffset.w)
        m_LightmapTilingOffset = st;
}

Vector3f Renderer::GetLightProbeAnchorPosition(const Vector3f& fallback) const
{
    if (Transform* anchor = m_LightProbeAnchor.Resolve())
        return anchor->GetPosition();
    return fallback;
}

// Packs order into the high half and layer into the low half. The 16-bit casts stop sign
// extension: order 3 with layer -1 gives 0x0003FFFF, where a plain widening of the layer would
// overwrite the order bits.
void Renderer::UpdateSortingKey()
{
    m_SortingKey = (uint32_t(uint16_t(m_SortingOrder)) << 16) | uint32_t(uint16_t(m_SortingLayer));
}

int Renderer::GetSortingLayerUserID() const
{
    return m_SortingLayer == 0 ? 0 : int(SortingLayerUserIDAt(m_SortingLayer));
}

// The unique ID is the stored identity; layer value and packed key follow from it and are renewed
// together.
void Renderer::SetSortingLayerID(unsigned uniqueID)
{
    if (uniqueID == m_SortingLayerID)
        return;
    m_SortingLayerID = uniqueID;
    m_SortingLayer = int16_t(SortingLayerValueForUniqueID(uniqueID));
    UpdateSortingKey();
}

void Renderer::SetSortingLayerUserID(unsigned userID)
{
    SetSortingLayerID(SortingLayerUniqueIDForUserID(userID));
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    UpdateSortingKey();
}

std::string Renderer::GetSortingLayerName() const
{
    return m_SortingLayer == 0 ? std::string() : SortingLayerNameAt(m_SortingLayer);
}

// Goes from name to layer value to user ID to unique ID, so that the change ends in
// SetSortingLayerID like the others.
void Renderer::SetSortingLayerName(const std::string& name)
{
    const int value = SortingLayerValueForName(name);
    SetSortingLayerUserID(SortingLayerUserIDAt(value));
}

// --- Property block ----------------------------------------------------------------------------------

MaterialPropertyBlock& Renderer::GetPropertyBlockRW()
{
    if (!m_CustomProperties)
        m_CustomProperties = new MaterialPropertyBlock(kMemDynamicArray);
    return *m_CustomProperties;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    delete m_CustomProperties;
    m_CustomProperties = new MaterialPropertyBlock(block);
    ComputeCustomPropertiesHash();
}

// Works without a block as well, and the hash is recomputed after the pointer is null so that it
// reflects the missing block.
void Renderer::ClearPropertyBlock()
{
    delete m_CustomProperties;
    m_CustomProperties = nullptr;
    ComputeCustomPropertiesHash();
}

// Without a block the output is cleared, so a caller that reuses one object does not keep values
// from another renderer.
void Renderer::GetPropertyBlock(MaterialPropertyBlock& out) const
{
    if (m_CustomProperties)
        out = *m_CustomProperties;
    else
        out.Clear();
}

Renderer* AsRenderer(Object* object)
{
    return object && object->IsDerivedFrom(ClassID::Renderer) ? static_cast<Renderer*>(object) : nullptr;
}

// --- Class --------------------------------------------------------------------------------------------

Transform* GetStaticBatchIdentityTransform()
{
    return s_IdentityTransform;
}

namespace
{
// The cast needs no test, as the handler is registered for the Renderer class and its receiver is
// one.
void OnRendererTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void OnRendererLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->OnLayersChanged();
}

void RegisterClass_Renderer()
{
    // The base class has to be in the class table before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::Component));
    Object::RegisterClass(int(ClassID::Renderer), int(ClassID::Component), "Renderer", int(sizeof(Renderer)), nullptr,
                          true);
}

void InitializeClass_Renderer()
{
    RegisterMessageHandler(int(ClassID::Renderer), kTransformChanged, OnRendererTransformChanged, kMessageInt);
    RegisterMessageHandler(int(ClassID::Renderer), kLayersChanged, OnRendererLayersChanged, kMessageNoParameter);
    RegisterRendererBindings();
    InstallRenderersOwner();
}

void PostInitializeClass_Renderer()
{
    // Hide flags 13: hidden, not saved.
    Kavio::GameObject* identity = CreateGameObjectWithHideFlags("", true, 13, "Transform", nullptr);
    s_IdentityTransform = identity ? identity->QueryTransform() : nullptr;
    // The ID is kept beside the pointer so that clean-up can ask whether the object still exists;
    // if it was destroyed earlier, the lookup finds nothing and the stale pointer is not touched.
    s_IdentityTransformID = identity ? identity->GetInstanceID() : 0;
}

void CleanupClass_Renderer()
{
    UnregisterRendererBindings();
    RemoveRenderersOwner();
    // The identity transform is not saved and not the scene's: nothing else
    // destroys it, and an engine started again makes its own.
    if (s_IdentityTransformID != 0)
        if (Object* identity = Object::FindByInstanceID(s_IdentityTransformID))
            DestroyObjectChecked(identity, true);
    s_IdentityTransformID = 0;
    s_IdentityTransform = nullptr;
    // The scene's nodes are the renderers': with the engine's objects gone,
    // the registry goes too (a later start makes it again on first use).
    DestroySceneNodeRegistry();
}
} // namespace

void RegisterRendererClass()
{
    RegisterClassImplementation(int(ClassID::Renderer),
                                ClassCallbacks {RegisterClass_Renderer, InitializeClass_Renderer,
                                                PostInitializeClass_Renderer, CleanupClass_Renderer});
}
