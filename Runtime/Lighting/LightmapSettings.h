#pragma once

// LightmapSettings (class 157, base LevelGameManager, manager slot 20): the
// scene's lightmaps, their mode and colour space, the dual-lightmaps-in-
// forward switch and the scene's LightProbes. Renderers index the lightmap
// list with their lightmap index byte (255: none); the render loops set up
// each object's lightmaps through SetupObjectLightmaps, which reads the
// runtime table of texture ids rebuilt whenever the list changes.
//
// Stored form (version 1, every meta flag 0): "m_LightProbes"
// (PPtr<LightProbes>), "m_Lightmaps" (vector of "LightmapData": "m_Lightmap"
// and "m_IndirectLightmap", each PPtr<Texture2D>), "m_LightmapsMode" (int),
// "m_BakedColorSpace" (int), "m_UseDualLightmapsInForward" (bool), then
// alignment to 4.
//
// LightProbeGroup (class 220, base Behaviour) is the component the probes
// were placed with; the player keeps nothing of it.
//
// The class set-up installs the settings' owner of LightmapSettingsInterface
// (read by additive scene loading). Main thread only.

#include <vector>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class LightProbes;
class Texture2D;

// One lightmap entry. The third reference is never stored nor set from
// scripts: it is none for every entry the player sees.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    PPtr<Texture2D> m_ThirdLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

enum
{
    kLightmapsModeSingle = 0,
    kLightmapsModeDual = 1,
    kLightmapsModeDirectional = 2,
    kLightmapsModeRNM = 3,
    // Renderers keep the index in a byte; 255 means none.
    kMaxLightmaps = 254
};

class LightmapSettings : public LevelGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::LightmapSettings;
    static const char* GetClassStringStatic() { return "LightmapSettings"; }
    static const char* GetTypeString() { return "LightmapSettings"; }

    LightmapSettings(MemoryLabel label, ObjectCreationMode creationMode);
    ~LightmapSettings() override;

    int GetClassID() const override { return int(kClassID); }
    // Rebuilds the runtime table.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Replaces the list (no limit check) and rebuilds the table.
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    // Appends at most up to the 254-lightmap limit (the excess is dropped
    // with the error "Can't append %i lightmaps, since that would exceed the
    // %i lightmaps limit. ..."), then rebuilds the table.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }

    void SetLightProbes(LightProbes* probes);
    LightProbes* GetLightProbes() const;

    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    int GetBakedColorSpace() const { return m_BakedColorSpace; }
    void SetBakedColorSpace(int colorSpace) { m_BakedColorSpace = colorSpace; }
    bool GetUseDualLightmapsInForward() const { return m_UseDualLightmapsInForward; }
    void SetUseDualLightmapsInForward(bool use) { m_UseDualLightmapsInForward = use; }
    // Dual mode with m_UseDualLightmapsInForward.
    bool IsDualLightmapsInForward() const
    {
        return m_LightmapsMode == kLightmapsModeDual && m_UseDualLightmapsInForward;
    }

    // The runtime table: three texture ids per entry (0 where a reference
    // does not resolve).
    int GetLightmapTableCount() const { return int(m_LightmapTable.size() / 3); }
    const TextureID* GetLightmapTableEntry(int index) const { return &m_LightmapTable[size_t(index) * 3]; }
    // Resolves every reference (loading it when needed) into the table.
    void RebuildLightmapTable();

private:
    std::vector<TextureID> m_LightmapTable;
    PPtr<LightProbes> m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode = kLightmapsModeDual;
    int m_BakedColorSpace = 0;
    bool m_UseDualLightmapsInForward = false;
};

// The manager in slot 20, null when the scene has none.
LightmapSettings* GetLightmapSettingsPtr();

// Sets the object's lightmap keywords and textures before it is drawn: with
// an index below the table count whose first texture exists, "LIGHTMAP_ON"
// and the mode's "DIRLIGHTMAP_" keyword, the three lightmap textures (black
// for a missing second or third), "kavio_LightmapST" = scaleOffset and, with
// setMatrix, "kavio_LightmapMatrix"; true. Otherwise "LIGHTMAP_OFF" and
// "DIRLIGHTMAP_OFF", nothing bound, false. Null settings count as empty.
bool SetupObjectLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& scaleOffset,
                          bool setMatrix);

class LightProbeGroup : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::LightProbeGroup;
    static const char* GetClassStringStatic() { return "LightProbeGroup"; }
    static const char* GetTypeString() { return "LightProbeGroup"; }

    LightProbeGroup(MemoryLabel label, ObjectCreationMode creationMode);
    ~LightProbeGroup() override;
    int GetClassID() const override { return int(kClassID); }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void AddToManager() override {}
    void RemoveFromManager() override {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// LightmapSettings with its owner of LightmapSettingsInterface,
// LightProbes and LightProbeGroup.
void RegisterBakedLightingClasses();
