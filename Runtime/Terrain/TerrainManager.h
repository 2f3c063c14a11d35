#pragma once

// A scene terrain's native side (TerrainInstance: the terrain data drawn,
// its display settings, one renderer set per camera that draws it) and the
// module's TerrainManager, the only way other subsystems reach terrains:
// it is the module's TerrainInterface (heights and the height field for
// physics and navigation, the per-camera cull of every active terrain).
// Main thread, except GetInterpolatedHeight.

#include <vector>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Interfaces/TerrainInterface.h"

namespace Kavio
{
class GameObject;
}
class Camera;
class Material;
class DetailRenderer;
class TerrainData;
class TerrainRenderer;
class TreeRenderer;

class TerrainInstance
{
public:
    enum { kRenderHeightmap = 1, kRenderTrees = 2, kRenderDetails = 4, kRenderAll = 7 };
    // Renderer sets unused for more frames than this are freed.
    enum { kMaxUnusedFrames = 100 };

    struct RendererSet
    {
        Camera* camera = nullptr;
        TerrainRenderer* terrain = nullptr;
        TreeRenderer* trees = nullptr;
        DetailRenderer* details = nullptr;
        int lastUsedFrame = 0;
    };

    explicit TerrainInstance(Kavio::GameObject* gameObject);
    ~TerrainInstance();
    TerrainInstance(const TerrainInstance&) = delete;
    TerrainInstance& operator=(const TerrainInstance&) = delete;

    void SetTerrainData(PPtr<TerrainData> data) { m_TerrainData = data; }
    TerrainData* GetTerrainData() const;
    Kavio::GameObject* GetGameObject() const { return m_GameObject; }

    float GetHeightmapPixelError() const { return m_HeightmapPixelError; }
    void SetHeightmapPixelError(float error) { m_HeightmapPixelError = error; }
    int GetHeightmapMaximumLOD() const { return m_HeightmapMaximumLOD; }
    void SetHeightmapMaximumLOD(int lod) { m_HeightmapMaximumLOD = lod; }
    float GetBasemapDistance() const { return m_BasemapDistance; }
    void SetBasemapDistance(float distance) { m_BasemapDistance = distance; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int index);
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool cast) { m_CastShadows = cast; }
    int GetEditorRenderFlags() const { return m_EditorRenderFlags; }
    void SetEditorRenderFlags(int flags) { m_EditorRenderFlags = flags; }
    PPtr<Material> GetMaterialTemplate() const { return m_MaterialTemplate; }
    void SetMaterialTemplate(PPtr<Material> material) { m_MaterialTemplate = material; }
    float GetTreeDistance() const { return m_TreeDistance; }
    void SetTreeDistance(float distance) { m_TreeDistance = distance; }
    float GetTreeBillboardDistance() const { return m_TreeBillboardDistance; }
    void SetTreeBillboardDistance(float distance) { m_TreeBillboardDistance = distance; }
    float GetTreeCrossFadeLength() const { return m_TreeCrossFadeLength; }
    void SetTreeCrossFadeLength(float length) { m_TreeCrossFadeLength = length; }
    int GetTreeMaximumFullLODCount() const { return m_TreeMaximumFullLODCount; }
    void SetTreeMaximumFullLODCount(int count) { m_TreeMaximumFullLODCount = count; }
    bool GetDrawTreesAndFoliage() const { return m_DrawTreesAndFoliage; }
    void SetDrawTreesAndFoliage(bool draw) { m_DrawTreesAndFoliage = draw; }
    // Reported to scripts; setting it has no effect.
    int GetLightmapSize() const { return m_LightmapSize; }
    float GetDetailObjectDistance() const { return m_DetailObjectDistance; }
    void SetDetailObjectDistance(float distance) { m_DetailObjectDistance = distance; }
    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }
    void SetDetailObjectDensity(float density);
    int GetPendingChangeFlags() const { return m_PendingChanges; }

    void SetNeighbors(TerrainInstance* left, TerrainInstance* top, TerrainInstance* right, TerrainInstance* bottom);
    TerrainInstance* GetNeighbor(int side) const { return m_Neighbors[side]; }
    Vector3f GetPosition() const;
    float SampleHeight(const Vector3f& worldPosition) const;

    void OnEnable();
    void OnDisable();
    void Flush();
    void OnTerrainChanged(int flags);
    void ApplyDelayedHeightmapModification();
    // A tree added to the terrain data, placed into every tree renderer
    // (or their cells rebuilt); trees within `radius` of the normalised
    // position removed (prototype -1: of every prototype).
    void AddTreeInstance(const struct TreeInstance& tree);
    void RemoveTrees(const Vector2f& position, float radius, int prototype);

    // ---- the cull, called by the manager ----
    RendererSet* GetOrCreateRendererSet(Camera* camera);
    TerrainRenderer* GetRenderer(Camera* camera);
    void CollectRenderers();
    void ApplyPendingChanges();
    const std::vector<RendererSet>& GetRendererSets() const { return m_RendererSets; }
    Vector3f& CachedPosition() { return m_CachedPosition; }

private:
    friend class TerrainManager;
    void DestroyRendererSet(RendererSet& set);
    void UnlinkNeighbor(TerrainInstance* neighbor);

    PPtr<TerrainData> m_TerrainData;
    Vector3f m_CachedPosition = Vector3f::zero;
    Kavio::GameObject* m_GameObject;
    float m_HeightmapPixelError = 5.0f;
    int m_HeightmapMaximumLOD = 0;
    float m_BasemapDistance = 1000.0f;
    int m_LightmapIndex = -1;
    int m_LightmapSize = 1024;
    float m_TreeDistance = 5000.0f;
    float m_TreeBillboardDistance = 50.0f;
    float m_TreeCrossFadeLength = 5.0f;
    int m_TreeMaximumFullLODCount = 50;
    float m_DetailObjectDistance = 80.0f;
    float m_DetailObjectDensity = 1.0f;
    bool m_CastShadows = true;
    bool m_DrawTreesAndFoliage = true;
    PPtr<Material> m_MaterialTemplate;
    // Left, top, right, bottom as SetNeighbors takes them.
    TerrainInstance* m_Neighbors[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_EditorRenderFlags = kRenderAll;
    int m_PendingChanges = 0;
    std::vector<RendererSet> m_RendererSets;
};

class TerrainManager : public TerrainInterface
{
public:
    TerrainManager() = default;
    ~TerrainManager() override;

    // TerrainInterface (the collider's and navigation's calls).
    PhysicsKit::HeightField* GetPhysicsHeightField(Object& terrainData) override;
    int GetDefaultPhysicMaterialIndex(Object& terrainData) override;
    Vector3f GetHeightmapSize(Object& terrainData) override;
    Vector3f GetHeightmapScale(Object& terrainData) override;
    void GetTreeColliderInstances(Object& terrainData, std::vector<TerrainTreeColliderInstance>& out) override;
    void AddTerrainCollider(Object& terrainData, TerrainColliderLink& link) override;
    bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition,
                               const Vector3f& worldPosition, float& height) override;
    void CullAllTerrains(int cullingMask, Object* camera) override;

    void SetLightmapIndexOfAllTerrains(int index);
    void AddTerrainAndSetActive(TerrainInstance* terrain);
    void RemoveTerrain(TerrainInstance* terrain);
    TerrainInstance* GetActiveTerrain() const { return m_ActiveTerrain; }
    const std::vector<TerrainInstance*>& GetActiveTerrains() const { return m_ActiveTerrains; }
    void UnloadTerrainsFromGfxDevice();
    void ReloadTerrainsToGfxDevice() {}
    // A destroyed terrain leaves no link behind in its neighbours.
    void ForgetTerrain(TerrainInstance* terrain);

private:
    std::vector<TerrainInstance*> m_CulledTerrains;
    std::vector<TerrainInstance*> m_ActiveTerrains;
    TerrainInstance* m_ActiveTerrain = nullptr;
    // Every instance alive, so a dying one can be unlinked from the others.
    std::vector<TerrainInstance*> m_AllTerrains;
    friend class TerrainInstance;
};

// The module's manager (null before the module's start-up and after its
// clean-up).
TerrainManager* GetTerrainManager();
void CreateTerrainManager();
void DestroyTerrainManager();
