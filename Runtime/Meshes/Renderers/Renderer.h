#pragma once

// Renderer (class 25, abstract, base Component): what every component that
// draws in the scene shares: its materials and the sub-mesh each draws, the
// enabled and renderable switches, lightmap and light-probe use, sorting
// layer and order, the static-batch root, the per-renderer property block,
// and its membership in the scene (one SceneNode, added through the
// renderer update list so that a renderer changed many times in a frame is
// registered and refreshed once).
//
// The BaseRenderer part culling and the render loops see follows the
// Component part; SceneRendererLink is how the registry and the LOD groups
// of the layer below reach the component.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Memory/List.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/PPtr.h"

class Material;
class Transform;
class MaterialPropertyBlock;

// Material (class 21) is the shader layer's; references to it are stored and
// typed by name here.
template <class T>
struct PPtrClassName;
template <>
struct PPtrClassName<Material>
{
    static const char* Get() { return "Material"; }
};

class Renderer;

// A renderer's link in the renderer update list.
class RendererUpdateNode : public ListNode
{
public:
    explicit RendererUpdateNode(Renderer* owner) : m_Owner(owner) {}
    Renderer* GetOwner() const { return m_Owner; }

private:
    Renderer* m_Owner;
};

class Renderer : public Kavio::Component, public BaseRenderer, public SceneRendererLink
{
public:
    static constexpr ClassID kClassID = ClassID::Renderer;
    static const char* GetClassStringStatic() { return "Renderer"; }
    static const char* GetTypeString() { return "Renderer"; }

    Renderer(RendererType type, MemoryLabel label, ObjectCreationMode creationMode);
    ~Renderer() override;

    // Object and Component slots.
    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void CheckConsistency() override;
    void ResetWithContext() override;
    void OnMessageMaskChanged(uint32_t mask) override;
    void Deactivate(DeactivateMode deactivateMode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // 25 Fills the local bounds of the cached block (none here).
    virtual void UpdateLocalAABB() {}
    // 26 Material `materialIndex` draws sub-mesh `subMeshIndex`.
    virtual void SetSubsetIndex(int materialIndex, int subMeshIndex);
    // 27 Brings the scene node up to date (UpdateSceneRegistration).
    virtual void UpdateRenderer() { UpdateSceneRegistration(); }

    // BaseRenderer.
    void UpdateTransformInfo() override;
    void SendBecameVisible() override;
    void SendBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return m_Materials[size_t(index)]; }
    int GetSubsetIndex(int materialIndex) const override
    {
        return m_SubsetIndices.empty() ? materialIndex : int(m_SubsetIndices[size_t(materialIndex)]);
    }
    bool GetUseLightProbes() const override { return m_UseLightProbes; }

    // SceneRendererLink.
    BaseRenderer& GetBaseRenderer() override { return *this; }
    Object& GetRendererObject() override { return *this; }
    SceneHandle GetSceneHandle() const override { return m_SceneHandle; }
    void SetSceneHandle(SceneHandle handle) override { m_SceneHandle = handle; }
    LODGroup* GetLODGroup() const override { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) override { m_LODGroup = group; }
    bool GetBoundsForLODGroup(AABB& localBounds, Matrix4x4f& localToWorld) override;

    // Scene membership.
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetRenderable() const { return m_Renderable; }
    void SetRenderable(bool renderable);
    void UpdateSceneRegistration();
    void SetUpdateListMembership(bool linked);
    bool IsInUpdateList() const { return m_UpdateNode.IsInList(); }
    void RefreshSceneNode();
    void UpdateLODGroupInfo();

    // Bounds and transform.
    void BoundsChanged();
    void TransformChanged();
    Transform& GetTransformForRendering() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;

    // Materials and sub-meshes.
    const dynamic_array<PPtr<Material>>& GetMaterials() const { return m_Materials; }
    // False when the list cannot be had (nothing changed).
    bool SetMaterialCount(int count);
    void SetMaterial(PPtr<Material> material, int index) { m_Materials[size_t(index)] = material; }
    // This renderer's own copy of the material at the index (Material
    // interface): the slot holds the copy afterwards.
    Object* GetMaterialInstance(int index, bool quiet);
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SyncSubsetIndices();
    void ClearSubsetIndices();
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // Lightmap, light probes, sorting.
    void SetLightmapIndex(int index) { SetLightmapIndexInt(index); }
    void SetLightmapST(const Vector4f& st);
    void SetUseLightProbes(bool use) { m_UseLightProbes = use; }
    PPtr<Transform> GetLightProbeAnchor() const { return m_LightProbeAnchor; }
    void SetLightProbeAnchor(PPtr<Transform> anchor) { m_LightProbeAnchor = anchor; }
    Vector3f GetLightProbeAnchorPosition(const Vector3f& fallback) const override;
    int& GetLastLightProbeTetrahedron() { return m_LastLightProbeTetrahedron; }
    uint32_t GetSortingLayerID() const { return m_SortingLayerID; }
    int GetSortingLayer() const { return m_SortingLayer; }
    int GetSortingOrder() const { return m_SortingOrder; }
    int GetSortingLayerUserID() const;
    void SetSortingLayerUserID(unsigned userID);
    void SetSortingLayerID(unsigned uniqueID);
    void SetSortingOrder(int16_t order);
    std::string GetSortingLayerName() const;
    void SetSortingLayerName(const std::string& name);

    // Property block.
    MaterialPropertyBlock& GetPropertyBlockRW();
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void ClearPropertyBlock();
    void GetPropertyBlock(MaterialPropertyBlock& out) const;

    // The "OnTransformChanged" and "OnLayersChanged" handlers.
    void OnLayersChanged();

protected:
    // Queues the node's bounds refresh when registered.
    void QueueBoundsUpdate();
    void UpdateSortingKey();
    void LeaveScene();

    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    RendererUpdateNode m_UpdateNode;
    dynamic_array<PPtr<Material>> m_Materials;
    dynamic_array<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup = nullptr;
    bool m_Enabled = true;
    bool m_Renderable = true;
    bool m_UseLightProbes = false;
    PPtr<Transform> m_LightProbeAnchor;
    int m_LastLightProbeTetrahedron = -1;
    uint32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
};

// The object as a Renderer (class 25 or derived), or null.
Renderer* AsRenderer(Object* object);

// Every renderer waiting in the update list gets UpdateRenderer once (a
// renderer that links itself again during its update waits for the next
// walk).
void UpdateAllRenderers();
size_t GetRendererUpdateListSizeForTests();

// The hidden identity transform static-batched renderers without a root
// draw with (made at class post-initialisation).
Transform* GetStaticBatchIdentityTransform();

// Hands the Renderer class to the class table (replacing its placeholder):
// its message handlers, animation bindings and the identity transform.
void RegisterRendererClass();
