#pragma once

// OffMeshLink (class 191, base Behaviour): a jump, drop, ladder or door
// between two transforms. It either takes over a connection baked from it
// into the mesh (m_DtPolyRef: it sets the connection's user id, cost and
// activation) or builds a runtime connection between its end transforms,
// rebuilt after every mesh load or carving rebuild, when an end moves by the
// connection's radius or more (with automatic updates), when its layer
// changes and on UpdatePositions. Its instance id is the user id of its
// connections. Layer 1 ("Not Walkable") never gets a runtime connection.
// Main thread only.

#include <cstdint>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Navigation/Library/NavMeshTypes.h"

class Transform;

class OffMeshLink : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::OffMeshLink;
    static const char* GetClassStringStatic() { return "OffMeshLink"; }
    static const char* GetTypeString() { return "OffMeshLink"; }
    enum { kNotWalkableLayer = 1 };

    OffMeshLink(MemoryLabel label, ObjectCreationMode creationMode);
    ~OffMeshLink() override;
    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void UpdatePositions();
    void CreateRuntimeConnection();
    bool CheckEndPointsMoved() const;
    void PerFrameCheck();
    // After a mesh load or carving rebuild (reload true) or an unload.
    void OnMeshChanged(bool reload);

    bool GetActivated() const { return m_Activated; }
    void SetActivated(bool activated);
    bool GetOccupied() const;
    float GetCostOverride() const { return m_CostOverride; }
    void SetCostOverride(float cost);
    bool GetBiDirectional() const { return m_BiDirectional; }
    void SetBiDirectional(bool biDirectional) { m_BiDirectional = biDirectional; }
    unsigned int GetNavMeshLayer() const { return m_NavMeshLayer; }
    void SetNavMeshLayer(unsigned int layer);
    bool GetAutoUpdatePositions() const { return m_AutoUpdatePositions; }
    void SetAutoUpdatePositions(bool update) { m_AutoUpdatePositions = update; }
    PPtr<Transform> GetStartTransform() const { return m_Start; }
    void SetStartTransform(PPtr<Transform> start) { m_Start = start; }
    PPtr<Transform> GetEndTransform() const { return m_End; }
    void SetEndTransform(PPtr<Transform> end) { m_End = end; }
    PolygonRef GetBakedConnection() const { return m_DtPolyRef; }
    void SetBakedConnection(PolygonRef ref) { m_DtPolyRef = ref; }

    PolygonRef GetRuntimeConnection() const { return m_RuntimeConnection; }
    bool GetNeedsUpdate() const { return m_NeedsUpdate; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }
    int GetManagerIndex() const { return m_ManagerIndex; }

private:
    void JoinManager();
    void LeaveManager();
    void RemoveRuntimeConnection();

    unsigned int m_NavMeshLayer = 0;
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    unsigned int m_DtPolyRef = 0;
    float m_CostOverride = -1.0f;
    bool m_BiDirectional = true;
    bool m_Activated = true;
    bool m_AutoUpdatePositions = false;

    bool m_NeedsUpdate = false;
    PolygonRef m_RuntimeConnection = 0;
    int32_t m_ManagerIndex = -1;
};

void RegisterClass_OffMeshLink();
