#pragma once

// TerrainData (class 156): the asset a terrain is made of. It holds, by
// value, the splat database, the tree database, the detail database (which
// also stores the tree data) and the heightmap, and the set of game objects
// using it, whom it tells of every change of content by sending
// "OnTerrainChanged" with the TerrainChangedFlags below, and once more with
// TerrainDataDestroyed when it dies. Main thread, except the loading-thread
// awake step.

#include <set>

#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainDatabases.h"

namespace Kavio
{
class GameObject;
}
struct MessageIdentifier;

enum TerrainChangedFlags
{
    kHeightmapChanged = 1,
    kTreeInstancesChanged = 2,
    kHeightmapChangedLODDeferred = 4,
    kTerrainRebuildAll = 8,
    kDetailLayersChanged = 16,
    kTerrainDataDestroyed = 256
};

class TerrainData : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::TerrainData;
    static const char* GetClassStringStatic() { return "TerrainData"; }
    static const char* GetTypeString() { return "TerrainData"; }

    TerrainData(MemoryLabel label, ObjectCreationMode creationMode);
    ~TerrainData() override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }

    void AddUser(Kavio::GameObject* user);
    void RemoveUser(Kavio::GameObject* user);
    bool HasUser(Kavio::GameObject* user) const;
    const std::set<int>& GetUsers() const { return m_Users; }
    void UpdateUsers(int flags);

private:
    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::set<int> m_Users;
};

// The class record of 156 (the module adds its start-up and clean-up).
void RegisterTerrainDataObjectClass();
