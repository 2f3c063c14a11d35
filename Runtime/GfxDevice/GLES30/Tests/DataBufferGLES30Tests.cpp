// The OpenGL ES 3.0 buffers and their pool on Mesa: reuse by size, frames in
// flight, eviction by idle time and size, the counter's wrap-around, the
// one-call upload of a fresh buffer, and a context loss.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/Tests/GLES30TestSupport.h"

namespace
{
class DataBufferGLES30Test : public GLES30ContextTest
{
protected:
    BufferManagerGLES30& pool = GetBufferManagerGLES30();

    // A buffer of the size with a data store, submitted now and handed back.
    DataBufferGLES30* SubmitAndRelease(int size, int usage = kDataBufferDynamicVertex)
    {
        DataBufferGLES30* buffer = pool.AcquireBuffer(size, usage);
        buffer->EnsureSize(size);
        buffer->SetSubmittedFrame();
        pool.ReleaseBuffer(buffer);
        return buffer;
    }
    void AdvanceTo(uint32_t frame)
    {
        while (pool.GetFrame() != frame)
            pool.AdvanceFrame();
    }
    bool IsFree(const DataBufferGLES30* buffer, int usage = kDataBufferDynamicVertex)
    {
        // Taking it out is the only look into a free map; put it back after.
        DataBufferGLES30* taken = pool.AcquireBuffer(buffer->GetSize(), usage);
        const bool same = taken == buffer;
        if (same)
            pool.ReleaseBuffer(taken);
        else
            KAVIO_DELETE(taken, kMemGfxDevice);
        return same;
    }
};

TEST_F(DataBufferGLES30Test, UsagesMapToTargetsAndHints)
{
    struct Case
    {
        int usage;
        GLenum target, hint;
    } const cases[] = {
        {0, GL_ARRAY_BUFFER, GL_STATIC_DRAW},          {1, GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW},
        {2, GL_TRANSFORM_FEEDBACK_BUFFER, GL_STREAM_COPY}, {3, GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW},
        {4, GL_ELEMENT_ARRAY_BUFFER, GL_DYNAMIC_DRAW}, {5, GL_UNIFORM_BUFFER, GL_STATIC_DRAW},
        {6, GL_UNIFORM_BUFFER, GL_DYNAMIC_DRAW},       {9, GL_COPY_WRITE_BUFFER, GL_DYNAMIC_DRAW},
    };
    for (const Case& c : cases)
    {
        DataBufferGLES30 buffer(pool, 64, c.usage);
        EXPECT_EQ(buffer.GetTarget(), c.target) << c.usage;
        EXPECT_EQ(buffer.GetGLUsage(), c.hint) << c.usage;
        EXPECT_NE(buffer.GetBuffer(), 0u);
        EXPECT_FALSE(buffer.IsAllocated());
    }
    EXPECT_EQ(LogWithoutLoaderLines(),
              "ERROR: Invalid DataBufferGLES30 binding: 9ERROR: Invalid DataBufferGLES30 usage: 9");
}

TEST_F(DataBufferGLES30Test, ABufferOfAnInvalidUsageIsDestroyedWhenReleased)
{
    // Released into the free lists it would index past them; it goes instead.
    DataBufferGLES30* buffer = pool.AcquireBuffer(64, 9);
    ASSERT_NE(buffer, nullptr);
    pool.ReleaseBuffer(buffer);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    EXPECT_EQ(pool.GetPendingCount(), 0);
}

TEST_F(DataBufferGLES30Test, AFreeBufferIsReusedBelowTwiceTheAskedSize)
{
    pool.SetFrameForTests(100);
    DataBufferGLES30* under = pool.AcquireBuffer(1999, kDataBufferDynamicVertex);
    pool.ReleaseBuffer(under); // never submitted: free at once
    EXPECT_EQ(pool.AcquireBuffer(1000, kDataBufferDynamicVertex), under);
    // Another kind does not get it.
    pool.ReleaseBuffer(under);
    DataBufferGLES30* index = pool.AcquireBuffer(1000, kDataBufferDynamicIndex);
    EXPECT_NE(index, under);
    EXPECT_EQ(index->GetSize(), 1000);
    KAVIO_DELETE(index, kMemGfxDevice);
    EXPECT_EQ(pool.AcquireBuffer(1999, kDataBufferDynamicVertex), under);

    DataBufferGLES30* twice = pool.AcquireBuffer(2000, kDataBufferDynamicVertex);
    pool.ReleaseBuffer(twice);
    DataBufferGLES30* fresh = pool.AcquireBuffer(1000, kDataBufferDynamicVertex);
    EXPECT_NE(fresh, twice);
    EXPECT_EQ(fresh->GetSize(), 1000);
    EXPECT_FALSE(fresh->IsAllocated());
    KAVIO_DELETE(fresh, kMemGfxDevice);
    KAVIO_DELETE(under, kMemGfxDevice);
}

TEST_F(DataBufferGLES30Test, ABufferReleasedInItsSubmittedFrameReturnsTwoFramesLater)
{
    AdvanceTo(5);
    DataBufferGLES30* buffer = SubmitAndRelease(256);
    EXPECT_EQ(pool.GetPendingCount(), 1);
    EXPECT_NE(pool.AcquireBuffer(256, kDataBufferDynamicVertex), buffer) << "in flight";
    pool.AdvanceFrame();
    EXPECT_EQ(pool.GetPendingCount(), 1);
    pool.AdvanceFrame();
    EXPECT_EQ(pool.GetPendingCount(), 0);
    EXPECT_TRUE(IsFree(buffer));
}

TEST_F(DataBufferGLES30Test, IdleBuffersGoByIdleFramesAndSizeOnTheTenthFrames)
{
    AdvanceTo(10);
    DataBufferGLES30* large = SubmitAndRelease(300000);
    DataBufferGLES30* small = SubmitAndRelease(16);
    AdvanceTo(19);
    EXPECT_EQ(pool.GetFreeCount(), 2);
    AdvanceTo(20); // 10 idle frames + 50 for the size
    EXPECT_EQ(pool.GetFreeCount(), 1);
    EXPECT_TRUE(IsFree(small));
    AdvanceTo(69);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    AdvanceTo(70); // 60 idle frames
    EXPECT_EQ(pool.GetFreeCount(), 0);
    (void)large;
}

TEST_F(DataBufferGLES30Test, TheFrameCounterWrapsAround)
{
    pool.SetFrameForTests(0xFFFFFFFFu);
    DataBufferGLES30* buffer = SubmitAndRelease(64);
    pool.AdvanceFrame(); // frame 0
    EXPECT_EQ(pool.GetPendingCount(), 1);
    pool.AdvanceFrame(); // frame 1: two frames after the submission
    EXPECT_EQ(pool.GetPendingCount(), 0);
    EXPECT_TRUE(IsFree(buffer));

    // Eviction counts across the wrap: 300000 bytes submitted at 0xFFFFFFF6
    // are 10 frames idle at frame 0 (a tenth frame) and go.
    pool.DropAllBuffers(); // the clock is set back below
    DataBufferGLES30* large = pool.AcquireBuffer(300000, kDataBufferDynamicVertex);
    pool.SetFrameForTests(0xFFFFFFF6u);
    large->SetSubmittedFrame();
    pool.ReleaseBuffer(large);
    AdvanceTo(0xFFFFFFFAu); // a tenth frame: 4 idle frames + 50 stay
    EXPECT_EQ(pool.GetFreeCount(), 1);
    AdvanceTo(0);
    EXPECT_EQ(pool.GetFreeCount(), 0);
}

TEST_F(DataBufferGLES30Test, AFreshBufferWrittenWholeIsSpecifiedWithItsDataInOneCall)
{
    KAVIO_COUNT_GLES_CALLS(data, gGLES, BufferData);
    KAVIO_COUNT_GLES_CALLS(subData, gGLES, BufferSubData);
    std::vector<uint8_t> bytes(480);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    DataBufferGLES30* buffer = pool.AcquireBuffer(480, kDataBufferStaticVertex);
    buffer->Upload(0, 480, bytes.data());
    EXPECT_EQ(data.Calls(), 1);
    EXPECT_EQ(subData.Calls(), 0);
    EXPECT_TRUE(buffer->IsAllocated());

    // A part of a fresh one: the store first, then the range.
    DataBufferGLES30* part = pool.AcquireBuffer(480, kDataBufferStaticVertex);
    part->Upload(16, 32, bytes.data());
    EXPECT_EQ(data.Calls(), 2);
    EXPECT_EQ(subData.Calls(), 1);

    const void* mapped = buffer->Map(0, 480, GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::memcmp(mapped, bytes.data(), bytes.size()), 0);
    buffer->Unmap();
    const uint8_t* partBytes = static_cast<const uint8_t*>(part->Map(16, 32, GL_MAP_READ_BIT));
    ASSERT_NE(partBytes, nullptr);
    EXPECT_EQ(std::memcmp(partBytes, bytes.data(), 32), 0);
    part->Unmap();
    pool.ReleaseBuffer(buffer);
    pool.ReleaseBuffer(part);
}

TEST_F(DataBufferGLES30Test, MappedWritesReachTheBuffer)
{
    DataBufferGLES30* buffer = pool.AcquireBuffer(64, kDataBufferDynamicUniform);
    float* floats = static_cast<float*>(buffer->Map(0, 64, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    ASSERT_NE(floats, nullptr);
    for (int i = 0; i < 16; ++i)
        floats[i] = float(i) * 0.5f;
    buffer->Unmap();
    const float* back = static_cast<const float*>(buffer->Map(0, 64, GL_MAP_READ_BIT));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back[15], 7.5f);
    buffer->Unmap();
    pool.ReleaseBuffer(buffer);
}

TEST_F(DataBufferGLES30Test, AContextLossDropsEveryPooledBufferWithoutDeletingNames)
{
    SubmitAndRelease(64);                       // pending
    pool.ReleaseBuffer(pool.AcquireBuffer(128, kDataBufferStaticIndex)); // free
    KAVIO_COUNT_GLES_CALLS(deletes, gGLES, DeleteBuffers);
    pool.DropAllBuffers();
    EXPECT_EQ(deletes.Calls(), 0);
    EXPECT_EQ(pool.GetPendingCount(), 0);
    EXPECT_EQ(pool.GetFreeCount(), 0);
}
} // namespace
