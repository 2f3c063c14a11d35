/*
 * Both hooks extend the base class's steps but in opposite orders: registration runs the base
 * first, while the core transfers go in before the base's after-registry step.
 */
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"

#include "Runtime/Serialize/CoreClassTransfers.h"
#include "Runtime/Serialize/Loading/PreloadData.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"

void LoadingClassStartup::RegisterClassOwners()
{
    GameObjectClassStartup::RegisterClassOwners();
    RegisterResourceManagerClass();
    RegisterPreloadDataClass();
}

void LoadingClassStartup::AfterClassRegistry()
{
    InstallCoreClassTransfers();
    GameObjectClassStartup::AfterClassRegistry();
}
