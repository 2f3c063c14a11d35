#pragma once

// What the data-folder writer stores of 2D physics: a game object's
// Rigidbody2D and 2D colliders, given by the description statements
// (GameDescription.h), each applied through the component's own setters:
//
//   rigidbody2d [mass X] [drag X] [angulardrag X] [gravityscale X] [kinematic]
//               [fixedangle] [interpolate|extrapolate] [sleep never|awake|asleep]
//               [continuous]
//                   in an object: a Rigidbody2D with those fields (the
//                   others keep the class's defaults)
//   collider2d box [size W H] [center X Y] [trigger]
//   collider2d circle [radius R] [center X Y] [trigger]
//   collider2d edge [points X Y X Y ...] [trigger]
//   collider2d polygon [points X Y X Y X Y ...]... [trigger]
//                   in an object: a BoxCollider2D, CircleCollider2D,
//                   EdgeCollider2D or PolygonCollider2D with that geometry
//                   (each 'points' of a polygon one closed path), a trigger
//                   when asked; one line per collider, in order
//   joint2d distance|spring|hinge|slider|wheel [connected NAME]
//           [anchor X Y] [connectedanchor X Y] [collideconnected]
//           [distance D] [maxdistanceonly] [frequency F] [damping R]
//           [limits LOWER UPPER] [motor SPEED FORCE] [angle A]
//                   in an object with a rigidbody2d: a DistanceJoint2D,
//                   SpringJoint2D, HingeJoint2D, SliderJoint2D or
//                   WheelJoint2D to the Rigidbody2D of the scene's game
//                   object NAME (none: the world), with those values (each
//                   only where its kind has it: distance for the distance
//                   and spring joints, maxdistanceonly for the distance
//                   joint, frequency and damping for the spring and the
//                   wheel's suspension, limits for the hinge (degrees) and
//                   slider, motor for the hinge, slider and wheel, angle for
//                   the slider and the wheel's suspension); one line per joint

#include <string>
#include <vector>

#include "Runtime/Core/Math/Vector2.h"

class Object;
struct GameObjectDescription;
namespace Kavio
{
class GameObject;
}

struct WrittenRigidbody2D
{
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    float gravityScale = 1.0f;
    bool kinematic = false;
    bool fixedAngle = false;
    int interpolation = 0;
    int sleepMode = 1;
    bool continuous = false;
};

struct WrittenCollider2D
{
    int classID = 0;
    bool trigger = false;
    Vector2f size = Vector2f(1.0f, 1.0f);
    Vector2f center;
    float radius = 0.5f;
    std::vector<Vector2f> points; // empty: the class's defaults
    // A polygon's paths (none: the class's default pentagon).
    std::vector<std::vector<Vector2f>> paths;
};

struct WrittenJoint2D
{
    int classID = 0;
    std::string connected; // a game object's name; empty: the world
    Vector2f anchor;
    Vector2f connectedAnchor;
    bool collideConnected = false;
    bool hasDistance = false;
    float distance = 1.0f;
    bool maxDistanceOnly = false;
    bool hasFrequency = false;
    float frequency = 0.0f;
    bool hasDamping = false;
    float damping = 0.0f;
    bool hasLimits = false;
    float lower = 0.0f;
    float upper = 0.0f;
    bool hasMotor = false;
    float motorSpeed = 0.0f;
    float motorForce = 0.0f;
    bool hasAngle = false;
    float angle = 0.0f;
};

struct WrittenPhysics2DSettings
{
    WrittenRigidbody2D rigidbody;
    // In the order of the object's collider2d lines.
    std::vector<WrittenCollider2D> colliders;
    // In the order of the object's joint2d lines.
    std::vector<WrittenJoint2D> joints;
};

bool IsPhysics2DStatement(const std::string& keyword);
// Reads one into the game object (null: none is open). Empty when used,
// else the reason.
std::string ReadPhysics2DStatement(const std::vector<std::string>& w, GameObjectDescription* object);
// A made component: the settings of its kind; `index` counts the earlier
// components of the same class on the object (nothing for other classes).
void FillWrittenPhysics2D(Object& component, const WrittenPhysics2DSettings& settings, int index);
// Once every game object of the scene exists: the game object's joints'
// connected bodies, the Rigidbody2D of the scene's game object of the given
// name. Empty when done, else the reason.
std::string ConnectWrittenJoints2D(Kavio::GameObject& gameObject, const WrittenPhysics2DSettings& settings,
                                   const std::vector<Kavio::GameObject*>& sceneObjects);
