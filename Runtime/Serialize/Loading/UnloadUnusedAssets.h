#pragma once

// The unused-asset collection: a stop-the-world mark and sweep over every
// registered object, on the main thread. Roots are the non-persistent
// components, asset bundles, objects flagged with hide flag value 4, the
// managers of the manager table and what the managed runtime reaches.
// Unreached objects are destroyed without telling the persistent object
// manager, so a later reference reloads them from their file.
//
// Marking never loads: references are followed by instance id and looked up
// among the objects registered when the run began.
//
// The scene-load steps run it after a single load; their implementation of
// SceneIntegrationInterface runs it for the scripted operation.

// What the managed runtime reaches comes from the scripting host's liveness
// walk (ScriptingHostInterface); the null host reaches nothing.

// False for the classes whose objects are kept but not traversed (textures,
// meshes, the tag manager, scripts, asset bundles, the resource manager,
// preload data and the like).
bool ClassHoldsReferences(int classID);

// One collection. Prints two lines to the log.
void UnloadUnusedAssets();
