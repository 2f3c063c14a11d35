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

#include <string>
#include <utility>
#include <vector>

class Object;
struct GameObjectDescription;

struct WrittenPhysicsSettings
{
    float mass = 1.0f;
    float drag = 0.0f;
    bool kinematic = false;
    float force[3] = {0.0f, 0.0f, 0.0f};
    float relativeForce[3] = {0.0f, 0.0f, 0.0f};
    float torque[3] = {0.0f, 0.0f, 0.0f};
    float relativeTorque[3] = {0.0f, 0.0f, 0.0f};
};

struct WrittenPhysicsManagerSettings
{
    bool given = false;
    float gravity[3] = {0.0f, -9.81f, 0.0f};
    std::vector<std::pair<int, int>> ignoredLayers;
};

bool IsPhysicsStatement(const std::string& keyword);
// "rigidbody" and "constantforce" into the game object (null: none is
// open), "physics" into the game's settings. Empty when used, else the reason.
std::string ReadPhysicsStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                                 WrittenPhysicsManagerSettings& settings, bool gameStatement);
// A made component or manager: the settings of its kind (nothing for other
// classes).
void FillWrittenPhysics(Object& component, const WrittenPhysicsSettings& settings);
void FillWrittenPhysicsManager(Object& manager, const WrittenPhysicsManagerSettings& settings);
