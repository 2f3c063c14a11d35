#include "Runtime/Serialize/Bundles/StreamBlockPool.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

StreamBlockPool::StreamBlockPool() : m_FreeCount(0)
{
    for (uint8_t*& block : m_Free)
        block = nullptr;
}

StreamBlockPool::~StreamBlockPool()
{
    FreeAll();
}

uint8_t* StreamBlockPool::Acquire()
{
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_FreeCount > 0)
            return m_Free[--m_FreeCount];
    }
    return static_cast<uint8_t*>(KAVIO_MALLOC_NULL(kMemFile, kStreamBlockSize));
}

void StreamBlockPool::Release(uint8_t* block)
{
    if (block == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_FreeCount < kMaxFreeStreamBlocks)
        {
            m_Free[m_FreeCount++] = block;
            return;
        }
    }
    KAVIO_FREE(kMemFile, block);
}

void StreamBlockPool::FreeAll()
{
    Mutex::AutoLock lock(m_Lock);
    while (m_FreeCount > 0)
        KAVIO_FREE(kMemFile, m_Free[--m_FreeCount]);
}

int StreamBlockPool::GetFreeCount()
{
    Mutex::AutoLock lock(m_Lock);
    return m_FreeCount;
}

StreamBlockPool& GetStreamBlockPool()
{
    static StreamBlockPool s_Pool;
    return s_Pool;
}

namespace
{
struct SharedDictionary
{
    Mutex lock;
    uint8_t* buffer = nullptr;
    bool inUse = false;
};

SharedDictionary& GetSharedDictionary()
{
    static SharedDictionary s_Dictionary;
    return s_Dictionary;
}

} // namespace

void StartupWebStreamMemory()
{
    GetStreamBlockPool();
    GetSharedDictionary();
}

void CleanupWebStreamMemory()
{
    GetStreamBlockPool().FreeAll();
    FreeLzmaSharedDictionary();
}

namespace
{
const bool s_Registered = RegisterStartupCallback(StartupWebStreamMemory, CleanupWebStreamMemory, 0, kStartupRowWebStreamMemory);
} // namespace

void* LzmaDecoderAlloc(void*, size_t size)
{
    if (size == 0)
        return nullptr;
    if (size == kLzmaSharedDictionarySize)
    {
        SharedDictionary& shared = GetSharedDictionary();
        Mutex::AutoLock lock(shared.lock);
        if (!shared.inUse)
        {
            if (shared.buffer == nullptr)
                shared.buffer = static_cast<uint8_t*>(KAVIO_MALLOC_NULL(kMemFile, kLzmaSharedDictionarySize));
            if (shared.buffer != nullptr)
            {
                shared.inUse = true;
                return shared.buffer;
            }
        }
    }
    return KAVIO_MALLOC_NULL(kMemFile, size);
}

void LzmaDecoderFree(void*, void* address)
{
    if (address == nullptr)
        return;
    SharedDictionary& shared = GetSharedDictionary();
    {
        Mutex::AutoLock lock(shared.lock);
        if (address == shared.buffer)
        {
            shared.inUse = false;
            return;
        }
    }
    KAVIO_FREE(kMemFile, address);
}

void FreeLzmaSharedDictionary()
{
    SharedDictionary& shared = GetSharedDictionary();
    Mutex::AutoLock lock(shared.lock);
    if (!shared.inUse && shared.buffer != nullptr)
    {
        KAVIO_FREE(kMemFile, shared.buffer);
        shared.buffer = nullptr;
    }
}

bool IsLzmaSharedDictionaryInUse()
{
    SharedDictionary& shared = GetSharedDictionary();
    Mutex::AutoLock lock(shared.lock);
    return shared.inUse;
}
