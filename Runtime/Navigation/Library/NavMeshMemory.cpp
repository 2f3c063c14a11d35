#include "Runtime/Navigation/Library/NavMeshMemory.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

// Alignment 4 was the pointer size of the 32-bit design; the library's
// records hold pointers, so blocks are aligned for them here.
static const int kNavAlignment = alignof(void*);

void* NavAllocate(size_t size)
{
    return AllocateWithLabel(size, kNavAlignment, kMemNavigation, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

void* NavReallocate(void* block, size_t size)
{
    return ReallocateWithLabel(block, size, kNavAlignment, kMemNavigation, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

void NavFree(void* block)
{
    FreeWithLabel(block, kMemNavigation);
}
