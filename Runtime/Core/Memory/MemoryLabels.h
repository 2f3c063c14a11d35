#pragma once

// Every allocation of the engine names what it is for. The numbers are the
// built-in labels 0-85; 86 is "no label"; 87 and above are custom labels,
// reported as "Custom".
enum MemoryLabel : int
{
    kMemDefault = 0, kMemPermanent, kMemNewDelete, kMemMallocFree, kMemThread, kMemPVS, kMemManager,
    kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry,
    kMemParticles, kMemTexture, kMemShader, kMemTextureCache, kMemGfxDevice, kMemGfxThread, kMemAnimation,
    kMemAudio, kMemAudioData, kMemAudioProcessing, kMemFMOD, kMemFMODStream, kMemFMODSample,
    kMemFMODExtraDSP, kMemFont, kMemPhysics, kMemSerialization, kMemInput, kMemIO, kMemIO2, kMemThreadStack,
    kMemTextAsset, kMemGarbageCollector, kMemGLib, kMemGLibImage, kMemMono, kMemMonoCode, kMemBaseObject,
    kMemResource, kMemRenderer, kMemTransform, kMemFile, kMemTempOverflow, kMemNetwork, kMemWebCam,
    kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString, kMemCulling, kMemSkinning, kMemTerrain,
    kMemShadow, kMemSTL, kMemString, kMemStaticString, kMemDynamicArray, kMemUTF16String, kMemUtility,
    kMemCurl, kMemPoolAlloc, kMemNavigation, kMemVaultrixCache, kMemTypeTree, kMemScriptManager,
    kMemSubstance, kMemSprites, kMemClusterRenderer, kMemEditorGui, kMemEditorUtility, kMemVersionControl,
    kMemUndoBuffer, kMemUndo, kMemAssetDatabase, kMemPreviewImage, kMemAssetImporter, kMemFBXImporter,
    kMemTempAlloc, kMemPS3VideoMemory, kMemPS3RingBuffers, kMemPS3RSXBuffers, kMemPS3DelayedRelease,
    kMemPSP2GXMBuffers, kMemPSP2GXMVertexData, kMemWinRTTLS,
    kMemLabelCount,               // 86: no label, no allocator
    kMemFirstCustomLabel = 87
};
static_assert(kMemTempAlloc == 78 && kMemString == 55 && kMemLabelCount == 86, "label numbers are fixed");

// The label's name as reports show it; labels above 85 are "Custom".
const char* GetMemoryLabelName(int label);
