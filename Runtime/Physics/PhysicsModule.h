#pragma once

// The 3D physics module: its classes (Rigidbody 54, PhysicsManager 55,
// Collider 56, MeshCollider 64, BoxCollider 65, ConstantForce 75,
// PhysicMaterial 134, SphereCollider 135, CapsuleCollider 136,
// RaycastCollider 140, TerrainCollider 154) handed to the class table as the
// module's own. PhysicsManager's initialise callback is the module start-up
// (the field renames, the physics interface, the kit, its cooking and
// scenes, the frame hooks and the fresh world after an unload) and its clean-up the shutdown.
//
// Call from a ClassStartup's RegisterClassOwners.
void RegisterPhysicsModule();
