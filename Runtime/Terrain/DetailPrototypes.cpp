// Detail prototypes reduced to small cached meshes, and their textures
// packed into one atlas so a whole detail patch draws with one texture.

#include <cstring>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"
#include "Runtime/Textures/TexturePacking.h"

namespace
{
constexpr int kAtlasHideFlags = 13;
constexpr int kAtlasMaxSize = 2048;
constexpr int kAtlasClampWrapMode = 1;

// A prototype's mesh from its prefab: one material, a mesh with positions,
// first uvs and triangles. The atlas texture is the material's main texture.
bool CacheMeshPrototype(DetailPrototype& prototype, Kavio::GameObject& prefab, Texture2D*& texture)
{
    // Every check comes before the first write, so a false return leaves the prototype and the
    // texture argument as they were and the caller does the clearing.
    Renderer* renderer = prefab.QueryComponent<Renderer>();
    if (!renderer || renderer->GetMaterialCount() != 1)
        return false;
    Material* material = renderer->GetMaterial(0).Resolve();
    MeshFilter* filter = prefab.QueryComponent<MeshFilter>();
    Mesh* mesh = filter ? filter->GetMeshPPtr().Resolve() : nullptr;
    if (!material || !mesh)
        return false;
    const size_t count = mesh->GetVertexCount();
    const uint32_t channels = mesh->GetAvailableChannels();
    if (count == 0 || !(channels & kTexCoord0Bit))
        return false;
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    if (triangles.empty())
        return false;
    prototype.vertices.resize(count);
    mesh->CopyVertices(prototype.vertices.data());
    // White and straight up are defaults for channels the mesh lacks. Both arrays end up as long
    // as the vertices, which BuildPatchArrays needs in order to use the normals.
    prototype.colors.assign(count, PackedColorRGBA(255, 255, 255, 255));
    if (channels & kColorBit)
        mesh->GetColors32(prototype.colors.data());
    prototype.normals.assign(count, Vector3f(0.0f, 1.0f, 0.0f));
    if (channels & kNormalBit)
    {
        // Normals may be spaced apart by other vertex data, so each is fetched through the stride
        // instead of in one block copy.
        const StridedData normals = mesh->GetNormalBegin();
        for (size_t i = 0; i < count; ++i)
            std::memcpy(&prototype.normals[i], normals.At(i), sizeof(Vector3f));
    }
    prototype.uvs.resize(count);
    // Writes through the first float of the array, which is valid because an empty mesh was
    // rejected above.
    mesh->CopyUv(0, &prototype.uvs[0].x);
    prototype.triangles.assign(triangles.begin(), triangles.end());
    Texture* main = material->GetTexture(ShaderPropertyName("_MainTex"));
    // The class check is what makes the static cast valid. Another kind of texture, or none, gives
    // null, yet the mesh still counts as cached.
    texture = main && main->GetClassID() == int(ClassID::Texture2D) ? static_cast<Texture2D*>(main) : nullptr;
    return true;
}
} // namespace

// The database owns the atlas. Going through the lookup means an atlas that can no longer be found
// is not deleted here.
DetailDatabase::~DetailDatabase()
{
    if (Texture2D* atlas = GetAtlasTexture())
        Object::Delete(atlas);
}

// The atlas is remembered by instance ID, with 0 for not made yet. The lookup is repeated on each
// call, so callers must handle null.
Texture2D* DetailDatabase::GetAtlasTexture() const
{
    return m_AtlasTextureID != 0 ? dynamic_cast<Texture2D*>(InstanceIDToObject(m_AtlasTextureID)) : nullptr;
}

// Works in a fixed order: reload each prototype's geometry, pack the textures, then apply the
// rectangles. Slot i of the textures and of the rectangles belongs to prototype i, so a prototype
// that failed keeps a null slot and the rest do not shift.
void DetailDatabase::RefreshPrototypes()
{
    std::vector<Texture2D*> textures(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        DetailPrototype& prototype = m_DetailPrototypes[i];
        bool cached = false;
        if (prototype.usePrototypeMesh != 0)
        {
            if (Kavio::GameObject* prefab = prototype.prototype.Resolve())
                cached = CacheMeshPrototype(prototype, *prefab, textures[i]);
        }
        else if (Texture2D* texture = prototype.prototypeTexture.Resolve())
        {
            SetBillboardQuad(prototype);
            textures[i] = texture;
            cached = true;
        }
        // With no vertices left, BuildPatchArrays passes over this prototype while layer indices
        // to later prototypes stay valid.
        if (!cached)
        {
            // Drawn as nothing; the normals stay as they were.
            prototype.vertices.clear();
            prototype.uvs.clear();
            prototype.colors.clear();
            prototype.triangles.clear();
            textures[i] = nullptr;
        }
    }

    // An existing atlas is repacked in place, so its instance ID survives a refresh.
    Texture2D* atlas = GetAtlasTexture();
    if (!atlas)
    {
        atlas = NewTexture2D(AwakeFromLoadMode::kDefault, kMemTexture);
        if (!atlas)
        {
            // Clearing the flag here too stops every later Render from repeating the whole refresh
            // after a failed creation.
            m_PrototypesDirty = false;
            return;
        }
        atlas->SetHideFlags(kAtlasHideFlags);
        atlas->InitTexture(2, 2, kTexFormatARGB32, Texture2D::kMipmapMask);
        atlas->GetSettings().m_WrapMode = kAtlasClampWrapMode;
        m_AtlasTextureID = atlas->GetInstanceID();
    }
    // The atlas can hold just one colour space setting, so a single texture with a nonzero one
    // decides it for all. It is set before packing.
    int colorSpace = 0;
    for (Texture2D* texture : textures)
        if (texture && texture->GetStoredColorSpace() != 0)
            colorSpace = 1;
    atlas->SetStoredColorSpaceNoApply(colorSpace);
    m_AtlasRects.assign(textures.size(), Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    if (!textures.empty())
        PackTextures(*atlas, kAtlasMaxSize, int(textures.size()), textures.data(), m_AtlasRects.data(), 0, true,
                     false);
    // Must follow both the packing, which supplies the rectangles, and the reload above, which
    // supplies fresh uvs to work on.
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
        MapIntoAtlas(m_DetailPrototypes[i], m_AtlasRects[i]);
    m_PrototypesDirty = false;
}

// Render calls this before it builds patches, so meshes are not made from outdated prototypes.
void DetailDatabase::RefreshPrototypesIfDirty()
{
    if (m_PrototypesDirty)
        RefreshPrototypes();
}

// Refreshes at once instead of marking dirty, and tells the owner's users last so that they
// rebuild from the new prototypes.
void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    m_DetailPrototypes = prototypes;
    RefreshPrototypes();
    if (m_Owner)
        m_Owner->UpdateUsers(kTerrainRebuildAll);
}
