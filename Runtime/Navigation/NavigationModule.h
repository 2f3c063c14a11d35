#pragma once

// The navigation module: its six classes (NavMeshLayers 126, NavMesh 194,
// NavMeshAgent 195, NavMeshSettings 196, OffMeshLink 191, NavMeshObstacle
// 208) handed to the class table as the module's own, in that order. The
// class initialisation of NavMeshSettings creates the NavMeshManager (which
// installs the navigation frame hook) and its clean-up destroys it; those of
// NavMeshAgent and NavMeshObstacle register their message handlers.
//
// Call from a ClassStartup's RegisterClassOwners. Main thread only.
void RegisterNavigationModule();
