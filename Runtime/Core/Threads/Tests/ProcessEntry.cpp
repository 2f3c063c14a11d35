// What the process entry does before any engine thread starts: record the
// main thread and set up the allocator families on it. Without it the first
// engine thread to ask for memory would count as the main thread.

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
