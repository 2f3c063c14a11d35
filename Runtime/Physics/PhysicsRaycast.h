#pragma once

// The 3D physics module's raycast service (RaycastInterface.h), installed in
// the module registry's slot by the module start-up and removed by its
// shutdown (PhysicsRaycast.cpp).

void InstallPhysicsRaycast();
void RemovePhysicsRaycast();
