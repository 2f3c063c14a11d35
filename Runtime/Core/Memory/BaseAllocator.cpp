#include "Runtime/Core/Memory/BaseAllocator.h"

#include <cstdlib>

namespace
{
// Allocator identifiers start at 16 and grow by one per constructed allocator.
std::atomic<int> s_NextAllocatorIdentifier{16};
const size_t kSystemHeader = 16;
} // namespace

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorIdentifier(s_NextAllocatorIdentifier.fetch_add(1, std::memory_order_relaxed))
{
}

BaseAllocator::~BaseAllocator() {}

bool BaseAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

void* SystemAllocate(size_t size)
{
    if (size > kMaximumAllocationSize)
        return nullptr;
    char* raw = static_cast<char*>(std::malloc(size + kSystemHeader));
    if (!raw)
        return nullptr;
    *reinterpret_cast<size_t*>(raw) = size;
    return raw + kSystemHeader;
}

void SystemFree(void* p)
{
    if (p)
        std::free(static_cast<char*>(p) - kSystemHeader);
}

size_t SystemAllocationSize(const void* p)
{
    return *reinterpret_cast<const size_t*>(static_cast<const char*>(p) - kSystemHeader);
}
