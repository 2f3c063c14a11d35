// What the process entry does before any engine thread starts: record the
// main thread and set up the allocator families on it, so that a decoder
// thread is never taken for the main thread by the memory manager.

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/MainThread.h"

namespace
{
class WebStreamProcessEntry : public testing::Environment
{
public:
    void SetUp() override
    {
        RecordMainThreadID();
        InitializeMemory();
    }
};

const testing::Environment* const s_ProcessEntry = testing::AddGlobalTestEnvironment(new WebStreamProcessEntry);
} // namespace
