// What the process entry does before any engine thread starts: record the
// main thread and set up the allocator families on it. Without it the first
// engine thread to ask for memory (a worker, a decoder, the loading thread)
// would count as the main thread. Shared by every test binary whose tests
// start engine threads (KAVIO_PROCESS_ENTRY_SOURCE).

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/MainThread.h"

namespace
{
class ProcessEntryEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RecordMainThreadID();
        InitializeMemory();
    }
};

const testing::Environment* const s_ProcessEntry = testing::AddGlobalTestEnvironment(new ProcessEntryEnvironment);
} // namespace
