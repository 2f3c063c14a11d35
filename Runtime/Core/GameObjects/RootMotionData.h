#pragma once

// The root motion an Animator hands to the physics components of its game
// object with "OnAnimatorMoveBuiltin" (argument kind kMessageRootMotion, the
// value a pointer to the record) each time it evaluates root motion. A
// handler that applies the motion sets didApply; a handler that finds it set
// does nothing, and when none sets it the animator moves and rotates the
// transform itself.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

struct RootMotionData
{
    Vector3f deltaPosition = Vector3f::zero;
    Quaternionf targetRotation;
    // How much of the body's own vertical velocity (gravity) is kept, 0..1;
    // 0 when the animator has no motion output.
    float gravityWeight = 0.0f;
    bool didApply = false;
};
