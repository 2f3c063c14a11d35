#pragma once

// The second file of the 3D physics unit (PhysicsUnitQueries.cpp): the
// Physics class's settings and queries, the rigid body's scripting API, the
// hit's texture coordinate and the collider's own ray test, registered with
// the unit's table by RegisterBindingUnit_KavioEnginePhysics.

namespace KavioEnginePhysicsBindings
{
void RegisterPhysicsQueryCalls();
// The joints (PhysicsUnitJoints.cpp).
void RegisterPhysicsJointCalls();
// The character controller and the wheel collider (PhysicsUnitVehicles.cpp).
void RegisterPhysicsVehicleCalls();
// The cloth classes (PhysicsUnitCloth.cpp).
void RegisterPhysicsClothCalls();
} // namespace KavioEnginePhysicsBindings
