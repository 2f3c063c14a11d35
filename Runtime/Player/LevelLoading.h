#pragma once

// The player's level bookkeeping: which level is loaded, which objects
// survive single loads (DontDestroyOnLoad), the loads of the first scene and
// of levels by index, and the main-thread end of a single load.
//
// Levels are files of the data folder: level 0 is "mainData", level n is
// "level<n>"; level n's shared assets are "sharedassets<n>.assets". A level
// whose scene file is missing is refused with the build-settings error and
// nothing is queued.
//
// The loaded-level record is process-wide; ResetLoadedLevel is also the
// tests' reset path. Main thread only.

#include <string>
#include <vector>

class AsyncOperation;
class AwakeAfterLoadQueue;
class Object;

// The main-thread step of a single load (mode 0): every object registered to
// survive, and its whole transform hierarchy, carries hide-flag value 4
// while the previous scene is unloaded (UnloadTime); the flags this set are
// cleared again; the level index is recorded; FinishSceneLoad; then
// "OnLevelWasLoaded" with the index goes to every active game object and
// global callback array 0 runs.
void IntegrateLoadedScene(int sceneIndex, const std::string& scenePath, AwakeAfterLoadQueue& queue);

// Appends the object's instance id to the list of survivors (null is
// ignored). Ids whose objects are gone are dropped at the next single load.
void DontDestroyOnLoad(Object* object);
// The survivors' list as it stands (tests).
std::vector<int> GetDontDestroyOnLoadList();
// Empties the survivors' list and records `index` as the loaded level.
void ResetLoadedLevel(int index = 0);
int GetLoadedLevel();

// The file names of a level index ("mainData" for 0).
std::string GetLevelScenePath(int index);
std::string GetLevelSharedAssetsPath(int index);

// Queues the first scene ("mainData", "sharedassets0.assets", index 0, mode
// 2, must complete next frame), waits for every operation and releases the
// reference it got.
void LoadFirstScene();
// Queues a single (mode 0) or additive (mode 1) load of the level. Null when
// the level's scene file is missing (the build-settings error is logged);
// otherwise the caller owns the returned reference (AsyncOperation::Release).
AsyncOperation* LoadLevelAsync(int index, bool additive);

// Installs the scene-load steps as the preload manager's
// SceneIntegrationInterface: single (IntegrateLoadedScene), additive, first
// scene, and the unused-asset collection. SetSceneIntegrationInterface(null)
// removes them.
void InstallSceneIntegration();
