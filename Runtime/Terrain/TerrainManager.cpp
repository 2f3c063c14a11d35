/*
 * Keeps terrains drawable per camera and answers height, physics and tree queries on terrain data
 * for code that holds only an Object. A terrain joins the manager's full list on construction and
 * its active list on enable; CullAllTerrains walks the active ones, drops stale renderers, applies
 * queued changes, creates missing renderer sets, then selects levels and submits. Each terrain
 * owns one renderer set per camera, and Flush throws them all away so that the next cull rebuilds
 * them from the terrain data. Change notices mostly just collect flags until that cull. Terrains
 * reach the manager through one file-wide pointer, which may be null, so they test it before use.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace
{
TerrainManager* s_TerrainManager = nullptr;

// Null for a null object or one of another type, which the queries below turn into a neutral
// result. Constness is cast away so that const and non-const callers share one check.
TerrainData* AsTerrainData(const Object* object)
{
    return object && object->IsDerivedFrom(ClassID::TerrainData)
               ? static_cast<TerrainData*>(const_cast<Object*>(object))
               : nullptr;
}

int CurrentFrame()
{
    return GetTimeInterface().GetFrameCount();
}
} // namespace

TerrainManager* GetTerrainManager()
{
    return s_TerrainManager;
}

// Safe to repeat: a second call keeps the existing manager and only registers it again as the
// terrain interface.
void CreateTerrainManager()
{
    if (!s_TerrainManager)
        s_TerrainManager = new TerrainManager();
    SetTerrainInterface(s_TerrainManager);
}

void DestroyTerrainManager()
{
    // Unregistered before the delete so the interface never points at a freed manager; an
    // interface that someone else installed is left alone.
    if (GetTerrainInterface() == s_TerrainManager)
        SetTerrainInterface(nullptr);
    delete s_TerrainManager;
    s_TerrainManager = nullptr;
}

// ---- TerrainInstance ---------------------------------------------------------------

TerrainInstance::TerrainInstance(Kavio::GameObject* gameObject) : m_GameObject(gameObject)
{
    // Listed from construction, not from enable: renderers and neighbour links of disabled
    // terrains must also be found when another terrain goes away.
    if (s_TerrainManager)
        s_TerrainManager->m_AllTerrains.push_back(this);
}

TerrainInstance::~TerrainInstance()
{
    // Renderers go first, while this terrain is still listed; ForgetTerrain then takes it off the
    // manager's lists and clears other terrains' links to it.
    Flush();
    if (s_TerrainManager)
        s_TerrainManager->ForgetTerrain(this);
}

TerrainData* TerrainInstance::GetTerrainData() const
{
    return m_TerrainData.Resolve();
}

void TerrainInstance::SetLightmapIndex(int index)
{
    // Stored as well as forwarded, because renderers created later receive the index through their
    // constructors.
    m_LightmapIndex = index;
    for (RendererSet& set : m_RendererSets)
        if (set.terrain)
            set.terrain->SetLightmapIndex(index);
    for (RendererSet& set : m_RendererSets)
    {
        if (set.trees)
            set.trees->SetLightmapIndex(index);
        if (set.details)
            set.details->SetLightmapIndex(index);
    }
}

void TerrainInstance::SetDetailObjectDensity(float density)
{
    const float clamped = std::clamp(density, 0.0f, 1.0f);
    // Caches are dropped only when the clamped value differs: setting 1.5 on a terrain already at
    // 1.0 clamps to 1.0 and costs nothing.
    if (clamped != m_DetailObjectDensity)
        for (RendererSet& set : m_RendererSets)
            if (set.details)
                set.details->ClearCaches();
    m_DetailObjectDensity = clamped;
}

// One-sided: only this terrain's links change, so the neighbours need their own call. The pointers
// are not owned, and the renderers see them at the next CullAllTerrains.
void TerrainInstance::SetNeighbors(TerrainInstance* left, TerrainInstance* top, TerrainInstance* right,
                                   TerrainInstance* bottom)
{
    m_Neighbors[kNeighborLeft] = left;
    m_Neighbors[kNeighborTop] = top;
    m_Neighbors[kNeighborRight] = right;
    m_Neighbors[kNeighborBottom] = bottom;
}

void TerrainInstance::UnlinkNeighbor(TerrainInstance* neighbor)
{
    // The loop variable is a reference to the slot, so the assignment clears the link itself, and
    // in every slot that names this neighbour.
    for (TerrainInstance*& link : m_Neighbors)
        if (link == neighbor)
            link = nullptr;
}

Vector3f TerrainInstance::GetPosition() const
{
    Transform* transform = m_GameObject ? m_GameObject->QueryTransform() : nullptr;
    return transform ? transform->GetPosition() : Vector3f::zero;
}

// The height is relative to the terrain: its own y is not added, unlike in
// TerrainManager::GetInterpolatedHeight, and points outside are not rejected here. With the
// terrain at x = -250 and a size of 500, world x = 0 gives (0 + 250) / 500 = 0.5.
float TerrainInstance::SampleHeight(const Vector3f& worldPosition) const
{
    TerrainData* data = GetTerrainData();
    if (!data)
        return 0.0f;
    const Vector3f p = GetPosition();
    const Vector3f s = data->GetHeightmap().GetSize();
    return data->GetHeightmap().GetInterpolatedHeight((worldPosition.x - p.x) / s.x, (worldPosition.z - p.z) / s.z);
}

// The game object is registered as a user of the data, and the terrain enabled last becomes the
// active one.
void TerrainInstance::OnEnable()
{
    if (TerrainData* data = GetTerrainData())
        data->AddUser(m_GameObject);
    if (s_TerrainManager)
        s_TerrainManager->AddTerrainAndSetActive(this);
}

void TerrainInstance::OnDisable()
{
    // Off the active and culled lists first, so no cull can pick up a terrain whose renderers are
    // about to be destroyed.
    if (s_TerrainManager)
        s_TerrainManager->RemoveTerrain(this);
    if (TerrainData* data = GetTerrainData())
        data->RemoveUser(m_GameObject);
    Flush();
}

void TerrainInstance::DestroyRendererSet(RendererSet& set)
{
    // Other terrains' renderers may still link to this one until their next
    // cull: they forget it first.
    if (set.terrain && s_TerrainManager)
        for (TerrainInstance* other : s_TerrainManager->m_AllTerrains)
            for (RendererSet& theirs : other->m_RendererSets)
                if (theirs.terrain)
                    theirs.terrain->ForgetNeighbor(set.terrain);
    delete set.trees;
    set.trees = nullptr;
    delete set.terrain;
    // The null matters: during Flush this set stays in the list while the following ones are
    // destroyed, and the neighbour scan above would otherwise call a deleted renderer.
    set.terrain = nullptr;
    if (set.details)
        set.details->ReleaseResources();
    delete set.details;
    set.details = nullptr;
}

void TerrainInstance::Flush()
{
    for (RendererSet& set : m_RendererSets)
        DestroyRendererSet(set);
    // Cleared only after the loop; the sets hold raw pointers, so clearing alone would leak the
    // renderers.
    m_RendererSets.clear();
}

void TerrainInstance::OnTerrainChanged(int flags)
{
    // Dirty detail patches are reloaded at once instead of waiting for the next cull.
    if (flags & kDetailLayersChanged)
        for (RendererSet& set : m_RendererSets)
            if (set.details)
                set.details->ReloadDirtyPatches();
    // A full rebuild destroys the renderers now. Other flags accumulate with OR, so several edits
    // between two culls cost one reload in ApplyPendingChanges.
    if (flags & kTerrainRebuildAll)
        Flush();
    else
        m_PendingChanges |= flags;
}

void TerrainInstance::ApplyDelayedHeightmapModification()
{
    TerrainData* data = GetTerrainData();
    if (!data)
        return;
    std::vector<int> patches;
    // Fills the list with the recomputed patches; when it stays empty no renderer is touched.
    data->GetHeightmap().RecomputeInvalidPatches(patches);
    if (patches.empty())
        return;
    for (RendererSet& set : m_RendererSets)
        if (set.terrain)
        {
            set.terrain->ReloadPrecomputedError();
            set.terrain->ReloadBounds();
            if (set.details)
                set.details->ClearCaches();
        }
}

void TerrainInstance::AddTreeInstance(const TreeInstance& tree)
{
    TerrainData* data = GetTerrainData();
    if (!data)
        return;
    TreeDatabase& trees = data->GetTreeDatabase();
    // Read before AddTree, since afterwards the list can no longer tell whether this was the first
    // tree.
    const bool hadTrees = !trees.GetInstances().empty();
    if (!trees.AddTree(tree))
        return;
    for (RendererSet& set : m_RendererSets)
    {
        if (hadTrees && set.trees)
            set.trees->InjectTree();
        else
        {
            // Without earlier trees or without a tree renderer, a new one is built from the whole
            // database, which already contains the added tree. Deleting null is harmless.
            delete set.trees;
            set.trees = new TreeRenderer(trees, GetPosition(), m_LightmapIndex);
        }
    }
}

void TerrainInstance::RemoveTrees(const Vector2f& position, float radius, int prototype)
{
    TerrainData* data = GetTerrainData();
    // The database does the removal inside this condition; when it reports 0 trees removed, the
    // renderers are left as they are.
    if (!data || data->GetTreeDatabase().RemoveTrees(position, radius, prototype) == 0)
        return;
    for (RendererSet& set : m_RendererSets)
        if (set.trees)
            set.trees->ReloadAll(TreeRendering::kCellSize);
}

// Null when there is no camera, no game object, no terrain data, or the camera's mask excludes the
// terrain's layer. The pointer refers into m_RendererSets, so it is valid only until that vector
// changes: do not keep it across Flush, CollectRenderers or another creation.
TerrainInstance::RendererSet* TerrainInstance::GetOrCreateRendererSet(Camera* camera)
{
    if (!camera)
        camera = static_cast<Camera*>(GetCameraRegistryInterface().GetCurrentCamera());
    if (!camera || !m_GameObject)
        return nullptr;
    // The layer selects one mask bit: layer 8 tests 1 << 8 = 256. The & 31 keeps the shift within
    // 32 bits.
    if (!(camera->GetCullingMask() & (1u << (m_GameObject->GetLayer() & 31u))))
        return nullptr;
    for (RendererSet& set : m_RendererSets)
        if (set.camera == camera)
        {
            if (set.terrain && set.terrain->GetTerrainData())
            {
                set.lastUsedFrame = CurrentFrame();
                return &set;
            }
            // The set's renderer is missing or has lost its terrain data. Flush drops the sets of
            // all cameras and empties the vector being iterated, so the break must follow.
            Flush();
            break;
        }
    TerrainData* data = GetTerrainData();
    if (!data)
        return nullptr;
    RendererSet set;
    set.camera = camera;
    set.terrain = new TerrainRenderer(PPtr<TerrainData>(data), GetPosition(), m_LightmapIndex);
    set.trees = new TreeRenderer(data->GetTreeDatabase(), GetPosition(), m_LightmapIndex);
    set.details = new DetailRenderer(PPtr<TerrainData>(data), GetPosition(), m_LightmapIndex);
    set.lastUsedFrame = CurrentFrame();
    m_RendererSets.push_back(set);
    return &m_RendererSets.back();
}

// Lookup only: unlike GetOrCreateRendererSet it creates nothing and does not renew lastUsedFrame.
TerrainRenderer* TerrainInstance::GetRenderer(Camera* camera)
{
    if (!camera)
        camera = static_cast<Camera*>(GetCameraRegistryInterface().GetCurrentCamera());
    if (!camera || !m_GameObject || !(camera->GetCullingMask() & (1u << (m_GameObject->GetLayer() & 31u))))
        return nullptr;
    for (RendererSet& set : m_RendererSets)
        if (set.camera == camera)
            return set.terrain;
    return nullptr;
}

void TerrainInstance::CollectRenderers()
{
    const unsigned frame = unsigned(CurrentFrame());
    size_t kept = 0;
    for (size_t i = 0; i < m_RendererSets.size(); ++i)
    {
        RendererSet& set = m_RendererSets[i];
        // The unsigned difference survives a wrapping frame counter: last use at 2147483647 and
        // now at -2147483648 gives 1, not a huge age.
        if (!set.camera || frame - unsigned(set.lastUsedFrame) > unsigned(kMaxUnusedFrames))
        {
            DestroyRendererSet(set);
            continue;
        }
        // Survivors move down in place. With sets A, B, C and A stale, B goes to slot 0 and C to
        // slot 1; the resize then drops slot 2, a leftover copy of C whose renderers live on in
        // slot 1.
        m_RendererSets[kept++] = set;
    }
    m_RendererSets.resize(kept);
}

void TerrainInstance::ApplyPendingChanges()
{
    const int flags = m_PendingChanges;
    // Taken and cleared even when there are no sets, since sets created later read the current
    // data anyway.
    m_PendingChanges = 0;
    for (RendererSet& set : m_RendererSets)
    {
        if (!set.terrain)
            continue;
        if (flags & kHeightmapChangedLODDeferred)
            set.terrain->ReloadPrecomputedError();
        // A height change reloads the trees too, and below it clears the detail caches, not just
        // the terrain mesh.
        if ((flags & (kHeightmapChanged | kTreeInstancesChanged)) && set.trees)
            set.trees->ReloadAll(TreeRendering::kCellSize);
        if ((flags & kHeightmapChanged) && set.details)
            set.details->ClearCaches();
        if (flags & kHeightmapChanged)
            set.terrain->ReloadAll();
    }
}

// ---- TerrainManager ------------------------------------------------------------------

TerrainManager::~TerrainManager()
{
    // Covers a manager deleted by other means than DestroyTerrainManager; another instance does
    // not disturb the registered one.
    if (s_TerrainManager == this)
        s_TerrainManager = nullptr;
}

PhysicsKit::HeightField* TerrainManager::GetPhysicsHeightField(Object& terrainData)
{
    TerrainData* data = AsTerrainData(&terrainData);
    return data ? data->GetHeightmap().GetPhysicsHeightField() : nullptr;
}

int TerrainManager::GetDefaultPhysicMaterialIndex(Object& terrainData)
{
    TerrainData* data = AsTerrainData(&terrainData);
    return data ? data->GetHeightmap().GetMaterialIndex() : 0;
}

Vector3f TerrainManager::GetHeightmapSize(Object& terrainData)
{
    TerrainData* data = AsTerrainData(&terrainData);
    return data ? data->GetHeightmap().GetSize() : Vector3f::zero;
}

Vector3f TerrainManager::GetHeightmapScale(Object& terrainData)
{
    TerrainData* data = AsTerrainData(&terrainData);
    return data ? data->GetHeightmap().GetScale() : Vector3f::zero;
}

void TerrainManager::GetTreeColliderInstances(Object& terrainData, std::vector<TerrainTreeColliderInstance>& out)
{
    // Cleared first, so an object that is no TerrainData leaves an empty list, not old entries.
    out.clear();
    TerrainData* data = AsTerrainData(&terrainData);
    if (!data)
        return;
    const std::vector<TreePrototype>& prototypes = data->GetTreeDatabase().GetTreePrototypes();
    for (const TreeInstance& tree : data->GetTreeDatabase().GetInstances())
    {
        TerrainTreeColliderInstance instance;
        instance.position = tree.position;
        instance.widthScale = tree.widthScale;
        instance.heightScale = tree.heightScale;
        // A tree whose index matches no prototype still gets an entry, with prefab id 0, so the
        // output stays parallel to the instance list.
        instance.prototypePrefab = tree.index >= 0 && size_t(tree.index) < prototypes.size()
                                       ? prototypes[size_t(tree.index)].prefab.GetInstanceID()
                                       : 0;
        out.push_back(instance);
    }
}

void TerrainManager::AddTerrainCollider(Object& terrainData, TerrainColliderLink& link)
{
    if (TerrainData* data = AsTerrainData(&terrainData))
        data->GetHeightmap().AddCollider(link);
}

// p is the terrain's position, w the world point; height is written only on success. With p.x =
// 100 and size 500, w.x = 350 gives u = 0.5, while 650 gives 1.1 and false. The result includes
// p.y: a sample of 4 on a terrain at y = 10 yields 14.
bool TerrainManager::GetInterpolatedHeight(const Object* terrainData, const Vector3f& p, const Vector3f& w,
                                           float& height)
{
    const TerrainData* data = AsTerrainData(terrainData);
    if (!data)
        return false;
    const Vector3f s = data->GetHeightmap().GetSize();
    const float u = (w.x - p.x) * (1.0f / s.x);
    // Written as a negated range test so that NaN, as a zero size can produce, is rejected too;
    // both borders count as inside.
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const float v = (w.z - p.z) * (1.0f / s.z);
    if (!(v >= 0.0f && v <= 1.0f))
        return false;
    height = data->GetHeightmap().GetInterpolatedHeight(u, v) + p.y;
    return true;
}

void TerrainManager::CullAllTerrains(int cullingMask, Object* cameraObject)
{
    Camera* camera = cameraObject && cameraObject->IsDerivedFrom(ClassID::Camera) ? static_cast<Camera*>(cameraObject)
                                                                                    : nullptr;
    if (!camera)
        camera = static_cast<Camera*>(GetCameraRegistryInterface().GetCurrentCamera());
    m_CulledTerrains.clear();
    for (TerrainInstance* terrain : m_ActiveTerrains)
    {
        Kavio::GameObject* go = terrain->GetGameObject();
        // This tests the mask passed in; the camera's own mask is tested separately in
        // GetOrCreateRendererSet, and a terrain needs both to be drawn.
        if (!go || !(uint32_t(cullingMask) & (1u << (go->GetLayer() & 31u))))
            continue;
        m_CulledTerrains.push_back(terrain);
        const Vector3f position = terrain->GetPosition();
        // Renderers receive the position when constructed, so a moved terrain discards them and
        // gets new ones below.
        if (position != terrain->m_CachedPosition)
        {
            terrain->m_CachedPosition = position;
            terrain->Flush();
        }
        // The order saves work: stale sets go before changes are applied to them, and a new set is
        // created last, so it is not reloaded straight after being built.
        terrain->CollectRenderers();
        terrain->ApplyPendingChanges();
        TerrainInstance::RendererSet* set = terrain->GetOrCreateRendererSet(camera);
        if (!set)
            continue;
        if (TerrainData* data = terrain->GetTerrainData())
            data->GetSplatDatabase().RecalculateBasemapIfDirty();
        if (terrain->m_EditorRenderFlags & TerrainInstance::kRenderHeightmap)
            set->terrain->SelectLevels(*camera, terrain->m_HeightmapMaximumLOD, terrain->m_HeightmapPixelError,
                                       terrain->m_EditorRenderFlags == TerrainInstance::kRenderHeightmap
                                           ? 3.4028235e38f
                                           : terrain->m_BasemapDistance);
    }
    auto rendererOf = [camera](TerrainInstance* terrain) -> TerrainRenderer*
    { return terrain ? terrain->GetRenderer(camera) : nullptr; };
    // Filtered once, so the passes below can use the renderer without a null check. They stay
    // separate: all links are set before any level is limited, and all levels are limited before
    // any nodes are submitted.
    std::vector<TerrainInstance*> drawn;
    for (TerrainInstance* terrain : m_CulledTerrains)
        if (rendererOf(terrain) && (terrain->m_EditorRenderFlags & TerrainInstance::kRenderHeightmap))
            drawn.push_back(terrain);
    for (TerrainInstance* terrain : drawn)
        rendererOf(terrain)->SetNeighbors(rendererOf(terrain->m_Neighbors[kNeighborLeft]),
                                          rendererOf(terrain->m_Neighbors[kNeighborTop]),
                                          rendererOf(terrain->m_Neighbors[kNeighborRight]),
                                          rendererOf(terrain->m_Neighbors[kNeighborBottom]));
    for (TerrainInstance* terrain : drawn)
        rendererOf(terrain)->LimitNeighborLevels();
    for (TerrainInstance* terrain : drawn)
        rendererOf(terrain)->SubmitNodes(camera, int(terrain->GetGameObject()->GetLayer()), terrain->m_CastShadows,
                                         terrain->m_MaterialTemplate.Resolve());
    for (TerrainInstance* terrain : m_CulledTerrains)
    {
        TerrainInstance::RendererSet* set = nullptr;
        for (TerrainInstance::RendererSet& candidate : terrain->m_RendererSets)
            if (candidate.camera == camera)
                set = &candidate;
        // Terrains for which no set could be created are still in the culled list and drop out
        // here.
        if (!set || !set->details || !camera)
            continue;
        // The directional lights that light this terrain's layer.
        LightRegistry* registry = GetLightRegistryPtr();
        const std::vector<Light*> lights =
            registry ? registry->GetLights(kLightTypeDirectional, int(terrain->GetGameObject()->GetLayer()))
                     : std::vector<Light*>();
        // Details and trees share the m_DrawTreesAndFoliage switch but have their own flags and
        // distances; a distance of 0.001 or less turns that part off.
        if ((terrain->m_EditorRenderFlags & TerrainInstance::kRenderDetails) && terrain->m_DrawTreesAndFoliage &&
            terrain->m_DetailObjectDistance > 0.001f)
            set->details->Render(camera, terrain->m_DetailObjectDistance, int(terrain->GetGameObject()->GetLayer()),
                                 terrain->m_DetailObjectDensity);
        if ((terrain->m_EditorRenderFlags & TerrainInstance::kRenderTrees) && terrain->m_DrawTreesAndFoliage &&
            terrain->m_TreeDistance > 0.001f && set->trees)
            set->trees->Render(*camera, lights, terrain->m_TreeBillboardDistance, terrain->m_TreeDistance,
                               terrain->m_TreeCrossFadeLength, int(terrain->GetGameObject()->GetLayer()));
    }
}

// Reaches enabled terrains only; disabled ones keep their index.
void TerrainManager::SetLightmapIndexOfAllTerrains(int index)
{
    for (TerrainInstance* terrain : m_ActiveTerrains)
        terrain->SetLightmapIndex(index);
}

void TerrainManager::AddTerrainAndSetActive(TerrainInstance* terrain)
{
    // Enabling twice must not list a terrain twice, or each cull would process it twice; it still
    // becomes the active one.
    if (std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain) == m_ActiveTerrains.end())
        m_ActiveTerrains.push_back(terrain);
    m_ActiveTerrain = terrain;
}

void TerrainManager::RemoveTerrain(TerrainInstance* terrain)
{
    m_ActiveTerrains.erase(std::remove(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain),
                           m_ActiveTerrains.end());
    // The culled list outlives CullAllTerrains, so a removed terrain must leave it as well.
    m_CulledTerrains.erase(std::remove(m_CulledTerrains.begin(), m_CulledTerrains.end(), terrain),
                           m_CulledTerrains.end());
    // No other terrain takes over; the active one stays null until the next
    // AddTerrainAndSetActive.
    if (m_ActiveTerrain == terrain)
        m_ActiveTerrain = nullptr;
}

void TerrainManager::UnloadTerrainsFromGfxDevice()
{
    for (TerrainInstance* terrain : m_ActiveTerrains)
    {
        // Copies the list but not the renderers: the pointers are shared, so the live renderers
        // unload their buffers and remain in place.
        const std::vector<TerrainInstance::RendererSet> sets = terrain->GetRendererSets();
        for (const TerrainInstance::RendererSet& set : sets)
            if (set.terrain)
                set.terrain->UnloadBuffers();
    }
}

void TerrainManager::ForgetTerrain(TerrainInstance* terrain)
{
    RemoveTerrain(terrain);
    // Removed before the loop, so only the remaining terrains, enabled or not, are asked to drop
    // their links to it.
    m_AllTerrains.erase(std::remove(m_AllTerrains.begin(), m_AllTerrains.end(), terrain), m_AllTerrains.end());
    for (TerrainInstance* other : m_AllTerrains)
        other->UnlinkNeighbor(terrain);
}
