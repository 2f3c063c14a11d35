#include "Runtime/Core/Memory/BaseAllocator.h"

#include <cstdlib>

#include "PlatformLayers/Linux/SystemInfo.h"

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
    // A block larger than the machine's memory and swap together can never
    // be backed: refused before the system is asked (with overcommitted
    // memory the request would succeed and the process be killed when the
    // block is filled).
    if (size > (size_t(1) << 30))
    {
        static const unsigned long long s_Committable = GetPhysicalMemoryAndSwapBytes();
        if (s_Committable != 0 && size > s_Committable)
            return nullptr;
    }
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
