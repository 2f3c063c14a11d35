#pragma once

// The OpenGL ES 3.0 device's GL buffers and the pool that recycles them.
//
// Every buffer object of the device (vertex streams, indices, dynamic
// geometry, immediate vertices, transform-feedback outputs, bone uniform
// buffers) is a DataBufferGLES30 of one fixed kind. Users acquire one from
// the pool, fill it (Upload, or Map/Unmap), draw, mark it submitted and give
// it back. The pool keeps a returned buffer away from reuse for two frames
// after its last submission (the GPU may still read it), hands out free
// buffers of the same kind up to twice the asked size, and deletes buffers
// idle for long, large ones sooner. Its clock is the device's frame count,
// advanced once per frame at the frame's end.
//
// The thread that owns the context; no locks.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GLES30/GLES30Functions.h"

enum DataBufferUsage : int
{
    kDataBufferStaticVertex = 0,
    kDataBufferDynamicVertex = 1,
    kDataBufferTransformFeedback = 2,
    kDataBufferStaticIndex = 3,
    kDataBufferDynamicIndex = 4,
    kDataBufferStaticUniform = 5,
    kDataBufferDynamicUniform = 6,
    kDataBufferUsageCount = 7
};

class BufferManagerGLES30;

class DataBufferGLES30
{
public:
    // Generates the GL name; the data store is specified later. A usage
    // outside the table prints the two "ERROR: Invalid DataBufferGLES30 ..."
    // lines and works as a dynamic copy-write buffer.
    DataBufferGLES30(BufferManagerGLES30& manager, int size, int usage);
    ~DataBufferGLES30();
    DataBufferGLES30(const DataBufferGLES30&) = delete;
    DataBufferGLES30& operator=(const DataBufferGLES30&) = delete;

    // After a context loss: the name (and its tracked size) is dropped, so
    // destruction deletes nothing through the old context.
    void ForgetName();
    // Specifies the data store (data may be null) and restamps the tracked size.
    void Allocate(int size, const void* data);
    // Allocate(size, null) unless a store of at least that size exists.
    void EnsureSize(int size);
    // Writes a range; a fresh buffer written whole is specified with its data
    // in one call.
    void Upload(int offset, int size, const void* data);
    void* Map(int offset, int size, GLbitfield access);
    void Unmap();
    void FlushMapped(int offset, int size);
    void RecordUse();
    // After the draw that read the buffer was issued.
    void SetSubmittedFrame();
    bool IsInFlight() const;

    GLuint GetBuffer() const { return m_Buffer; }
    int GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    GLenum GetTarget() const { return m_Target; }
    GLenum GetGLUsage() const { return m_GLUsage; }
    bool IsAllocated() const { return m_Allocated; }
    uint32_t GetFrameAllocated() const { return m_FrameAllocated; }
    uint32_t GetFrameUsed() const { return m_FrameUsed; }
    uint32_t GetFrameReleased() const { return m_FrameReleased; }

private:
    const void* TrackingKey() const;

    BufferManagerGLES30& m_Manager;
    GLuint m_Buffer = 0;
    int m_Size;
    int m_Usage;
    GLenum m_Target;
    GLenum m_GLUsage;
    bool m_Allocated = false;
    uint32_t m_FrameAllocated = 0;
    uint32_t m_FrameUsed = 0;
    uint32_t m_FrameReleased = 0;
};

class BufferManagerGLES30
{
public:
    enum { kFramesInFlight = 2, kEvictionPeriod = 10 };

    BufferManagerGLES30() = default;
    ~BufferManagerGLES30();
    BufferManagerGLES30(const BufferManagerGLES30&) = delete;
    BufferManagerGLES30& operator=(const BufferManagerGLES30&) = delete;

    // A free buffer of the kind whose size is at least the asked one and
    // below twice it, else a new one with no data store.
    DataBufferGLES30* AcquireBuffer(int size, int usage);
    void ReleaseBuffer(DataBufferGLES30* buffer);
    // One frame on: pending buffers out of flight become free; every tenth
    // frame idle free buffers are deleted.
    void AdvanceFrame();
    // After a context loss: every pooled and pending buffer forgets its name
    // and is freed; the pool stays, empty.
    void DropAllBuffers();

    uint32_t GetFrame() const { return m_Frame; }
    // Tests: the counter set directly (wrap-around).
    void SetFrameForTests(uint32_t frame) { m_Frame = frame; }
    int GetPendingCount() const { return int(m_Pending.size()); }
    int GetFreeCount() const;

private:
    uint32_t m_Frame = 0;
    std::vector<DataBufferGLES30*> m_Pending;
    std::multimap<int, DataBufferGLES30*> m_Free[kDataBufferUsageCount];
};

// The process-wide pool, made on first use and kept; the engine's reset
// drops its buffers and restarts its clock.
BufferManagerGLES30& GetBufferManagerGLES30();
