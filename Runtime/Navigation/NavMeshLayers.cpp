/*
 * Keeps the table of 32 layer names and costs, transfers it, and forwards cost changes to the live
 * crowd. Construction and Reset both fill the table through SetDefaults, and a transfer then works
 * entry by entry on the result. SetLayerCost writes the table before it calls NavMeshManager, so
 * the new cost is kept even when no manager or crowd exists to receive it.
 */
#include "Runtime/Navigation/NavMeshLayers.h"

#include <cstdio>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Navigation/NavMeshManager.h"

namespace
{
// Type-tree meta flag of a value the layer's edit type does not open.
const TransferMetaFlags kLockedField = TransferMetaFlags(0x10);
const TransferMetaFlags kEditTypeFlags = TransferMetaFlags(0x11);

void ReportIndexOutOfBounds(int line)
{
    LogMessage("Index out of bounds", 0, "", line, kModeError);
}
} // namespace

// Bit 0 of editType opens the name and bit 1 the cost: 3 opens both, 2 only the cost, 0 neither.
// Both flags are computed before editType itself is transferred, so they reflect the value held on
// entry.
template <class TransferFunction>
void NavMeshLayers::NavMeshLayerData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name", (editType & 1) ? kNoTransferFlags : kLockedField);
    transfer.Align();
    transfer.Transfer(cost, "cost", (editType & 2) ? kNoTransferFlags : kLockedField);
    transfer.Transfer(editType, "editType", kEditTypeFlags);
}

NavMeshLayers::NavMeshLayers(MemoryLabel label, ObjectCreationMode creationMode) : GlobalGameManager(label, creationMode)
{
    SetDefaults();
}

void NavMeshLayers::Reset()
{
    GlobalGameManager::Reset();
    SetDefaults();
}

void NavMeshLayers::SetDefaults()
{
    // Every entry is replaced first, so Reset also drops names and costs given to user layers.
    for (NavMeshLayerData& layer : m_Layers)
        layer = NavMeshLayerData();
    m_Layers[0].name = "Default";
    m_Layers[0].cost = 1.0f;
    m_Layers[0].editType = 2;
    m_Layers[1].name = "Not Walkable";
    m_Layers[1].cost = 1.0f;
    m_Layers[1].editType = 0;
    m_Layers[2].name = "Jump";
    m_Layers[2].cost = 2.0f;
    m_Layers[2].editType = 2;
}

template <class TransferFunction>
void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    char name[32];
    for (int i = 0; i < kLayerCount; ++i)
    {
        // User layers are numbered from 0 after the built-in ones: index 3 becomes "User Layer 0"
        // and index 31 "User Layer 28".
        if (i < kBuiltinLayerCount)
            std::snprintf(name, sizeof(name), "Built-in Layer %d", i);
        else
            std::snprintf(name, sizeof(name), "User Layer %d", i - kBuiltinLayerCount);
        transfer.Transfer(m_Layers[i], name);
    }
}

KAVIO_INSTANTIATE_TRANSFER(NavMeshLayers)
KAVIO_DEFINE_TRANSFER_REDIRECTS(NavMeshLayers)

int NavMeshLayers::GetNavMeshLayerFromName(const std::string& name) const
{
    for (int i = 0; i < kLayerCount; ++i)
        if (m_Layers[i].name == name)
            return i;
    return -1;
}

void NavMeshLayers::SetLayerCost(unsigned int index, float cost)
{
    if (index >= unsigned(kLayerCount))
    {
        ReportIndexOutOfBounds(76);
        return;
    }
    m_Layers[index].cost = cost;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetLayerCost(int(index), cost);
}

float NavMeshLayers::GetLayerCost(unsigned int index) const
{
    if (index >= unsigned(kLayerCount))
    {
        ReportIndexOutOfBounds(95);
        // A bad index yields 0 here, unlike the fallback of 1 in GetNavMeshLayerCostOrDefault.
        return 0.0f;
    }
    return m_Layers[index].cost;
}

// The caller provides room for kLayerCount floats and gets the same pointer back.
const float* NavMeshLayers::CopyCosts(float* costs) const
{
    for (int i = 0; i < kLayerCount; ++i)
        costs[i] = m_Layers[i].cost;
    return costs;
}

NavMeshLayers* GetNavMeshLayers()
{
    // The cast gives null both for an empty slot and for a manager of another type.
    return dynamic_cast<NavMeshLayers*>(GetGameManagerAt(kNavMeshLayersSlot));
}

float GetNavMeshLayerCostOrDefault(int index)
{
    const NavMeshLayers* layers = GetNavMeshLayers();
    // GetLayer masks the index instead of reporting it, so 32 reads layer 0 and -1 reads layer 31.
    return layers ? layers->GetLayer(index).cost : 1.0f;
}

void RegisterClass_NavMeshLayers()
{
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(NavMeshLayers::kClassID, ClassID::GlobalGameManager, "NavMeshLayers", sizeof(NavMeshLayers),
                          ProduceObjectOfClass<NavMeshLayers>, false);
}
