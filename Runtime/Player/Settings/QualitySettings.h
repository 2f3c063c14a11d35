#pragma once

// QualitySettings (class 47, manager slot 11): the game's named quality levels
// ("Fastest" to "Fantastic" by default) and the current one. Rendering,
// textures, lights, particles and frame pacing read the current level's
// fields directly; scripts and the configuration dialog choose the level,
// which is remembered in the preference "KavioGraphicsQuality".
//
// What a level change applies reaches its owners through their interfaces:
// textures (anisotropy mode, master texture limit), the LOD-group registry
// (bias, maximum level) and the screen manager (the resolution asked for
// again when anti-aliasing or vertical sync change). The class's initialise
// callback installs the object in slot 11 as the QualitySettingsInterface
// owner (scene loads re-apply the level, frame pacing reads vSyncCount); its
// clean-up callback removes it. Main thread.

#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"

struct QualitySetting
{
    std::string name;
    int pixelLightCount = 0;
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 1;
    int shadowCascades = 1;
    float shadowDistance = 15.0f;
    int blendWeights = 1;
    int textureQuality = 1;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    int vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    float lodBias = 0.3f;
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;

    enum { kTransferVersion = 2 };
    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    bool operator==(const QualitySetting& other) const = default;
};

class QualitySettings : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::QualitySettings;
    static const char* GetClassStringStatic() { return "QualitySettings"; }
    static const char* GetTypeString() { return "QualitySettings"; }
    enum { kTransferVersion = 5, kDefaultLevelCount = 6, kGoodLevel = 3 };

    QualitySettings(MemoryLabel label, ObjectCreationMode creationMode);

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The six default levels, current level 3 ("Good").
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetCurrentIndex() const { return m_CurrentQuality; }
    // The index limited to the levels; the preference "KavioGraphicsQuality"
    // is written; then the new level is applied (the resolution asked for
    // again only with applyExpensiveChanges).
    void SetCurrentIndex(int index, bool applyExpensiveChanges);
    // The scripted forms: set level (index, flag), set current level (index,
    // true), increase and decrease level (current +- 1, flag).
    void IncreaseLevel(bool applyExpensiveChanges) { SetCurrentIndex(m_CurrentQuality + 1, applyExpensiveChanges); }
    void DecreaseLevel(bool applyExpensiveChanges) { SetCurrentIndex(m_CurrentQuality - 1, applyExpensiveChanges); }
    std::vector<std::string> GetNames() const;

    // The current level (after CheckConsistency there is at least one).
    const QualitySetting& GetCurrent() const;
    const std::vector<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    std::vector<QualitySetting>& GetLevelsInternal() { return m_QualitySettings; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }
    void SetCurrentIndexInternal(int index) { m_CurrentQuality = index; }

    // Setters of the current level's fields (scripts). Stored without
    // further effect:
    void SetPixelLightCount(int value);
    void SetShadowProjection(int value);
    void SetShadowCascades(int value);
    void SetShadowDistance(float value);
    void SetSoftVegetation(bool value);
    // When the value differs: stored, validated, textures and LOD re-applied.
    void SetAnisotropicTextures(int value);
    void SetLODBias(float value);
    void SetMaximumLODLevel(int value);
    void SetParticleRaycastBudget(int value);
    void SetBlendWeights(int value);
    void SetTextureQuality(int value);
    // When the value differs: stored, validated, the resolution asked for again.
    void SetVSyncCount(int value);
    void SetAntiAliasing(int value);

    // previousIndex -1: no previous level to compare.
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);

    static QualitySetting DefaultLevel(int index);

private:
    template <class T>
    void SetAndApply(T QualitySetting::*field, T value, bool resolution);

    std::vector<QualitySetting> m_QualitySettings;
    int m_StrippedMaximumLODLevel;
    int m_CurrentQuality;
};

// The object in manager slot 11, or null.
QualitySettings* GetQualitySettings();
// The current level's shadowDistance (0 without QualitySettings).
float GetQualityShadowDistance();

void RegisterClass_QualitySettings();
// Installs / removes the slot's object as QualitySettingsInterface owner.
void InitializeClass_QualitySettings();
void CleanupClass_QualitySettings();
