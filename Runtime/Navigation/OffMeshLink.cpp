/*
 * Keeps one link's connection in step with its component, either by writing to a baked connection
 * or by adding and removing a runtime one. Changes that need a new connection go through
 * UpdatePositions, at once or by way of m_NeedsUpdate, which PerFrameCheck acts on. The link must
 * be listed with the manager to get its per-frame check, so building a connection also joins the
 * list. A zero reference means no connection and a manager index of -1 means not listed.
 */
#include "Runtime/Navigation/OffMeshLink.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"

namespace
{
// Looked up for each use, so a link never keeps a pointer to a mesh that a load has replaced.
TiledNavMesh* SceneMesh()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings ? settings->GetTiledNavMesh() : nullptr;
}
} // namespace

OffMeshLink::OffMeshLink(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode)
{
}

OffMeshLink::~OffMeshLink()
{
    // The manager was given this object's address, so the link must leave its list before it dies.
    LeaveManager();
    RemoveRuntimeConnection();
}

// The runtime connection, the manager index and m_NeedsUpdate are not transferred; they are set up
// again on waking.
template <class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_DtPolyRef, "m_DtPolyRef", kMetaHidden);
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}

KAVIO_INSTANTIATE_TRANSFER(OffMeshLink)
KAVIO_DEFINE_TRANSFER_REDIRECTS(OffMeshLink)

void OffMeshLink::JoinManager()
{
    if (m_ManagerIndex == -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->AddOffMeshLink(this, &m_ManagerIndex);
}

void OffMeshLink::LeaveManager()
{
    if (m_ManagerIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->RemoveOffMeshLink(&m_ManagerIndex);
    // Reset even without a manager, so that the link can join one created later.
    m_ManagerIndex = -1;
}

void OffMeshLink::RemoveRuntimeConnection()
{
    if (m_RuntimeConnection)
        if (TiledNavMesh* mesh = SceneMesh())
            mesh->RemoveDynamicOffMeshLink(m_RuntimeConnection);
    m_RuntimeConnection = 0;
}

void OffMeshLink::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // A link without a baked connection, or with automatic updates, is just queued here;
    // PerFrameCheck builds its connection.
    if (m_DtPolyRef == 0 || m_AutoUpdatePositions)
    {
        m_NeedsUpdate = true;
        JoinManager();
        return;
    }
    LeaveManager();
    RemoveRuntimeConnection();
    // The user id is written first as a test of the reference: if that fails, the other two writes
    // are skipped.
    if (NavMeshSettings* settings = GetNavMeshSettings();
        settings && settings->SetOffMeshLinkUserId(m_DtPolyRef, uint32_t(GetInstanceID())))
    {
        settings->SetOffMeshLinkCostOverride(m_DtPolyRef, m_CostOverride);
        settings->SetOffMeshLinkActivated(m_DtPolyRef, m_Activated);
    }
}

void OffMeshLink::AddToManager()
{
    if (m_DtPolyRef)
    {
        if (NavMeshSettings* settings = GetNavMeshSettings())
            settings->SetOffMeshLinkActivated(m_DtPolyRef, m_Activated);
        return;
    }
    UpdatePositions();
}

void OffMeshLink::RemoveFromManager()
{
    if (m_DtPolyRef)
        if (NavMeshSettings* settings = GetNavMeshSettings())
            settings->SetOffMeshLinkActivated(m_DtPolyRef, m_Activated);
    LeaveManager();
    RemoveRuntimeConnection();
}

void OffMeshLink::UpdatePositions()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Returning here leaves m_NeedsUpdate as it was, so a queued rebuild waits until the object is
    // active.
    if (!gameObject || !gameObject->IsActive())
        return;
    // The baked connection is switched off before a runtime one takes its place, so the two don't
    // both span the same gap.
    if (m_DtPolyRef)
        if (NavMeshSettings* settings = GetNavMeshSettings())
            settings->SetOffMeshLinkActivated(m_DtPolyRef, false);
    // Removal has to come first, because CreateRuntimeConnection does nothing while a connection
    // exists.
    RemoveRuntimeConnection();
    CreateRuntimeConnection();
    // Cleared even if no connection could be made. With automatic updates CheckEndPointsMoved then
    // asks again, otherwise the next change has to.
    m_NeedsUpdate = false;
}

void OffMeshLink::CreateRuntimeConnection()
{
    // Joining precedes the early returns, so a link that can't be built yet is still listed for
    // later checks.
    JoinManager();
    TiledNavMesh* mesh = SceneMesh();
    if (!mesh || m_RuntimeConnection || !m_Activated || m_NavMeshLayer == kNotWalkableLayer)
        return;
    Transform* start = m_Start.Resolve();
    Transform* end = m_End.Resolve();
    if (!start || !end)
        return;
    m_RuntimeConnection = mesh->AddDynamicOffMeshLink(start->GetPosition(), end->GetPosition(), uint32_t(GetInstanceID()),
                                                      m_BiDirectional, uint8_t(m_NavMeshLayer));
    // Adding a link takes no cost, so the override is written afterwards, and just when a
    // reference came back.
    if (m_RuntimeConnection)
        mesh->SetConnectionCostOverride(m_RuntimeConnection, m_CostOverride);
}

bool OffMeshLink::CheckEndPointsMoved() const
{
    Transform* start = m_Start.Resolve();
    Transform* end = m_End.Resolve();
    TiledNavMesh* mesh = SceneMesh();
    if (!start || !end || !mesh)
        return false;
    const DynamicOffMeshLink* link = m_RuntimeConnection ? mesh->GetDynamicOffMeshLink(m_RuntimeConnection) : nullptr;
    // With both ends and a mesh present, a missing connection counts as moved, which makes
    // PerFrameCheck try to build it.
    if (!link)
        return true;
    const float r2 = link->radius * link->radius;
    const Vector3f linkStart(link->startPos[0], link->startPos[1], link->startPos[2]);
    const Vector3f linkEnd(link->endPos[0], link->endPos[1], link->endPos[2]);
    // Written as "not less than" so that a distance equal to the radius counts as moved, and so
    // does a NaN position.
    return !(SqrMagnitude(start->GetPosition() - linkStart) < r2) || !(SqrMagnitude(end->GetPosition() - linkEnd) < r2);
}

void OffMeshLink::PerFrameCheck()
{
    if (!m_NeedsUpdate && m_AutoUpdatePositions)
        m_NeedsUpdate = CheckEndPointsMoved();
    if (m_NeedsUpdate)
        UpdatePositions();
}

void OffMeshLink::OnMeshChanged(bool reload)
{
    // The reference is forgotten without a removal call, since it belonged to the mesh as it was
    // before the change. An unload queues no rebuild.
    m_RuntimeConnection = 0;
    if (reload)
        m_NeedsUpdate = true;
}

void OffMeshLink::SetActivated(bool activated)
{
    if (activated == m_Activated)
        return;
    m_Activated = activated;
    if (m_DtPolyRef)
    {
        if (NavMeshSettings* settings = GetNavMeshSettings())
            settings->SetOffMeshLinkActivated(m_DtPolyRef, activated);
        return;
    }
    if (activated)
    {
        if (!m_RuntimeConnection)
            CreateRuntimeConnection();
    }
    else if (m_RuntimeConnection)
    {
        // Leaving the list stops the per-frame check from rebuilding the link while it is off;
        // CreateRuntimeConnection joins again.
        LeaveManager();
        RemoveRuntimeConnection();
    }
}

bool OffMeshLink::GetOccupied() const
{
    NavMeshManager* manager = GetNavMeshManager();
    const CrowdManager* crowd = manager ? manager->GetCrowd() : nullptr;
    if (!crowd)
        return false;
    return crowd->IsLinkInUse(m_DtPolyRef ? m_DtPolyRef : m_RuntimeConnection);
}

void OffMeshLink::SetCostOverride(float cost)
{
    if (cost == m_CostOverride)
        return;
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshLinkCostOverride(m_DtPolyRef ? m_DtPolyRef : m_RuntimeConnection, cost);
    // Stored even when there is no connection to write to, so the next runtime one starts with it.
    m_CostOverride = cost;
}

void OffMeshLink::SetNavMeshLayer(unsigned int layer)
{
    if (layer == m_NavMeshLayer)
        return;
    m_NavMeshLayer = layer;
    // The layer is given when a connection is added, so a change means removing it and adding
    // another.
    UpdatePositions();
}

void RegisterClass_OffMeshLink()
{
    EnsureClassRegistered(ClassID::Behaviour);
    Object::RegisterClass(OffMeshLink::kClassID, ClassID::Behaviour, "OffMeshLink", sizeof(OffMeshLink),
                          ProduceObjectOfClass<OffMeshLink>, false);
}
