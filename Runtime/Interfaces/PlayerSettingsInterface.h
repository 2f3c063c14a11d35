#pragma once

// Owner: the player settings. Null: no player settings, so the player does
// not run in the background. Main thread only.

class PlayerSettingsInterface
{
public:
    virtual ~PlayerSettingsInterface() = default;
    // PlayerSettings runInBackground.
    virtual bool GetRunInBackground() const { return false; }
    virtual void SetRunInBackground(bool /*runInBackground*/) {}
    // PlayerSettings m_RenderingPath (0 vertex lit, 1 forward, 2 deferred
    // lighting); forward without settings.
    virtual int GetRenderingPath() const { return 1; }
    // PlayerSettings gpuSkinning: skinned meshes may use the device's GPU
    // skinner; off without settings.
    virtual bool GetGpuSkinning() const { return false; }
};

PlayerSettingsInterface& GetPlayerSettingsInterface();
void SetPlayerSettingsInterface(PlayerSettingsInterface* owner);
