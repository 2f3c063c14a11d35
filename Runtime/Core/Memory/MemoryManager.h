#pragma once

#include <atomic>
#include <cstddef>

#include "Runtime/Core/Memory/MemoryMacros.h"

class BaseAllocator;
class DynamicHeapAllocator;
class DualThreadAllocator;
class TLSAllocator;

// The process-wide router from memory label to allocator.
//
// Before set-up (static initialisers, the process entry) and after tear-down
// every request goes to the locked fallback heap "ALLOC_FALLBACK". Set-up runs
// once, from the first ThreadInitialize on the main thread; from then on five
// allocator families (a main-thread and an other-thread heap each) and the
// per-thread temporary allocator serve the labels. Tear-down is the main
// thread's ThreadCleanup (ReleaseMemoryManager at shutdown).
//
// The manager and all its allocators live in one static region, never on a
// heap. The label table is written only during set-up and tear-down (main
// thread, no other engine thread running); lookups need no lock. Whether a
// request is thread-safe is the chosen allocator's business: the families send
// the main thread to its unlocked heap and every other thread to the locked one.
//
// Labels without an allocator of their own (86 "no label" and the custom
// labels above it) are served by the Default family and named "Custom".
class MemoryManager
{
public:
    static const int kMaxFamilies = 16;
    static const int kFamilyCount = 5;

    MemoryManager();

    void* Allocate(size_t size, int alignment, int label, int options = kAllocateOptionNone, const char* file = "", int line = 0);
    void* Reallocate(void* p, size_t size, int alignment, int label, int options = kAllocateOptionNone, const char* file = "", int line = 0);
    void Deallocate(void* p, int label);
    // Frees through the allocator that owns p (owner search).
    void Deallocate(void* p);

    BaseAllocator* GetAllocator(int label);
    BaseAllocator* GetAllocatorContainingPtr(const void* p);

    // Called by every engine thread at its start and end, and by the process
    // entry for the main thread. 0 = the default temporary block size (512 KB
    // on the main thread at set-up, 64 KB otherwise).
    void ThreadInitialize(size_t temporaryBlockSize = 0);
    void ThreadCleanup();
    // Main thread, once per frame, and once at shutdown with cleanup set:
    // frees the blocks other threads released into main-thread heaps.
    void FrameMaintenance(bool cleanup = false);

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();
    size_t GetTotalUnusedReservedMemory();

    bool IsActive() const { return m_Active.load(std::memory_order_acquire); }
    bool IsInitialized() const { return m_Initialized; }
    int GetFamilyCount() const { return m_FamilyCount; }
    DualThreadAllocator* GetFamily(int index) const { return index >= 0 && index < m_FamilyCount ? m_Families[index] : nullptr; }
    DynamicHeapAllocator* GetMainThreadAllocator(int index) const { return index >= 0 && index < m_FamilyCount ? m_MainAllocators[index] : nullptr; }
    DynamicHeapAllocator* GetOtherThreadAllocator(int index) const { return index >= 0 && index < m_FamilyCount ? m_ThreadAllocators[index] : nullptr; }
    DynamicHeapAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    TLSAllocator* GetTemporaryAllocator() const { return m_TempAllocator; }
    // "Memory overview\n\n" and one line per family, into buffer (always
    // terminated). Returns the text length.
    size_t GetMemoryOverview(char* buffer, size_t bufferSize);

    // Tests only, while not active (after tear-down): lets the next main-thread
    // ThreadInitialize run the set-up again. Every block of the destroyed
    // families must have been freed before.
    void ResetForTests();

private:
    void InitializeAllocators();
    friend void* AllocateWithLabel(size_t, int, int, int, const char*, int);
    friend void FreeWithLabel(void*, int);
    friend struct MemoryManagerEntryPoints;
    friend void ReportOutOfMemoryWithLabel(size_t, int, int, const char*, int);
    void* AllocateInline(size_t size, int alignment, int label, int options, const char* file, int line);
    void DeallocateInline(void* p, int label);
    // What follows the small-block fast half (TryAllocateSmall, TryFreeSmall)
    // of the two above: the labelled entry points run that half themselves.
    void* AllocateRouted(size_t size, int alignment, int label, int options, const char* file, int line);
    void DeallocateRouted(void* p, int label);
    // The general paths behind the fast ones of Allocate and Deallocate.
    __attribute__((noinline)) void* AllocateSlow(size_t size, int alignment, int label, int options, const char* file, int line);
    __attribute__((noinline)) void DeallocateSlow(void* p, int label);
    void ReportOutOfMemory(size_t size, int alignment, int label, int line, const char* file);

    int m_FamilyCount;
    bool m_Initialized;
    std::atomic<bool> m_Active;
    TLSAllocator* m_TempAllocator;
    DynamicHeapAllocator* m_FallbackAllocator;
    DualThreadAllocator* m_Families[kMaxFamilies];
    DynamicHeapAllocator* m_MainAllocators[kMaxFamilies];
    DynamicHeapAllocator* m_ThreadAllocators[kMaxFamilies];
    BaseAllocator* m_LabelTable[kMemLabelCount];
};

namespace memory_detail
{
// The heaps each label's small requests and frees go to, kept for the one
// manager at a fixed address rather than in it: the fast paths then find a
// label's heap with one load, without reading the manager pointer first.
// Written by the main thread only, at set-up and tear-down (like the label
// table); null while the manager is not active.
struct HeapRoutes
{
    // The main-thread heap of the family serving the label.
    DynamicHeapAllocator* mainHeap[kMemLabelCount];
    // The other-thread heap serving it (a family's, or the heap itself for
    // labels routed to one directly): other threads' small requests and
    // frees use their caches of it.
    DynamicHeapAllocator* threadHeap[kMemLabelCount];
};
inline constinit HeapRoutes g_HeapRoutes{};
// Constant-initialised (null until the first request makes the manager), so
// valid before any dynamic initialiser runs: every later request reads it
// without a guard.
extern std::atomic<MemoryManager*> g_Manager;
MemoryManager& CreateManagerOnce();
} // namespace memory_detail

inline MemoryManager& GetMemoryManager()
{
    if (MemoryManager* manager = memory_detail::g_Manager.load(std::memory_order_acquire))
        return *manager;
    return memory_detail::CreateManagerOnce();
}

// Process entry: sets up the allocator families (main thread).
void InitializeMemory();
// End of shutdown: tears them down (main thread).
void ReleaseMemoryManager();

// Memory obtained outside the manager (graphics devices), tracked by pointer.
void RegisterAllocation(const void* p, size_t size, const void* owner, const char* file, int line);
void UnregisterAllocation(const void* p);
size_t GetRegisteredAllocationTotal();
