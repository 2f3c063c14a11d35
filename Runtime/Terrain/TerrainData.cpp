#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/EngineNumbers.h"
#include "Runtime/Textures/Texture2D.h"

// ---- the records with versions ------------------------------------------------

template <class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(prototype, "prototype");
    transfer.Transfer(prototypeTexture, "prototypeTexture");
    transfer.Transfer(minWidth, "minWidth");
    transfer.Transfer(maxWidth, "maxWidth");
    transfer.Transfer(minHeight, "minHeight");
    transfer.Transfer(maxHeight, "maxHeight");
    transfer.Transfer(noiseSpread, "noiseSpread");
    transfer.Transfer(bendFactor, "bendFactor");
    transfer.Transfer(healthyColor, "healthyColor");
    transfer.Transfer(dryColor, "dryColor");
    transfer.Transfer(lightmapFactor, "lightmapFactor");
    transfer.Transfer(renderMode, "renderMode");
    transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
    // Before the flag existed a prototype with a game object drew its mesh.
    if (transfer.IsOldVersion(1))
        usePrototypeMesh = prototype.Resolve() ? 1 : 0;
}

template <class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    transfer.Transfer(m_TreeDatabase->m_Instances, "m_TreeInstances");
    transfer.Transfer(m_TreeDatabase->m_TreePrototypes, "m_TreePrototypes");
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
}

template <class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Splats, "m_Splats");
    transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
    transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
    transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    if (transfer.IsReading())
    {
        // The setters' range holds for stored values too: the base map and
        // the alphamaps are allocated from them.
        m_AlphamapResolution = std::clamp(m_AlphamapResolution, int(kMinimumSplatResolution),
                                          int(kMaximumSplatResolution));
        m_BaseMapResolution = std::clamp(m_BaseMapResolution, int(kMinimumSplatResolution),
                                         int(kMaximumSplatResolution));
    }
}

// ---- TerrainData ----------------------------------------------------------------

namespace
{
void RegisterClass_TerrainData()
{
    EnsureClassRegistered(int(ClassID::NamedObject));
    Object::RegisterClass(int(ClassID::TerrainData), int(ClassID::NamedObject), "TerrainData",
                          int(sizeof(TerrainData)), ProduceObjectOfClass<TerrainData>, false);
}
} // namespace

TerrainData::TerrainData(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode), m_SplatDatabase(this), m_TreeDatabase(this),
      m_DetailDatabase(this, &m_TreeDatabase), m_Heightmap(this)
{
}

TerrainData::~TerrainData()
{
    UpdateUsers(kTerrainDataDestroyed);
    m_Users.clear();
    // The members go in reverse order of declaration: heightmap, detail,
    // tree, then splat database.
}

template <class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", kMetaHidden);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", kMetaHidden);
    transfer.Transfer(m_Heightmap, "m_Heightmap", kMetaHidden);
}

KAVIO_INSTANTIATE_TRANSFER(TerrainData)
KAVIO_DEFINE_TRANSFER_REDIRECTS(TerrainData)

// The base map is not computed here: its texture is an engine object, and
// objects made on the loading thread would need the loader's own creation
// path. The main-thread awake computes it instead (UploadBasemap makes it
// when there is none).
void TerrainData::AwakeOnLoadingThread()
{
    NamedObject::AwakeOnLoadingThread();
}

void TerrainData::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    const bool threaded = (int(mode) & int(AwakeFromLoadMode::kDidLoadThreaded)) != 0;
    m_SplatDatabase.AwakeFromLoad(int(mode));
    // The detail prototypes' meshes and atlas are made before the first
    // detail draw.
    m_DetailDatabase.SetDetailPrototypesDirty();
    // The tree prototypes' refresh and the load itself both rebuild every
    // user's renderers.
    m_TreeDatabase.RefreshPrototypes();
    UpdateUsers(kTerrainRebuildAll);
    m_Heightmap.AwakeFromLoad();
    if (threaded)
        m_SplatDatabase.UploadBasemap();
    else
        m_SplatDatabase.RecalculateBasemapIfDirty();
}

void TerrainData::AddUser(Kavio::GameObject* user)
{
    m_Users.insert(user ? user->GetInstanceID() : 0);
}

void TerrainData::RemoveUser(Kavio::GameObject* user)
{
    m_Users.erase(user ? user->GetInstanceID() : 0);
}

bool TerrainData::HasUser(Kavio::GameObject* user) const
{
    return m_Users.count(user ? user->GetInstanceID() : 0) != 0;
}

void TerrainData::UpdateUsers(int flags)
{
    // A user's reaction may change the set: walk a copy, and look every id
    // up again.
    const std::vector<int> users(m_Users.begin(), m_Users.end());
    for (int id : users)
    {
        Object* object = PPtr<Object>(id).Resolve();
        if (!object || !object->IsDerivedFrom(ClassID::GameObject))
            continue;
        MessageData data = MessageData::Int(flags);
        static_cast<Kavio::GameObject*>(object)->SendMessageToComponents(kTerrainChanged, data);
    }
}

void RegisterTerrainDataObjectClass()
{
    RegisterClass_TerrainData();
}
