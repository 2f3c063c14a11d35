#pragma once

#include <vector>

// The module's kit handles (one set for the process) and the conversions
// between the engine's maths types and the kit's.
//
// The SDK and the two scenes exist from the module start-up (when the kit
// could be made) to its shutdown; the main scene is replaced only by the
// physics manager's fresh world after an unload. Everything that needs them
// checks for null: without a kit, 3D physics is off. Main thread only.

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

PhysicsKit::SDK* GetPhysicsSDK();
// The scene that is simulated.
PhysicsKit::Scene* GetPhysicsScene();
// Where the actors of bodies whose game objects are inactive wait (never
// simulated).
PhysicsKit::Scene* GetInactivePhysicsScene();
// The cloth scenes (entries may be null), made by
// PhysicsManager::ChooseClothScene; released at shutdown (ClothStep.cpp).
std::vector<PhysicsKit::Scene*>& GetClothScenes();
void ReleaseClothScenes();

inline PhysicsKit::Vec3 ToKit(const Vector3f& v)
{
    return PhysicsKit::Vec3 {v.x, v.y, v.z};
}
inline Vector3f FromKit(const PhysicsKit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
inline PhysicsKit::Quat ToKit(const Quaternionf& q)
{
    return PhysicsKit::Quat {q.x, q.y, q.z, q.w};
}
inline Quaternionf FromKit(const PhysicsKit::Quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
inline PhysicsKit::Pose KitPose(const Vector3f& position, const Quaternionf& rotation)
{
    return PhysicsKit::Pose {ToKit(position), ToKit(rotation)};
}
