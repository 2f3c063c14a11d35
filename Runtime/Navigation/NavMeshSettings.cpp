/*
 * Binds the scene's NavMesh asset to the navigation manager on wake-up and lets links write to the
 * connections of that mesh. Each setter resolves the asset anew through GetTiledNavMesh, so no
 * mesh pointer is held between calls and a scene without a mesh is an ordinary case that writes
 * nothing. A connection's reference may name a polygon baked into a tile or a runtime link.
 */
#include "Runtime/Navigation/NavMeshSettings.h"

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"

NavMeshSettings::NavMeshSettings(MemoryLabel label, ObjectCreationMode creationMode) : LevelGameManager(label, creationMode)
{
}

NavMeshSettings::~NavMeshSettings()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->CleanupMeshDependencies();
}

void NavMeshSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    LevelGameManager::AwakeAfterLoad(mode);
    NavMeshManager* manager = GetNavMeshManager();
    if (NavMesh* mesh = m_NavMesh.Resolve())
    {
        // Create comes before the getters below, so that the manager receives the objects it has
        // just built. It runs even when there is no manager.
        mesh->Create();
        if (manager)
            manager->LoadData(mesh->GetTiledNavMesh(), mesh->GetHeightProvider());
        return;
    }
    if (manager)
    {
        // Reached when no mesh resolves: dependents of the previous mesh are dropped first, then
        // the two nulls leave the manager without data.
        manager->CleanupMeshDependencies();
        manager->LoadData(nullptr, nullptr);
    }
}

template <class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}

KAVIO_INSTANTIATE_TRANSFER(NavMeshSettings)
KAVIO_DEFINE_TRANSFER_REDIRECTS(NavMeshSettings)

TiledNavMesh* NavMeshSettings::GetTiledNavMesh() const
{
    NavMesh* mesh = m_NavMesh.Resolve();
    return mesh ? mesh->GetTiledNavMesh() : nullptr;
}

bool NavMeshSettings::SetOffMeshLinkUserId(PolygonRef ref, uint32_t userId)
{
    TiledNavMesh* mesh = GetTiledNavMesh();
    // False covers both a missing mesh and a refused reference; OffMeshLink::AwakeAfterLoad then
    // leaves cost and activation untouched.
    return mesh && mesh->SetConnectionUserId(ref, userId) == kNavStatusSuccess;
}

NavStatus NavMeshSettings::SetOffMeshLinkCostOverride(PolygonRef ref, float cost)
{
    TiledNavMesh* mesh = GetTiledNavMesh();
    return mesh ? mesh->SetConnectionCostOverride(ref, cost) : 0;
}

NavStatus NavMeshSettings::SetOffMeshLinkActivated(PolygonRef ref, bool activated)
{
    TiledNavMesh* mesh = GetTiledNavMesh();
    if (!mesh)
        return 0;
    const NavMeshTile* tile = nullptr;
    const NavMeshPolygon* poly = nullptr;
    // A reference that names no tile polygon is tried as a runtime link, so callers need not know
    // which kind they hold.
    if (NavStatusFailed(mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
    {
        DynamicOffMeshLink* link = mesh->GetDynamicOffMeshLink(ref);
        if (!link)
            return kNavStatusFailure;
        // The mask has one bit per area: area 3 gives 8, and 0 switches the link off. The & 31
        // keeps the shift below the width of the word.
        link->areaMask = activated ? 1u << (link->area & 31) : 0u;
        mesh->AdvanceChangeCounter();
        return kNavStatusSuccess;
    }
    // Ground polygons are refused, so a wrong reference can't change where agents walk.
    if (poly->GetType() != kPolygonTypeOffMeshConnection)
        return kNavStatusFailure;
    // The tile's polygons are the mesh's own, reached read-only through the
    // slot: the flags word is the only thing changed.
    const_cast<NavMeshPolygon*>(poly)->flags = activated ? 1u << (poly->areaAndType & 31) : 0u;
    mesh->AdvanceChangeCounter();
    return kNavStatusSuccess;
}

NavMeshSettings* GetNavMeshSettings()
{
    return dynamic_cast<NavMeshSettings*>(GetGameManagerAt(kNavMeshSettingsSlot));
}

NavMesh* GetSceneNavMesh()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings ? settings->GetNavMesh().Resolve() : nullptr;
}

void RegisterClass_NavMeshSettings()
{
    EnsureClassRegistered(ClassID::LevelGameManager);
    Object::RegisterClass(NavMeshSettings::kClassID, ClassID::LevelGameManager, "NavMeshSettings", sizeof(NavMeshSettings),
                          ProduceObjectOfClass<NavMeshSettings>, false);
}
