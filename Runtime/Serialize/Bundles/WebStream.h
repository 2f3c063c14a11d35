#pragma once

// WebStream: decodes the bytes of a web stream, as they arrive, on a decoder
// thread of its own into a sink (memory, or the disk cache).
//
// Threads:
// - the feeder (a download thread, or the main thread for data in memory)
//   calls Feed; it never holds more than kMaxHeldStreamBlocks blocks of
//   131,072 bytes queued or in decoding and otherwise waits for the decoder;
// - the decoder thread parses the header from the first block, makes the
//   sink and feeds it;
// - the main thread calls UpdateProgress (or UpdateAllWebStreams once per
//   frame), the progress queries and IsDone.
// A process-wide streams lock guards the list of live streams, reference
// counts and sink creation, replacement and destruction. Lock order: streams
// lock, then a stream's queue lock, then a sink's lock.
//
// Lifetime: a new stream holds no reference; its owner calls Retain, and the
// last Release stops the decoder thread and frees the stream.

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialize/Bundles/WebStreamHeader.h"
#include "Runtime/Serialize/Bundles/WebStreamSink.h"

enum { kMaxHeldStreamBlocks = 9 };

// Makes the disk-cache sinks (kinds 1 and 3) for streams with a cache name.
// Without a factory, or when it answers null, such streams decode into memory.
// The sink must come from KAVIO_NEW under kMemFile: the stream deletes it so.
typedef WebStreamSink* (*WebStreamCacheSinkFactory)(bool compressed, const std::string& cacheName, int cacheVersion,
                                                    const AssetBundleFileHeader& header, uint32_t expectedCRC);
void SetWebStreamCacheSinkFactory(WebStreamCacheSinkFactory factory);

// The in-memory sink a stream with this parsed header decodes into (LZMA or
// raw, sized from the header); delete it with KAVIO_DELETE under kMemFile.
WebStreamSink* CreateWebStreamMemorySink(const AssetBundleFileHeader& header, uint32_t expectedCRC);

class WebStream
{
public:
    // Null or empty cache name: in-memory decoding. An expected CRC of 0
    // means no check. Starts the decoder thread and joins the live list.
    WebStream(const char* cacheName, int cacheVersion, uint32_t expectedCRC);

    static void* operator new(size_t size);
    static void operator delete(void* pointer);

    void Retain();
    void Release();

    // Appends bytes; with isLast the stream is complete after this call.
    // Bytes fed after the last ones are ignored. Waits (polling every 0.05 s)
    // while kMaxHeldStreamBlocks blocks are held; gives up when the stream
    // has an error.
    void Feed(const uint8_t* data, int length, bool isLast);

    void SetThreadPriority(int priority);
    // Requests the decoder thread to stop and waits for it.
    void Stop();

    // Main thread: advances the completed levels.
    void UpdateProgress();
    // Waits for the decoder thread to end, then UpdateProgress.
    void WaitAndUpdate();

    float GetProgressForLevel(int level);
    float GetProgress();
    // Error, or ready and (no expected CRC, or decoding finished).
    bool IsDone() const;

    // The sink (null before the first block is decoded). Its file list is
    // read under its lock; the sink lives as long as the stream.
    WebStreamSink* GetSink() const { return m_Sink.load(std::memory_order_acquire); }
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    void SetAssetBundleInstanceID(int id) { m_AssetBundleInstanceID = id; }
    bool HasError() const { return m_Error.load(std::memory_order_acquire); }
    // Meaningful once HasError answers true.
    const std::string& GetErrorText() const { return m_ErrorText; }

    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    // Only once IsHeaderParsed answers true.
    const AssetBundleFileHeader& GetHeader() const { return m_Header; }
    int GetCompletedLevels() const { return m_CompletedLevels; }
    bool IsReady() const { return m_Ready; }
    bool IsDecodingDone() const { return m_Done.load(std::memory_order_acquire); }
    const std::string& GetCacheName() const { return m_CacheName; }
    int GetReferenceCount() const;
    int GetHeldBlockCount() const { return m_HeldBlocks.load(std::memory_order_acquire); }
    int GetReceivedBytes() const { return m_ReceivedBytes.load(std::memory_order_acquire); }

private:
    struct QueuedBlock
    {
        int fill;
        uint8_t* block;
    };

    ~WebStream();
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    static void* DecoderThreadEntry(void* stream);
    void DecoderLoop();
    bool ProcessBlock(const uint8_t* data, int size);
    WebStreamSink* CreateSink(bool allowCache);
    void DestroySink();
    uint8_t* AcquireBlock();
    void ReturnBlock(uint8_t* block);
    void SetError(const std::string& text);
    void Link();
    void Unlink();
    friend void UpdateAllWebStreams();
    friend int GetLiveWebStreamCount();

    WebStream* m_Next;
    WebStream* m_Previous;
    bool m_Linked;
    std::atomic<int> m_HeldBlocks;
    std::string m_CacheName;
    int m_CacheVersion;
    int m_CompletedLevels;
    int m_ReferenceCount;
    std::atomic<int> m_ReceivedBytes;
    int m_AssetBundleInstanceID;
    uint32_t m_ExpectedCRC;
    bool m_Ready;
    std::atomic<bool> m_HeaderParsed;
    std::atomic<bool> m_StopRequested;
    std::atomic<bool> m_Complete;
    std::atomic<bool> m_Done;
    std::atomic<bool> m_Error;
    std::string m_ErrorText;
    AssetBundleFileHeader m_Header;
    Thread m_Thread;
    std::atomic<WebStreamSink*> m_Sink;
    std::deque<QueuedBlock> m_Queue;
    Mutex m_QueueLock;
    // Wakes the decoder when a block is queued, and the feeder when a block
    // is returned, before their 0.05 s polls run out.
    Semaphore m_DataQueued;
    Semaphore m_BlockReturned;
};

// Main thread, once per frame: UpdateProgress for every live stream.
void UpdateAllWebStreams();
int GetLiveWebStreamCount();
