/*
 * Recycles two kinds of decoder memory, each under its own lock: a small stack of equal-sized
 * blocks and one large dictionary lent to one holder at a time. Both live in one function-local
 * static, so whichever thread asks first constructs them. Requests fall back to the heap when
 * nothing kept can serve them, and a release decides by free count or by address whether to keep
 * or free. The start-up clean-up and the state reset share one path, which empties the pool and
 * drops the dictionary unless it is lent out.
 */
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
        // The inner scope ends before the heap call below, so a slow allocation does not hold up
        // threads that return blocks.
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
        // m_FreeCount is also the index of the next empty slot: with 4 blocks kept, a fifth skips
        // the store and is freed after the lock is dropped.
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

namespace
{
struct SharedDictionary
{
    Mutex lock;
    uint8_t* buffer = nullptr;
    bool inUse = false;
};

// Everything this file keeps for the process, as it is at process start.
struct StreamBlockPoolState
{
    StreamBlockPool pool;
    SharedDictionary dictionary;
};

// Made on first use: decoders on any thread reach it, and the start-up
// callback only makes that happen early.
StreamBlockPoolState& GetStreamBlockPoolState()
{
    static StreamBlockPoolState s_State;
    return s_State;
}

SharedDictionary& GetSharedDictionary()
{
    return GetStreamBlockPoolState().dictionary;
}

} // namespace

StreamBlockPool& GetStreamBlockPool()
{
    return GetStreamBlockPoolState().pool;
}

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

// Back to as right after the start-up callback: both made, no block kept and
// no dictionary allocated. A dictionary a decoder still holds stays its own.
void ResetStreamBlockPoolState()
{
    CleanupWebStreamMemory();
}
const bool s_StreamBlockPoolStateResetRegistered = RegisterStateReset(ResetStreamBlockPoolState, kStateResetBundles);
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
        // Ownership is told by address alone, since no size arrives here. A buffer that was never
        // allocated cannot match, because null returned above.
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
    // A lent buffer must keep its pointer here, or LzmaDecoderFree could no longer recognise it.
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
