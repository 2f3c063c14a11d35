#pragma once

// Owner: the quality settings. Null: there are no quality levels, so there is
// nothing to apply. Main thread only.

class QualitySettingsInterface
{
public:
    virtual ~QualitySettingsInterface() = default;
    // Applies the current level again (level -1, 0), after a scene load.
    virtual void ApplyCurrentLevel() {}
    // The current level's vSyncCount (frame pacing); 0 without settings.
    virtual int GetVSyncCount() const { return 0; }
    // The current level's antiAliasing; 0 without settings.
    virtual int GetAntiAliasing() const { return 0; }
    // The current level's blendWeights (bones per vertex of skinned meshes
    // that do not choose: 1, 2 or 4); 4, every stored influence, without
    // settings.
    virtual int GetBlendWeights() const { return 4; }
};

QualitySettingsInterface& GetQualitySettingsInterface();
void SetQualitySettingsInterface(QualitySettingsInterface* owner);
