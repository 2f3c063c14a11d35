#pragma once

#include <array>
#include <cstddef>

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// The allocator counters of every label, for "everything the engine's life
// allocated is freed again" checks. Labels share family allocators, so equal
// snapshots mean every label's counters are back.
//
// Taken on the main thread only. Blocks of the main heap that other threads
// freed wait in a queue until the main thread's next allocation; such a block
// made before one snapshot and flushed before the next would look like memory
// given back twice. So a snapshot first settles the queue (and drops the
// queue's own storage, which a cross-thread free during the engine's life
// would otherwise add).
struct LabelCounters
{
    std::array<size_t, kMemLabelCount> bytes;
    std::array<int, kMemLabelCount> allocations;

    static LabelCounters Take()
    {
        GetMemoryManager().FrameMaintenance(true);
        LabelCounters counters;
        for (int label = 0; label < kMemLabelCount; ++label)
        {
            BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
            counters.bytes[size_t(label)] = allocator ? allocator->GetAllocatedMemorySize() : 0;
            counters.allocations[size_t(label)] = allocator ? allocator->GetNumberOfAllocations() : 0;
        }
        return counters;
    }
};
