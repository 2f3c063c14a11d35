// Compute buffer descriptions at each feature level and data writes sized
// to the buffer, on the layer's model.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/D3D11/ComputeBuffersD3D11.h"

TEST(ComputeBuffersD3D11, Descriptions)
{
    // Indirect arguments, one element of 4 bytes at 11.0: 12 bytes, no views.
    ComputeBufferDescD3D11 d = DescribeComputeBuffer(1, 4, kComputeBufferIndirectArgs, 5);
    EXPECT_TRUE(d.create);
    EXPECT_EQ(d.buffer.ByteWidth, 12u);
    EXPECT_EQ(d.buffer.MiscFlags, 0x10u);
    EXPECT_EQ(d.buffer.BindFlags, 0x88u);
    EXPECT_FALSE(d.views);
    // Raw at 11.0: typeless R32 views, the shader view an extended buffer.
    d = DescribeComputeBuffer(16, 4, kComputeBufferRaw | kComputeBufferCounter, 5);
    EXPECT_EQ(d.buffer.ByteWidth, 64u);
    EXPECT_EQ(d.buffer.MiscFlags, 0x20u);
    EXPECT_EQ(d.buffer.StructureByteStride, 4u);
    ASSERT_TRUE(d.views);
    EXPECT_EQ(d.uavFormat, 39u);
    EXPECT_EQ(d.uavFlags, 5u);
    EXPECT_EQ(d.srvFormat, 39u);
    EXPECT_EQ(d.srvDimension, 11u);
    EXPECT_EQ(d.srvFlags, 1u);
    EXPECT_EQ(d.elements, 16u);
    // Structured at 10.1: shader-resource binding only, no views.
    d = DescribeComputeBuffer(8, 16, 0, 4);
    EXPECT_TRUE(d.create);
    EXPECT_EQ(d.buffer.BindFlags, 0x8u);
    EXPECT_EQ(d.buffer.MiscFlags, 0x40u);
    EXPECT_FALSE(d.views);
    // Indirect arguments below 11.0: no misc flag.
    EXPECT_EQ(DescribeComputeBuffer(3, 4, kComputeBufferIndirectArgs, 4).buffer.MiscFlags, 0u);
    // Below 10.0: nothing.
    EXPECT_FALSE(DescribeComputeBuffer(8, 16, 0, 2).create);
}

TEST(ComputeBuffersD3D11, DataIsSizedToTheBuffer)
{
    D3D11Journal journal;
    ID3D11Device device(&journal);
    ID3D11DeviceContext context(&journal);
    const ComputeBufferDescD3D11 d = DescribeComputeBuffer(4, 4, 0, 5);
    ID3D11Buffer* b = nullptr;
    ASSERT_EQ(device.CreateBuffer(&d.buffer, nullptr, &b), S_OK);
    std::vector<uint8_t> data(24);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i + 1);
    // 24 bytes into a 16-byte buffer: the first 16, nothing past it.
    SetComputeBufferData(&context, b, data.data(), int(data.size()));
    EXPECT_EQ(b->GetContents(), std::vector<uint8_t>(data.begin(), data.begin() + 16));
    SetComputeBufferData(&context, b, data.data() + 8, 4);
    EXPECT_EQ(b->GetContents()[0], 9);
    EXPECT_EQ(b->GetContents()[4], 5);
    journal.Clear();
    SetComputeBufferData(&context, b, nullptr, 4);
    SetComputeBufferData(&context, b, data.data(), 0);
    EXPECT_TRUE(journal.Lines().empty());
    EXPECT_EQ(GetComputeBufferReadSize(24, 16), 16u);
    EXPECT_EQ(GetComputeBufferReadSize(8, 16), 8u);
    EXPECT_EQ(GetComputeBufferReadSize(-1, 16), 0u);
    b->Release();
}
