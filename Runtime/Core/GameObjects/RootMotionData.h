#pragma once

// The root motion an Animator hands to the physics components of its game
// object with "OnAnimatorMoveBuiltin" (argument kind kMessageRootMotion) each
// time it evaluates root motion. A handler that applies the motion sets
// didApply; when none does, the animator moves and rotates the transform
// itself.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

struct RootMotionData
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight = 1.0f; // 0..1
    bool didApply = false;
};
