#include "Runtime/Core/Memory/StackAllocator.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
inline uintptr_t AlignUp(uintptr_t v, size_t alignment) { return (v + alignment - 1) & ~uintptr_t(alignment - 1); }
inline size_t AlignUp(size_t v, size_t alignment, int) { return (v + alignment - 1) & ~(alignment - 1); }
} // namespace

StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name), m_Block(static_cast<char*>(SystemAllocate(blockSize))), m_BlockSize(m_Block ? blockSize : 0),
      m_LastAlloc(nullptr)
{
    m_ReservedBytes.store(m_BlockSize, std::memory_order_relaxed);
}

StackAllocator::~StackAllocator()
{
    while (m_LastAlloc)
        PopOne();
    SystemFree(m_Block);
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
        char* usedEnd = reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(EndOfUsedSpace()), align));
        // Room left in the block if this allocation (ending at usedEnd when it
        // is the top) were resized: block end - usedEnd + old size.
        ptrdiff_t room = (m_Block + m_BlockSize) - usedEnd + ptrdiff_t(oldSize);
        bool aligned = (reinterpret_cast<uintptr_t>(user) & (align - 1)) == 0;
        if ((user == m_LastAlloc || size <= oldSize) && aligned && ptrdiff_t(size) < room)
        {
            size_t* h = Header(user);
            h[0] = (size << 1) | (h[0] & 1);
            RegisterDeallocationData(oldSize, kHeaderSize);
            RegisterAllocationData(size, kHeaderSize);
            return user;
        }
        void* fresh = Allocate(size, alignment);
        if (!fresh)
            return nullptr;
        std::memcpy(fresh, user, oldSize < size ? oldSize : size);
        Deallocate(user);
        return fresh;
    }

    // An overflow allocation: the heap moves the data with the header.
    size_t headerSpace = AlignUp(kHeaderSize, align, 0);
    char* raw = static_cast<char*>(ReallocateWithLabel(RawOf(user), AlignUp(headerSpace + size, align, 0), alignment, kMemTempOverflow,
                                                       kAllocateOptionNone, "", 102));
    if (!raw)
        return nullptr;
    char* fresh = raw + headerSpace;
    size_t* h = Header(fresh);
    h[0] = size << 1;
    h[2] = reinterpret_cast<size_t>(raw);
    RegisterDeallocationData(oldSize, kHeaderSize);
    RegisterAllocationData(size, kHeaderSize);
    if (user == m_LastAlloc)
    {
        m_LastAlloc = fresh;
        return fresh;
    }
    for (char* a = m_LastAlloc; a && !InBlock(a); a = static_cast<char*>(PrevOf(a)))
    {
        if (PrevOf(a) == user)
        {
            Header(a)[1] = reinterpret_cast<size_t>(fresh);
            return fresh;
        }
    }
    LogMessage("Allocation no found in temp allocation list", 0, "", 182, kModeSevereErrorOutOfMemory);
    return fresh;
}
