#pragma once

// The main-thread steps of a scene load: what happens once the loading thread
// has read a scene's objects into a LoadSceneOperation's awake queue.
//
//   first scene (mode 2):        IntegrateFirstScene
//   single load (mode 0):        the player's IntegrateLoadedScene keeps the
//                                surviving objects, runs UnloadTime and then
//                                FinishSceneLoad (with PostLoadSceneUpdate)
//   additive load (modes 1, 5):  IntegrateAdditiveScene (lightmaps merged)
//
// Every step registers the queue's objects under the object-registry lock,
// repairs them (CheckConsistency), closes the scene's stream unless it was
// loaded explicitly (asset-bundle scenes stay open) and awakens the queue
// with mode 3, bucket by bucket. The queue stays owned by the operation.
//
// The steps of subsystems that are not part of this layer go to their owners'
// interfaces (input, text, render textures, graphics device, scripting host,
// particles, renderers, delayed calls, quality settings, lightmap settings);
// their null implementations have nothing to do.
//
// Main thread only.

#include <string>

class AwakeAfterLoadQueue;
class Object;

// Mode 2: installs the first scene into an empty scene (no unused-asset
// collection, no garbage collection).
void IntegrateFirstScene(AwakeAfterLoadQueue& queue);
// Modes 1 and 5: the current scene and its level managers stay; the loaded
// scene's lightmaps are merged into the current ones.
void IntegrateAdditiveScene(const std::string& scenePath, AwakeAfterLoadQueue& queue);
// The common end of a single load: installs the scene's level managers
// (slots 17-21), closes the stream, awakens the queue, PostLoadSceneUpdate.
void FinishSceneLoad(const std::string& scenePath, AwakeAfterLoadQueue& queue);
// Destroys the current scene before a single load: every game object that is
// neither persistent nor flagged with hide-flag value 4 (roots first, each
// with its hierarchy), then the level managers; callback array 2; prints
// "UnloadTime: %f ms\n".
void UnloadTime();
// The clean-up after a single load (unused assets, caches, garbage, one
// update of particles and renderers, physics manager awake, delayed calls,
// quality level).
void PostLoadSceneUpdate();
// The lightmaps of an additive load: the first LightmapSettings of the
// queue's manager bucket is merged into the current one and destroyed.
void MergeAdditiveLightmaps(AwakeAfterLoadQueue& queue);
// Shifts the queued renderers' lightmap indices by the current lightmap
// count and sends "ShiftLightmapIndex" to the queued built-in terrain
// behaviours; nothing when the current scene has no lightmaps.
void OffsetLightmapIndices(AwakeAfterLoadQueue& queue);

// Names of the lightmaps modes 0-3 ("Single Lightmaps" ... "RNM"); "Unknown"
// for any other value.
const char* GetLightmapsModeName(int mode);
