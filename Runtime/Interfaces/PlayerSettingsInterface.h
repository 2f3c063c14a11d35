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
};

PlayerSettingsInterface& GetPlayerSettingsInterface();
void SetPlayerSettingsInterface(PlayerSettingsInterface* owner);
