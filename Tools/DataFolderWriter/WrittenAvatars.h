#pragma once

// What the data-folder writer stores of avatars: an Avatar built by the
// avatar builder over a hierarchy of the scene, written after the scene's
// game objects are made. The description statements, after the asset's
// line:
//
//   asset Avatar NAME
//   avatar generic OBJECT [rootmotion TRANSFORM]
//                                   a generic avatar of the hierarchy under
//                                   the game object, with an optional
//                                   root-motion transform by name
//   avatar human OBJECT             a human avatar of that hierarchy: every
//                                   transform under it belongs to the
//                                   skeleton, posed as the scene places it
//   humanbone BONE TRANSFORM        which transform plays a human bone ("Hips",
//                                   "LeftUpperLeg", "Left Thumb Proximal" ...)
//
// A build that fails refuses the folder with the builder's text.

#include <string>
#include <utility>
#include <vector>

class Object;
struct SceneDescription;
namespace Kavio
{
class GameObject;
}

struct AvatarAssetDescription
{
    bool given = false;
    bool human = false;
    std::string root;       // a game object of the scene, by name
    std::string rootMotion; // generic only
    std::vector<std::pair<std::string, std::string>> bones; // (bone, transform)
};

bool IsAvatarStatement(const std::string& keyword);
std::string ReadAvatarStatement(const std::vector<std::string>& w, SceneDescription& scene, int openClass);

// Builds every avatar asset of the scene over its game objects (in the
// scene's order); false, with the reason, when one cannot be built.
bool FillWrittenAvatars(const SceneDescription& scene, const std::vector<Object*>& assets,
                        const std::vector<Kavio::GameObject*>& gameObjects, std::string& problem);
