#pragma once

// RenderBufferManager: the pool of temporary render textures that cameras,
// shadows, image effects, grab passes and scripts take each frame. A request
// (size, depth format, colour format, flags, read/write mode, anti-aliasing)
// is answered with a free texture of the same key when one exists, else
// with a new one named "TempBuffer %d"; released textures wait for reuse,
// and one nobody took again for more than the frames kept is destroyed.
//
// Request flags: bit 0 cube map; bit 1 discard the contents on reuse (also
// stored as the texture's discardable flag); bit 2 the depth surface's extra
// creation flag (part of the key). Read/write mode: 0 the player's colour
// space (sRGB in linear rendering), 1 linear, 2 sRGB. Sizes of 0 or less
// come from the current camera's pixel rectangle (-n: its size divided by
// n).
//
// A process-wide singleton: made by the engine start-up (and on first use),
// destroyed at engine clean-up. It is the owner of the render-texture
// interface, through which layers below (the engine's start, scene loads,
// the frame routine, grab passes) reach it. The free list and
// the taken set hold instance ids and keep their room between frames, so a
// frame's requests do no general heap traffic once the pool is warm.
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Textures/TextureFormat.h"

class RenderTexture;

class RenderBufferManager
{
public:
    enum
    {
        kFlagCubeMap = 1 << 0,
        kFlagDiscardContents = 1 << 1,
        kFlagExtraDepth = 1 << 2
    };
    enum ReadWriteMode
    {
        kReadWriteDefault = 0,
        kReadWriteLinear = 1,
        kReadWriteSRGB = 2
    };

    RenderBufferManager();
    ~RenderBufferManager();

    // Null for a cube map without explicit square power-of-two sizes, for
    // derived sizes without a current camera, and for anti-aliasing that is
    // not 1, 2, 4 or 8.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, RenderTextureFormat colorFormat,
                                 uint32_t flags, int readWrite, int antiAliasing);
    // Nothing for null; "Attempting to release RenderTexture that were not
    // gotten as a temp buffer" for a texture the pool did not hand out.
    void ReleaseTempBuffer(RenderTexture* rt);
    // One frame more; free textures older than framesToKeep are destroyed
    // (0 destroys every free texture).
    void GarbageCollect(int framesToKeep);
    // Destroys every texture of the pool, taken or free.
    void Cleanup();

    int GetTempCount() const { return m_TempCount; }
    int GetFreeCount() const { return int(m_Free.size()); }
    int GetTakenCount() const { return int(m_Taken.size()); }

private:
    struct FreeEntry
    {
        int frame;
        int instanceID;
    };
    bool IsTaken(int instanceID) const;
    void Take(int instanceID);

    dynamic_array<FreeEntry> m_Free; // oldest first
    dynamic_array<int> m_Taken;      // instance ids, ascending
    int m_TempCount = 0;
    int m_FrameCounter = 0;
};

// The singleton, made on first use.
RenderBufferManager& GetRenderBufferManager();
void InitializeRenderBufferManager();
// Destroys the singleton (not its textures: unloading every object does).
void CleanupRenderBufferManager();
// The pool as the owner of RenderTextureInterface (installed by the player
// shell before the engine starts, which then makes the pool through it).
void InstallRenderBufferManagerInterface();
