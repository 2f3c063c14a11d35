#pragma once

// A terrain's grass and detail meshes for one camera: the patches around
// the camera are built on first use through the detail database, kept in a
// cache per render mode, culled by distance and frustum, and queued as
// intermediate renderers with the waving-grass parameters. Patches not
// wanted in a frame leave the cache at its end. Main thread.

#include <map>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Objects/PPtr.h"

class Camera;
class Material;
class Mesh;
class TerrainData;

class DetailRenderer
{
public:
    enum { kModeCount = 3 };

    DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    void Render(Camera* camera, float viewDistance, int layer, float detailDensity);
    // The meshes of patches the database flags dirty are dropped.
    void ReloadDirtyPatches();
    // Materials and meshes freed; the records stay, unbuilt.
    void ReleaseResources();
    void ClearCaches();
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }

    struct Patch
    {
        Mesh* mesh = nullptr;
        bool visible = false;
        bool empty = false;
        bool built = false;
        int lastUsed = 0;
        int x = 0;
        int z = 0;
    };
    const std::map<int, Patch>& GetCache(int mode) const { return m_Patches[mode]; }
    Material* GetMaterial(int mode) const { return m_Materials[mode]; }
    float GetWaveTime() const { return m_WaveTime; }

private:
    void Erase(std::map<int, Patch>& cache, std::map<int, Patch>::iterator it);

    Material* m_Materials[kModeCount] = {nullptr, nullptr, nullptr};
    PPtr<TerrainData> m_Database;
    Vector3f m_TerrainSize = Vector3f::zero;
    int m_LightmapIndex;
    // Keyed by pz x P + px, so a mode's patches draw in patch order.
    std::map<int, Patch> m_Patches[kModeCount];
    Vector3f m_Position;
    int m_RenderCount = 0;
    float m_WaveTime = 0.0f;
};
