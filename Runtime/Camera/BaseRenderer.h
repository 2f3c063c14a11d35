#pragma once

// BaseRenderer: the part of every renderer that culling and the render loops
// see. Component renderers (Renderer and the classes derived from it) embed
// it after their Component part; intermediate renderers (meshes drawn for one
// frame) are BaseRenderers without a component. Scene nodes, visible-node
// records and render-queue entries point at this part, never at the
// component.
//
// It keeps what drawing needs without touching the component: the renderer
// kind, lightmap index and tiling, the shadow flags, a cached copy of the
// world transform and bounds behind two dirty flags, the custom property
// block (owned by the renderer, only pointed to here) and its hash, and the
// sorting key. Every reader of the cached block refreshes it first when a
// flag is set (GetTransformInfo, GetWorldAABB).
//
// Main thread only. The only report is the lightmap-index range error.

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Objects/PPtr.h"

class Material;
class MaterialPropertyBlock;
class VertexChannelBindings;

enum RendererType : uint8_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererCloth = 3,
    kRendererSprite = 4,
    kRendererParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererIntermediate = 9
};

// The cached transform and bounds, copied whole into visible-node records.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    float invScale = 0.0f;
    // Transform-kind flags: bits 0-1 the normalisation kind (1 uniform
    // scale, 2 non-uniform), bit 2 an odd number of negative scale axes.
    int transformType = 0;
};
static_assert(sizeof(TransformInfo) == 120, "the cached transform block is 120 bytes");

enum
{
    kLightmapIndexNone = 255,
    kLightmapIndexNotLightmapped = 254
};

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    // 0
    virtual ~BaseRenderer() = default;
    // 1 Draws one subset with the bindings; the caller has set the world matrix.
    virtual void Render(int subsetIndex, const VertexChannelBindings& channels) = 0;
    // 2 Refreshes the cached block; the caller clears the dirty flags after.
    virtual void UpdateTransformInfo() = 0;
    // 3, 4
    virtual void SendBecameVisible() { m_IsVisibleInScene = true; }
    virtual void SendBecameInvisible() { m_IsVisibleInScene = false; }
    // 5-11
    virtual int GetLayer() const = 0;
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchIndex() const { return 0; }
    virtual int GetMeshID() const { return 0; }
    // 12 Lit by the scene's light probes (Renderer's m_UseLightProbes).
    virtual bool GetUseLightProbes() const { return false; }
    // 13 Where the renderer samples the light probes: its anchor's position
    // when it has one, else `fallback` (the centre of its world bounds).
    virtual Vector3f GetLightProbeAnchorPosition(const Vector3f& fallback) const { return fallback; }

    RendererType GetRendererType() const { return m_RendererType; }

    // The cached block, refreshed first when a dirty flag is set.
    const TransformInfo& GetTransformInfo()
    {
        RefreshTransformInfoIfDirty();
        return m_TransformInfo;
    }
    const AABB& GetWorldAABB() { return GetTransformInfo().worldAABB; }
    void RefreshTransformInfoIfDirty()
    {
        if (m_TransformDirty || m_BoundsDirty)
        {
            UpdateTransformInfo();
            m_TransformDirty = false;
            m_BoundsDirty = false;
        }
    }
    // The block as cached, without a refresh.
    const TransformInfo& GetCachedTransformInfo() const { return m_TransformInfo; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }

    // Lightmaps: 255 none (read as -1), 254 indexed but not lightmapped.
    int GetLightmapIndexInt() const { return m_LightmapIndex == kLightmapIndexNone ? -1 : int(m_LightmapIndex); }
    // -1 stores 255; 0-255 as given; anything else 255 with the error
    // "Lightmap index must be less than 256".
    void SetLightmapIndexInt(int index);
    uint8_t GetLightmapIndexByte() const { return m_LightmapIndex; }
    bool IsLightmapped() const { return m_LightmapIndex < kLightmapIndexNotLightmapped; }
    bool HasLightmapIndex() const { return m_LightmapIndex != kLightmapIndexNone; }
    const Vector4f& GetLightmapST() const { return m_LightmapTilingOffset; }

    // The light-probe cell the last lookup for this renderer ended in, -1
    // for none: the next lookup's walk starts there.
    int GetLastLightProbeTetIndex() const { return m_LastLightProbeTetIndex; }
    void SetLastLightProbeTetIndex(int index) { m_LastLightProbeTetIndex = index; }

    bool GetCastShadows() const { return m_CastShadows; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetCastShadows(bool cast) { m_CastShadows = cast; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }

    // The custom property block and the hash of its values (0 without one).
    MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    uint32_t GetCustomPropertiesHash() const { return m_CustomPropertiesHash; }
    // MurmurHash2A (seed 0x9747b28c) of the block's value words.
    void ComputeCustomPropertiesHash();

    // (sorting order << 16) | (sorting-layer value & 0xFFFF).
    uint32_t GetSortingKey() const { return m_SortingKey; }

protected:
    Vector4f m_LightmapTilingOffset;
    RendererType m_RendererType;
    uint8_t m_LightmapIndex = kLightmapIndexNone;
    int m_LastLightProbeTetIndex = -1;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    bool m_IsVisibleInScene = false;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    TransformInfo m_TransformInfo;
    MaterialPropertyBlock* m_CustomProperties = nullptr;
    uint32_t m_CustomPropertiesHash = 0;
    uint32_t m_SortingKey = 0;
};
