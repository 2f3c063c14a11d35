/*
 * Ties the terrain manager and the node renderers' pool to the start-up and clean-up of the
 * TerrainData class; the tree class is registered beside it.
 */
#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tree.h"

namespace
{
void InitializeTerrainModule()
{
    CreateTerrainManager();
    CreateQuadTreeNodeRendererPool();
}

void CleanupTerrainModule()
{
    DestroyTerrainManager();
    FreePatchIndexStrips();
    // While node renderers are still alive the pool outlasts this call, and deleting the last of
    // them frees it.
    DestroyQuadTreeNodeRendererPool();
}
} // namespace

void RegisterTerrainModule()
{
    RegisterClassImplementation(int(ClassID::TerrainData), ClassCallbacks {RegisterTerrainDataObjectClass,
                                                                           InitializeTerrainModule, nullptr,
                                                                           CleanupTerrainModule});
    RegisterTreeClass();
}
