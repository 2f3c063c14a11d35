#pragma once

// What several player tests share.

#include <array>
#include <utility>

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// (bytes, allocations) of the allocator of every memory label. Taking them
// allocates nothing: where operator new is routed through the memory manager
// (builds without sanitizers) the snapshot's own storage would count.
typedef std::array<std::pair<size_t, int>, kMemLabelCount> LabelCounters;
inline LabelCounters TakeLabelCounters()
{
    LabelCounters counters;
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
        counters[size_t(label)] = {allocator->GetAllocatedMemorySize(), allocator->GetNumberOfAllocations()};
    }
    return counters;
}
