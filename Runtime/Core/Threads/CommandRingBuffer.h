#pragma once

// CommandRingBuffer: a byte stream with exactly one writer and one reader.
//
// Modes:
//   kModeThreaded (0)  a ring between two threads; the writer blocks only when
//                      the ring is full, the reader only when it is empty.
//   kModeNotOwning (1) a read-only view of memory recorded earlier (and the
//                      state after construction and Destroy). Never blocks.
//   kModeGrowable (2)  one thread; never wraps, grows by at least 8192 bytes
//                      when a write does not fit.
//   kModeInMemory (3)  a threaded ring whose two state blocks and data live in
//                      memory supplied by the caller (first 40 bytes: the
//                      reader's block, then the writer's). It has the lock and
//                      semaphores of mode 0 and behaves exactly like it.
//
// Writer and reader must consume in identical steps: every read of n bytes at
// alignment a mirrors a write of n bytes at alignment a, because both sides
// take the wrap-around decision from the request sizes alone. An item never
// straddles the end of the ring.
//
// Threads: each side changes only its own state block's position, end and
// lap, without a lock. The published ("committed") position of a side is a
// plain atomic store while its lap is unchanged; a publish that changes the
// lap, and the overflow handlers, take the lock. So in the common case a write
// or a read is a few arithmetic operations and a store.
//
// Failure: a request that can never be served (larger than the whole ring, a
// write into a read-only view, a read past what a view or a growable buffer
// holds) is reported and answered with a null pointer (a value read then is
// zero); both sides of a ring refuse the same requests, so they stay in step.
// Nothing else on the read side is validated: a reader that does not mirror
// the writer reads garbage (inside the ring, never outside it).

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"

class CommandRingBuffer
{
public:
    enum Mode : int
    {
        kModeThreaded = 0,
        kModeNotOwning = 1,
        kModeGrowable = 2,
        kModeInMemory = 3
    };

    // One per side, five 32-bit values in this order. Only the committed pair
    // is read by the other side.
    struct StateBlock
    {
        int position;  // the next byte offset this side will use
        int end;       // the offset up to which this side may go without asking
        int lap;       // wraps to offset 0 so far
        std::atomic<int> committedPosition;
        std::atomic<int> committedLap;
    };
    static_assert(sizeof(StateBlock) == 20, "two state blocks fill the first 40 bytes of a stream in memory");
    static constexpr unsigned kStateBlocksSize = 2 * sizeof(StateBlock);
    static constexpr unsigned kGrowStep = 8192;
    static constexpr int32_t kStreamingMarker = 1234;

    CommandRingBuffer();
    ~CommandRingBuffer() { Destroy(); }

    CommandRingBuffer(const CommandRingBuffer&) = delete;
    CommandRingBuffer& operator=(const CommandRingBuffer&) = delete;

    // Allocates size bytes (label Utility) when size > 0.
    bool Create(Mode mode, unsigned size);
    // The state blocks in the first 40 bytes of memory, data after them. The
    // memory must be 4-aligned, at least 41 bytes, and outlive the buffer.
    bool CreateInMemory(Mode mode, unsigned size, void* memory);
    // A read-only view: the whole memory may be read without waiting.
    void CreateReadOnly(const void* memory, unsigned size);
    // A growable buffer starts over (its memory is kept).
    void ResetGrowable();
    // Growable: bytes recorded so far; otherwise the size.
    unsigned GetCurrentSize() const;
    // Frees owned memory and returns to the constructed state.
    void Destroy();

    Mode GetMode() const { return m_Mode; }
    const uint8_t* GetData() const { return m_Data; }
    unsigned GetSize() const { return m_Size; }

    // --- writer side ------------------------------------------------------
    // Reserves size bytes at the alignment (a power of two) and answers where
    // to fill them in place, or null when refused.
    void* GetWriteDataPointer(unsigned size, unsigned alignment)
    {
        StateBlock& w = *m_Writer;
        uint64_t position = AlignUp(uint64_t(unsigned(w.position)), alignment);
        uint64_t end = position + AlignUp(size, alignment);
        if (end > uint64_t(unsigned(w.end)) && !HandleWriteOverflow(position, end))
            return nullptr;
        w.position = int(end);
        return m_Data + position;
    }
    template <typename T>
    void WriteValueType(const T& value)
    {
        if (void* p = GetWriteDataPointer(sizeof(T), 4))
            std::memcpy(p, &value, sizeof(T));
    }
    // Publishes everything written so far and wakes a blocked reader.
    void WriteSubmitData();
    // A block of any size, moved in chunks that are published one by one.
    // In a threaded ring a chunk is at most half the ring (larger chunk sizes
    // are lowered to that), so both sides always make progress.
    void WriteStreamingData(const void* data, unsigned size, unsigned alignment, unsigned chunkSize);

    // --- reader side ------------------------------------------------------
    const void* GetReadDataPointer(unsigned size, unsigned alignment)
    {
        StateBlock& r = *m_Reader;
        uint64_t position = AlignUp(uint64_t(unsigned(r.position)), alignment);
        uint64_t end = position + AlignUp(size, alignment);
        if (end > uint64_t(unsigned(r.end)) && !HandleReadOverflow(position, end))
            return nullptr;
        r.position = int(end);
        return m_Data + position;
    }
    template <typename T>
    T ReadValueType()
    {
        T value{};
        if (const void* p = GetReadDataPointer(sizeof(T), 4))
            std::memcpy(&value, p, sizeof(T));
        return value;
    }
    // Hands the bytes read so far back to the writer and wakes it if blocked.
    // Pointers into the stream are valid until this call.
    void ReadReleaseData();
    // Mirrors WriteStreamingData with the same size, alignment and chunk
    // size; a null destination skips the bytes.
    void ReadStreamingData(void* destination, unsigned size, unsigned alignment, unsigned chunkSize);

    // --- profiling --------------------------------------------------------
    double GetReadWaitTime() const { return m_ReadWaitTime.load(std::memory_order_relaxed); }
    double GetWriteWaitTime() const { return m_WriteWaitTime.load(std::memory_order_relaxed); }
    // How often either side has taken the lock since creation.
    int GetLockCount() const { return m_LockCount.load(std::memory_order_relaxed); }

    // Overflow paths of the inline reservations: position and end in/out.
    // False when the request is refused.
    bool HandleWriteOverflow(uint64_t& position, uint64_t& end);
    bool HandleReadOverflow(uint64_t& position, uint64_t& end);

private:
    static uint64_t AlignUp(uint64_t value, unsigned alignment)
    {
        uint64_t a = alignment ? alignment : 1;
        return (value + a - 1) & ~(a - 1);
    }
    bool IsThreaded() const { return m_Mode == kModeThreaded || m_Mode == kModeInMemory; }
    unsigned StreamingChunkSize(unsigned chunkSize, unsigned alignment) const;
    bool GrowForWrite(uint64_t end);
    bool RefreshWriteLimit(uint64_t end);
    bool RefreshReadLimit(uint64_t end);
    void LockForStateChange();
    static void ResetBlock(StateBlock& block);
    static void Publish(StateBlock& block, CommandRingBuffer& ring);

    Mode m_Mode;
    uint8_t* m_Data;
    unsigned m_Size;
    unsigned m_GrowStep;
    StateBlock* m_Reader;
    StateBlock* m_Writer;
    // Each side's block on a cache line of its own: the writer updates its
    // position on every write, the reader on every read.
    alignas(64) StateBlock m_ReaderBlock;
    alignas(64) StateBlock m_WriterBlock;
    alignas(64) std::atomic<int> m_WriterWaiting;
    std::atomic<int> m_ReaderWaiting;
    Mutex m_Lock;
    Semaphore m_WriterSemaphore; // a blocked writer sleeps here
    Semaphore m_ReaderSemaphore; // a blocked reader sleeps here
    std::atomic<double> m_ReadWaitTime;
    std::atomic<double> m_WriteWaitTime;
    std::atomic<int> m_LockCount;
    bool m_OwnsData;
};
