/*
 * Routes temporary-memory calls to the calling thread's StackAllocator and keeps a locked table of
 * the registered ones for sums across threads. ThreadInitialize fills the thread-local slots and
 * the table, and ThreadCleanup empties both before it destroys the allocator. Requests read only
 * the slots and take no lock here, while the statistics and IsInOtherThreadBlock walk the table
 * under m_TableLock.
 */
#include "Runtime/Core/Memory/TLSAllocator.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
std::atomic<int> s_TLSAllocatorInstances{0};
} // namespace

TLSAllocator::TLSAllocator(const char* name) : BaseAllocator(name)
{
    // fetch_add returns the count before this instance, so anything above 0 means another one
    // exists. It is reported, but construction goes on.
    if (s_TLSAllocatorInstances.fetch_add(1) > 0)
        LogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", 18, kModeError);
    for (int i = 0; i < kMaxThreads; ++i)
        m_ThreadTempAllocators[i] = nullptr;
}

TLSAllocator::~TLSAllocator() { s_TLSAllocatorInstances.fetch_sub(1); }


void* TLSAllocator::Reallocate(void* p, size_t size, int alignment)
{
    StackAllocator* s = temp_memory::t_ThreadAllocator;
    // Ownership is checked first because the resize reads the header in front of p. A null p fails
    // both tests, so here it yields null instead of a new allocation.
    if (!s || !(s->IsTop(p) || s->Contains(p)))
        return nullptr;
    return s->Reallocate(p, size, alignment);
}

// Unlike TryDeallocate, this does not check ownership: p must be null or come from the calling
// thread's allocator.
void TLSAllocator::Deallocate(void* p)
{
    if (StackAllocator* s = temp_memory::t_ThreadAllocator)
        s->Deallocate(p);
}

bool TLSAllocator::IsAssigned() const { return temp_memory::t_ThreadAllocator != nullptr; }

size_t TLSAllocator::GetAllocatedMemorySize() const
{
    // ThreadCleanup removes an entry under this lock before destroying it, so no allocator
    // vanishes during the sum. Owners keep allocating meanwhile, so the total is not an exact
    // snapshot.
    std::lock_guard<std::mutex> lock(m_TableLock);
    size_t sum = 0;
    for (StackAllocator* s : m_ThreadTempAllocators)
        if (s)
            sum += s->GetAllocatedMemorySize();
    return sum;
}

int TLSAllocator::GetNumberOfAllocations() const
{
    std::lock_guard<std::mutex> lock(m_TableLock);
    int sum = 0;
    for (StackAllocator* s : m_ThreadTempAllocators)
        if (s)
            sum += s->GetNumberOfAllocations();
    return sum;
}

size_t TLSAllocator::GetAllocatorSizeTotalUsed() const
{
    std::lock_guard<std::mutex> lock(m_TableLock);
    size_t sum = 0;
    for (StackAllocator* s : m_ThreadTempAllocators)
        if (s)
            sum += s->GetAllocatorSizeTotalUsed();
    return sum;
}

size_t TLSAllocator::GetReservedSizeTotal() const
{
    std::lock_guard<std::mutex> lock(m_TableLock);
    size_t sum = 0;
    for (StackAllocator* s : m_ThreadTempAllocators)
        if (s)
            sum += s->GetReservedSizeTotal();
    return sum;
}

size_t TLSAllocator::GetPtrSize(const void* p) const
{
    StackAllocator* s = temp_memory::t_ThreadAllocator;
    return s ? s->GetPtrSize(p) : 0;
}

// Must run on the thread that will use the allocator, since the slots are thread-local. Null
// detaches the thread without touching the table.
void TLSAllocator::ThreadInitialize(BaseAllocator* allocator)
{
    StackAllocator* s = static_cast<StackAllocator*>(allocator);
    temp_memory::t_ThreadAllocator = s;
    // Never null: the inline paths dereference this slot without a test.
    temp_memory::t_ThreadBlock = s ? s->GetState() : &temp_memory::s_NoBlock;
    if (!s)
        return;
    std::lock_guard<std::mutex> lock(m_TableLock);
    for (StackAllocator*& entry : m_ThreadTempAllocators)
    {
        if (!entry)
        {
            entry = s;
            return;
        }
    }
    // Table full: the allocator still serves its thread, it only does not
    // count in the statistics.
}

void TLSAllocator::ThreadCleanup()
{
    StackAllocator* s = temp_memory::t_ThreadAllocator;
    if (!s)
        return;
    // The slots are cleared first, so temporary requests made during the teardown no longer reach
    // this allocator.
    temp_memory::t_ThreadAllocator = nullptr;
    temp_memory::t_ThreadBlock = &temp_memory::s_NoBlock;
    {
        std::lock_guard<std::mutex> lock(m_TableLock);
        for (StackAllocator*& entry : m_ThreadTempAllocators)
            if (entry == s)
                entry = nullptr;
    }
    // The destructor is called by hand because the storage goes back under kMemManager, not
    // through delete; the object must have been built in memory of that label.
    s->~StackAllocator();
    FreeWithLabel(s, kMemManager);
}

bool TLSAllocator::IsInOtherThreadBlock(const void* p) const
{
    std::lock_guard<std::mutex> lock(m_TableLock);
    // Only block ranges are compared, so another thread's overflow allocation gives false.
    for (StackAllocator* s : m_ThreadTempAllocators)
        if (s && s != temp_memory::t_ThreadAllocator && s->InBlock(p))
            return true;
    return false;
}
