// Memory the graphics devices obtain outside the memory manager, tracked by
// pointer under one process-wide lock. The map's nodes live under label
// MemoryProfiler.

#include <map>
#include <mutex>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StlAllocator.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
struct AllocationRecord
{
    size_t size;
    // A null owner is stored as the allocation's own address.
    const void* owner;
    // Kept as a pointer, not copied: the string must outlive the record.
    const char* file;
    int line;
};
typedef std::map<const void*, AllocationRecord, std::less<const void*>,
                 StlAllocator<std::pair<const void* const, AllocationRecord>, kMemMemoryProfiler>>
    AllocationMap;

// Not recursive: code that runs while it is held, the map's node allocations included, must not
// come back into these functions.
std::mutex s_TrackingLock;
AllocationMap* s_Allocations = nullptr;
// The sum of the sizes in the map, changed under the same lock as the map.
size_t s_TrackedTotal = 0;
} // namespace

void RegisterAllocation(const void* p, size_t size, const void* owner, const char* file, int line)
{
    std::string error;
    {
        std::lock_guard<std::mutex> lock(s_TrackingLock);
        if (!s_Allocations)
            s_Allocations = new AllocationMap();
        AllocationRecord record = {size, owner ? owner : p, file ? file : "", line};
        auto it = s_Allocations->find(p);
        if (it != s_Allocations->end())
        {
            const AllocationRecord& old = it->second;
            // Formatted before the record is overwritten below, since old refers into the map.
            error = Format("allocation 0x%p already registered @ %s:l%d size %d; now calling from %s:l%d size %d?", p, old.file, old.line,
                           int(old.size), record.file, line, int(size));
            // A repeated pointer replaces its record: with a total of 300, an old size of 100 and
            // a new one of 150 give 300 - 100 + 150 = 350.
            s_TrackedTotal -= old.size;
            it->second = record;
        }
        else
            s_Allocations->emplace(p, record);
        s_TrackedTotal += size;
    }
    // Reported outside the lock: the reporter may allocate.
    if (!error.empty())
        LogMessage(error, 0, "", __LINE__, kModeError);
}

void UnregisterAllocation(const void* p)
{
    if (!p)
        return;
    std::lock_guard<std::mutex> lock(s_TrackingLock);
    if (!s_Allocations)
        return;
    auto it = s_Allocations->find(p);
    // A pointer that was not registered leaves the total unchanged.
    if (it == s_Allocations->end())
        return;
    // Read before the erase, which destroys the record.
    s_TrackedTotal -= it->second.size;
    s_Allocations->erase(it);
}

size_t GetRegisteredAllocationTotal()
{
    std::lock_guard<std::mutex> lock(s_TrackingLock);
    return s_TrackedTotal;
}
