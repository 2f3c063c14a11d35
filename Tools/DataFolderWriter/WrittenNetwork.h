#pragma once

// What the data-folder writer stores of network views, given by a
// description statement (GameDescription.h):
//
//   networkview ID [off|delta|unreliable] [observe script]
//                   in an object: a NetworkView with the scene view id ID
//                   (1 to 16383; 0 none, for a prefab's views, which
//                   Network.Instantiate numbers), state synchronisation off, reliable delta
//                   compressed (the default) or unreliable, observing the
//                   object's Transform or, with "observe script", its first
//                   script component

#include <string>
#include <vector>

#include "Runtime/Core/Utilities/Word.h"

class Object;
struct GameObjectDescription;

struct WrittenNetworkSettings
{
    bool present = false;
    unsigned sceneID = 0;
    int stateSynchronization = 1;
    bool observeScript = false;
    // The object line's "prefab": the object and its children are a prefab
    // in the shared-assets file, named in the network manager's map.
    bool prefab = false;
};

// The GUID a prefab is known by on the wire: its name's FNV-1a hashes.
KavioGUID WrittenPrefabGUID(const std::string& name);

bool IsNetworkStatement(const std::string& keyword);
// Reads one statement into the object (null outside an object); an error
// text, or empty.
std::string ReadNetworkStatement(const std::vector<std::string>& words, GameObjectDescription* object);
// Gives the object's network view its id, mode and observed component, once
// every component of the game object exists.
void FillWrittenNetwork(Object& gameObject, const WrittenNetworkSettings& settings);
