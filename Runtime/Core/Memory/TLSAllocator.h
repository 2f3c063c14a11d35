#pragma once

#include <atomic>
#include <mutex>

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"

// The allocator of label TempAlloc: each thread's requests go to that thread's
// own StackAllocator, found through a thread-local slot
// (temp_memory::t_ThreadAllocator, with the state of its block in
// temp_memory::t_ThreadBlock; declared with the StackAllocator so that the
// labelled entry points can reach them inline). A thread without one
// (it never called MemoryManager::ThreadInitialize) gets null, and the memory
// manager serves it from the Default family instead.
//
// One instance per process (the thread-local slot is process-wide).
// The table of registered stack allocators holds 128 entries; only it limits
// the statistics, not the number of threads served. Table writes and the
// statistics sums take a small lock of their own.
class TLSAllocator final : public BaseAllocator
{
public:
    static const int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* p, size_t size, int alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) override;
    bool IsAssigned() const override;
    size_t GetAllocatedMemorySize() const override;
    int GetNumberOfAllocations() const override;
    size_t GetAllocatorSizeTotalUsed() const override;
    size_t GetReservedSizeTotal() const override;
    size_t GetPtrSize(const void* p) const override;
    void ThreadInitialize(BaseAllocator* allocator) override;
    void ThreadCleanup() override;

    // The calling thread's stack allocator, or null.
    StackAllocator* GetCurrentAllocator() const { return temp_memory::t_ThreadAllocator; }
    // True when p lies in the block of a stack allocator of another
    // registered thread: such memory must be freed by its own thread.
    bool IsInOtherThreadBlock(const void* p) const;

private:
    StackAllocator* m_ThreadTempAllocators[kMaxThreads];
    mutable std::mutex m_TableLock;
};

inline void* TLSAllocator::Allocate(size_t size, int alignment)
{
    if (alignment <= 16)
        if (void* p = temp_memory::t_ThreadBlock->TryAllocate(size))
            return p;
    StackAllocator* s = temp_memory::t_ThreadAllocator;
    return s ? s->Allocate(size, alignment) : nullptr;
}

inline bool TLSAllocator::TryDeallocate(void* p)
{
    if (temp_memory::t_ThreadBlock->TryFreeTop(p))
        return true;
    StackAllocator* s = temp_memory::t_ThreadAllocator;
    if (!s || !p || !(s->IsTop(p) || s->Contains(p)))
        return false;
    s->Deallocate(p);
    return true;
}

inline bool TLSAllocator::Contains(const void* p)
{
    StackAllocator* s = temp_memory::t_ThreadAllocator;
    return s && p && (s->IsTop(p) || s->Contains(p));
}
