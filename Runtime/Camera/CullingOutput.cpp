/*
 * Manages the raw buffers of a culling result: the visible index lists, the occlusion buffers and
 * the shadow cull data. The node list counts in parameters must be set before
 * AllocateVisibleLists, which sizes the lists from them; the destructor releases what is still
 * held.
 */
#include "Runtime/Camera/CullingOutput.h"

#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

void AllocateIndexList(CullingIndexList& list, int capacity)
{
    // Frees the old buffer first, so a repeated call does not leak, but the old indices are lost.
    FreeIndexList(list);
    list.capacity = capacity;
    list.size = 0;
    if (capacity > 0)
        list.indices = static_cast<int*>(KAVIO_MALLOC(kMemCulling, size_t(capacity) * sizeof(int)));
}

void FreeIndexList(CullingIndexList& list)
{
    if (list.indices)
        KAVIO_FREE(kMemCulling, list.indices);
    list = CullingIndexList();
}

CullingOutput::CullingOutput()
    : nodes(kMemCulling), perNodeLightIndices(kMemCulling), perNodeLightOffsets(kMemCulling),
      shadowedLights(kMemCulling), lodVisibility(kMemCulling), lodFades(kMemCulling), terrainNodes(kMemCulling),
      terrainBounds(kMemCulling)
{
    // The parameters hold this object's address, which must stay valid while they are used.
    parameters.output = this;
}

CullingOutput::~CullingOutput()
{
    FreeVisibleLists();
    FreeOcclusionResult();
    if (shadowCullData)
        KAVIO_DELETE(shadowCullData, kMemCulling);
}

void CullingOutput::FreeOcclusionResult()
{
    for (void** handle : {&occlusionResult, &occlusionObjects, &occlusionDepth, &occlusionCells})
    {
        // Clearing each handle lets the destructor call this again after an earlier release.
        if (*handle)
            KAVIO_FREE(kMemCulling, *handle);
        *handle = nullptr;
    }
    if (occlusionCellIndices)
        KAVIO_FREE(kMemCulling, occlusionCellIndices);
    occlusionCellIndices = nullptr;
}

void CullingOutput::AllocateVisibleLists()
{
    for (int i = 0; i < kCullingNodeListCount; ++i)
        AllocateIndexList(visible[i], parameters.nodeLists[i].count);
}

void CullingOutput::FreeVisibleLists()
{
    for (CullingIndexList& list : visible)
        FreeIndexList(list);
}
