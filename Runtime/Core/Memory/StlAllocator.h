#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"

// The allocator of the engine's standard containers and strings: every block
// is allocated and freed under the fixed label. Alignment is at least 16 (the
// platform's fundamental alignment). A failed allocation has already been
// reported by the memory manager; the container then sees null.
template <typename T, int Label = kMemSTL>
class StlAllocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    template <typename U>
    struct rebind
    {
        typedef StlAllocator<U, Label> other;
    };

    StlAllocator() noexcept {}
    template <typename U>
    StlAllocator(const StlAllocator<U, Label>&) noexcept {}

    T* allocate(size_t n)
    {
        const int alignment = alignof(T) > 16 ? int(alignof(T)) : 16;
        return static_cast<T*>(AllocateWithLabel(n * sizeof(T), alignment, Label, kAllocateOptionNone, "", __LINE__));
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, Label); }

    template <typename U>
    bool operator==(const StlAllocator<U, Label>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const StlAllocator<U, Label>&) const noexcept { return false; }
};

// Containers of the engine, one label each.
template <typename T, int Label = kMemSTL>
using EngineVector = std::vector<T, StlAllocator<T, Label>>;
typedef std::basic_string<char, std::char_traits<char>, StlAllocator<char, kMemString>> EngineString;
typedef std::basic_string<char, std::char_traits<char>, StlAllocator<char, kMemTempAlloc>> TempString;
