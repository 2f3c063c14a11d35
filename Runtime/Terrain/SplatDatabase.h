#pragma once

// The texturing half of a terrain: the splat prototypes (the textures that
// can be painted), the alphamap textures holding each prototype's blend
// weight per texel (four prototypes a texture, one a colour channel), their
// resolution, and the base map: one small texture of the blended result
// that stands in for the splat passes far from the camera, computed in
// 16.16 fixed point from the alphamaps and the prototypes' textures.
// SplatMaterials turns the database into the materials the patch renderer
// draws with. Main thread, except the base-map computation without upload,
// which the background loader may run.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Terrain/TerrainDatabases.h"

class Material;
class Shader;
class Texture2D;
class TerrainData;

enum { kMinimumSplatResolution = 16, kMaximumSplatResolution = 2048 };

class SplatDatabase
{
public:
    explicit SplatDatabase(TerrainData* owner);
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(int awakeMode);

    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    void SetSplatPrototypes(const std::vector<SplatPrototype>& prototypes);
    int GetDepth() const { return int(m_Splats.size()); }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    void SetAlphamapResolution(int resolution);
    void SetBaseMapResolution(int resolution);
    void GetAlphamaps(int x, int y, int width, int height, float* out) const;
    void SetAlphamaps(int x, int y, int width, int height, const float* in);
    Texture2D* GetAlphaTexture(int index) const;
    int GetAlphaTextureCount() const { return int(m_AlphaTextures.size()); }
    const std::vector<PPtr<Texture2D>>& GetAlphaTextureReferences() const { return m_AlphaTextures; }
    // The prototypes and alphamap textures as a load stores them, nothing
    // made or computed (tools that write terrain data).
    void SetStoredLayers(const std::vector<SplatPrototype>& prototypes, const std::vector<PPtr<Texture2D>>& alphamaps,
                         int alphamapResolution, int baseMapResolution);
    Texture2D* GetBasemap() const { return m_BaseMap; }

    void RecalculateBasemap(bool upload);
    bool RecalculateBasemapIfDirty();
    void SetBasemapDirty(bool dirty) { m_BaseMapDirty = dirty; }
    bool IsBasemapDirty() const { return m_BaseMapDirty; }
    void UploadBasemap();

    // The A x A x n weight bytes of every alphamap texel, layer fastest (the
    // base map's input; A may be corrected on the way).
    void CollectAlphamapWeights(std::vector<uint8_t>& weights);

private:
    Texture2D* CreateAlphamapTexture(const ColorRGBA& color);
    void FillAlphamap(Texture2D& texture, const ColorRGBA& color);
    int ContextID() const;

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    Texture2D* m_BaseMap = nullptr;
    int m_BaseMapID = 0;
    TerrainData* m_Owner;
    int m_AlphamapResolution = 512;
    int m_BaseMapResolution = 512;
    bool m_BaseMapDirty = true;
};

// The pass materials of one patch renderer: pass d draws splat layers
// 4d .. 4d+3 (first pass, then additive passes), and the base-map material.
class SplatMaterials
{
public:
    enum { kMaxPasses = 32 };
    explicit SplatMaterials(PPtr<TerrainData> terrainData);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    Material** GetSplatMaterials(Material* templateMaterial, int& passCount);
    Material* GetBasemapMaterial(Material* templateMaterial);
    void Cleanup();

    Shader* GetFirstPassShader() const { return m_FirstPassShader; }
    Shader* GetAddPassShader() const { return m_AddPassShader; }
    Shader* GetBasemapShader() const { return m_BasemapShader; }

private:
    void UpdateShaders(Material* templateMaterial);
    void SetSplatTextureProperties(Material& material, int channel, int splatIndex, TerrainData& data);

    PPtr<TerrainData> m_TerrainData;
    Shader* m_BasemapShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    Material* m_Materials[kMaxPasses] = {};
    Material* m_BasemapMaterial = nullptr;
    // The made objects' ids: an object already gone is not deleted again.
    int m_MaterialIDs[kMaxPasses] = {};
    int m_BasemapMaterialID = 0;
    Material* m_Template = nullptr;
};
