// The command ring buffer.
//
// Notes on the threaded protocol:
// - A side's limit ("end") follows from the other side's committed values:
//   the writer may go to the end of the ring while the reader is on its lap,
//   up to the reader's committed position when the writer is one lap ahead.
//   The reader may go up to the writer's committed position on the writer's
//   lap, to the end of the ring when the writer is one lap ahead.
// - A publish that changes the lap stores the new position, then the new lap
//   (under the lock); within a lap only the position grows, by a plain atomic
//   store. A side refreshing its limit without the lock reads the lap first
//   and the position second, so the position belongs to the lap read or to a
//   later one. A later lap's position is never above the refreshing side's
//   own position (the other side cannot pass it), so such a limit only sends
//   the request on to the locked path, never lets it past data not yet
//   published or released. So the lock is taken only to change a lap or when
//   a side may have to wait.
// - Before a side sleeps it raises its waiting flag, then re-reads the other
//   side's committed values: a publish that happened before the flag was seen
//   is caught by the re-check, one after it clears the flag by
//   compare-and-swap and releases the semaphore. Exactly one of the two
//   succeeds in clearing the flag, so each sleep is ended by exactly one
//   release.

#include "Runtime/Core/Threads/CommandRingBuffer.h"

#include <new>

#include "PlatformLayers/Linux/PlatformThreads.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/FrameTrace.h"
#include "Runtime/Core/Threads/Ticks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// A side that finds the ring full or empty looks again for this long before
// it sleeps on its semaphore: the other side is often in the middle of its
// next command. The bound is time, not a count of pause instructions, whose
// cost differs many times over between processors; a longer wait gives the
// core away (to the rasteriser's threads, say) at once.
const uint64_t kSpinNanoseconds = 2000;

// Looks again (refresh answers whether the request fits now) until the spin
// time has passed.
template <class Refresh>
bool SpinBeforeWaiting(Refresh refresh)
{
    const Ticks start = GetTicks();
    do
    {
        for (int i = 0; i < 8; ++i)
            PlatformCpuRelax();
        if (refresh())
            return true;
    } while (TicksToNanoseconds(GetTicksSince(start)) < kSpinNanoseconds);
    return false;
}

bool TakeFlag(std::atomic<int>& flag)
{
    int expected = 1;
    return flag.compare_exchange_strong(expected, 0);
}

void AddSeconds(std::atomic<double>& total, Ticks start)
{
    // Only the waiting side adds to its own total.
    total.store(total.load(std::memory_order_relaxed) + TicksToSeconds(GetTicksSince(start)),
                std::memory_order_relaxed);
}
} // namespace

CommandRingBuffer::CommandRingBuffer()
    : m_Mode(kModeNotOwning)
    , m_Data(nullptr)
    , m_Size(0)
    , m_GrowStep(kGrowStep)
    , m_Reader(&m_ReaderBlock)
    , m_Writer(&m_WriterBlock)
    , m_WriterWaiting(0)
    , m_ReaderWaiting(0)
    , m_ReadWaitTime(0.0)
    , m_WriteWaitTime(0.0)
    , m_LockCount(0)
    , m_OwnsData(false)
{
    ResetBlock(m_ReaderBlock);
    ResetBlock(m_WriterBlock);
}

void CommandRingBuffer::ResetBlock(StateBlock& block)
{
    block.position = 0;
    block.end = 0;
    block.lap = 0;
    block.committedPosition.store(0, std::memory_order_relaxed);
    block.committedLap.store(0, std::memory_order_relaxed);
}

bool CommandRingBuffer::Create(Mode mode, unsigned size)
{
    Destroy();
    if (size > 0x7FFFFFFFu)
    {
        ErrorString(Format("CommandRingBuffer: size %u is too large", size));
        return false;
    }
    m_Mode = mode;
    if (size > 0)
    {
        m_Data = static_cast<uint8_t*>(AllocateWithLabel(size, 4, kMemUtility, kAllocateOptionNone, "", __LINE__));
        if (!m_Data)
        {
            m_Mode = kModeNotOwning;
            return false;
        }
        m_OwnsData = true;
    }
    m_Size = size;
    m_Reader = &m_ReaderBlock;
    m_Writer = &m_WriterBlock;
    m_Writer->end = int(size);
    return true;
}

bool CommandRingBuffer::CreateInMemory(Mode mode, unsigned size, void* memory)
{
    Destroy();
    if (!memory || size <= kStateBlocksSize || size > 0x7FFFFFFFu || (reinterpret_cast<uintptr_t>(memory) & 3) != 0)
    {
        ErrorString("CommandRingBuffer: unusable memory for a stream");
        return false;
    }
    uint8_t* bytes = static_cast<uint8_t*>(memory);
    m_Reader = new (bytes) StateBlock;
    m_Writer = new (bytes + sizeof(StateBlock)) StateBlock;
    ResetBlock(*m_Reader);
    ResetBlock(*m_Writer);
    m_Mode = mode;
    m_Data = bytes + kStateBlocksSize;
    m_Size = size - kStateBlocksSize;
    m_OwnsData = false;
    m_Writer->end = int(m_Size);
    return true;
}

void CommandRingBuffer::CreateReadOnly(const void* memory, unsigned size)
{
    Destroy();
    m_Mode = kModeNotOwning;
    m_Data = static_cast<uint8_t*>(const_cast<void*>(memory));
    m_Size = memory ? size : 0;
    m_Reader->end = int(m_Size);
}

void CommandRingBuffer::ResetGrowable()
{
    ResetBlock(*m_Reader);
    ResetBlock(*m_Writer);
    m_Writer->end = int(m_Size);
}

unsigned CommandRingBuffer::GetCurrentSize() const
{
    return m_Mode == kModeGrowable ? unsigned(m_Writer->position) : m_Size;
}

void CommandRingBuffer::Destroy()
{
    if (m_Data && m_OwnsData)
        FreeWithLabel(m_Data, kMemUtility);
    m_Data = nullptr;
    m_OwnsData = false;
    m_Size = 0;
    m_Reader = &m_ReaderBlock;
    m_Writer = &m_WriterBlock;
    ResetBlock(m_ReaderBlock);
    ResetBlock(m_WriterBlock);
    m_Mode = kModeNotOwning;
    m_WriterWaiting.store(0);
    m_ReaderWaiting.store(0);
    // Drain releases no one waited for (only possible after misuse).
    while (m_WriterSemaphore.TryWaitForSignal())
    {
    }
    while (m_ReaderSemaphore.TryWaitForSignal())
    {
    }
}

void CommandRingBuffer::LockForStateChange()
{
    m_Lock.Lock();
    m_LockCount.fetch_add(1, std::memory_order_relaxed);
}

// The sequentially consistent store is the full barrier between publishing
// and testing the other side's waiting flag (which that side raises before it
// re-reads the committed values).
void CommandRingBuffer::Publish(StateBlock& block, CommandRingBuffer& ring)
{
    if (block.lap == block.committedLap.load(std::memory_order_relaxed))
    {
        block.committedPosition.store(block.position, std::memory_order_seq_cst);
    }
    else
    {
        ring.LockForStateChange();
        block.committedPosition.store(block.position);
        block.committedLap.store(block.lap);
        ring.m_Lock.Unlock();
    }
}

void CommandRingBuffer::WriteSubmitData()
{
    if (!IsThreaded())
    {
        m_Writer->committedPosition.store(m_Writer->position, std::memory_order_relaxed);
        m_Writer->committedLap.store(m_Writer->lap, std::memory_order_relaxed);
        return;
    }
    Publish(*m_Writer, *this);
    if (m_ReaderWaiting.load() == 1 && TakeFlag(m_ReaderWaiting))
        m_ReaderSemaphore.Signal();
}

void CommandRingBuffer::ReadReleaseData()
{
    if (!IsThreaded())
    {
        m_Reader->committedPosition.store(m_Reader->position, std::memory_order_relaxed);
        m_Reader->committedLap.store(m_Reader->lap, std::memory_order_relaxed);
        return;
    }
    Publish(*m_Reader, *this);
    if (m_WriterWaiting.load() == 1 && TakeFlag(m_WriterWaiting))
        m_WriterSemaphore.Signal();
}

bool CommandRingBuffer::GrowForWrite(uint64_t end)
{
    uint64_t position = uint64_t(unsigned(m_Writer->position));
    uint64_t amount = end - position > m_GrowStep ? end - position : m_GrowStep;
    uint64_t newSize = uint64_t(m_Size) + amount;
    if (newSize < end)
        newSize = end;
    if (newSize > 0x7FFFFFFFu)
    {
        ErrorString("CommandRingBuffer: a growable buffer cannot grow beyond 2 GB");
        return false;
    }
    uint8_t* fresh = static_cast<uint8_t*>(
        m_Data ? ReallocateWithLabel(m_Data, size_t(newSize), 4, kMemUtility, kAllocateOptionNone, "", __LINE__)
               : AllocateWithLabel(size_t(newSize), 4, kMemUtility, kAllocateOptionNone, "", __LINE__));
    if (!fresh)
        return false; // the old block stays valid and recorded
    m_Data = fresh;
    m_OwnsData = true;
    m_Size = unsigned(newSize);
    m_Writer->end = int(m_Size);
    return true;
}

bool CommandRingBuffer::RefreshWriteLimit(uint64_t end)
{
    StateBlock& w = *m_Writer;
    StateBlock& r = *m_Reader;
    unsigned ahead = unsigned(w.lap) - unsigned(r.committedLap.load(std::memory_order_acquire));
    int readerPosition = r.committedPosition.load(std::memory_order_acquire);
    if (ahead > 1)
        return false;
    w.end = ahead == 0 ? int(m_Size) : readerPosition;
    return uint64_t(unsigned(w.end)) >= end;
}

bool CommandRingBuffer::RefreshReadLimit(uint64_t end)
{
    StateBlock& r = *m_Reader;
    StateBlock& w = *m_Writer;
    unsigned ahead = unsigned(w.committedLap.load(std::memory_order_acquire)) - unsigned(r.lap);
    int writerPosition = w.committedPosition.load(std::memory_order_acquire);
    if (ahead > 1)
        return false;
    r.end = ahead == 0 ? writerPosition : int(m_Size);
    return uint64_t(unsigned(r.end)) >= end;
}

bool CommandRingBuffer::HandleWriteOverflow(uint64_t& position, uint64_t& end)
{
    if (m_Mode == kModeGrowable)
        return GrowForWrite(end);
    if (!IsThreaded())
    {
        ErrorString("CommandRingBuffer: write into a read-only buffer");
        return false;
    }
    if (end - position > m_Size)
    {
        ErrorString(Format("CommandRingBuffer: a write of %u bytes does not fit in a ring of %u bytes",
                           unsigned(end - position), m_Size));
        return false;
    }

    StateBlock& w = *m_Writer;
    StateBlock& r = *m_Reader;
    // The time this side waits, for a frame trace.
    Ticks traceStart = 0;
    if (end <= m_Size)
    {
        // No lap change: refresh the limit without the lock (notes above),
        // for a short while before going to sleep.
        if (RefreshWriteLimit(end))
            return true;
        traceStart = FrameTraceStart();
        if (SpinBeforeWaiting([&] { return RefreshWriteLimit(end); }))
        {
            FrameTraceEnd(kFrameTraceWaitRingFull, traceStart);
            return true;
        }
    }
    LockForStateChange();
    if (end > m_Size)
    {
        end -= position;
        position = 0;
        w.position = 0;
        w.lap += 1;
    }
    for (;;)
    {
        int readerLap = r.committedLap.load();
        int readerPosition = r.committedPosition.load();
        unsigned ahead = unsigned(w.lap) - unsigned(readerLap);
        w.end = ahead == 0 ? int(m_Size) : (ahead == 1 ? readerPosition : 0);
        if (uint64_t(unsigned(w.end)) >= end)
            break;

        if (traceStart == 0)
            traceStart = FrameTraceStart();
        m_WriterWaiting.fetch_add(1); // a locked operation: also the full barrier
        m_Lock.Unlock();
        if ((r.committedPosition.load() != readerPosition || r.committedLap.load() != readerLap) &&
            TakeFlag(m_WriterWaiting))
            m_WriterSemaphore.Signal();
        if (TakeFlag(m_ReaderWaiting))
            m_ReaderSemaphore.Signal();
        Ticks start = GetTicks();
        m_WriterSemaphore.WaitForSignal();
        AddSeconds(m_WriteWaitTime, start);
        LockForStateChange();
    }
    m_Lock.Unlock();
    FrameTraceEnd(kFrameTraceWaitRingFull, traceStart);
    return true;
}

bool CommandRingBuffer::HandleReadOverflow(uint64_t& position, uint64_t& end)
{
    if (!IsThreaded())
    {
        // Nothing more can arrive: a view holds its whole memory, a growable
        // buffer what has been written into it.
        if (m_Mode == kModeGrowable)
        {
            m_Reader->end = m_Writer->position;
            if (end <= uint64_t(unsigned(m_Reader->end)))
                return true;
        }
        ErrorString(m_Mode == kModeGrowable ? "CommandRingBuffer: read past the recorded data"
                                            : "CommandRingBuffer: read past the end of a read-only buffer");
        return false;
    }
    if (end - position > m_Size)
    {
        ErrorString(Format("CommandRingBuffer: a read of %u bytes does not fit in a ring of %u bytes",
                           unsigned(end - position), m_Size));
        return false;
    }

    StateBlock& r = *m_Reader;
    StateBlock& w = *m_Writer;
    // The time this side waits, for a frame trace.
    Ticks traceStart = 0;
    if (end <= m_Size)
    {
        if (RefreshReadLimit(end))
            return true;
        traceStart = FrameTraceStart();
        if (SpinBeforeWaiting([&] { return RefreshReadLimit(end); }))
        {
            FrameTraceEnd(kFrameTraceWaitRingEmpty, traceStart);
            return true;
        }
    }
    LockForStateChange();
    if (end > m_Size)
    {
        end -= position;
        position = 0;
        r.position = 0;
        r.lap += 1;
    }
    for (;;)
    {
        int writerLap = w.committedLap.load();
        int writerPosition = w.committedPosition.load();
        unsigned ahead = unsigned(writerLap) - unsigned(r.lap);
        r.end = ahead == 0 ? writerPosition : (ahead == 1 ? int(m_Size) : 0);
        if (uint64_t(unsigned(r.end)) >= end)
            break;

        if (traceStart == 0)
            traceStart = FrameTraceStart();
        m_ReaderWaiting.fetch_add(1); // a locked operation: also the full barrier
        m_Lock.Unlock();
        if ((w.committedPosition.load() != writerPosition || w.committedLap.load() != writerLap) &&
            TakeFlag(m_ReaderWaiting))
            m_ReaderSemaphore.Signal();
        if (TakeFlag(m_WriterWaiting))
            m_WriterSemaphore.Signal();
        Ticks start = GetTicks();
        m_ReaderSemaphore.WaitForSignal();
        AddSeconds(m_ReadWaitTime, start);
        LockForStateChange();
    }
    m_Lock.Unlock();
    FrameTraceEnd(kFrameTraceWaitRingEmpty, traceStart);
    return true;
}

unsigned CommandRingBuffer::StreamingChunkSize(unsigned chunkSize, unsigned alignment) const
{
    if (chunkSize == 0)
        chunkSize = 4096;
    // The reader releases a chunk only after reading it, so a chunk larger
    // than half the ring can find neither room before the end nor released
    // room after a wrap, and both sides would wait for each other. Both sides
    // compute the same limit from the same ring.
    if (IsThreaded())
    {
        uint64_t a = alignment ? alignment : 1;
        uint64_t limit = (uint64_t(m_Size) / 2) & ~(a - 1);
        if (limit < a)
            limit = a;
        if (chunkSize > limit)
            chunkSize = unsigned(limit);
    }
    return chunkSize;
}

void CommandRingBuffer::WriteStreamingData(const void* data, unsigned size, unsigned alignment, unsigned chunkSize)
{
    WriteValueType<int32_t>(int32_t(size));
    chunkSize = StreamingChunkSize(chunkSize, alignment);
    const uint8_t* source = static_cast<const uint8_t*>(data);
    unsigned remaining = size;
    while (remaining > 0)
    {
        unsigned n = remaining < chunkSize ? remaining : chunkSize;
        if (void* p = GetWriteDataPointer(n, alignment))
        {
            // Without a source the reader still gets the announced bytes.
            if (source)
                std::memcpy(p, source, n);
            else
                std::memset(p, 0, n);
        }
        WriteValueType<int32_t>(kStreamingMarker);
        WriteSubmitData();
        if (source)
            source += n;
        remaining -= n;
    }
    WriteSubmitData();
}

void CommandRingBuffer::ReadStreamingData(void* destination, unsigned size, unsigned alignment, unsigned chunkSize)
{
    ReadValueType<int32_t>();
    chunkSize = StreamingChunkSize(chunkSize, alignment);
    uint8_t* target = static_cast<uint8_t*>(destination);
    unsigned remaining = size;
    while (remaining > 0)
    {
        unsigned n = remaining < chunkSize ? remaining : chunkSize;
        const void* p = GetReadDataPointer(n, alignment);
        if (p && target)
            std::memcpy(target, p, n);
        ReadValueType<int32_t>();
        ReadReleaseData();
        if (target)
            target += n;
        remaining -= n;
    }
}
