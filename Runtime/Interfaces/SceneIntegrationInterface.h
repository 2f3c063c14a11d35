#pragma once

// Owner: the engine's scene-load steps (installed by the player's level
// loading), called by the background-loading queue when a scene's objects
// are read. Null: no scene steps; each integration answers false and the
// queue then registers and awakens the objects as they were read; the
// unused-asset operation collects nothing. Main thread only.

#include <string>

class AwakeAfterLoadQueue;

class SceneIntegrationInterface
{
public:
    virtual ~SceneIntegrationInterface() = default;
    // Each answers whether it integrated the queue (false: nothing done).
    // Mode 0 (single).
    virtual bool IntegrateLoadedScene(int /*sceneIndex*/, const std::string& /*scenePath*/, AwakeAfterLoadQueue&)
    {
        return false;
    }
    // Modes 1 and 5 (additive).
    virtual bool IntegrateAdditiveScene(const std::string& /*scenePath*/, AwakeAfterLoadQueue&) { return false; }
    // Mode 2 (first scene).
    virtual bool IntegrateFirstScene(AwakeAfterLoadQueue&) { return false; }
    // The unused-asset collection of the scripted operation.
    virtual void UnloadUnusedAssets() {}
};

SceneIntegrationInterface& GetSceneIntegrationInterface();
void SetSceneIntegrationInterface(SceneIntegrationInterface* owner);
