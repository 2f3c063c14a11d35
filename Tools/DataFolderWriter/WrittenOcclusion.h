#pragma once

// What the data-folder writer stores of a scene's baked occlusion culling:
// the scene's SceneSettings with an occlusion-data block read from a file
// (as occlusion_data_builder writes one) and the renderers and occlusion
// portals the block's user ids name. The description statements
// (GameDescription.h):
//
//   occlusion data FILE [renderers COUNT]
//                                   in a scene: its SceneSettings holds the block of FILE
//                                   (relative to the description's folder); the renderer list
//                                   is COUNT long (by default one past the highest entry given)
//   occlusion renderer N            in an object: its renderer is entry N of the list, the
//                                   one the baked object of user id N stands for
//   occlusion portal N              in an object: its OcclusionPortal is entry N of the portal
//                                   list, the one the dynamic portal of user id (renderer list
//                                   length + N) stands for
//
// A block the runtime would refuse is an error of the statement; so are an
// entry given twice and, when the folder is written, an object without the
// renderer or portal its entry names.

#include <cstdint>
#include <string>
#include <vector>

class Object;
struct SceneDescription;
namespace Kavio
{
class GameObject;
}

struct WrittenOcclusionSettings
{
    bool given = false;
    std::vector<uint8_t> block;
    int rendererCount = -1; // -1: one past the highest entry given
};

// The object's entries in the scene's lists (-1: none).
struct WrittenOcclusionEntries
{
    int renderer = -1;
    int portal = -1;
    // The description lines that gave them (0: none), for messages.
    int rendererLine = 0;
    int portalLine = 0;
};

bool IsOcclusionStatement(const std::string& keyword);
// Reads one, on description line `line`: `folder` is where relative file
// names are found, `inObject` whether a game object is open. Empty when
// used, else the reason.
std::string ReadOcclusionStatement(const std::vector<std::string>& w, SceneDescription& scene, bool inObject,
                                   const std::string& folder, int line);

// Fills a made SceneSettings of the scene from its description once the
// scene's game objects (in the description's order) are made; other level
// managers are left alone. False with the reason in `problem` (and the
// statement's line in `problemLine`) when an entry's object has no renderer
// or portal.
bool FillWrittenSceneSettings(Object& manager, const SceneDescription& scene,
                              const std::vector<Kavio::GameObject*>& gameObjects, std::string& problem,
                              int& problemLine);
