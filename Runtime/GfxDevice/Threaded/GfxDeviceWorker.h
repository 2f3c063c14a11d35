#pragma once

// GfxDeviceWorker: the render thread behind the recording client. It makes
// the API device, runs the thread "KavioGfxDeviceWorker", reads one command
// at a time from the client's stream (GfxCommands.h) and calls the API
// device, answers the commands the main thread waits for, paces frames,
// keeps the render thread's frame statistics and plays display lists. The
// same dispatcher plays display lists on the main thread for a client
// without a thread.
//
// Threads: Start, the destructor and the Wait*/DidPresentFrame/
// GetLastFrameStats calls are the main thread's; everything else runs on the
// thread that owns the API device (the render thread, or the main thread
// without one). They share only the stream, the two semaphores, the fence
// counter, the last presented frame and the statistics under their lock.

#include <atomic>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Threads/CommandRingBuffer.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class GfxClientDisplayList;

class GfxDeviceWorker
{
public:
    enum { kMaxDisplayListDepth = 4 };

    // mainStream: the client's ring (unused without a thread); it must
    // outlive the worker.
    GfxDeviceWorker(int maxDepth, CommandRingBuffer* mainStream);
    // Waits for the thread (the client sent the quit command first), then
    // destroys the API device on the calling thread.
    ~GfxDeviceWorker();

    // Makes the API device of the kind and, when threaded, the thread, which
    // takes the API context. Null when the device cannot be made.
    GfxDevice* Start(int renderer, bool threaded, bool referenceRasterizer);
    // Waits for the thread to end (after the quit command); the streams it
    // read may go after this.
    void Stop();
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    bool IsThreaded() const { return m_Threaded; }

    // Reads and executes exactly one command from the current reader.
    void RunCommand();
    // Plays a display list at once on the calling thread (a client without
    // a thread).
    void CallDisplayList(GfxClientDisplayList* list);

    // Reply and present protocol (main thread waits, device thread signals).
    void WaitForReply();
    void SignalReply();
    void WaitForPresent();
    void SignalPresent();
    // Main thread: returns once the device thread has passed the fence.
    void WaitOnCPUFence(uint32_t fence);
    bool DidPresentFrame(int frameID) const;
    void GetLastFrameStats(GfxDeviceStats& outStats);

    // Payload access of the device thread. A pointer into the stream stays
    // valid until the next release.
    const void* GetReadDataPointer(unsigned size);
    // A streamed block into the destination (null: skipped).
    void ReadStreamingData(void* destination, unsigned size);
    // Fills the client's read-back slots with the data.
    void WriteReplyData(const void* data, int size);

    // The reader commands come from now (the main stream at depth 0).
    CommandRingBuffer& GetCurrentReader() { return *m_CurrentReader; }
    int GetDepth() const { return m_Depth; }
    // The id of the command handled last (process-wide).
    static int GetLastCommand();

private:
    static void* ThreadMain(void* worker);
    void RunCommandBody(int id);
    template <class T> T Read();
    void ReleaseIfDue(int id);
    void PushDisplayList(GfxClientDisplayList* list);
    void PopDisplayList();
    void RunDisplayListCommands();
    void RunVBOCommand(int id);
    void RunSurfaceCommand(int id);
    void RunTextureCommand(int id);
    void RunComputeCommand(int id);
    void RunFrameCommand(int id);

    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded = false;
    Thread m_Thread;
    CommandRingBuffer* m_MainStream;
    CommandRingBuffer m_ListReaders[kMaxDisplayListDepth];
    GfxClientDisplayList* m_Lists[kMaxDisplayListDepth] = {};
    CommandRingBuffer* m_CurrentReader;
    int m_Depth = 0;
    int m_MaxDepth;
    // Bytes read from the main stream since the last release.
    unsigned m_Unreleased = 0;
    double m_ReadWaitAtStart = 0;
    dynamic_array<uint8_t> m_TempBuffer;

    Semaphore m_PresentSemaphore;
    Semaphore m_ReplySemaphore;
    std::atomic<int> m_CPUFence{0};
    std::atomic<int> m_LastPresentedFrame{0};
    Mutex m_StatsLock;
    GfxDeviceStats m_SharedStats;
    bool m_ContextOwned = true;
    std::atomic<bool> m_Quit{false};

    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;
};
