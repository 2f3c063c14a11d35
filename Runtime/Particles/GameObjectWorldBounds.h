#pragma once

// The box a game object occupies in the world, for code that has only the
// game object: its renderer's world bounds when it has one that is enabled
// and renderable on an active game object, else its mesh filter's mesh
// bounds, else its sprite renderer's sprite bounds, both carried into the
// world by the game object's transform.

#include "Runtime/Core/Math/AABB.h"

namespace Kavio
{
class GameObject;
}

// False, with the zero box, when none of the three applies.
bool GetGameObjectWorldAABB(Kavio::GameObject& gameObject, AABB& out);
// The box of GetGameObjectWorldAABB, zero when there is none.
AABB CalculateGameObjectWorldAABB(Kavio::GameObject& gameObject);
