#pragma once

// The process-wide start every fuzz target shares, done once before the
// first input so that each input pays only for its own work:
// - the main thread is recorded and the memory manager set up, as the
//   process entry does;
// - the engine log is discarded: no target checks it, and writing a report
//   per input would be most of a target's time;
// - every heap allocator keeps one small and one large block (the two kinds
//   of pool a heap keeps apart) for the life of the process, so that a heap
//   pool is not made, filled and released again by each input whose
//   allocations come and go (a pool is released with its last block).

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"

#include <cstdlib>

#define FUZZ_CHECK(condition) \
    do                        \
    {                         \
        if (!(condition))     \
            abort();          \
    } while (0)

inline void StartFuzzProcess()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RecordMainThreadID();
    InitializeMemory();
    SetLogDiscarded(true);
    // Reachable for the leak checker; never freed.
    static void* s_Resident[kMemLabelCount][2];
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        // The temporary and per-thread allocators keep no pools of this kind.
        if (label == kMemTempAlloc || label == kMemThread || label == kMemGfxThread)
            continue;
        s_Resident[label][0] = KAVIO_MALLOC(label, 16);
        s_Resident[label][1] = KAVIO_MALLOC(label, 4096);
    }
}
