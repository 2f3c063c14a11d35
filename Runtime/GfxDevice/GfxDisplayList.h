#pragma once

// GfxDisplayList: a recorded run of device commands, handed out by a device
// that records (GfxDevice::BeginRecording, then EndRecording) and played
// again with Call. The recording client's lists are the implementation
// (Threaded/GfxDisplayList.h); callers above the device (materials caching
// their passes) hold lists through this base only.
//
// Reference-counted: a new list holds one reference; the last Release
// destroys it (through the virtual destructor, under kMemGfxDevice). Call
// and recording on the main thread; the count is atomic because the render
// thread holds a reference on each queued play.

#include <atomic>

#include "Runtime/Core/Memory/MemoryMacros.h"

class GfxDisplayList
{
public:
    // 0
    virtual ~GfxDisplayList() = default;
    // 1 Plays the list.
    virtual void Call() = 0;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            GfxDisplayList* doomed = this;
            KAVIO_DELETE(doomed, kMemGfxDevice);
        }
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

protected:
    GfxDisplayList() = default;
    GfxDisplayList(const GfxDisplayList&) = delete;
    GfxDisplayList& operator=(const GfxDisplayList&) = delete;

private:
    std::atomic<int> m_RefCount{1};
};
