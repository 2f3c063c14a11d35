#pragma once

// What the data-folder writer stores of navigation, given by the description
// statements (GameDescription.h), each applied through the component's own
// setters:
//
//   asset NavMesh NAME file PATH
//                   a NavMesh asset whose tile-set blob is the file's bytes
//                   (little-endian, as a test or tool typed it); the scene's
//                   NavMeshSettings names the scene's first NavMesh asset
//   navmeshagent [radius X] [height X] [speed X] [acceleration X]
//                [angularspeed DEGREES] [stoppingdistance X] [baseoffset X]
//                [priority N] [avoidance N] [walkablemask N] [nobraking]
//                [norepath] [notraverse]
//                   in an object: a NavMeshAgent (the class's defaults for the
//                   rest: radius 0.5, height 2, speed 3.5, acceleration 8,
//                   angular speed 120, priority 50, avoidance 4)
//   navmeshobstacle [radius X] [height X] [threshold X] [carve]
//                   in an object: a NavMeshObstacle
//   offmeshlink start OBJECT end OBJECT [layer N] [cost X] [oneway]
//               [deactivated] [autoupdate]
//                   in an object: an OffMeshLink between the Transforms of two
//                   game objects of the scene

#include <string>
#include <vector>

class Object;
struct GameObjectDescription;
namespace Kavio
{
class GameObject;
}

struct WrittenNavigationSettings
{
    // The agent.
    float radius = 0.5f, height = 2.0f, speed = 3.5f, acceleration = 8.0f, angularSpeed = 120.0f;
    float stoppingDistance = 0.0f, baseOffset = 0.0f;
    int priority = 50, avoidance = 4;
    unsigned int walkableMask = 0xFFFFFFFFu;
    bool autoBraking = true, autoRepath = true, autoTraverse = true;
    // The obstacle.
    float obstacleRadius = 0.5f, obstacleHeight = 2.0f, moveThreshold = 0.0f;
    bool carve = false;
    // The link.
    std::string linkStart, linkEnd;
    unsigned int layer = 0;
    float costOverride = -1.0f;
    bool biDirectional = true, activated = true, autoUpdate = false;
};

bool IsNavigationStatement(const std::string& keyword);
// The statement into the game object (null: none is open). Empty when used,
// else the reason.
std::string ReadNavigationStatement(const std::vector<std::string>& w, GameObjectDescription* object);
// A made component or asset: the settings of its kind (nothing for others).
void FillWrittenNavigation(Object& component, const WrittenNavigationSettings& settings);
void FillWrittenNavMeshAsset(Object& asset, const std::string& fileBytes);
// The scene's NavMeshSettings names the first NavMesh among the assets.
void FillWrittenNavMeshSettings(Object& manager, const std::vector<Object*>& assets);
// The links' end transforms, once the scene's game objects exist; empty or
// the reason.
std::string ConnectWrittenOffMeshLinks(Kavio::GameObject& gameObject, const WrittenNavigationSettings& settings,
                                       const std::vector<Kavio::GameObject*>& sceneObjects);
