/*
 * Owns a scene's baked occlusion block, reads and writes it together with the renderer and portal
 * references, and tells the scene-node registry when to bind it anew. The registry only borrows
 * the block, so each path that frees it first unbinds a registry still using it. Reading merely
 * stores the data; AwakeAfterLoad requests the binding once both reference arrays are in.
 */
#include "Runtime/Camera/SceneSettings.h"

#include <type_traits>

#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Runtime/Camera/Visibility/OcclusionDataValidator.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"

SceneSettings::SceneSettings(MemoryLabel label, ObjectCreationMode creationMode)
    : LevelGameManager(label, creationMode), m_PVSObjectsArray(kMemDynamicArray), m_PVSPortalsArray(kMemDynamicArray)
{
}

SceneSettings::~SceneSettings()
{
    // Comparing the blocks keeps a settings object that is not the bound one from tearing down
    // another's binding.
    if (m_OcclusionData && GetSceneNodeRegistry().GetOcclusionData() == m_OcclusionData)
        GetSceneNodeRegistry().ResetOcclusion();
    FreeOcclusionData(m_OcclusionData, nullptr);
}

void SceneSettings::ReplaceOcclusionData(const std::vector<uint8_t>& bytes)
{
    // A registry still bound to the old block lets go of it first.
    if (m_OcclusionData && GetSceneNodeRegistry().GetOcclusionData() == m_OcclusionData)
        GetSceneNodeRegistry().ResetOcclusion();
    FreeOcclusionData(m_OcclusionData, nullptr);
    // Cleared before anything can fail, so each early return below leaves the object without data
    // instead of with a freed pointer.
    m_OcclusionData = nullptr;
    if (bytes.empty())
        return;
    OcclusionData* block = LoadOcclusionDataFromMemory(bytes.data(), bytes.size(), nullptr);
    // The runtime reads the block in place through its offsets and trees: a
    // block of the current version that the validator refuses (a corrupt
    // file) is dropped like an old one, never read.
    if (CheckOcclusionData(block) != kOcclusionDataOk || ValidateOcclusionData(block) != kOcclusionFaultNone)
    {
        FreeOcclusionData(block, nullptr);
        WarningString("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.");
        return;
    }
    // Storing the block does not bind it; a registry that was not bound to the old one hears of it
    // only through AwakeAfterLoad.
    m_OcclusionData = block;
}

void SceneSettings::SetOcclusionDataBytes(const std::vector<uint8_t>& bytes)
{
    ReplaceOcclusionData(bytes);
}

template <class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    // Filled from the block when writing and by the transfer when reading. Without a block an
    // empty array is written, which reads back as no data.
    std::vector<uint8_t> bytes;
    if constexpr (std::is_same_v<TransferFunction, StreamedBinaryWrite<false>> ||
                  std::is_same_v<TransferFunction, StreamedBinaryWrite<true>>)
    {
        if (m_OcclusionData)
        {
            const uint8_t* start = reinterpret_cast<const uint8_t*>(m_OcclusionData);
            bytes.assign(start, start + GetOcclusionDataSize(m_OcclusionData));
        }
    }
    // The tolerant read replaces the block only when the stored data holds one.
    bool stored = transfer.IsReading();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Probes for the field first: if it is missing, bytes stays empty, which would otherwise
        // look like a stored empty array and drop the current block.
        stored = transfer.EnterField("m_PVSData", "vector", nullptr) != 0;
        if (stored)
            transfer.LeaveField();
    }
    transfer.Transfer(bytes, "m_PVSData");
    transfer.Align();
    if (stored)
        ReplaceOcclusionData(bytes);
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

KAVIO_INSTANTIATE_TRANSFER(SceneSettings)
KAVIO_DEFINE_TRANSFER_REDIRECTS(SceneSettings)

void SceneSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    LevelGameManager::AwakeAfterLoad(mode);
    // Requested even if this object has no block, so that a binding to earlier data is dropped as
    // well.
    GetSceneNodeRegistry().ResetOcclusion();
}

SceneSettings* GetSceneSettings()
{
    // Gives null for an object of another type in the slot; RebuildOcclusion then leaves the
    // registry unbound.
    return dynamic_cast<SceneSettings*>(GetGameManagerSlot(kSceneSettingsSlot));
}

namespace
{
void RegisterClass_SceneSettings()
{
    // The base class is registered first because the call below names it as the parent.
    EnsureClassRegistered(ClassID::LevelGameManager);
    Object::RegisterClass(int(ClassID::SceneSettings), int(ClassID::LevelGameManager), "SceneSettings",
                          int(sizeof(SceneSettings)), ProduceObjectOfClass<SceneSettings>, false);
}
} // namespace

void RegisterSceneSettingsClass()
{
    RegisterClassImplementation(int(ClassID::SceneSettings),
                                ClassCallbacks {RegisterClass_SceneSettings, nullptr, nullptr, nullptr});
}
