/*
 * Wraps GL buffer objects and recycles them through a pool driven by a frame counter. A buffer
 * leaves through AcquireBuffer and comes back through ReleaseBuffer, which files it as pending
 * while its last submission is recent and as free otherwise. AdvanceFrame moves pending buffers to
 * the free lists and periodically deletes idle ones. Buffers read the pool's counter for their
 * stamps, so the pool must outlive every buffer it handed out. SetSubmittedFrame has to come
 * before ReleaseBuffer, since the release decides by that stamp.
 */
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"

#include <algorithm>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
struct UsageEntry
{
    GLenum target;
    GLenum glUsage;
};
// Indexed by DataBufferUsage, so the rows must keep the order of that enumeration.
const UsageEntry kUsageTable[kDataBufferUsageCount] = {
    {GL_ARRAY_BUFFER, GL_STATIC_DRAW},          {GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW},
    {GL_TRANSFORM_FEEDBACK_BUFFER, GL_STREAM_COPY}, {GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW},
    {GL_ELEMENT_ARRAY_BUFFER, GL_DYNAMIC_DRAW}, {GL_UNIFORM_BUFFER, GL_STATIC_DRAW},
    {GL_UNIFORM_BUFFER, GL_DYNAMIC_DRAW},
};

// Idle frames plus a size term; 59 or more deletes a free buffer.
const float kEvictionThreshold = 59.0f;
// The size term grows evenly up to 300000 bytes and then stays at 50. A buffer of 150000 bytes
// scores 25 and goes after 34 idle frames, one of 300000 or more after 9, a tiny one after about
// 59.
const float kEvictionSizeTermMax = 50.0f;
const float kEvictionSizeScale = 50.0f / 300000.0f;

bool IsValidUsage(int usage)
{
    return usage >= 0 && usage < kDataBufferUsageCount;
}

void DestroyBuffer(DataBufferGLES30* buffer)
{
    KAVIO_DELETE(buffer, kMemGfxDevice);
}

BufferManagerGLES30*& PoolPointer()
{
    static BufferManagerGLES30* s_Pool = nullptr;
    return s_Pool;
}

// Tests: the buffers forgotten (their context may be gone) and the clock
// restarted; the pool itself stays.
void ResetPool()
{
    // Reads the pointer directly, so a reset does not create a pool that was never used.
    if (BufferManagerGLES30* pool = PoolPointer())
    {
        pool->DropAllBuffers();
        pool->SetFrameForTests(0);
    }
}
const bool s_PoolResetRegistered = RegisterStateReset(ResetPool, kStateResetSubsystems + 2);
} // namespace

// --- DataBufferGLES30 ---------------------------------------------------------------

DataBufferGLES30::DataBufferGLES30(BufferManagerGLES30& manager, int size, int usage)
    : m_Manager(manager), m_Size(size), m_Usage(usage)
{
    if (IsValidUsage(usage))
    {
        m_Target = kUsageTable[usage].target;
        m_GLUsage = kUsageTable[usage].glUsage;
    }
    else
    {
        PrintToLog("ERROR: Invalid DataBufferGLES30 binding: %d", usage);
        PrintToLog("ERROR: Invalid DataBufferGLES30 usage: %d", usage);
        // This target is not read by draws, so the buffer can still be filled. m_Usage keeps the
        // invalid value, by which ReleaseBuffer knows to destroy the buffer instead of pooling it.
        m_Target = GL_COPY_WRITE_BUFFER;
        m_GLUsage = GL_DYNAMIC_DRAW;
    }
    gGLES.GenBuffers(1, &m_Buffer);
}

DataBufferGLES30::~DataBufferGLES30()
{
    if (m_Buffer != 0)
    {
        if (m_Allocated)
            UnregisterAllocation(TrackingKey());
        gGLES.DeleteBuffers(1, &m_Buffer);
    }
}

void DataBufferGLES30::ForgetName()
{
    // The tracking key is built from the name, so the entry has to be removed before the name is
    // cleared.
    if (m_Buffer != 0 && m_Allocated)
        UnregisterAllocation(TrackingKey());
    m_Buffer = 0;
}

const void* DataBufferGLES30::TrackingKey() const
{
    const bool uniform = m_Target == GL_UNIFORM_BUFFER;
    // The high bits keep uniform buffers apart from all other kinds in the tracker. The key
    // depends only on name and target, so it stays the same when the store is specified again.
    return reinterpret_cast<const void*>(uintptr_t(m_Buffer) | (uniform ? 0xB0000000u : 0xC0000000u));
}

void DataBufferGLES30::Allocate(int size, const void* data)
{
    gGLES.BindBuffer(m_Target, m_Buffer);
    gGLES.BufferData(m_Target, size, data, m_GLUsage);
    gGLES.BindBuffer(m_Target, 0);
    // The old entry has the same key as the new one, so it is removed before the new size is
    // registered.
    if (m_Allocated)
        UnregisterAllocation(TrackingKey());
    m_Size = size;
    m_Allocated = true;
    m_FrameAllocated = m_Manager.GetFrame();
    RegisterAllocation(TrackingKey(), size_t(std::max(size, 0)), nullptr, __FILE__, __LINE__);
}

void DataBufferGLES30::EnsureSize(int size)
{
    if (!m_Allocated || m_Size < size)
        Allocate(size, nullptr);
}

void DataBufferGLES30::Upload(int offset, int size, const void* data)
{
    if (!m_Allocated)
    {
        if (offset == 0 && size == m_Size)
        {
            Allocate(size, data);
            return;
        }
        // A partial write needs an existing store, so one of the full size is made first. With
        // m_Size 1000, writing 200 bytes at offset 0 allocates 1000 and then fills the first 200.
        Allocate(m_Size, nullptr);
    }
    gGLES.BindBuffer(m_Target, m_Buffer);
    gGLES.BufferSubData(m_Target, offset, size, data);
    gGLES.BindBuffer(m_Target, 0);
    m_FrameUsed = m_Manager.GetFrame();
}

void* DataBufferGLES30::Map(int offset, int size, GLbitfield access)
{
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    gGLES.BindBuffer(m_Target, m_Buffer);
    void* pointer = gGLES3.MapBufferRange(m_Target, offset, size, access);
    // The mapping belongs to the buffer object, not to the binding, so the pointer stays usable
    // until Unmap.
    gGLES.BindBuffer(m_Target, 0);
    return pointer;
}

void DataBufferGLES30::Unmap()
{
    gGLES.BindBuffer(m_Target, m_Buffer);
    gGLES3.UnmapBuffer(m_Target);
    gGLES.BindBuffer(m_Target, 0);
    m_FrameUsed = m_Manager.GetFrame();
}

void DataBufferGLES30::FlushMapped(int offset, int size)
{
    gGLES.BindBuffer(m_Target, m_Buffer);
    gGLES3.FlushMappedBufferRange(m_Target, offset, size);
    gGLES.BindBuffer(m_Target, 0);
}

void DataBufferGLES30::RecordUse()
{
    m_FrameUsed = m_Manager.GetFrame();
}

void DataBufferGLES30::SetSubmittedFrame()
{
    m_FrameReleased = m_Manager.GetFrame();
}

bool DataBufferGLES30::IsInFlight() const
{
    // Unsigned subtraction keeps this right when the counter wraps. A buffer submitted in frame 5
    // is in flight in frames 5 and 6 and out of it in frame 7.
    return m_Manager.GetFrame() - m_FrameReleased < uint32_t(BufferManagerGLES30::kFramesInFlight);
}

// --- BufferManagerGLES30 ------------------------------------------------------------

BufferManagerGLES30::~BufferManagerGLES30()
{
    DropAllBuffers();
}

DataBufferGLES30* BufferManagerGLES30::AcquireBuffer(int size, int usage)
{
    if (IsValidUsage(usage))
    {
        std::multimap<int, DataBufferGLES30*>& free = m_Free[usage];
        // The lists are ordered by size, so this finds the smallest buffer that fits. A request
        // for 1000 bytes accepts 1000 to 1999; the 64-bit product avoids overflow for large sizes.
        // A request for 0 never matches and makes a new buffer.
        const auto found = free.lower_bound(size);
        if (found != free.end() && int64_t(found->first) < 2 * int64_t(size))
        {
            DataBufferGLES30* buffer = found->second;
            free.erase(found);
            return buffer;
        }
    }
    return KAVIO_NEW(DataBufferGLES30, kMemGfxDevice, *this, size, usage);
}

// Takes the buffer over, and the caller must not touch it afterwards. It is filed under its
// current size, which may have grown since it was acquired.
void BufferManagerGLES30::ReleaseBuffer(DataBufferGLES30* buffer)
{
    if (!buffer)
        return;
    // A buffer of an invalid kind is never pooled: nothing would hand it out.
    if (!IsValidUsage(buffer->GetUsage()))
        DestroyBuffer(buffer);
    else if (buffer->IsInFlight())
        m_Pending.push_back(buffer);
    else
        m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
}

void BufferManagerGLES30::AdvanceFrame()
{
    ++m_Frame;
    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES30* buffer = m_Pending[i];
        if (buffer->IsInFlight())
        {
            ++i;
            continue;
        }
        // The last entry fills the gap, so the index stays put and that entry is examined next.
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
        m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
    }

    if (m_Frame % kEvictionPeriod != 0)
        return;
    for (std::multimap<int, DataBufferGLES30*>& free : m_Free)
    {
        for (auto it = free.begin(); it != free.end();)
        {
            const DataBufferGLES30* buffer = it->second;
            // Idle time counts from the last submission, not from the return to the pool. It is
            // taken in unsigned arithmetic, so it survives a wrap of the counter.
            const float idle = float(m_Frame - buffer->GetFrameReleased());
            const float sizeTerm = std::min(float(buffer->GetSize()) * kEvictionSizeScale, kEvictionSizeTermMax);
            if (idle + sizeTerm >= kEvictionThreshold)
            {
                DestroyBuffer(it->second);
                it = free.erase(it);
            }
            else
                ++it;
        }
    }
}

void BufferManagerGLES30::DropAllBuffers()
{
    for (DataBufferGLES30* buffer : m_Pending)
    {
        // Forgetting the name first keeps the destructor from making a GL call. Buffers still held
        // by users are in neither list and are not touched.
        buffer->ForgetName();
        DestroyBuffer(buffer);
    }
    m_Pending.clear();
    for (std::multimap<int, DataBufferGLES30*>& free : m_Free)
    {
        for (auto& entry : free)
        {
            entry.second->ForgetName();
            DestroyBuffer(entry.second);
        }
        free.clear();
    }
}

int BufferManagerGLES30::GetFreeCount() const
{
    size_t count = 0;
    for (const std::multimap<int, DataBufferGLES30*>& free : m_Free)
        count += free.size();
    return int(count);
}

BufferManagerGLES30& GetBufferManagerGLES30()
{
    BufferManagerGLES30*& pool = PoolPointer();
    if (!pool)
        pool = KAVIO_NEW(BufferManagerGLES30, kMemGfxDevice);
    return *pool;
}
