/*
 * Serves the temporary-memory requests that the inline paths turn down: heap overflow, alignments
 * above 16, frees out of order and resizes. AllocateGeneral links a new allocation to the old top
 * through its header and PopOne undoes that link, so the chain from m_State.top drives freeing,
 * resizing and destruction. Code that moves the top or its end must also renew the free start,
 * because the next inline request begins there without looking at the chain.
 */
#include "Runtime/Core/Memory/StackAllocator.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"

using temp_memory::AlignUpAddress;
using temp_memory::AlignUpSize;
using temp_memory::Header;
using temp_memory::HeaderOf;

StackAllocator::StackAllocator(size_t blockSize, const char* name) : BaseAllocator(name), m_State{}
{
    m_State.block = static_cast<char*>(SystemAllocate(blockSize));
    // Without a block the size stays 0, so InBlock and the fit tests fail and requests overflow
    // into the heap.
    m_State.blockSize = m_State.block ? blockSize : 0;
    m_State.blockEnd = m_State.block + m_State.blockSize;
    m_State.freeStart = temp_memory::AlignUp16(m_State.block);
    m_ReservedBytes.store(m_State.blockSize, std::memory_order_relaxed);
}

StackAllocator::~StackAllocator()
{
    // Live allocations are popped too, which returns their overflow blocks to the heap. The block
    // goes last because in-block headers are read on the way.
    while (m_State.top)
        PopOne();
    SystemFree(m_State.block);
}

void* StackAllocator::AllocateGeneral(size_t size, int alignment)
{
    if (size > kMaximumAllocationSize)
        return nullptr;
    // At least 16, as every request the memory manager passes on.
    size_t align = alignment < 16 ? 16 : size_t(alignment);
    uintptr_t raw = AlignUpAddress(reinterpret_cast<uintptr_t>(m_State.freeStart), align);
    // Size 100 at alignment 64 gives headerSpace 64 and total 192; the header fills the last 24 of
    // those 64 bytes, right below the user pointer.
    size_t headerSpace = AlignUpSize(kHeaderSize, align);
    size_t total = AlignUpSize(headerSpace + size, align);
    // raw never lies below the block (the free start does not); the sum is
    // strictly less than the block's end when the request fits, which also
    // keeps raw inside the block.
    char* memory = reinterpret_cast<char*>(raw);
    if (raw + total >= reinterpret_cast<uintptr_t>(m_State.blockEnd))
    {
        memory = static_cast<char*>(AllocateWithLabel(total, int(align), kMemTempOverflow, kAllocateOptionNone, "", 61));
        if (!memory)
            return nullptr;
        temp_memory::s_LiveOverflow.blocks.fetch_add(1, std::memory_order_relaxed);
    }
    char* user = memory + headerSpace;
    Header* h = HeaderOf(user);
    h->sizeAndFlag = size << 1;
    h->previous = m_State.top;
    // The gap between raw and user varies with the alignment, so freeing needs the stored address.
    h->raw = memory;
    m_State.top = user;
    m_State.freeStart = InBlock(user) ? temp_memory::AlignUp16(user + size) : m_State.blockEnd;
    m_State.CountAllocation(size);
    return user;
}

void StackAllocator::PopOne()
{
    char* p = m_State.top;
    // The link and the size must be read before the free below, since an overflow header lies
    // inside the heap block being released. The free start is left stale; PopTop renews it.
    m_State.top = PrevOf(p);
    m_State.CountDeallocation(GetPtrSize(p));
    if (!InBlock(p))
    {
        FreeWithLabel(RawOf(p), kMemTempOverflow);
        temp_memory::s_LiveOverflow.blocks.fetch_sub(1, std::memory_order_relaxed);
    }
}

void StackAllocator::PopTop()
{
    PopOne();
    while (m_State.top && IsFreed(m_State.top))
        PopOne();
    UpdateFreeStart();
}

void StackAllocator::DeallocateGeneral(void* p)
{
    if (!p)
        return;
    // A marked allocation stays in the chain and in the counters until PopTop reaches it.
    if (p == m_State.top)
        PopTop();
    else
        HeaderOf(p)->sizeAndFlag |= 1;
}

void* StackAllocator::Reallocate(void* p, size_t size, int alignment)
{
    if (!p)
        return Allocate(size, alignment);
    if (size > kMaximumAllocationSize)
        return nullptr;
    size_t align = size_t(alignment);
    size_t oldSize = GetPtrSize(p);
    char* user = static_cast<char*>(p);
    if (InBlock(user))
    {
        char* usedEnd = reinterpret_cast<char*>(AlignUpAddress(reinterpret_cast<uintptr_t>(EndOfUsedSpace()), align));
        // Room left in the block if this allocation (ending at usedEnd when it
        // is the top) were resized: block end - usedEnd + old size.
        ptrdiff_t room = m_State.blockEnd - usedEnd + ptrdiff_t(oldSize);
        bool aligned = (reinterpret_cast<uintptr_t>(user) & (align - 1)) == 0;
        // With a 1024-byte block and a top of 100 bytes ending at offset 132, alignment 16 gives
        // usedEnd 144 and room 980, so up to 979 bytes fit in place.
        if ((user == m_State.top || size <= oldSize) && aligned && ptrdiff_t(size) < room)
        {
            Header* h = HeaderOf(user);
            h->sizeAndFlag = (size << 1) | (h->sizeAndFlag & 1);
            if (user == m_State.top)
                UpdateFreeStart();
            m_State.CountResize(oldSize, size);
            return user;
        }
        // The new allocation becomes the top, so the Deallocate below only marks the old one,
        // whose space returns once the new one is popped. On failure the old data stays valid.
        void* fresh = Allocate(size, alignment);
        if (!fresh)
            return nullptr;
        std::memcpy(fresh, user, oldSize < size ? oldSize : size);
        Deallocate(user);
        return fresh;
    }

    // An overflow allocation: the heap moves the data with the header. Every
    // allocation above it overflowed too, so the top stays outside the block.
    size_t headerSpace = AlignUpSize(kHeaderSize, align);
    char* raw = static_cast<char*>(ReallocateWithLabel(RawOf(user), AlignUpSize(headerSpace + size, align), alignment, kMemTempOverflow,
                                                       kAllocateOptionNone, "", 102));
    if (!raw)
        return nullptr;
    char* fresh = raw + headerSpace;
    Header* h = HeaderOf(fresh);
    h->sizeAndFlag = size << 1;
    h->raw = raw;
    m_State.CountResize(oldSize, size);
    if (user == m_State.top)
    {
        m_State.top = fresh;
        return fresh;
    }
    // The allocation directly above still links to the old address. With a chain C, B, A from the
    // top and A moved, B gets the new link; otherwise later pops would follow a stale pointer.
    for (char* a = m_State.top; a && !InBlock(a); a = PrevOf(a))
    {
        if (PrevOf(a) == user)
        {
            HeaderOf(a)->previous = fresh;
            return fresh;
        }
    }
    LogMessage("Allocation no found in temp allocation list", 0, "", 182, kModeSevereErrorOutOfMemory);
    return fresh;
}
