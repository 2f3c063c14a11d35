#pragma once

// The player's level bookkeeping and application state: which level is
// loaded (its build index, or -1 and its name for a level read from a
// "BuildPlayer-" file), which objects survive single loads
// (DontDestroyOnLoad), how a level name or index becomes the scene and
// shared-assets files to load, the main-thread end of a single load, and the
// application questions scripts ask.
//
// Level files come from BuildSettings: level 0 is "mainData", level i the
// file BuildSettings names ("level%d" with i - 1); level i's shared assets are
// "sharedassets%d.assets" with i. A level that is neither a known
// "BuildPlayer-" file nor a file of the build's level list is refused with the
// build-settings error and nothing is queued.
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
// cleared again; the level is recorded (a negative index: loaded by name,
// the pending name becomes the loaded name); FinishSceneLoad; then
// "OnLevelWasLoaded" with the index goes to every active game object, global
// callback array 0 runs, and the time manager hears of the new level.
void IntegrateLoadedScene(int sceneIndex, const std::string& scenePath, AwakeAfterLoadQueue& queue);

// Appends the object's instance id to the list of survivors (null is
// ignored; the same object twice gives two entries). Ids whose objects are
// gone are dropped at the next single load.
void DontDestroyOnLoad(Object* object);
// The survivors' list as it stands (tests).
std::vector<int> GetDontDestroyOnLoadList();
// Empties the survivors' list, records `index` as the loaded level and
// clears the loaded-by-name flag and both names.
void ResetLoadedLevel(int index = 0);

// The files of a level. With index -1 a known "BuildPlayer-" + name file is
// used (out index -1; the name is remembered as pending); otherwise index
// -1 becomes the BuildSettings index of `name`. False, with the
// build-settings error logged, when the level's file does not exist. The out
// values start empty, empty and -1.
bool GetLevelPathName(const std::string& name, int index, std::string& sceneFile, std::string& sharedAssetsFile,
                      int& outIndex);
// The persistent object manager knows the file "BuildPlayer-" + name.
bool CanStreamedLevelBeLoadedByName(const std::string& name);

int GetLoadedLevel();
// The build's name of the loaded level; for a level loaded by name that
// name; else empty.
std::string GetLoadedLevelName();
// The number of levels in BuildSettings (0 without BuildSettings).
int GetLevelCount();
// The background-loading queue holds or runs an operation.
bool IsLoadingLevel();
// This player's runtime platform number.
int GetRuntimePlatform();
// Opens the URL with the desktop's opener, the URL one argument of its own;
// only "http:", "https:" and "file:" URLs (scheme in any case) are handed
// over, anything else is refused and logged. A failed start is logged as
// "OpenURL failed with error %i\n". False when nothing was started.
bool OpenURL(const std::string& url);

// Queues the first scene ("mainData", "sharedassets0.assets", index 0, mode
// 2, must complete next frame), waits for every operation and releases the
// reference it got.
void LoadFirstScene();
// Queues a single (mode 0) or additive (mode 1) load of a level by name
// (index -1) or by index (GetLevelPathName). Null when the level is refused;
// otherwise the caller owns the returned reference (AsyncOperation::Release).
AsyncOperation* LoadLevelAsync(const std::string& name, int index, bool additive);
inline AsyncOperation* LoadLevelAsync(int index, bool additive)
{
    return LoadLevelAsync(std::string(), index, additive);
}

// Installs the scene-load steps as the preload manager's
// SceneIntegrationInterface: single (IntegrateLoadedScene), additive, first
// scene, and the unused-asset collection. SetSceneIntegrationInterface(null)
// removes them.
void InstallSceneIntegration();
