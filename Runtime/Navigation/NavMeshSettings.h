#pragma once

// NavMeshSettings (class 196, base LevelGameManager, manager slot 21): names
// the scene's NavMesh. Its wake-up (a scene load) rebuilds that asset's
// runtime objects and binds the crowd to them, or unbinds the crowd when the
// scene names none. It also sets the user id, cost and activation of baked
// off-mesh connections. Main thread only.

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Navigation/Library/NavMeshTypes.h"
#include "Runtime/Navigation/NavMesh.h"

class TiledNavMesh;

class NavMeshSettings : public LevelGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::NavMeshSettings;
    static const char* GetClassStringStatic() { return "NavMeshSettings"; }
    static const char* GetTypeString() { return "NavMeshSettings"; }

    NavMeshSettings(MemoryLabel label, ObjectCreationMode creationMode);
    ~NavMeshSettings() override;
    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<NavMesh> GetNavMesh() const { return m_NavMesh; }
    void SetNavMesh(PPtr<NavMesh> mesh) { m_NavMesh = mesh; }
    TiledNavMesh* GetTiledNavMesh() const;

    bool SetOffMeshLinkUserId(PolygonRef ref, uint32_t userId);
    NavStatus SetOffMeshLinkCostOverride(PolygonRef ref, float cost);
    NavStatus SetOffMeshLinkActivated(PolygonRef ref, bool activated);

private:
    PPtr<NavMesh> m_NavMesh;
};

// The manager of slot 21 when it is a NavMeshSettings, or null.
NavMeshSettings* GetNavMeshSettings();
// The scene's NavMesh asset through the settings, or null.
NavMesh* GetSceneNavMesh();

void RegisterClass_NavMeshSettings();
