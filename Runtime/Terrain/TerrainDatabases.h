#pragma once

// The element records a TerrainData stores and the detail and tree
// databases as stored fields (their renderers come later): the stored
// layout of every record is fixed by the asset's format, so the records
// transfer field by field in that order.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Objects/PPtr.h"

namespace Kavio
{
class GameObject;
}
class Texture2D;
class TerrainData;
class Mesh;
class Material;

struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);

    static const char* GetTypeString() { return "SplatPrototype"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(tileOffset, "tileOffset");
    }
};

struct DetailPatch
{
    AABB bounds = AABB(Vector3f::zero, Vector3f::zero);
    bool dirty = false; // runtime only
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;

    static const char* GetTypeString() { return "DetailPatch"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Align();
        transfer.Transfer(numberOfObjects, "numberOfObjects");
        transfer.Align();
    }
};

struct DetailPrototype
{
    PPtr<Kavio::GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBA healthyColor = ColorRGBA(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBA dryColor = ColorRGBA(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int renderMode = 2;
    int usePrototypeMesh = 0;
    // The cached mesh the detail renderer builds (not stored).
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<PackedColorRGBA> colors;
    std::vector<uint16_t> triangles;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TreePrototype
{
    PPtr<Kavio::GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

// 36 bytes in memory (the last float is the tree renderer's sort distance),
// 32 stored.
struct TreeInstance
{
    Vector3f position = Vector3f::zero;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    PackedColorRGBA color = PackedColorRGBA(255, 255, 255, 255);
    PackedColorRGBA lightmapColor = PackedColorRGBA(255, 255, 255, 255);
    int index = 0;
    float temporaryDistance = 0.0f;

    static const char* GetTypeString() { return "TreeInstance"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};
static_assert(sizeof(TreeInstance) == 36, "the scripting layer copies tree instances as 36 raw bytes");

class TreeDatabase
{
public:
    explicit TreeDatabase(TerrainData* owner) : m_Owner(owner) {}
    // Destroys the render data's material copies.
    ~TreeDatabase();
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;
    TerrainData* GetOwner() const { return m_Owner; }
    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    const std::vector<TreeInstance>& GetInstances() const { return m_Instances; }
    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    const std::vector<TreePrototype>& GetTreePrototypes() const { return m_TreePrototypes; }

    // The size of one prototype's mesh as the tree renderers use it.
    struct Dimensions
    {
        float treeHeight = 1.0f;
        float treeTop = 1.0f;
        float treeWidth = 1.0f;
        float widthToHeightRatio = 1.0f;
        AABB bounds = AABB(Vector3f::zero, Vector3f::zero);
        void SetBounds(const AABB& meshBounds);
    };

    // What the tree renderers draw one prototype with, made from its prefab
    // (TreePrototypes.cpp): its mesh, a private copy of each material and a
    // billboard copy of each (the material shader's "BillboardShader"), the
    // materials' colours and inverse alpha cut-offs, the mesh's size. The
    // copies belong to the entry until Release.
    struct Prototype
    {
        PPtr<Kavio::GameObject> prefab;
        PPtr<Mesh> mesh;
        std::vector<float> inverseAlphaCutoff;
        std::vector<Material*> materials;
        std::vector<ColorRGBA> originalMaterialColors;
        std::vector<Material*> imposterMaterials;
        Dimensions dimensions;
        float bendFactor = 0.0f;

        void Set(PPtr<Kavio::GameObject> source, float bend, const TerrainData* terrainData);
        // False when the material's shader names no billboard shader.
        bool SetMaterial(int index, Material* source);
        void Release();
    };
    std::vector<Prototype>& GetPrototypes() { return m_Prototypes; }
    const std::vector<Prototype>& GetPrototypes() const { return m_Prototypes; }
    // The render data rebuilt from the prototypes; every user rebuilt.
    void RefreshPrototypes();

    // ---- instances (TreeDatabase.cpp) ----
    // Positions clamped into the terrain; instances of no prototype removed,
    // one error per removed index.
    void ValidateTrees();
    // After the instance list was replaced: validated, then announced.
    void UpdateTreeInstances();
    // False (and an error) for an index of no prototype; the new tree stands
    // on the ground.
    bool AddTree(const TreeInstance& tree);
    // The trees of `prototype` (-1 every one) within `radius` of (x, z), in
    // normalised terrain coordinates; their number.
    int RemoveTrees(const Vector2f& position, float radius, int prototype);
    void RecalculateTreePositions();
    // The prototypes replaced; the instances validated against them.
    void SetTreePrototypes(const std::vector<TreePrototype>& prototypes);

private:
    float NormalizedGroundHeight(float x, float z) const;

    friend class DetailDatabase;
    TerrainData* m_Owner;
    std::vector<TreeInstance> m_Instances;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<Prototype> m_Prototypes;
};

class DetailDatabase
{
public:
    DetailDatabase(TerrainData* owner, TreeDatabase* trees) : m_Owner(owner), m_TreeDatabase(trees) {}
    // Deletes the atlas texture it made.
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;
    TerrainData* GetOwner() const { return m_Owner; }

    static const char* GetTypeString() { return "DetailDatabase"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::vector<DetailPatch>& GetPatches() { return m_Patches; }
    std::vector<DetailPrototype>& GetDetailPrototypes() { return m_DetailPrototypes; }
    const std::vector<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    const std::vector<Vector3f>& GetRandomRotations() const { return m_RandomRotations; }
    const ColorRGBA& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    const std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() const { return m_PreloadTextureAtlasData; }
    void SetWavingGrassTint(const ColorRGBA& tint) { m_WavingGrassTint = tint; }
    void SetWavingGrassStrength(float value) { m_WavingGrassStrength = value; }
    void SetWavingGrassAmount(float value) { m_WavingGrassAmount = value; }
    void SetWavingGrassSpeed(float value) { m_WavingGrassSpeed = value; }

    // ---- the detail grid and its layers (DetailDatabase.cpp) ----
    // Detail texels per side: patches per side x texels per patch side.
    int GetResolution() const { return m_PatchCount * m_PatchSamples; }
    // All counts are lost: the grid becomes fresh empty patches.
    void SetDetailResolution(int resolution, int resolutionPerPatch);
    // The distinct prototype indices used in the rectangle (detail texels),
    // written to `out` in increasing order when given; their number.
    int GetSupportedLayers(int xBase, int zBase, int width, int height, int* out) const;
    // out[(z - zBase) x width + (x - xBase)]; texels without the layer are
    // left as they are.
    void GetLayer(int xBase, int zBase, int width, int height, int prototype, int* out) const;
    void SetLayers(int xBase, int zBase, int width, int height, int prototype, const int* in);
    bool IsPatchEmpty(int px, int pz) const;
    bool IsPatchDirty(int px, int pz) const;
    void ResetDirtyDetails();
    void RemoveDetailPrototype(int index);

    // The instances a texel of `count` objects yields at `density` (0..1)
    // through the ordered dither of its column x and row z.
    static int InstancesOfTexel(int x, int z, int count, float density);
    static int DitherEntry(int x, int z);
    // Vertices and indices of the patch's mesh of one render mode, at most
    // kMaxPatchVertices vertices (0, 0 when there is nothing to draw).
    enum { kMaxPatchVertices = 50000 };
    void CountPatchMesh(int px, int pz, int renderMode, float density, int& vertices, int& indices) const;

    // The vertex arrays of one patch mesh before they go into a Mesh
    // (DetailMesh.cpp). Tangents only for billboards.
    struct PatchArrays
    {
        std::vector<Vector3f> positions;
        std::vector<Vector3f> normals;
        std::vector<PackedColorRGBA> colors;
        std::vector<Vector2f> uvs;
        std::vector<Vector2f> uvs2;
        std::vector<Vector4f> tangents;
        std::vector<uint16_t> indices;
        // The largest billboard half width and height of the patch.
        float maxHalfWidth = 0.0f;
        float maxHeight = 0.0f;
    };
    // False when the patch has nothing of that render mode.
    bool BuildPatchArrays(int px, int pz, const Vector3f& terrainSize, int renderMode, float density,
                          PatchArrays& out) const;
    // A new mesh with every instance of the render mode in the patch, owned
    // by the caller; null when there is none.
    Mesh* BuildMesh(int px, int pz, const Vector3f& terrainSize, int renderMode, float density) const;

    // A texture prototype's cached mesh: the billboard quad (normals left
    // as they were).
    static void SetBillboardQuad(DetailPrototype& prototype);
    // The cached texture coordinates moved into the prototype's atlas
    // rectangle.
    static void MapIntoAtlas(DetailPrototype& prototype, const Rectf& rect);

    // ---- prototypes and their atlas (DetailPrototypes.cpp) ----
    // Every prototype's cached mesh rebuilt from its prefab or texture, the
    // textures packed into the atlas and the cached uvs moved into it.
    void RefreshPrototypes();
    void RefreshPrototypesIfDirty();
    void SetDetailPrototypesDirty() { m_PrototypesDirty = true; }
    bool ArePrototypesDirty() const { return m_PrototypesDirty; }
    // The list copied, refreshed, and every user rebuilt.
    void SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes);
    Texture2D* GetAtlasTexture() const;
    const std::vector<Rectf>& GetAtlasRects() const { return m_AtlasRects; }

    // The generator every texel of a patch mesh is reseeded from: a
    // xorshift128 over four 32-bit words.
    struct Random
    {
        uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
        void Seed(uint32_t value);
        uint32_t Next();
        // In [0, 1].
        float NextFloat();
    };

private:
    // The patches a rectangle of detail texels touches, clamped to the grid.
    struct PatchRange
    {
        int px0, px1, pz0, pz1;
    };
    PatchRange RangeOf(int xBase, int zBase, int width, int height) const;
    // The rectangle's part inside patch (px, pz); false when empty.
    bool LocalRect(int px, int pz, int xBase, int zBase, int width, int height, int& x0, int& x1, int& z0,
                   int& z1) const;

    TerrainData* m_Owner;
    TreeDatabase* m_TreeDatabase;
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    int m_PatchCount = 0;
    int m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    ColorRGBA m_WavingGrassTint = ColorRGBA(0.7f, 0.6f, 0.5f, 0.0f);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    bool m_PrototypesDirty = true;
    // The atlas by instance id: the object system may have deleted it before
    // the owner goes.
    int m_AtlasTextureID = 0;
    std::vector<Rectf> m_AtlasRects;
};
