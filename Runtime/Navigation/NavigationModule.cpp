/*
 * Hands the navigation classes' callbacks to the class table and registers a state reset for the
 * manager. DestroyNavMeshManager is thus reachable two ways, from the clean-up of NavMeshSettings
 * and from the reset, while CreateNavMeshManager is named in the class entry alone.
 */
#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"

namespace
{
// A test's reset while the classes were never cleaned up.
const bool s_NavigationResetRegistered = RegisterStateReset(DestroyNavMeshManager, kStateResetObjects + 3);
} // namespace

void RegisterNavigationModule()
{
    // The four callbacks are, in order, registration, initialisation, one that no class here
    // fills, and clean-up. Null means that the class has nothing to do at that stage.
    RegisterClassImplementation(int(ClassID::NavMeshLayers), ClassCallbacks {RegisterClass_NavMeshLayers, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::NavMesh), ClassCallbacks {RegisterClass_NavMesh, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::NavMeshAgent),
                                ClassCallbacks {RegisterClass_NavMeshAgent, InitializeClass_NavMeshAgent, nullptr, nullptr});
    // Creation and destruction sit on one entry, so the manager's lifetime follows this class.
    RegisterClassImplementation(int(ClassID::NavMeshSettings),
                                ClassCallbacks {RegisterClass_NavMeshSettings, CreateNavMeshManager, nullptr, DestroyNavMeshManager});
    RegisterClassImplementation(int(ClassID::OffMeshLink), ClassCallbacks {RegisterClass_OffMeshLink, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::NavMeshObstacle),
                                ClassCallbacks {RegisterClass_NavMeshObstacle, InitializeClass_NavMeshObstacle, nullptr, nullptr});
}
