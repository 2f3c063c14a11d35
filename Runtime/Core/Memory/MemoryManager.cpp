#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"

using memory_detail::g_HeapRoutes;

// Notes on the routing.
//
// Alignment: every request is raised to at least 16 bytes, the fundamental
// alignment of x86_64 (what malloc and operator new guarantee); 4 bytes, enough
// for a 32-bit target, would break SSE loads and long double members.
//
// Frees: the label's allocator is asked first (TryDeallocate: one search); a
// free under the wrong label still reaches the owner through the owner search.
// A pointer nobody owns came from the run-time library's heap before the
// manager took over and goes back there, except temporary memory of another
// thread, which only its own thread may release.

namespace
{
const size_t MB = 1024 * 1024;

struct FamilyDescription
{
    const char* wrapperName;
    const char* mainName;
    size_t mainBlockSize;
    const char* threadName;
    size_t threadBlockSize;
    size_t smallPoolLimit;
};

const FamilyDescription kFamilies[MemoryManager::kFamilyCount] = {
    {"ALLOC_DEFAULT", "ALLOC_DEFAULT_MAIN", 4 * MB, "ALLOC_DEFAULT_THREAD", 1 * MB, 1024},
    {"ALLOC_GFX", "ALLOC_GFX_MAIN", 4 * MB, "ALLOC_GFX_THREAD", 1 * MB, 0},
    {"ALLOC_CACHEOBJECTS", "ALLOC_CACHEOBJECTS_MAIN", 8 * MB, "ALLOC_CACHEOBJECTS_THREAD", 2 * MB, 0},
    {"ALLOC_TYPETREE", "ALLOC_TYPETREE_MAIN", 4 * MB, "ALLOC_TYPETREE_THREAD", 1 * MB, 0},
    {"ALLOC_PROFILER", "ALLOC_PROFILER_MAIN", 4 * MB, "ALLOC_PROFILER_THREAD", 4 * MB, 0},
};

// The static region: the manager and every allocator it creates, placed once
// and never freed.
template <typename T>
struct Slot
{
    alignas(T) unsigned char bytes[sizeof(T)];
    T* get() { return reinterpret_cast<T*>(bytes); }
};

struct StaticRegion
{
    Slot<MemoryManager> manager;
    Slot<DynamicHeapAllocator> fallback;
    Slot<TLSAllocator> temp;
    Slot<DynamicHeapAllocator> mainHeaps[MemoryManager::kFamilyCount];
    Slot<DynamicHeapAllocator> threadHeaps[MemoryManager::kFamilyCount];
    Slot<DualThreadAllocator> wrappers[MemoryManager::kFamilyCount];
};
StaticRegion s_Region;
bool s_TempConstructed = false;

// The label constants table, filled on first use of the manager.
int s_LabelConstants[kMemLabelCount];

inline int RaiseAlignment(int alignment)
{
    // At least 16 and a power of two (at most 2^30: nothing larger is real).
    unsigned a = unsigned(alignment) <= 16u ? 16u : unsigned(alignment);
    if (a > (1u << 30))
        a = 1u << 30;
    if (a & (a - 1))
        a = 1u << (32 - __builtin_clz(a));
    return int(a);
}

MemoryManager* CreateManager()
{
    for (int i = 0; i < kMemLabelCount; ++i)
        s_LabelConstants[i] = i;
    return new (s_Region.manager.get()) MemoryManager();
}
} // namespace

std::atomic<MemoryManager*> memory_detail::g_Manager{nullptr};

__attribute__((noinline)) MemoryManager& memory_detail::CreateManagerOnce()
{
    static MemoryManager* s_Manager = CreateManager();
    g_Manager.store(s_Manager, std::memory_order_release);
    return *s_Manager;
}

MemoryManager::MemoryManager() : m_FamilyCount(0), m_Initialized(false), m_Active(false), m_TempAllocator(nullptr)
{
    m_FallbackAllocator = new (s_Region.fallback.get()) DynamicHeapAllocator(1 * MB, 0, true, "ALLOC_FALLBACK");
    for (int i = 0; i < kMaxFamilies; ++i)
    {
        m_Families[i] = nullptr;
        m_MainAllocators[i] = nullptr;
        m_ThreadAllocators[i] = nullptr;
    }
    for (int i = 0; i < kMemLabelCount; ++i)
        m_LabelTable[i] = m_FallbackAllocator;
}

void MemoryManager::InitializeAllocators()
{
    if (!s_TempConstructed)
    {
        new (s_Region.temp.get()) TLSAllocator("ALLOC_TEMP_THREAD");
        s_TempConstructed = true;
    }
    m_TempAllocator = s_Region.temp.get();
    for (int i = 0; i < kFamilyCount; ++i)
    {
        const FamilyDescription& f = kFamilies[i];
        m_MainAllocators[i] = new (s_Region.mainHeaps[i].get()) DynamicHeapAllocator(f.mainBlockSize, f.smallPoolLimit, false, f.mainName);
        m_ThreadAllocators[i] = new (s_Region.threadHeaps[i].get()) DynamicHeapAllocator(f.threadBlockSize, f.smallPoolLimit, true, f.threadName);
        m_ThreadAllocators[i]->EnableThreadCaches(i);
        m_Families[i] = new (s_Region.wrappers[i].get()) DualThreadAllocator(f.wrapperName, m_MainAllocators[i], m_ThreadAllocators[i]);
        m_FamilyCount++;
        if (i == 0)
        {
            for (int label = 0; label < kMemLabelCount; ++label)
                m_LabelTable[label] = m_Families[0];
            m_LabelTable[kMemStaticString] = m_FallbackAllocator;
            m_LabelTable[kMemTempAlloc] = m_TempAllocator;
        }
    }
    m_LabelTable[kMemThread] = m_ThreadAllocators[0];
    const int gfx[] = {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture};
    for (int label : gfx)
        m_LabelTable[label] = m_Families[1];
    m_LabelTable[kMemTextureCache] = m_Families[2];
    m_LabelTable[kMemSerialization] = m_Families[2];
    m_LabelTable[kMemFile] = m_Families[2];
    m_LabelTable[kMemGfxThread] = m_ThreadAllocators[1];
    m_LabelTable[kMemProfiler] = m_Families[4];
    m_LabelTable[kMemMemoryProfiler] = m_Families[4];
    m_LabelTable[kMemMemoryProfilerString] = m_Families[4];
    m_LabelTable[kMemTypeTree] = m_Families[3];
    m_Initialized = true;
    m_Active.store(true, std::memory_order_release);
    for (int label = 0; label < kMemLabelCount; ++label)
        for (int i = 0; i < m_FamilyCount; ++i)
        {
            if (m_LabelTable[label] == m_Families[i])
            {
                g_HeapRoutes.mainHeap[label] = m_MainAllocators[i];
                g_HeapRoutes.threadHeap[label] = m_ThreadAllocators[i];
            }
            if (m_LabelTable[label] == m_ThreadAllocators[i])
                g_HeapRoutes.threadHeap[label] = m_ThreadAllocators[i];
        }
}

BaseAllocator* MemoryManager::GetAllocator(int label)
{
    if (label >= 0 && label < kMemLabelCount)
        return m_LabelTable[label];
    // No allocator of its own (86 and custom labels): served as Default.
    return m_LabelTable[kMemDefault];
}

__attribute__((always_inline)) inline void* MemoryManager::AllocateInline(size_t size, int alignment, int label, int options,
                                                                          const char* file, int line)
{
    // A small request of a family label: the calling thread's cache
    // (DynamicHeapAllocator.h), unless blocks other threads freed into the
    // main heap wait to be flushed first (Allocate of the family does that).
    if (void* p = TryAllocateSmall(size, alignment, label))
        return p;
    return AllocateRouted(size, alignment, label, options, file, line);
}

__attribute__((always_inline)) inline void* MemoryManager::AllocateRouted(size_t size, int alignment, int label, int options,
                                                                          const char* file, int line)
{
    if (alignment <= 16 && IsActive())
    {
        if (label == kMemTempAlloc)
        {
            if (void* p = m_TempAllocator->Allocate(size, 16))
                return p;
            // A thread without temporary memory: served as Default.
            return AllocateSlow(size, alignment, kMemDefault, options, file, line);
        }
        // Another thread's small request: its cache of the label's
        // other-thread heap.
        DynamicHeapAllocator* threadHeap = unsigned(label) < unsigned(kMemLabelCount) ? g_HeapRoutes.threadHeap[label] : nullptr;
        if (threadHeap && size <= DynamicHeapAllocator::kMaxCachedRequest && !CurrentThreadIsMainThread())
            if (void* p = threadHeap->AllocateFromThreadCache(size))
                return p;
    }
    return AllocateSlow(size, alignment, label, options, file, line);
}

void* MemoryManager::Allocate(size_t size, int alignment, int label, int options, const char* file, int line)
{
    return AllocateInline(size, alignment, label, options, file, line);
}

void* MemoryManager::AllocateSlow(size_t size, int alignment, int label, int options, const char* file, int line)
{
    alignment = RaiseAlignment(alignment);
    if (!IsActive())
        return m_FallbackAllocator->Allocate(size, alignment);
    if (label == kMemTempAlloc)
    {
        if (void* p = m_TempAllocator->Allocate(size, alignment))
            return p;
        label = kMemDefault;
    }
    void* p = GetAllocator(label)->Allocate(size, alignment);
    if (!p && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, alignment, label, line, file);
    return p;
}

void* MemoryManager::Reallocate(void* p, size_t size, int alignment, int label, int options, const char* file, int line)
{
    if (!p)
        return Allocate(size, alignment, label, options, file, line);
    alignment = RaiseAlignment(alignment);
    if (!IsActive())
    {
        if (m_FallbackAllocator->Contains(p))
            return m_FallbackAllocator->Reallocate(p, size, alignment);
        // A block of a torn-down family or of the run-time library: move it.
    }
    else if (label == kMemTempAlloc)
    {
        if (void* fresh = m_TempAllocator->Reallocate(p, size, alignment))
            return fresh;
        label = kMemDefault;
    }
    else
    {
        BaseAllocator* allocator = GetAllocator(label);
        if (allocator->Contains(p))
        {
            void* fresh = allocator->Reallocate(p, size, alignment);
            if (!fresh && !(options & kAllocateOptionReturnNullIfOutOfMemory))
                ReportOutOfMemory(size, alignment, label, line, file);
            return fresh;
        }
    }

    // Made under another label or by another allocator: move it.
    BaseAllocator* owner = GetAllocatorContainingPtr(p);
    size_t oldSize;
    if (owner)
        oldSize = owner->GetPtrSize(p);
    else if (!IsActive() || (m_TempAllocator && m_TempAllocator->IsInOtherThreadBlock(p)))
    {
        ErrorString("Reallocating memory that no allocator of this thread owns");
        return nullptr;
    }
    else
        oldSize = GetSystemAllocationSize(p);
    void* fresh = Allocate(size, alignment, label, options, file, line);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    if (owner)
        owner->Deallocate(p);
    else
        std::free(p);
    return fresh;
}

__attribute__((always_inline)) inline void MemoryManager::DeallocateInline(void* p, int label)
{
    if (!p || TryFreeSmall(p, label))
        return;
    DeallocateRouted(p, label);
}

__attribute__((always_inline)) inline void MemoryManager::DeallocateRouted(void* p, int label)
{
    if (IsActive())
    {
        if (label == kMemTempAlloc)
        {
            if (m_TempAllocator->TryDeallocate(p))
                return;
            Deallocate(p);
            return;
        }
        // The main thread's free of a block of the label's family main
        // heap, without the family's dispatch.
        if (unsigned(label) < unsigned(kMemLabelCount))
        {
            if (CurrentThreadIsMainThread())
            {
                if (DynamicHeapAllocator* mainHeap = g_HeapRoutes.mainHeap[label])
                    if (mainHeap->TryDeallocateOwn(p))
                        return;
            }
            else
            {
                // A block of the label's family main heap: queued for the
                // main thread at once (the family's own free would do the
                // same after more searching).
                DynamicHeapAllocator* mainHeap = g_HeapRoutes.mainHeap[label];
                if (mainHeap && mainHeap->QueryMembership(p) == DynamicHeapAllocator::kInPool && !StackAllocator::IsOverflowUserPointer(p))
                {
                    mainHeap->PushRemoteFree(p);
                    return;
                }
                if (DynamicHeapAllocator* threadHeap = g_HeapRoutes.threadHeap[label])
                    if (threadHeap->DeallocateToThreadCache(p))
                        return;
            }
        }
    }
    DeallocateSlow(p, label);
}

void MemoryManager::Deallocate(void* p, int label)
{
    DeallocateInline(p, label);
}

void MemoryManager::DeallocateSlow(void* p, int label)
{
    if (IsActive())
    {
        if (label == kMemTempAlloc)
        {
            if (m_TempAllocator->TryDeallocate(p))
                return;
        }
        else if (GetAllocator(label)->TryDeallocate(p))
            return;
    }
    Deallocate(p);
}

void MemoryManager::Deallocate(void* p)
{
    if (!p)
        return;
    if (BaseAllocator* owner = GetAllocatorContainingPtr(p))
    {
        if (owner != m_TempAllocator && IsActive() && StackAllocator::IsOverflowUserPointer(p))
        {
            // Another thread's temporary block that overflowed into a heap:
            // the heap holds it under a different address, and only the
            // owning thread may release it.
            ErrorString("Temporary memory was freed by a thread that did not allocate it");
            return;
        }
        owner->Deallocate(p);
        return;
    }
    if (!IsActive())
        return; // a block of a torn-down family: nothing left to free
    if (m_TempAllocator && m_TempAllocator->IsInOtherThreadBlock(p))
    {
        // Another thread's temporary memory: only that thread may release it,
        // and it must never reach the run-time library's heap.
        ErrorString("Temporary memory was freed by a thread that did not allocate it");
        return;
    }
    std::free(p);
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* p)
{
    if (IsActive())
    {
        if (m_TempAllocator && m_TempAllocator->Contains(p))
            return m_TempAllocator;
        for (int i = 0; i < m_FamilyCount; ++i)
            if (m_Families[i]->IsAssigned() && m_Families[i]->Contains(p))
                return m_Families[i];
    }
    if (m_FallbackAllocator->Contains(p))
        return m_FallbackAllocator;
    return nullptr;
}

void MemoryManager::ThreadInitialize(size_t temporaryBlockSize)
{
    size_t blockSize = 64 * 1024;
    if (CurrentThreadIsMainThread() && !m_Initialized)
    {
        InitializeAllocators();
        blockSize = 512 * 1024;
    }
    if (temporaryBlockSize)
        blockSize = temporaryBlockSize;
    if (!IsActive() || m_TempAllocator->GetCurrentAllocator())
        return; // no temporary memory before set-up; a second call keeps the first
    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    StackAllocator* stack = memory ? new (memory) StackAllocator(blockSize, "ALLOC_TEMP_THREAD") : nullptr;
    m_TempAllocator->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_FamilyCount; ++i)
        m_Families[i]->ThreadCleanup();
    if (!IsActive())
        return;
    if (!CurrentThreadIsMainThread())
    {
        m_TempAllocator->ThreadCleanup();
        // The thread's cached heap blocks go back to their heaps.
        DynamicHeapAllocator::ReleaseThreadCaches();
        return;
    }
    // The fast paths stop routing to the heaps before they go.
    g_HeapRoutes = memory_detail::HeapRoutes();
    m_TempAllocator->ThreadCleanup();
    m_Active.store(false, std::memory_order_release);
    m_TempAllocator = nullptr;
    for (int i = m_FamilyCount - 1; i >= 0; --i)
    {
        // The wrapper first: its last flush frees through the main heap.
        m_Families[i]->~DualThreadAllocator();
        m_MainAllocators[i]->~DynamicHeapAllocator();
        m_ThreadAllocators[i]->~DynamicHeapAllocator();
        m_MainAllocators[i] = nullptr;
        m_Families[i] = nullptr;
        m_ThreadAllocators[i] = nullptr;
    }
    m_FamilyCount = 0;
    for (int i = 0; i < kMemLabelCount; ++i)
        m_LabelTable[i] = m_FallbackAllocator;
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    if (!IsActive())
        return;
    m_TempAllocator->FrameMaintenance(cleanup);
    for (int i = 0; i < m_FamilyCount; ++i)
        m_Families[i]->FrameMaintenance(cleanup);
}

size_t MemoryManager::GetTotalAllocatedMemory()
{
    size_t sum = m_TempAllocator ? m_TempAllocator->GetAllocatedMemorySize() : 0;
    for (int i = 0; i < m_FamilyCount; ++i)
        sum += m_Families[i]->GetAllocatedMemorySize();
    return sum;
}

size_t MemoryManager::GetTotalReservedMemory()
{
    size_t sum = m_TempAllocator ? m_TempAllocator->GetReservedSizeTotal() : 0;
    for (int i = 0; i < m_FamilyCount; ++i)
        sum += m_Families[i]->GetReservedSizeTotal();
    return sum;
}

size_t MemoryManager::GetTotalUnusedReservedMemory()
{
    return GetTotalReservedMemory() - GetTotalAllocatedMemory();
}

size_t MemoryManager::GetMemoryOverview(char* buffer, size_t bufferSize)
{
    if (!buffer || bufferSize == 0)
        return 0;
    size_t used = size_t(snprintf(buffer, bufferSize, "Memory overview\n\n"));
    for (int i = 0; i < m_FamilyCount && used < bufferSize; ++i)
    {
        DualThreadAllocator* f = m_Families[i];
        used += size_t(snprintf(buffer + used, bufferSize - used, "\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", f->GetName(),
                                f->GetAllocatedMemorySize(), f->GetPeakAllocatedMemorySize(), f->GetReservedSizeTotal()));
    }
    return used < bufferSize ? used : bufferSize - 1;
}

void MemoryManager::ReportOutOfMemory(size_t size, int alignment, int label, int line, const char* file)
{
    // A fixed buffer: the report must not need the memory that just ran out.
    char text[2048];
    size_t n = size_t(snprintf(text, sizeof(text),
                               "Could not allocate memory: System out of memory!\n"
                               "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n"
                               "Allocation happend at: Line:%d in %s\n",
                               size, alignment, GetMemoryLabelName(label), line, file ? file : ""));
    if (n < sizeof(text))
        GetMemoryOverview(text + n, sizeof(text) - n);
    PrintToLog("%s", text);
    LogMessage(text, 0, "", 909, kModeSevereErrorOutOfMemory, 0, 0);
}

void MemoryManager::ResetForTests()
{
    if (IsActive())
        return;
    m_Initialized = false;
}

void InitializeMemory() { GetMemoryManager().ThreadInitialize(0); }

void ReleaseMemoryManager() { GetMemoryManager().ThreadCleanup(); }

// The labelled entry points.

// The general paths behind the entry points' fast ones, with the same
// arguments: reached by a jump, so the fast paths need no stack frame. The
// entry points have tried the small-block half already, so these go on from
// after it.
struct MemoryManagerEntryPoints
{
    __attribute__((noinline)) static void* Allocate(size_t size, int alignment, int label, int options, const char* file, int line)
    {
        return GetMemoryManager().AllocateRouted(size, alignment, label, options, file, line);
    }
    __attribute__((noinline)) static void Free(void* ptr, int label) { GetMemoryManager().DeallocateRouted(ptr, label); }
    // Another thread's free: its cache of the label's other-thread heap
    // first (TryFreeSmall's other half).
    __attribute__((noinline)) static void FreeOnOtherThread(void* ptr, int label)
    {
        if (DynamicHeapAllocator* heap = g_HeapRoutes.threadHeap[label])
            if (heap->DeallocateToExistingThreadCache(ptr))
                return;
        Free(ptr, label);
    }
};

void* AllocateWithLabel(size_t size, int alignment, int label, int options, const char* file, int line)
{
    if (void* p = TryAllocateSmall(size, alignment, label))
        return p;
    return MemoryManagerEntryPoints::Allocate(size, alignment, label, options, file, line);
}

void* ReallocateWithLabel(void* ptr, size_t size, int alignment, int label, int options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}

void FreeWithLabel(void* ptr, int label)
{
    if (!ptr)
        return;
    // TryFreeSmall with its other-thread half (which calls out) behind a
    // jump: the main thread's half calls nothing, so this entry needs no
    // stack frame.
    const int main = memory_fast_path::Routed(label) ? memory_fast_path::MainThreadAnswer() : -1;
    if (main > 0)
    {
        if (DynamicHeapAllocator* heap = g_HeapRoutes.mainHeap[label])
            if (heap->TryDeallocateCached(ptr))
                return;
    }
    else if (main == 0)
        return MemoryManagerEntryPoints::FreeOnOtherThread(ptr, label);
    MemoryManagerEntryPoints::Free(ptr, label);
}

void ReportOutOfMemoryWithLabel(size_t size, int alignment, int label, const char* file, int line)
{
    GetMemoryManager().ReportOutOfMemory(size, alignment, label, line, file);
}

void AbortAfterOutOfMemory()
{
    std::abort();
}

void* NewWithLabel(size_t size, int label, bool root, int alignment, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}
