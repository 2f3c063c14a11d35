#pragma once

// LODGroup (class 205, base Component): up to eight levels of detail for a
// set of renderers, each level a screen-relative height and the renderers
// drawn at it. While enabled and active the group has an entry in the
// LOD-group registry; the renderers it lists carry its index and their level
// mask in their scene nodes, and culling keeps a node only when its mask
// shares a bit with the group's byte of the frame (LODGroupRegistry.h).
//
// A renderer belongs to at most one group: the first that caches it. The
// group keeps its renderers as SceneRendererLinks (the component renderers
// live in the layer above). Main thread only.

#include <string>
#include <vector>

#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/LODGroupForcing.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/PPtr.h"

class Renderer;

// Renderer is a class of the layer above: references to it are stored and
// typed by name here and resolved through the object registry.
template <class T>
struct PPtrClassName;
template <>
struct PPtrClassName<Renderer>
{
    static const char* Get() { return "Renderer"; }
};

struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LOD
{
    float screenRelativeHeight = 0.0f;
    std::vector<LODRenderer> renderers;

    static const char* GetTypeString() { return "LOD"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class LODGroup : public Kavio::Component, public LODGroupAccess
{
public:
    static constexpr ClassID kClassID = ClassID::LODGroup;
    static const char* GetClassStringStatic() { return "LODGroup"; }
    static const char* GetTypeString() { return "LODGroup"; }

    LODGroup(MemoryLabel label, ObjectCreationMode creationMode);
    ~LODGroup() override;

    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void ResetWithContext() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Deactivate(DeactivateMode deactivateMode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    float GetSize() const { return m_Size; }
    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }
    void SetScreenRelativeTransitionHeight(float height) { m_ScreenRelativeTransitionHeight = height; }
    bool GetEnabled() const { return m_Enabled; }
    // -1 not registered, 0 registered as disabled, else the registry entry.
    int GetLODGroupIndex() const { return m_LODGroupIndex; }
    void SetLODGroupIndex(int index) { m_LODGroupIndex = index; }

    // Each stores, then re-registers a registered group.
    void SetLocalReferencePoint(const Vector3f& point) override;
    void SetSize(float size) override;
    void SetLODs(const std::vector<LOD>& lods);
    void SetEnabled(bool enabled);

    // (registry index, mask of the levels whose lists hold the renderer).
    void GetLODInfo(const Object& renderer, uint32_t& outIndex, uint32_t& outMask) const;
    // The renderer is being destroyed: it leaves the cache (last moves in).
    void RemoveRendererFromCache(SceneRendererLink& renderer);
    void ClearRendererCache();
    // The cached renderers' nodes take the group's index.
    void UpdateCachedRendererNodes();
    const dynamic_array<SceneRendererLink*>& GetCachedRenderers() const { return m_CachedRenderers; }

    // "OnTransformChanged": with the scale bit (8) size and point are
    // recomputed, otherwise only the entry's point is rewritten.
    void OnTransformChanged(int changeMask);

    // LODGroupAccess (the scripted ForceLOD and RecalculateBounds).
    int GetLODCount() const override { return int(m_LODs.size()); }
    int GetRendererCount(int lod) const override { return int(m_LODs[size_t(lod)].renderers.size()); }
    bool GetRendererBounds(int lod, int index, AABB& localBounds, Matrix4x4f& localToWorld) const override;
    int GetRegistryIndex() const override { return m_LODGroupIndex; }
    void SetForcedLODMask(uint32_t mask) override;
    Transform& GetGroupTransform() const override;

private:
    void UpdateRegistration();
    void LeaveRegistry();
    void Reregister();
    void CacheRenderers();
    void ComputeWorldPointAndSize(Vector3f& point, float& size) const;

    Vector3f m_LocalReferencePoint;
    float m_Size = 1.0f;
    std::vector<LOD> m_LODs;
    int m_LODGroupIndex = -1;
    bool m_Enabled = true;
    float m_ScreenRelativeTransitionHeight = 0.0f;
    dynamic_array<SceneRendererLink*> m_CachedRenderers;
};

// The component renderer an object is, or null (a placeholder of a renderer
// class has none).
SceneRendererLink* AsSceneRenderer(Object* object);

// Hands the class to the class table (replacing its placeholder): the field
// registration, the registry's life and the "OnTransformChanged" handler.
void RegisterLODGroupClass();
