/*
 * Draws a terrain's detail patches around a camera from a cache of meshes, one map per render
 * mode, keyed by patch. Each Render picks the patches in reach, has the detail database build
 * those not cached yet, tests them against distance and frustum, submits the visible ones and
 * drops those it did not touch. A running render count stamped on the entries decides what is
 * dropped. The cache owns its meshes through plain pointers, so entries must leave it by a path
 * that also deletes the mesh.
 */
#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Lighting/Effects/IntermediateRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Indexed by render mode, the same number passed to BuildMesh, so the order must match: 0
// billboards, 1 vertex lit, 2 waving meshes.
const char* const kDetailShaders[DetailRenderer::kModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass"};
constexpr int kDetailMaterialHideFlags = 13;
} // namespace

// Creates one material per mode. A shader that is not found is replaced by Diffuse, and the error
// is raised once after the loop however many are missing.
DetailRenderer::DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_Database(terrainData), m_LightmapIndex(lightmapIndex), m_Position(position)
{
    ScriptMapper* mapper = GetScriptMapper();
    bool missing = false;
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = mapper ? mapper->FindShader(kDetailShaders[mode]) : nullptr;
        if (!shader)
        {
            missing = true;
            shader = mapper ? mapper->FindShader("Diffuse") : nullptr;
        }
        m_Materials[mode] = Material::CreateMaterial(shader, kDetailMaterialHideFlags);
        if (m_Materials[mode])
            m_Materials[mode]->SetFloat(ShaderPropertyName("_Cutoff"), 0.375f);
    }
    if (missing)
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                    "in Graphics settings.");
}

DetailRenderer::~DetailRenderer()
{
    ReleaseResources();
}

// Deletes the mesh first, as the entry holds the pointer to it. The iterator is dead afterwards,
// so loops must fetch the next one before calling.
void DetailRenderer::Erase(std::map<int, Patch>& cache, std::map<int, Patch>::iterator it)
{
    if (it->second.mesh)
        Object::Delete(it->second.mesh);
    cache.erase(it);
}

// Keeps the cache entries but marks them unbuilt. Pointers are nulled so that a second run, such
// as the destructor's, deletes nothing twice. Materials are made in the constructor and are not
// recreated by Render.
void DetailRenderer::ReleaseResources()
{
    for (Material*& material : m_Materials)
    {
        if (material)
            Object::Delete(material);
        material = nullptr;
    }
    for (std::map<int, Patch>& cache : m_Patches)
        for (auto& entry : cache)
        {
            if (entry.second.mesh)
                Object::Delete(entry.second.mesh);
            entry.second.mesh = nullptr;
            entry.second.built = false;
        }
}

// Unlike ReleaseResources this keeps the materials, so the next Render can rebuild the patches and
// draw as before.
void DetailRenderer::ClearCaches()
{
    for (std::map<int, Patch>& cache : m_Patches)
        while (!cache.empty())
            Erase(cache, cache.begin());
}

// Drops changed patches and leaves rebuilding to the next Render. The range test comes first
// because the patch count may have shrunk since an entry was built.
void DetailRenderer::ReloadDirtyPatches()
{
    TerrainData* data = m_Database.Resolve();
    if (!data)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    for (std::map<int, Patch>& cache : m_Patches)
        for (auto it = cache.begin(); it != cache.end();)
        {
            auto next = std::next(it);
            const Patch& patch = it->second;
            if (patch.x < details.GetPatchCount() && patch.z < details.GetPatchCount() &&
                details.IsPatchDirty(patch.x, patch.z))
                Erase(cache, it);
            it = next;
        }
}

// Density matters just when a patch is built, so a cached patch keeps its old density until it
// leaves the cache.
void DetailRenderer::Render(Camera* camera, float viewDistance, int layer, float detailDensity)
{
    TerrainData* data = m_Database.Resolve();
    if (!camera || !data)
        return;
    const float density = std::clamp(detailDensity, 0.0f, 1.0f);
    DetailDatabase& details = data->GetDetailDatabase();
    // The player always plays: the grass waves with the frame's time.
    m_WaveTime += GetTimeInterface().GetDeltaTime() * details.GetWavingGrassStrength() * 0.05f;
    // Advances once per call. Patches considered below are stamped with it, and an older stamp
    // marks an entry for removal at the end.
    ++m_RenderCount;
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int p = details.GetPatchCount();
    if (p == 0)
        return;
    // Must run before the atlas is fetched and before any mesh is built, since it can change both
    // the atlas and the prototypes.
    details.RefreshPrototypesIfDirty();
    if (Texture2D* atlas = details.GetAtlasTexture())
        for (Material* material : m_Materials)
            if (material && material->HasProperty(ShaderPropertyName("_MainTex")))
                material->SetTexture(ShaderPropertyName("_MainTex"), atlas);

    Transform* transform = camera->GetGameObjectPtr() ? camera->GetGameObject().QueryTransform() : nullptr;
    // Camera position in terrain-local space, where the patch meshes and their bounds lie.
    const Vector3f c = (transform ? transform->GetPosition() : Vector3f::zero) - m_Position;
    const float r = viewDistance;
    // Rounds to the nearest patch border. With 16 patches over 512 units, x = 200 gives 6.25 and
    // so 6. A view distance of 80 is 2.5 patches, rounded up to 3 plus 1 for that rounding, so
    // patches 2 to 10 are considered.
    const int cx = int(std::floor(c.x * float(p) / m_TerrainSize.x + 0.5f));
    const int cz = int(std::floor(c.z * float(p) / m_TerrainSize.z + 0.5f));
    const int ex = int(std::ceil(r * float(p) / m_TerrainSize.x) + 1.0f);
    const int ez = int(std::ceil(r * float(p) / m_TerrainSize.z) + 1.0f);
    // A camera outside the terrain still gets edge patches from the clamp. The distance test below
    // sorts out those too far away.
    const int x0 = std::clamp(cx - ex, 0, p - 1), x1 = std::clamp(cx + ex, 0, p - 1);
    const int z0 = std::clamp(cz - ez, 0, p - 1), z1 = std::clamp(cz + ez, 0, p - 1);

    Plane planes[6];
    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
    const Shader* grassShader = m_Materials[0] ? m_Materials[0]->GetShader() : nullptr;
    const bool billboardsSupported = grassShader && grassShader->IsSupported();

    for (int pz = z0; pz <= z1; ++pz)
        for (int px = x0; px <= x1; ++px)
        {
            if (details.IsPatchEmpty(px, pz))
                continue;
            for (int mode = 0; mode < kModeCount; ++mode)
            {
                if (mode == 0 && !billboardsSupported)
                    continue;
                // Creates the entry on first use. The key is unique for a given patch count: patch
                // (3, 2) of 16 gives 2 * 16 + 3 = 35.
                Patch& patch = m_Patches[mode][pz * p + px];
                if (!patch.built)
                {
                    patch.mesh = details.BuildMesh(px, pz, m_TerrainSize, mode, density);
                    // A null mesh is remembered as empty, so the build is not tried again on every
                    // call.
                    patch.empty = patch.mesh == nullptr;
                    patch.built = true;
                    patch.x = px;
                    patch.z = pz;
                }
                // Stamped before the visibility tests, so patches behind the camera stay cached
                // and turning round needs no rebuild.
                patch.lastUsed = m_RenderCount;
                patch.visible = false;
                if (patch.empty || !patch.mesh)
                    continue;
                const AABB& bounds = patch.mesh->GetBounds();
                if (CalculateSqrDistance(c, bounds) > r * r)
                    continue;
                // The planes are in world space, so the local bounds are moved by the terrain's
                // position first, unlike in the distance test above.
                patch.visible = IntersectAABBFrustumFull(AABB(bounds.GetCenter() + m_Position, bounds.GetExtent()),
                                                         planes);
            }
        }

    // Billboards turn about the camera's up as it looks level.
    Vector3f up(0.0f, 1.0f, 0.0f), back(0.0f, 0.0f, -1.0f);
    if (transform)
    {
        // World up is taken into camera space and loses its depth part, which leaves it at right
        // angles to the view direction and free of camera roll. A level camera gets (0, 1, 0), and
        // one looking down gets an up that leans forward.
        Vector3f local = transform->InverseTransformDirection(up);
        local.z = 0.0f;
        up = NormalizeSafeVector3f(transform->TransformDirection(local));
        back = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
    }
    // The order of the operands sets the sign: looking along +z, back (0, 0, -1) crossed with (0,
    // 1, 0) gives (1, 0, 0).
    const Vector3f right = NormalizeSafeVector3f(Cross(back, up));
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);

    for (int mode = 0; mode < kModeCount; ++mode)
    {
        MaterialPropertyBlock block;
        block.AddFloat(ShaderPropertyName("_maxDistanceSqr"), r * r);
        block.AddVector(ShaderPropertyName("_CameraPosition"), Vector4f(c.x, c.y, c.z, 1.0f / (r * r)));
        // Mode 1 gets a wave amount of 0 while the other modes share the terrain's setting.
        block.AddVector(ShaderPropertyName("_WaveAndDistance"),
                        Vector4f(m_WaveTime, details.GetWavingGrassSpeed() * 0.4f,
                                 mode == 1 ? 0.0f : details.GetWavingGrassAmount() * 6.0f, r * r));
        block.AddColor(ShaderPropertyName("_WavingTint"), details.GetWavingGrassTint());
        block.AddVector(ShaderPropertyName("_CameraRight"), Vector4f(right.x, right.y, right.z, 0.0f));
        block.AddVector(ShaderPropertyName("_CameraUp"), Vector4f(up.x, up.y, up.z, 0.0f));
        for (auto& entry : m_Patches[mode])
        {
            const Patch& patch = entry.second;
            if (!patch.visible || !patch.mesh)
                continue;
            MeshIntermediateRenderer* renderer =
                AddMeshIntermediateRenderer(matrix, patch.mesh, m_Materials[mode], layer, false, true, 0, camera);
            if (!renderer)
                continue;
            renderer->SetPropertyBlock(&block);
            // Keeps the low 8 bits, so an index of -1 becomes 255.
            renderer->SetLightmapIndexInt(m_LightmapIndex & 0xFF);
        }
    }

    // Entries outside this call's patch window, or now empty in the database, were not stamped and
    // go together with their meshes. They are built anew when they come back into reach.
    for (std::map<int, Patch>& cache : m_Patches)
        for (auto it = cache.begin(); it != cache.end();)
        {
            auto next = std::next(it);
            if (it->second.lastUsed < m_RenderCount)
                Erase(cache, it);
            it = next;
        }
}
