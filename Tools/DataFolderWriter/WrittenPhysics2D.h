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
//                   in an object: a BoxCollider2D, CircleCollider2D or
//                   EdgeCollider2D with that geometry, a trigger when asked;
//                   one line per collider, in order

#include <string>
#include <vector>

#include "Runtime/Core/Math/Vector2.h"

class Object;
struct GameObjectDescription;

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
};

struct WrittenPhysics2DSettings
{
    WrittenRigidbody2D rigidbody;
    // In the order of the object's collider2d lines.
    std::vector<WrittenCollider2D> colliders;
};

bool IsPhysics2DStatement(const std::string& keyword);
// Reads one into the game object (null: none is open). Empty when used,
// else the reason.
std::string ReadPhysics2DStatement(const std::vector<std::string>& w, GameObjectDescription* object);
// A made component: the settings of its kind; `index` counts the earlier
// components of the same class on the object (nothing for other classes).
void FillWrittenPhysics2D(Object& component, const WrittenPhysics2DSettings& settings, int index);
