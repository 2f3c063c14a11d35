#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "Runtime/Core/Memory/MemoryLabels.h"

// The labelled entry points every module allocates through. Each one goes to
// the process-wide MemoryManager, which routes by label to an allocator family.
// None of them may be called with a label that has no allocator.

// Options bit 0: the caller handles failure; a failed request returns null
// without the out-of-memory report.
enum AllocateOptions : int { kAllocateOptionNone = 0, kAllocateOptionReturnNullIfOutOfMemory = 1 };

void* AllocateWithLabel(size_t size, int alignment, int label, int options, const char* file, int line);
void* ReallocateWithLabel(void* ptr, size_t size, int alignment, int label, int options, const char* file, int line);
void FreeWithLabel(void* ptr, int label);
void* NewWithLabel(size_t size, int label, bool root, int alignment, const char* file, int line);
// The out-of-memory report of a failed request, for a caller that refuses a
// request no allocator could serve without making it.
void ReportOutOfMemoryWithLabel(size_t size, int alignment, int label, const char* file, int line);
// Ends the process after the report, for a caller that cannot go on without
// the memory (an abort: the crash handler writes its report).
[[noreturn]] void AbortAfterOutOfMemory();

// Overloads chosen for a label named by its enumerator (every macro below and
// most calls): when it is TempAlloc they serve the calling thread's temporary
// block inline, and call the routed functions above only when the block
// cannot; any other label goes straight to them. Defined in StackAllocator.h.
inline void* AllocateWithLabel(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
inline void FreeWithLabel(void* ptr, MemoryLabel label);

// Source files are empty texts in the player; line numbers are real.
#define KAVIO_MALLOC(label, size) AllocateWithLabel((size), 16, (label), kAllocateOptionNone, "", __LINE__)
#define KAVIO_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define KAVIO_MALLOC_NULL(label, size) AllocateWithLabel((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define KAVIO_REALLOC(label, ptr, size) ReallocateWithLabel((ptr), (size), 16, (label), kAllocateOptionNone, "", __LINE__)
#define KAVIO_REALLOC_ALIGNED(label, ptr, size, align) ReallocateWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define KAVIO_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Construct and destroy an object in labelled memory.
template <typename T, typename... Args>
T* KavioNew(int label, const char* file, int line, Args&&... args)
{
    void* mem = NewWithLabel(sizeof(T), label, false, alignof(T) < 16 ? 16 : int(alignof(T)), file, line);
    return mem ? new (mem) T(std::forward<Args>(args)...) : nullptr;
}
template <typename T>
void KavioDelete(T* ptr, int label)
{
    if (ptr)
    {
        ptr->~T();
        FreeWithLabel(const_cast<void*>(static_cast<const void*>(ptr)), label);
    }
}
#define KAVIO_NEW(T, label, ...) KavioNew<T>((label), "", __LINE__, ##__VA_ARGS__)
#define KAVIO_DELETE(ptr, label) KavioDelete((ptr), (label))

#include "Runtime/Core/Memory/StackAllocator.h"
