#pragma once

// Recycled memory of the web-stream decoders.
//
// StreamBlockPool: the 131,072-byte blocks in which a stream's bytes wait for
// its decoder thread. One per process; it keeps at most kMaxFreeBlocks free
// blocks and frees any block returned beyond that. Any thread; its own lock.
//
// The LZMA decoder allocator: hands the one shared 8,388,608-byte dictionary
// to a request of exactly that size while no other decoder holds it, and
// serves every other request from the File label. Any thread.
//
// Both are made on first use (the start-up callback only makes that happen
// early) and emptied by their clean-up callback at exit, or by the state
// reset (ResetEngineStateForTests), which leaves a dictionary a decoder still
// holds to that decoder.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Threads/Mutex.h"

enum
{
    kStreamBlockSize = 0x20000, // 131,072
    kMaxFreeStreamBlocks = 4,
    kLzmaSharedDictionarySize = 0x800000 // 8,388,608
};

class StreamBlockPool
{
public:
    StreamBlockPool();
    ~StreamBlockPool();

    // A free block, or a new one; null only when memory is exhausted.
    uint8_t* Acquire();
    // Keeps the block when fewer than kMaxFreeStreamBlocks are free, else frees it.
    void Release(uint8_t* block);
    // Frees every kept block.
    void FreeAll();
    int GetFreeCount();

private:
    Mutex m_Lock;
    uint8_t* m_Free[kMaxFreeStreamBlocks];
    int m_FreeCount;
};

StreamBlockPool& GetStreamBlockPool();

// ISzAlloc-shaped functions for the LZMA decoder (the first argument is the
// allocator record and is ignored).
void* LzmaDecoderAlloc(void* allocator, size_t size);
void LzmaDecoderFree(void* allocator, void* address);
// Frees the shared dictionary when no decoder holds it (clean-up, tests).
void FreeLzmaSharedDictionary();
bool IsLzmaSharedDictionaryInUse();

// The start-up pair of the web-stream memory: makes the pool and the shared
// dictionary record early; frees every kept block and the dictionary at exit.
void StartupWebStreamMemory();
void CleanupWebStreamMemory();
