#pragma once

// Owner: the quality settings. Null: there are no quality levels, so there is
// nothing to apply. Main thread only.

// The current level's values the render loops and shadows read. Without
// quality levels: 4 pixel lights and no shadows.
struct QualityRenderValues
{
    int pixelLightCount = 4;
    int shadows = 0;          // 0 none, 1 hard only, 2 hard and soft
    int shadowResolution = 0; // 0-3
    int shadowProjection = 1; // 0 close fit, 1 stable fit
    int shadowCascades = 1;   // 1, 2 or 4
    float shadowDistance = 0.0f;
    bool softVegetation = false;
    bool softParticles = false;
};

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
    virtual QualityRenderValues GetRenderValues() const { return QualityRenderValues(); }
    // The current level's particleRaycastBudget (world-collision raycasts
    // a frame shared by the particle systems); a level's default without
    // settings.
    virtual int GetParticleRaycastBudget() const { return 4; }
};

QualitySettingsInterface& GetQualitySettingsInterface();
void SetQualitySettingsInterface(QualitySettingsInterface* owner);
