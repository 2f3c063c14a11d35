#pragma once

// What the data-folder writer stores of 3D physics, given by the description
// statements (GameDescription.h), each applied through the component's or
// manager's own setters:
//
//   physics [gravity X Y Z] [ignore LAYER LAYER] ...
//                   before the first scene: the PhysicsManager of "mainData":
//                   its gravity, and layer pairs (0-31) that do not collide
//   rigidbody [mass X] [drag X] [kinematic]
//                   in an object: a Rigidbody with that mass (1 by default),
//                   drag (0), kinematic or not (the other fields its class's
//                   defaults: gravity on, angular drag 0.05)
//   constantforce [force X Y Z] [relativeforce X Y Z] [torque X Y Z] [relativetorque X Y Z]
//                   in an object: a ConstantForce pushing its Rigidbody with
//                   those (world, body-space) forces and torques
//   collider box|sphere|capsule|mesh [size X Y Z] [radius R] [height H] [direction N]
//            [center X Y Z] [mesh ASSET] [convex] [trigger] [material ASSET]
//                   in an object: its one collider of that kind: a box's
//                   size, a sphere's or capsule's radius, a capsule's height
//                   and axis (0 x, 1 y, 2 z), the centre, a mesh collider's
//                   Mesh asset and hull, a trigger, a PhysicMaterial asset
//   cloth mesh ASSET [bending X] [damping X] [thickness X] [tearfactor X] [attach]
//                   in an object: an InteractiveCloth of that Mesh asset
//                   (placed by the object's transform), its bending and
//                   stretching-free parameters, and with `attach` pinned to
//                   the object's collider (given before) where its vertices
//                   lie within the thickness of it
//   physicmaterial [dynamicfriction X] [staticfriction X] [bounciness X]
//                  [frictioncombine MODE] [bouncecombine MODE]
//                   after "asset PhysicMaterial NAME": its values (modes
//                   average, multiply, minimum, maximum)

#include <string>
#include <utility>
#include <vector>

class Object;
struct GameObjectDescription;
struct SceneDescription;

// An object's collider (kind "" for none); assets by their index in the
// scene's list (-1: none).
struct WrittenColliderSettings
{
    std::string kind;
    float size[3] = {1.0f, 1.0f, 1.0f};
    float center[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.5f;
    float height = 1.0f;
    int direction = 1;
    bool trigger = false;
    bool convex = false;
    int material = -1;
    int mesh = -1;
};

// A PhysicMaterial asset's values (given: a "physicmaterial" line came).
struct WrittenPhysicMaterialSettings
{
    bool given = false;
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    int frictionCombine = 0;
    int bounceCombine = 0;
};

// An object's interactive cloth (given: a "cloth" line came); its mesh by
// its index in the scene's assets.
struct WrittenClothSettings
{
    bool given = false;
    int mesh = -1;
    float bending = 0.0f;
    float damping = 0.0f;
    float thickness = 0.2f;
    float tearFactor = 0.0f;
    bool attach = false;
};

struct WrittenPhysicsSettings
{
    float mass = 1.0f;
    float drag = 0.0f;
    bool kinematic = false;
    float force[3] = {0.0f, 0.0f, 0.0f};
    float relativeForce[3] = {0.0f, 0.0f, 0.0f};
    float torque[3] = {0.0f, 0.0f, 0.0f};
    float relativeTorque[3] = {0.0f, 0.0f, 0.0f};
    WrittenColliderSettings collider;
    WrittenClothSettings cloth;
};

struct WrittenPhysicsManagerSettings
{
    bool given = false;
    float gravity[3] = {0.0f, -9.81f, 0.0f};
    std::vector<std::pair<int, int>> ignoredLayers;
};

bool IsPhysicsStatement(const std::string& keyword);
// "rigidbody", "constantforce", "collider" and "cloth" into the game object (null:
// none is open), "physics" into the game's settings, "physicmaterial" into
// the scene's last asset (null scene: none). Empty when used, else the
// reason.
std::string ReadPhysicsStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                                 WrittenPhysicsManagerSettings& settings, bool gameStatement, SceneDescription* scene);
// A made component or manager: the settings of its kind (nothing for other
// classes); `assets` are the scene's made assets.
void FillWrittenPhysics(Object& component, const WrittenPhysicsSettings& settings, const std::vector<Object*>& assets);
void FillWrittenPhysicsManager(Object& manager, const WrittenPhysicsManagerSettings& settings);
void FillWrittenPhysicMaterial(Object& asset, const WrittenPhysicMaterialSettings& settings);
