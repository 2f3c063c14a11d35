// This binary always links the global operator new/delete routing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

namespace
{
// Exercises the global new and delete operators in their plain, array, sized, aligned and nothrow
// forms, and checks that they are served by the main thread's heap of family 0. The first test
// snapshots that heap's byte and allocation counters, and comparing them again at the end catches
// any block that a delete failed to return. The second covers a request too large to satisfy.
struct alignas(64) Wide
{
    float v[16];
};
} // namespace

TEST(GlobalNewDelete, RoutesThroughTheDefaultFamily)
{
    EnsureMemoryManagerActive();
    MemoryManager& mm = GetMemoryManager();
    DynamicHeapAllocator* heap = mm.GetMainThreadAllocator(0);
    size_t before = heap->GetAllocatedMemorySize();
    int countBefore = heap->GetNumberOfAllocations();

    int* one = new int(5);
    EXPECT_EQ(heap->GetNumberOfAllocations(), countBefore + 1);
    // The lookup reports the family as owner, although the counters are read from its main-thread
    // heap.
    EXPECT_EQ(mm.GetAllocatorContainingPtr(one), static_cast<BaseAllocator*>(mm.GetFamily(0)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 16, 0u);
    delete one;

    // new of 0 bytes: a distinct block of 4.
    void* z1 = ::operator new(0);
    // z1 must still be live here, otherwise the heap could hand out the same address again.
    void* z2 = ::operator new(0);
    EXPECT_NE(z1, z2);
    EXPECT_EQ(heap->GetPtrSize(z1), 4u);
    ::operator delete(z1);
    ::operator delete(z2);
    void* zn = ::operator new(0, std::nothrow); // passed through as 0
    EXPECT_EQ(heap->GetPtrSize(zn), 0u);
    ::operator delete(zn, std::nothrow);

    // Every size a multiple of 16 bytes aligned; sized and array forms.
    for (size_t size : {1, 3, 8, 15, 17, 24, 100, 1000, 5000})
    {
        char* p = new char[size];
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
        delete[] p;
        void* s = ::operator new(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 16, 0u) << size;
        ::operator delete(s, size);
    }

    // Aligned forms.
    Wide* w = new Wide();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 64, 0u);
    delete w;
    Wide* wa = new Wide[3];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wa) % 64, 0u);
    delete[] wa;
    // Ten bytes is no multiple of 256, so the alignment has to come from the align_val_t argument.
    void* a256 = ::operator new(10, std::align_val_t(256));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a256) % 256, 0u);
    ::operator delete(a256, 10, std::align_val_t(256));
    void* an = ::operator new[](10, std::align_val_t(32), std::nothrow);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(an) % 32, 0u);
    ::operator delete[](an, std::align_val_t(32), std::nothrow);

    // Standard containers too.
    {
        // Fifty characters exceed the usual small-string buffers, so the strings need heap blocks
        // of their own. The enclosing scope destroys v before the counters are compared.
        std::vector<std::string> v;
        for (int i = 0; i < 100; ++i)
            v.push_back(std::string(50, char('a' + i % 26)));
        EXPECT_GT(heap->GetNumberOfAllocations(), countBefore);
    }
    EXPECT_EQ(heap->GetAllocatedMemorySize(), before);
    EXPECT_EQ(heap->GetNumberOfAllocations(), countBefore);

    // Memory from the run-time library that reaches delete goes back to it.
    void* fromC = malloc(24);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
    ::operator delete(fromC);
#pragma GCC diagnostic pop
}

TEST(GlobalNewDelete, FailureThrowsAfterTheReportAndNoThrowReturnsNull)
{
    EnsureMemoryManagerActive();
    // 2^60 bytes; the shift needs a 64-bit size_t.
    size_t huge = size_t(1) << 60;
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    // The delete runs only if new unexpectedly returns.
    EXPECT_THROW({ void* p = ::operator new(huge); ::operator delete(p); }, std::bad_alloc);
}
