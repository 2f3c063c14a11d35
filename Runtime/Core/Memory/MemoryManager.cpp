// Placeholder routing until the allocator families exist: every label is
// served by the C library with the requested alignment.
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "Runtime/Core/Memory/MemoryMacros.h"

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
    return (label >= 0 && label < kMemLabelCount) ? kLabelNames[label] : "Custom";
}

static size_t RoundAlignment(int alignment)
{
    size_t a = size_t(((alignment - 1) | 15) + 1);
    return a;
}

void* AllocateWithLabel(size_t size, int alignment, int, int, const char*, int)
{
    size_t a = RoundAlignment(alignment);
    return std::aligned_alloc(a, (size + a - 1) / a * a ? (size + a - 1) / a * a : a);
}

void* ReallocateWithLabel(void* ptr, size_t size, int alignment, int label, int options, const char* file, int line)
{
    void* fresh = AllocateWithLabel(size, alignment, label, options, file, line);
    if (ptr && fresh)
    {
        size_t old = malloc_usable_size(ptr);
        std::memcpy(fresh, ptr, old < size ? old : size);
        std::free(ptr);
    }
    return fresh;
}

void FreeWithLabel(void* ptr, int) { std::free(ptr); }

void* NewWithLabel(size_t size, int label, bool, int alignment, const char* file, int line)
{
    return AllocateWithLabel(size, alignment, label, 0, file, line);
}

#include "Runtime/Core/Memory/MemoryManager.h"

void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::FrameMaintenance(bool) {}

MemoryManager& GetMemoryManager()
{
    static MemoryManager s_Manager;
    return s_Manager;
}
