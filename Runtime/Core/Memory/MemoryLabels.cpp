/*
 * Turns a label number into fixed text by a bounds-checked table lookup; it allocates nothing, so
 * the out-of-memory report can use it.
 */
#include "Runtime/Core/Memory/MemoryLabels.h"

// Indexed by label value, so the order must match the enum: entry 55 is "String", 78 "TempAlloc".
// A name left out would still compile, shifting later names and leaving the last entry null.
static const char* const kLabelNames[kMemLabelCount] = {
    "Default", "Permanent", "NewDelete", "MallocFree", "Thread", "PVS", "Manager", "DynamicGeometry",
    "VertexData", "ImmediateGeometry", "Geometry", "BatchedGeometry", "Particles", "Texture", "Shader",
    "TextureCache", "GfxDevice", "GfxThread", "Animation", "Audio", "AudioData", "AudioProcessing", "FMOD",
    "FMODStream", "FMODSample", "FMODExtraDSP", "Font", "Physics", "Serialization", "Input", "IO", "IO2",
    "ThreadStack", "TextAsset", "GarbageCollector", "GLib", "GLibImage", "Mono", "MonoCode", "BaseObject",
    "Resource", "Renderer", "Transform", "File", "TempOverflow", "Network", "WebCam", "Profiler",
    "MemoryProfiler", "MemoryProfilerString", "Culling", "Skinning", "Terrain", "Shadow", "STL", "String",
    "StaticString", "DynamicArray", "UTF16String", "Utility", "Curl", "PoolAlloc", "Navigation",
    "VaultrixCache", "TypeTree", "ScriptManager", "Substance", "Sprites", "ClusterRenderer", "EditorGui",
    "EditorUtility", "VersionControl", "UndoBuffer", "Undo", "AssetDatabase", "PreviewImage",
    "AssetImporter", "FBXImporter", "TempAlloc", "PS3VideoMemory", "PS3RingBuffers", "PS3RSXBuffers",
    "PS3DelayedRelease", "PSP2GXMBuffers", "PSP2GXMVertexData", "WinRTTLS"};

const char* GetMemoryLabelName(int label)
{
    // Both bounds matter because label is a plain int: 85 gives "WinRTTLS", while 86 and -1 give
    // "Custom" instead of reading outside the table.
    return (label >= 0 && label < kMemLabelCount) ? kLabelNames[label] : "Custom";
}
