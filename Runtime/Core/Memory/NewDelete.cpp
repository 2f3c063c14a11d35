// The global operator new and delete, routed through the memory manager under
// label NewDelete. Linked into a program only when the build option
// KAVIO_OVERRIDE_NEW is on (release builds, the dedicated test binary); left
// out where a sanitizer or valgrind must see plain malloc.
//
// Every form returns memory aligned to at least 16 bytes (the x86_64
// fundamental alignment); the aligned forms honour larger alignments. The
// throwing forms throw std::bad_alloc after the out-of-memory report, as the
// language requires of them; the no-throw forms return null.

#include <cstddef>
#include <new>

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
inline void* NewBlock(size_t size, size_t alignment, const char* file, bool nothrow)
{
    // The main thread's small request: straight from its heap's cache.
    if (alignment <= 16)
        if (void* p = TryAllocateSmall(size, 16, kMemNewDelete))
            return p;
    // An alignment beyond 2^30 cannot be served: a failed request.
    int align = alignment < 16 ? 16 : int(alignment);
    void* p = alignment <= (size_t(1) << 30) ? GetMemoryManager().Allocate(size, align, kMemNewDelete, kAllocateOptionNone, file, 0) : nullptr;
    if (!p && !nothrow)
        throw std::bad_alloc();
    return p;
}

inline void FreeBlock(void* p)
{
    if (p && TryFreeSmall(p, kMemNewDelete))
        return;
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
} // namespace

// A request of 0 bytes gets a distinct block of 4.
void* operator new(size_t size) { return NewBlock(size ? size : 4, 16, "Overloaded New", false); }
void* operator new[](size_t size) { return NewBlock(size ? size : 4, 16, "Overloaded New[]", false); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewBlock(size, 16, "Overloaded New", true); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewBlock(size, 16, "Overloaded New[]", true); }

void* operator new(size_t size, std::align_val_t a) { return NewBlock(size ? size : 4, size_t(a), "Overloaded New", false); }
void* operator new[](size_t size, std::align_val_t a) { return NewBlock(size ? size : 4, size_t(a), "Overloaded New[]", false); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return NewBlock(size, size_t(a), "Overloaded New", true); }
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return NewBlock(size, size_t(a), "Overloaded New[]", true); }

void operator delete(void* p) noexcept { FreeBlock(p); }
void operator delete[](void* p) noexcept { FreeBlock(p); }
void operator delete(void* p, size_t) noexcept { FreeBlock(p); }
void operator delete[](void* p, size_t) noexcept { FreeBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { FreeBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { FreeBlock(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeBlock(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeBlock(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { FreeBlock(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { FreeBlock(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeBlock(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeBlock(p); }
