/*
 * Serves each request from one of two heaps, chosen by whether the caller is the main thread, and
 * turns to the other heap when a pointer is not in the caller's own. A main-heap block freed by
 * another thread goes through DelayedFreeList, which stores nothing itself but forwards to the
 * main heap's queue. The main thread empties that queue when it allocates with frees pending, at
 * frame maintenance and at its cleanup; destruction empties it too. Statistics add up both heaps.
 */
#include "Runtime/Core/Memory/DualThreadAllocator.h"

#include <cstring>

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Utilities/MainThread.h"

DelayedFreeList::DelayedFreeList(DynamicHeapAllocator* mainAllocator) : m_MainAllocator(mainAllocator) {}

void DelayedFreeList::Add(void* p) { m_MainAllocator->PushRemoteFree(p); }

void DelayedFreeList::Flush() { m_MainAllocator->FlushRemoteFrees(); }

bool DelayedFreeList::IsPending() const { return m_MainAllocator->HasRemoteFrees(); }

size_t DelayedFreeList::GetCount() const { return m_MainAllocator->GetRemoteFreeCount(); }

DualThreadAllocator::DualThreadAllocator(const char* name, DynamicHeapAllocator* mainAllocator, DynamicHeapAllocator* threadAllocator)
    : BaseAllocator(name), m_MainAllocator(mainAllocator), m_ThreadAllocator(threadAllocator),
      m_DelayedFree(mainAllocator)
{
    // The queue's storage is allocated by whichever thread pushes first, so it must come from the
    // locked heap, not the main one.
    if (threadAllocator)
        mainAllocator->SetQueueStorageHeap(threadAllocator);
}

// The heaps are not owned here, and the main heap must still exist for this flush.
DualThreadAllocator::~DualThreadAllocator() { m_DelayedFree.Flush(); }

DynamicHeapAllocator* DualThreadAllocator::OwnAllocator() const
{
    return CurrentThreadIsMainThread() ? m_MainAllocator : m_ThreadAllocator;
}

void* DualThreadAllocator::Allocate(size_t size, int alignment)
{
    if (CurrentThreadIsMainThread())
    {
        // Flushed before allocating, so the request below can reuse the memory just freed.
        if (m_DelayedFree.IsPending())
            m_DelayedFree.Flush();
        return m_MainAllocator->Allocate(size, alignment);
    }
    return m_ThreadAllocator->Allocate(size, alignment);
}

void* DualThreadAllocator::Reallocate(void* p, size_t size, int alignment)
{
    DynamicHeapAllocator* own = OwnAllocator();
    if (own->Contains(p))
        return own->Reallocate(p, size, alignment);
    // Both heaps share the header layout, so either can read the size.
    size_t oldSize = own->GetPtrSize(p);
    void* fresh = own->Allocate(size, alignment);
    // The old block is untouched and still the caller's.
    if (!fresh)
        return nullptr;
    // Growing from 100 to 160 bytes copies 100; shrinking from 160 to 40 copies 40.
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    // Goes through the family, so a main-heap block moved by another thread is queued rather than
    // freed here.
    Deallocate(p);
    return fresh;
}

void DualThreadAllocator::Deallocate(void* p)
{
    // Null also gets here as false; the heap's Deallocate then ignores it.
    if (!TryDeallocate(p))
    {
        // Not in the other heap either: let the own heap report it.
        OwnAllocator()->Deallocate(p);
    }
}

// True means freed or queued. A queued block stays in the main heap's counters until the flush.
bool DualThreadAllocator::TryDeallocate(void* p)
{
    if (!p)
        return false;
    bool mainThread = CurrentThreadIsMainThread();
    // Another thread's free of a block of the main heap's pools: queued
    // without searching either heap under its lock (the pool table answers).
    if (!mainThread && m_MainAllocator->QueryMembership(p) == DynamicHeapAllocator::kInPool)
    {
        // Lying inside a pool does not prove that the pool handed the block out.
        if (StackAllocator::IsOverflowUserPointer(p))
            return false;
        m_DelayedFree.Add(p);
        return true;
    }
    DynamicHeapAllocator* own = mainThread ? m_MainAllocator : m_ThreadAllocator;
    if (own->TryDeallocate(p))
        return true;
    // The main thread can free into the other heap directly, because that heap takes its own lock.
    if (mainThread)
        return m_ThreadAllocator->TryDeallocate(p);
    // Queued only when it is a block the main heap handed out (not the main
    // thread's overflowed temporary block, which must not be freed here).
    if (!m_MainAllocator->Contains(p) || StackAllocator::IsOverflowUserPointer(p))
        return false;
    m_DelayedFree.Add(p);
    return true;
}

bool DualThreadAllocator::Contains(const void* p)
{
    DynamicHeapAllocator* own = OwnAllocator();
    if (own->Contains(p))
        return true;
    // The main heap locks this search when another thread makes it, though its own thread searches
    // without the lock.
    return (own == m_MainAllocator ? m_ThreadAllocator : m_MainAllocator)->Contains(p);
}

bool DualThreadAllocator::CheckIntegrity()
{
    bool ok = m_ThreadAllocator->CheckIntegrity();
    // Walking the main heap from another thread would race with its unlocked allocations, so other
    // threads check just the locked heap.
    if (CurrentThreadIsMainThread())
        ok = m_MainAllocator->CheckIntegrity() && ok;
    return ok;
}

bool DualThreadAllocator::ValidatePointer(void* p) { return OwnAllocator()->ValidatePointer(p); }

size_t DualThreadAllocator::GetAllocatedMemorySize() const
{
    return m_MainAllocator->GetAllocatedMemorySize() + (m_ThreadAllocator ? m_ThreadAllocator->GetAllocatedMemorySize() : 0);
}

int DualThreadAllocator::GetNumberOfAllocations() const
{
    return m_MainAllocator->GetNumberOfAllocations() + (m_ThreadAllocator ? m_ThreadAllocator->GetNumberOfAllocations() : 0);
}

size_t DualThreadAllocator::GetAllocatorSizeTotalUsed() const
{
    return m_MainAllocator->GetAllocatorSizeTotalUsed() + (m_ThreadAllocator ? m_ThreadAllocator->GetAllocatorSizeTotalUsed() : 0);
}

size_t DualThreadAllocator::GetReservedSizeTotal() const
{
    return m_MainAllocator->GetReservedSizeTotal() + (m_ThreadAllocator ? m_ThreadAllocator->GetReservedSizeTotal() : 0);
}

size_t DualThreadAllocator::GetPeakAllocatedMemorySize() const
{
    return m_MainAllocator->GetPeakAllocatedMemorySize() + (m_ThreadAllocator ? m_ThreadAllocator->GetPeakAllocatedMemorySize() : 0);
}

// Reads the header word in front of p, which has the same layout in both heaps, so it needs no
// search for the owner.
size_t DualThreadAllocator::GetPtrSize(const void* p) const { return m_MainAllocator->GetPtrSize(p); }

void* DualThreadAllocator::GetAllocationHeader(void* p) { return m_MainAllocator->GetAllocationHeader(p); }

void DualThreadAllocator::ThreadCleanup()
{
    if (!CurrentThreadIsMainThread())
        return;
    m_DelayedFree.Flush();
    m_MainAllocator->ReleaseQueueStorage();
}

void DualThreadAllocator::FrameMaintenance(bool cleanup)
{
    // The queued blocks belong to the unlocked main heap: only the main
    // thread may free them.
    if (!CurrentThreadIsMainThread())
        return;
    m_DelayedFree.Flush();
    // The next queued free allocates the storage again.
    if (cleanup)
        m_MainAllocator->ReleaseQueueStorage();
}
