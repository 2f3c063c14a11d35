/*
 * Moves bytes from a feeder through a decoder thread into a sink, and reports the result to the
 * main thread. Feed packs bytes into pool blocks on a queue; DecoderLoop takes them off, and
 * ProcessBlock reads the header from the first one, makes the sink and passes the data on.
 * UpdateProgress then compares the sink's processed size with the header's levels to set the
 * readiness that IsDone reports. The queue has its own lock, the flags set by one thread and read
 * by another are atomics, and changes to the sink pointer, the live list and reference counts
 * happen under the streams lock.
 */
#include "Runtime/Serialize/Bundles/WebStream.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/Bundles/StreamBlockPool.h"

static const int kPollMilliseconds = 50; // the 0.05 s poll of feeder and decoder

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct WebStreamState
{
    // Must let its holder take it again: UpdateAllWebStreams holds it while UpdateProgress locks
    // it, and Unlink may then lock it a third time.
    Mutex lock; // the streams lock
    // Under the streams lock. Each stream links itself when made and unlinks
    // itself when its last user lets go: the list holds no stream of its own.
    WebStream* liveStreams = nullptr;
    // Atomic because SetWebStreamCacheSinkFactory stores it without the lock while a decoder may
    // be reading it in CreateSink.
    std::atomic<WebStreamCacheSinkFactory> cacheSinkFactory{nullptr};
};

// Made on first use: streams may be made from any thread and any static
// initialiser's order.
WebStreamState& GetWebStreamState()
{
    static WebStreamState s_State;
    return s_State;
}

void ResetWebStreamState()
{
    WebStreamState& state = GetWebStreamState();
    Mutex::AutoLock lock(state.lock);
    // The lock stays. The live list is left to the streams: one still alive
    // here belongs to its user, and unlinks itself from this list when it goes.
    state.cacheSinkFactory.store(nullptr, std::memory_order_release);
}
const bool s_WebStreamStateResetRegistered = RegisterStateReset(ResetWebStreamState, kStateResetBundles);
} // namespace

// A stream reads the factory when its first block is decoded, not when it is constructed, so a
// stream that already exists can still pick up a change made here.
void SetWebStreamCacheSinkFactory(WebStreamCacheSinkFactory factory)
{
    GetWebStreamState().cacheSinkFactory.store(factory, std::memory_order_release);
}

void* WebStream::operator new(size_t size)
{
    return KAVIO_MALLOC(kMemFile, size);
}

void WebStream::operator delete(void* pointer)
{
    KAVIO_FREE(kMemFile, pointer);
}

WebStream::WebStream(const char* cacheName, int cacheVersion, uint32_t expectedCRC)
    : m_Next(nullptr), m_Previous(nullptr), m_Linked(false), m_HeldBlocks(0), m_CacheName(cacheName ? cacheName : ""),
      m_CacheVersion(cacheVersion), m_CompletedLevels(0), m_ReferenceCount(0), m_ReceivedBytes(0), m_AssetBundleInstanceID(0),
      m_ExpectedCRC(expectedCRC), m_Ready(false), m_HeaderParsed(false), m_StopRequested(false), m_Complete(false), m_Done(false),
      m_Error(false), m_Sink(nullptr)
{
    m_Thread.SetName("WebStream Decoder");
    // Runs last of the decoder's setup, since the new thread reads the flags and the queue at
    // once.
    m_Thread.Run(DecoderThreadEntry, this);
    Link();
}

WebStream::~WebStream()
{
    // Out of the live list first, so the per-frame update cannot reach a
    // stream that is going away.
    Unlink();
    // The flag goes up before the signal, so a decoder woken by it finds the request instead of
    // going back to sleep.
    m_StopRequested.store(true, std::memory_order_release);
    m_DataQueued.Signal();
    // The decoder uses the sink and the queue without regard to destruction, so both may be taken
    // down only after it has ended.
    m_Thread.WaitForExit();
    DestroySink();
    Mutex::AutoLock lock(m_QueueLock);
    for (QueuedBlock& queued : m_Queue)
        ReturnBlock(queued.block);
    m_Queue.clear();
}

void WebStream::Link()
{
    WebStreamState& state = GetWebStreamState();
    Mutex::AutoLock lock(state.lock);
    m_Next = state.liveStreams;
    m_Previous = nullptr;
    if (state.liveStreams)
        state.liveStreams->m_Previous = this;
    state.liveStreams = this;
    m_Linked = true;
}

// A second call does nothing: UpdateProgress unlinks a stream that has completed its levels, and
// the destructor calls this again later.
void WebStream::Unlink()
{
    Mutex::AutoLock lock(GetWebStreamState().lock);
    if (!m_Linked)
        return;
    if (m_Previous)
        m_Previous->m_Next = m_Next;
    else
        GetWebStreamState().liveStreams = m_Next;
    if (m_Next)
        m_Next->m_Previous = m_Previous;
    m_Next = m_Previous = nullptr;
    m_Linked = false;
}

void WebStream::Retain()
{
    Mutex::AutoLock lock(GetWebStreamState().lock);
    ++m_ReferenceCount;
}

// Each call must match an earlier Retain. The count starts at 0, so a Release without one would
// take it to -1 and the stream would not be freed.
void WebStream::Release()
{
    bool destroy;
    {
        Mutex::AutoLock lock(GetWebStreamState().lock);
        destroy = --m_ReferenceCount == 0;
    }
    // Destroyed outside the lock: the decoder thread may need it to finish.
    if (destroy)
        delete this;
}

int WebStream::GetReferenceCount() const
{
    Mutex::AutoLock lock(GetWebStreamState().lock);
    return m_ReferenceCount;
}

void WebStream::SetError(const std::string& text)
{
    if (m_Error.load(std::memory_order_relaxed))
        return;
    // The text is written before the flag is released, so a thread that sees HasError answer true
    // can read it. The first error wins; later ones would change the text under such a reader.
    m_ErrorText = text;
    m_Error.store(true, std::memory_order_release);
    m_BlockReturned.Signal(); // a waiting feeder gives up
}

// ---------------------------------------------------------------- feeder

uint8_t* WebStream::AcquireBlock()
{
    // Claims a place first and gives it back if that was one too many, so the count and the check
    // are a single atomic step. With 8 blocks held the claim makes 9 and passes; with 9 held it
    // makes 10, is undone, and the feeder waits.
    while (m_HeldBlocks.fetch_add(1, std::memory_order_acq_rel) + 1 > kMaxHeldStreamBlocks)
    {
        m_HeldBlocks.fetch_sub(1, std::memory_order_acq_rel);
        if (HasError())
            return nullptr;
        m_BlockReturned.WaitForSignal(kPollMilliseconds);
    }
    uint8_t* block = GetStreamBlockPool().Acquire();
    if (block == nullptr)
        m_HeldBlocks.fetch_sub(1, std::memory_order_acq_rel);
    return block;
}

void WebStream::ReturnBlock(uint8_t* block)
{
    GetStreamBlockPool().Release(block);
    m_HeldBlocks.fetch_sub(1, std::memory_order_acq_rel);
    m_BlockReturned.Signal();
}

void WebStream::Feed(const uint8_t* data, int length, bool isLast)
{
    if (m_Complete.load(std::memory_order_acquire))
        return;
    // Fed 300,000 bytes on an empty queue, this makes two full blocks of 131,072 bytes and a third
    // holding 37,856, which a later call tops up.
    while (length > 0)
    {
        QueuedBlock piece = {0, nullptr};
        {
            // A partly filled last block is taken off the queue while it is written to, so the
            // decoder cannot pop it halfway through the copy. It already counts as held, so no new
            // place is claimed.
            Mutex::AutoLock lock(m_QueueLock);
            if (!m_Queue.empty() && m_Queue.back().fill < kStreamBlockSize)
            {
                piece = m_Queue.back();
                m_Queue.pop_back();
            }
        }
        if (piece.block == nullptr)
        {
            piece.block = AcquireBlock();
            if (piece.block == nullptr)
                break;
        }
        int count = kStreamBlockSize - piece.fill;
        if (count > length)
            count = length;
        std::memcpy(piece.block + piece.fill, data, size_t(count));
        piece.fill += count;
        data += count;
        length -= count;
        {
            Mutex::AutoLock lock(m_QueueLock);
            m_Queue.push_back(piece);
        }
        // A partial block needs no signal, because the decoder leaves it alone until it is full or
        // the stream is complete.
        if (piece.fill == kStreamBlockSize)
            m_DataQueued.Signal();
    }
    if (isLast)
    {
        // Set only after the last piece is queued; DecoderLoop relies on this order.
        m_Complete.store(true, std::memory_order_release);
        m_DataQueued.Signal();
    }
}

void WebStream::SetThreadPriority(int priority)
{
    m_Thread.SetPriority(ThreadPriority(priority));
}

// The decoder checks the request only between passes over the queue, so a pass already under way
// still decodes the full blocks it finds.
void WebStream::Stop()
{
    m_StopRequested.store(true, std::memory_order_release);
    m_DataQueued.Signal();
    m_Thread.WaitForExit();
}

// ---------------------------------------------------------------- decoder thread

void* WebStream::DecoderThreadEntry(void* stream)
{
    static_cast<WebStream*>(stream)->DecoderLoop();
    return nullptr;
}

void WebStream::DecoderLoop()
{
    while (!m_StopRequested.load(std::memory_order_acquire))
    {
        // Read before the queue is drained. If it is true, every piece is already queued and the
        // pass below sees them all; read afterwards, it could be true while a last piece was still
        // waiting.
        const bool complete = m_Complete.load(std::memory_order_acquire);
        m_QueueLock.Lock();
        while (!m_Queue.empty())
        {
            if (!complete && m_Queue.front().fill != kStreamBlockSize)
                break;
            QueuedBlock front = m_Queue.front();
            m_Queue.pop_front();
            // Decoding runs without the queue lock so the feeder can keep adding. The block still
            // counts as held until ReturnBlock.
            m_QueueLock.Unlock();
            const bool ok = ProcessBlock(front.block, front.fill);
            ReturnBlock(front.block);
            if (!ok)
                return;
            m_QueueLock.Lock();
        }
        m_QueueLock.Unlock();

        if (complete)
        {
            WebStreamSink* sink = GetSink();
            if (sink == nullptr)
            {
                // Every byte arrived and the header never did.
                SetError("Invalid Kavio Web File (Can't parse header).");
                return;
            }
            if (sink->GetProcessedSize() != sink->GetTotalSize() || sink->GetDroppedSize() != 0)
            {
                SetError("Bad file length.");
                m_Done.store(true, std::memory_order_release);
                sink->Finish();
                return;
            }
            sink->Finish();
            // Errors that show up in Finish are recorded before m_Done is set, so a thread that
            // sees decoding done also sees the failure.
            if (sink->HasError())
                SetError(sink->GetError());
            m_Done.store(true, std::memory_order_release);
            return;
        }
        m_DataQueued.WaitForSignal(kPollMilliseconds);
    }
    if (WebStreamSink* sink = GetSink())
        sink->Finish();
}

WebStreamSink* CreateWebStreamMemorySink(const AssetBundleFileHeader& header, uint32_t expectedCRC)
{
    if (header.compressed)
        return KAVIO_NEW(LzmaMemorySink, kMemFile, expectedCRC);
    // For a version 1 raw stream whose last level ends at 5,000, the total is 5,000; with no
    // levels it is 0.
    const uint32_t rawTotal = header.streamVersion >= 2
                                  ? header.GetStoredDataSize()
                                  // Version 1 states no complete file size: the data region is as
                                  // long as its last level says.
                                  : (header.levels.empty() ? 0 : header.levels.back().second);
    return KAVIO_NEW(RawMemorySink, kMemFile, rawTotal, expectedCRC);
}

WebStreamSink* WebStream::CreateSink(bool allowCache)
{
    if (allowCache && !m_CacheName.empty())
    {
        if (WebStreamCacheSinkFactory factory = GetWebStreamState().cacheSinkFactory.load(std::memory_order_acquire))
            if (WebStreamSink* sink = factory(m_Header.compressed, m_CacheName, m_CacheVersion, m_Header, m_ExpectedCRC))
                return sink;
    }
    return CreateWebStreamMemorySink(m_Header, m_ExpectedCRC);
}

// Taken under the streams lock because UpdateProgress uses the sink pointer while holding it.
void WebStream::DestroySink()
{
    Mutex::AutoLock lock(GetWebStreamState().lock);
    WebStreamSink* sink = m_Sink.exchange(nullptr, std::memory_order_acq_rel);
    KAVIO_DELETE(sink, kMemFile);
}

bool WebStream::ProcessBlock(const uint8_t* data, int size)
{
    if (!m_HeaderParsed.load(std::memory_order_relaxed))
    {
        // The whole header has to lie in this first block: any answer but OK, including one for a
        // header cut short, ends the stream.
        if (ParseStreamHeader(m_Header, data, data + size) != kStreamHeaderOK)
        {
            SetError("Invalid Kavio Web File (Can't parse header).");
            m_StopRequested.store(true, std::memory_order_release);
            return false;
        }
        // The header's bytes are skipped, so the sink and m_ReceivedBytes both count from the
        // start of the data region.
        data += m_Header.headerSize;
        size -= int(m_Header.headerSize);
        m_HeaderParsed.store(true, std::memory_order_release);
    }

    bool createdNow = false;
    if (GetSink() == nullptr)
    {
        Mutex::AutoLock lock(GetWebStreamState().lock);
        m_Sink.store(CreateSink(true), std::memory_order_release);
        createdNow = true;
    }

    WebStreamSink* sink = GetSink();
    sink->Feed(data, size);
    if (sink->HasError())
    {
        bool recovered = false;
        // Only the block that made the sink can be retried, since its bytes are still at hand.
        // Earlier blocks have gone back to the pool by the time a later one fails.
        if (createdNow && !m_CacheName.empty())
        {
            // The cache could not take the stream: decode into memory instead.
            Mutex::AutoLock lock(GetWebStreamState().lock);
            sink->Finish();
            KAVIO_DELETE(sink, kMemFile);
            // From here on the stream counts as uncached, and GetCacheName answers an empty
            // string.
            m_CacheName.clear();
            sink = CreateSink(false);
            m_Sink.store(sink, std::memory_order_release);
            sink->Feed(data, size);
            recovered = !sink->HasError();
        }
        if (!recovered)
        {
            SetError(sink->GetError());
            sink->Finish();
            return false;
        }
    }
    m_ReceivedBytes.fetch_add(size, std::memory_order_acq_rel);
    return true;
}

// ---------------------------------------------------------------- main thread

void WebStream::UpdateProgress()
{
    Mutex::AutoLock lock(GetWebStreamState().lock);
    WebStreamSink* sink = GetSink();
    if (HasError() || sink == nullptr)
        return;
    // Reading the header here needs no check of its own: a sink is stored only after the header is
    // parsed.
    const int levelCount = int(m_Header.levels.size());
    const uint32_t processed = sink->GetProcessedSize();
    int i = m_CompletedLevels;
    // A level's second value is the processed size at which it is complete. With ends at 100, 250
    // and 400 and 260 bytes processed, two levels are complete.
    while (i < levelCount && processed >= m_Header.levels[i].second)
        ++i;
    // Without levels to complete (none, or none required) the stream is
    // ready once decoding has finished.
    const bool readyWithoutLevels = !m_Ready && i >= int(m_Header.requiredLevelCount) && IsDecodingDone();
    if (i == m_CompletedLevels && !readyWithoutLevels)
        return;

    // A cache sink's levels count only once decoding has finished, so they all advance together. A
    // memory sink may advance earlier, but only if its directory can be read; otherwise nothing is
    // recorded and the next update tries again.
    const int kind = sink->GetKind();
    if (kind == kSinkLzmaCache || kind == kSinkRawCache)
    {
        if (!IsDecodingDone())
            return;
    }
    else if (!sink->ReadDirectory(true))
        return;
    m_CompletedLevels = i;
    m_Ready = m_CompletedLevels >= int(m_Header.requiredLevelCount);
    // With every level complete there is nothing left to advance, so the stream drops out of the
    // per-frame update while its users keep it.
    if (m_CompletedLevels == levelCount && (levelCount > 0 || m_Ready))
        Unlink();
}

// The decoder ends on completion, error or Stop, so the last bytes must have been fed before this
// call or it does not return.
void WebStream::WaitAndUpdate()
{
    m_Thread.WaitForExit();
    UpdateProgress();
}

float WebStream::GetProgressForLevel(int level)
{
    const int levelCount = IsHeaderParsed() ? int(m_Header.levels.size()) : 0;
    if (level < 0 || level >= levelCount)
    {
        ErrorString("GetProgressForLevel level index is out of range");
        return 0.0f;
    }
    if (level < m_CompletedLevels)
        return 1.0f;
    // A level's first value is its end in received bytes. With an end of 200,000 and a 72-byte
    // header, one full block gives 131,000 / 200,000 = 0.655; a second gives 1.31, cut to 1. So 1
    // can appear before UpdateProgress counts the level as complete.
    const uint32_t compressedEnd = m_Header.levels[level].first;
    if (compressedEnd == 0)
        return 1.0f;
    float progress = float(GetReceivedBytes()) / float(compressedEnd);
    if (progress < 0.0f)
        progress = 0.0f;
    if (progress > 1.0f)
        progress = 1.0f;
    return progress;
}

float WebStream::GetProgress()
{
    if (!IsHeaderParsed())
        return 0.0f;
    return GetProgressForLevel(int(m_Header.requiredLevelCount) - 1);
}

bool WebStream::IsDone() const
{
    // With an expected CRC, readiness is not enough: a mismatch can only be known once all the
    // data has been decoded.
    return HasError() || (m_Ready && (m_ExpectedCRC == 0 || IsDecodingDone()));
}

void UpdateAllWebStreams()
{
    WebStreamState& state = GetWebStreamState();
    Mutex::AutoLock lock(state.lock);
    for (WebStream* stream = state.liveStreams; stream != nullptr;)
    {
        // Fetched first, because UpdateProgress may unlink the stream and clear its m_Next.
        WebStream* next = stream->m_Next;
        stream->UpdateProgress();
        stream = next;
    }
}

// Counts linked streams only: one that has completed all its levels has left the list even if it
// is still in use.
int GetLiveWebStreamCount()
{
    WebStreamState& state = GetWebStreamState();
    Mutex::AutoLock lock(state.lock);
    int count = 0;
    for (WebStream* stream = state.liveStreams; stream != nullptr; stream = stream->m_Next)
        ++count;
    return count;
}
