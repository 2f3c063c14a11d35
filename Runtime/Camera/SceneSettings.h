#pragma once

// SceneSettings (class 29, manager slot 17): a scene's baked occlusion data,
// the renderers its objects stand for and the occlusion portals its dynamic
// portals stand for. The scene-node registry binds them (SceneOcclusion.cpp)
// lazily, before the next frame's cameras cull.
//
// Stored form (no version of its own): "m_PVSData" (byte array, then
// alignment), "m_PVSObjectsArray" (vector of PPtr<Renderer>: user id i of a
// baked object names entry i), "m_PVSPortalsArray" (vector of
// PPtr<OcclusionPortal>: user id objects + j of a dynamic portal names entry
// j). A block the runtime refuses is dropped with "Loading deprecated
// Occlusion Culling is not supported. Please rebake the occlusion culling
// data." Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/PPtr.h"

struct OcclusionData;
class OcclusionPortal;

// OcclusionPortal is a component of a later layer: references to it are
// stored and typed by name here.
template <>
struct PPtrClassName<OcclusionPortal>
{
    static const char* Get() { return "OcclusionPortal"; }
};

// What the registry's rebuild needs of an occlusion portal (class 41, which
// implements it): the index of its dynamic portal in the data, and whether
// it is open. The portal calls SceneNodeRegistry::SetOcclusionPortalState
// with that index when its open state changes.
class OcclusionPortalBinding
{
public:
    virtual void SetPortalIndex(int index) = 0;
    virtual bool IsPortalOpen() const = 0;

protected:
    ~OcclusionPortalBinding() = default;
};

class SceneSettings : public LevelGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::SceneSettings;
    static const char* GetClassStringStatic() { return "SceneSettings"; }
    static const char* GetTypeString() { return "SceneSettings"; }

    SceneSettings(MemoryLabel label, ObjectCreationMode creationMode);
    // Unbinds the registry when it is bound to this block; frees the block.
    ~SceneSettings() override;

    int GetClassID() const override { return int(kClassID); }
    // The registry rebinds before the next camera rendering.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    // The block made from these bytes (the same rules as reading them);
    // empty bytes: none. Writers and tests.
    void SetOcclusionDataBytes(const std::vector<uint8_t>& bytes);

    dynamic_array<PPtr<Renderer>> m_PVSObjectsArray;
    dynamic_array<PPtr<OcclusionPortal>> m_PVSPortalsArray;

private:
    void ReplaceOcclusionData(const std::vector<uint8_t>& bytes);

    OcclusionData* m_OcclusionData = nullptr;
};

// The scene's settings in manager slot 17, or null.
SceneSettings* GetSceneSettings();

void RegisterSceneSettingsClass();
