#pragma once

#include <cstddef>

#include "Runtime/Core/Memory/MemoryMacros.h"

// The process-wide router from memory label to allocator.
// (Placeholder surface: the allocator families fill this in.)
class MemoryManager
{
public:
    // Called by every engine thread at its start and end, and by the process
    // entry for the main thread. 0 = the default temporary block size.
    void ThreadInitialize(size_t temporaryBlockSize = 0);
    void ThreadCleanup();
    // Once per frame, and once at shutdown with cleanup set.
    void FrameMaintenance(bool cleanup = false);
};

MemoryManager& GetMemoryManager();
