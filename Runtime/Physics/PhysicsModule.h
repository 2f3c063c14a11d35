#pragma once

// The 3D physics module: its classes (Rigidbody 54, PhysicsManager 55,
// ConstantForce 75, PhysicMaterial 134) handed to the class table as the
// module's own. PhysicsManager's initialise callback is the module start-up
// (the field renames, the kit and its scenes, the frame hooks and the
// fresh world after an unload) and its clean-up the shutdown.
//
// Call from a ClassStartup's RegisterClassOwners.
void RegisterPhysicsModule();
