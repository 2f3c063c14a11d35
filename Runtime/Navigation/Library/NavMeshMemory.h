#pragma once

#include <cstddef>

// The library's three allocation functions: the memory manager with the
// "Navigation" label, aligned for pointers. A failed request returns null (the
// library reports out of memory); NavReallocate keeps the old block then.
void* NavAllocate(size_t size);
void* NavReallocate(void* block, size_t size);
void NavFree(void* block);
