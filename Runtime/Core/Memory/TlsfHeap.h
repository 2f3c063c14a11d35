#pragma once

#include <cstddef>

// Two-level segregated-fit heap over one caller-supplied memory range.
//
// The control structure (free-list heads per size class and the two levels of
// bitmaps) sits at the start of the range; the rest is the pool. Every
// operation is constant time apart from the copy of a moving realloc.
// Not thread-safe: the owning allocator serialises calls.
//
// Parameters on a 64-bit target: blocks are 8-byte aligned with 8 bytes of
// header overhead; 32 second-level classes; blocks below 256 bytes share the
// first first-level list (second-level index = size / 8); the largest block is
// 2^30 bytes.
namespace tlsf
{
typedef void* Heap;
typedef void (*Walker)(void* ptr, size_t size, bool used, void* user);

// Smallest and largest range tlsf::Create accepts.
size_t MinimumPoolBytes();
size_t MaximumPoolBytes();

// Builds a heap over [memory, memory + bytes); memory must be 8-byte aligned.
// A range outside the limits prints
// "tlsf_create: Pool size must be between %u and %u bytes.\n" and fails (null).
Heap Create(void* memory, size_t bytes);
void* Malloc(Heap heap, size_t size);
void Free(Heap heap, void* ptr);
// Grows in place into a free following block, shrinks in place by splitting,
// else allocates, copies and frees. A failed move leaves ptr valid (null).
void* Realloc(Heap heap, void* ptr, size_t size);
// Usable bytes of a used block (the size word in front of it, flags masked).
// The owner of the block may ask without the heap's lock (see TlsfHeap.cpp).
inline size_t BlockSize(const void* ptr) { return __atomic_load_n(&static_cast<const size_t*>(ptr)[-1], __ATOMIC_RELAXED) & ~size_t(3); }
void Walk(Heap heap, Walker walker, void* user);
// Returns the number of inconsistencies found (0 = sound).
int Check(Heap heap);
} // namespace tlsf
