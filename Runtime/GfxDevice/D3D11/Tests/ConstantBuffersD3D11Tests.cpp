// Constant buffers on the Direct3D 11 layer's model: creation and keys,
// change detection, the binding cache, and the refusals (writes past a
// buffer, buffers whose creation failed).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"

namespace
{
// Drives the constant buffer cache against a model device and context that write to one shared
// journal, so device traffic can be compared as text lines. Writes go into a buffer's own memory
// copy first; Update then uploads changed copies and binds them to the stages and slots given by
// SetBinding. The tests pin down when that traffic must happen and when it must not, so tests that
// compare lines first drain what their setup logged.
struct ConstantBuffersFixture : ::testing::Test
{
    // Declared first because the members below take its address; reverse destruction order also
    // keeps it alive until they are gone.
    D3D11Journal journal;
    ID3D11Device device{&journal};
    ID3D11DeviceContext context{&journal};
    ConstantBuffersD3D11 buffers{&device, &context};

    std::vector<std::string> Take()
    {
        std::vector<std::string> lines = journal.Lines();
        journal.Clear();
        return lines;
    }
};
using Lines = std::vector<std::string>;
} // namespace

TEST_F(ConstantBuffersFixture, CreateMakesOneBufferPerNameAndSize)
{
    // A baseline, because the total is shared and may already count other allocations.
    const size_t tracked = GetRegisteredAllocationTotal();
    buffers.Create(7, 64);
    buffers.Create(7, 64);
    buffers.Create(7, 128);
    ASSERT_EQ(buffers.GetBufferCount(), 2);
    EXPECT_EQ(Take(), (Lines{"CreateBuffer 64 usage 0 bind 4 cpu 0 misc 0 stride 0", "SetDebugName #1 ConstantBuffer-7-64",
                             "CreateBuffer 128 usage 0 bind 4 cpu 0 misc 0 stride 0",
                             "SetDebugName #2 ConstantBuffer-7-128"}));
    // A new buffer starts dirty so that its first bound Update uploads it even if no constant was
    // ever written.
    const ConstantBuffersD3D11::Buffer& b = buffers.GetBuffer(0);
    EXPECT_TRUE(b.dirty);
    EXPECT_EQ(b.stageMask, 0u);
    for (int t = 0; t < kCBShaderTypeCount; ++t)
        EXPECT_EQ(b.bindSlot[t], -1);
    // 64 + 128 = 192: the repeated Create of (7, 64) registered nothing more.
    EXPECT_EQ(GetRegisteredAllocationTotal(), tracked + 192);
    buffers.Clear();
    EXPECT_EQ(GetRegisteredAllocationTotal(), tracked);
    EXPECT_EQ(journal.LiveObjects(), 0);
}

// A packed key (name | size << 16) would give these pairs one key each:
// (1, 65536) and (1, 0) as 1; (65536 + 5, 16) and (5, 32) as 5 | 32 << 16.
TEST_F(ConstantBuffersFixture, KeysAreThePairNotAPackedWord)
{
    buffers.Create(1, 65536);
    buffers.Create(65536 + 5, 16);
    buffers.Create(5, 32);
    EXPECT_EQ(buffers.GetBufferCount(), 3);
    // SetBinding returns the buffer's index in creation order, or -1 when no buffer has that name
    // and size.
    EXPECT_EQ(buffers.SetBinding(1, kCBShaderVertex, 0, 65536), 0);
    EXPECT_EQ(buffers.SetBinding(65536 + 5, kCBShaderVertex, 1, 16), 1);
    EXPECT_EQ(buffers.SetBinding(5, kCBShaderVertex, 2, 32), 2);
    // Size 16 exists only under name 65541, whose low 16 bits are 5, so a truncated name would
    // wrongly match here.
    EXPECT_EQ(buffers.SetBinding(5, kCBShaderVertex, 2, 16), -1);
    EXPECT_EQ(buffers.SetBinding(1, kCBShaderVertex, -1, 0), -1);
}

TEST_F(ConstantBuffersFixture, EqualWritesDoNotUpload)
{
    buffers.Create(3, 32);
    ASSERT_EQ(buffers.SetBinding(3, kCBShaderVertex, 0, 32), 0);
    // Clears the initial dirty flag; otherwise the check after the zero writes could not tell an
    // ignored write from a pending one.
    buffers.Update();
    Take();

    const float zero[4] = {0, 0, 0, 0};
    const float one = 1.0f;
    // The result means the range was accepted, not that anything changed. The copy starts zeroed,
    // so writing zeros leaves it clean.
    EXPECT_TRUE(buffers.SetConstant(0, 0, zero, 16));
    EXPECT_TRUE(buffers.SetConstant(0, 16, zero, 4));
    EXPECT_FALSE(buffers.GetBuffer(0).dirty);
    buffers.Update();
    EXPECT_EQ(Take(), Lines{});

    // Two writes between draws, one upload of the whole buffer.
    EXPECT_TRUE(buffers.SetConstant(0, 4, &one, 4));
    // Three bytes at offset 20 cover only part of float 5, which is why the check below compares
    // three bytes instead of a float.
    EXPECT_TRUE(buffers.SetConstantByName(3, 20, &one, 3));
    EXPECT_TRUE(buffers.GetBuffer(0).dirty);
    buffers.Update();
    EXPECT_EQ(Take(), Lines{"UpdateSubresource #1 32 1"});
    float stored[8];
    // Reading through the vertex slot proves both that the upload arrived and that the right
    // buffer is bound.
    std::memcpy(stored, context.GetBoundConstantBuffer(kD3D11StageVertex, 0)->GetContents().data(), 32);
    EXPECT_EQ(stored[1], 1.0f);
    EXPECT_EQ(std::memcmp(&stored[5], &one, 3), 0);
}

TEST_F(ConstantBuffersFixture, BindsOncePerStageUntilTheCacheIsCleared)
{
    buffers.Create(9, 16);
    Take();
    buffers.SetBinding(9, kCBShaderVertex, 2, 16);
    buffers.SetBinding(9, kCBShaderPixel, 2, 16);
    buffers.Update();
    EXPECT_EQ(Take(), (Lines{"UpdateSubresource #1 16 1", "VSSetConstantBuffers 2 #1", "PSSetConstantBuffers 2 #1"}));
    buffers.Update();
    EXPECT_EQ(Take(), Lines{});
    // Forgets only what is bound, not what was uploaded, so the next Update binds again without an
    // upload.
    buffers.ClearBindingCache();
    buffers.Update();
    EXPECT_EQ(Take(), (Lines{"VSSetConstantBuffers 2 #1", "PSSetConstantBuffers 2 #1"}));

    // A stage reset leaves the other stage's binding; an unbound buffer keeps
    // its writes pending.
    buffers.ResetStage(kCBShaderVertex);
    EXPECT_EQ(buffers.GetBuffer(0).stageMask, 1u << kCBShaderPixel);
    buffers.ResetStage(kCBShaderPixel);
    const float v = 2.0f;
    buffers.SetConstant(0, 0, &v, 4);
    buffers.Update();
    EXPECT_EQ(Take(), Lines{});
    EXPECT_TRUE(buffers.GetBuffer(0).dirty);
    // Slot 13 is the last of Direct3D 11's 14 constant buffer slots. The write held back while
    // unbound goes up now, before the bind.
    buffers.SetBinding(9, kCBShaderDomain, 13, 16);
    buffers.Update();
    EXPECT_EQ(Take(), (Lines{"UpdateSubresource #1 16 1", "DSSetConstantBuffers 13 #1"}));
}

TEST_F(ConstantBuffersFixture, WritesPastTheEndAreRefused)
{
    buffers.Create(4, 16);
    const uint8_t bytes[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    struct Case
    {
        int offset, size;
        bool accepted;
    };
    // The buffer holds 16 bytes: 12 + 4 ends exactly there, 13 + 4 is one too far, and an empty
    // write at 16 is allowed. For -4 + 4 the end is 0, so testing the end alone would let it
    // through. The last sum, 0x80000010, does not fit a signed int.
    const Case cases[] = {{0, 16, true}, {12, 4, true}, {13, 4, false}, {16, 1, false}, {0, 17, false},
                          {-4, 4, false}, {16, 0, true}, {0x7FFFFFF0, 0x20, false}};
    for (const Case& c : cases)
        EXPECT_EQ(buffers.SetConstant(0, c.offset, bytes, c.size), c.accepted) << c.offset << " " << c.size;
    EXPECT_FALSE(buffers.SetConstant(1, 0, bytes, 4));
    EXPECT_FALSE(buffers.SetConstantByName(99, 0, bytes, 4));
    // Stops at 12 because the second accepted case replaced bytes 12 to 15 with 1, 2, 3, 4.
    EXPECT_EQ(std::memcmp(buffers.GetBuffer(0).data, bytes, 12), 0);
}

TEST_F(ConstantBuffersFixture, FailedCreationIsNeitherUploadedNorBound)
{
    device.FailNextCreations(1);
    buffers.Create(6, 16);
    // The entry stays in the list with a null buffer, so writes and bindings still find index 0
    // while Update skips it.
    ASSERT_EQ(buffers.GetBufferCount(), 1);
    EXPECT_EQ(buffers.GetBuffer(0).buffer, nullptr);
    const float v = 3.0f;
    EXPECT_TRUE(buffers.SetConstant(0, 0, &v, 4)); // still reaches the copy
    EXPECT_EQ(buffers.SetBinding(6, kCBShaderVertex, 0, 16), 0);
    Take();
    buffers.Update();
    EXPECT_EQ(Take(), Lines{});
    EXPECT_EQ(context.GetBoundConstantBuffer(kD3D11StageVertex, 0), nullptr);
}
