// The device's two batch forms, run on the logging device.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"

namespace
{
bool HasLine(const std::vector<std::string>& log, const std::string& text)
{
    for (const std::string& line : log)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

IndexBufferData Indices(const std::vector<uint16_t>& indices)
{
    IndexBufferData data;
    data.indices = indices.data();
    data.count = int(indices.size());
    return data;
}
} // namespace

TEST(GfxDeviceBatching, StripsAreStitchedWithDegenerateIndices)
{
    LoggingGfxDevice device;
    VBO* vbo = device.CreateVBO();
    const std::vector<uint16_t> source = {0, 1, 2, 3, 4, 5, 6};
    device.BeginIndexBatch(VertexChannelBindings(), kPrimitiveTriangleStripDeprecated);
    device.AddIndexBatchMesh(0, 4, Indices(source), 0, 4);
    device.AddIndexBatchMesh(4, 3, Indices(source), 4, 3);
    device.DrawIndexBatch(vbo, Matrix4x4f::identity, 0, 0);
    // The first strip gets no leading pair; the odd second one a closing copy.
    const uint16_t expected[] = {0, 1, 2, 3, 3, 4, 4, 5, 6, 6};
    EXPECT_TRUE(HasLine(device.GetLog(), "count=10 topology=1 range=0-7 vertices=7 indices=" +
                                             Hex(LoggingChecksum(expected, sizeof expected))));
    device.DeleteVBO(vbo);
}

TEST(GfxDeviceBatching, IndexBatchSpansTheVertexRangeOfItsMeshes)
{
    LoggingGfxDevice device;
    VBO* vbo = device.CreateVBO();
    const std::vector<uint16_t> source = {40, 41, 42, 100, 101, 102};
    device.BeginIndexBatch(VertexChannelBindings(), kPrimitiveTriangles);
    device.AddIndexBatchMesh(100, 20, Indices(source), 3, 3);
    device.AddIndexBatchMesh(40, 10, Indices(source), 0, 3);
    const GfxBatchCounts counts = device.DrawIndexBatch(vbo, Matrix4x4f::identity, 0, 0);
    EXPECT_TRUE(HasLine(device.GetLog(), "count=6 topology=0 range=40-120 vertices=30"));
    EXPECT_EQ(counts.primitives, 2);
    EXPECT_EQ(counts.vertices, 30);
    device.DeleteVBO(vbo);
}

TEST(GfxDeviceBatching, QuadsBecomeTwoTrianglesEach)
{
    LoggingGfxDevice device;
    float positions[8 * 3];
    for (int i = 0; i < 8 * 3; ++i)
        positions[i] = float(i);
    VertexBufferData data;
    data.channels[kShaderChannelVertex].dimension = 3;
    data.streams[0].stride = 12;
    data.streams[0].channelMask = kShaderChannelsVertex;
    data.buffer = reinterpret_cast<uint8_t*>(positions);
    data.bufferSize = sizeof positions;
    data.vertexCount = 8;
    const std::vector<uint16_t> quads = {0, 1, 2, 3, 4, 5, 6, 7};

    ASSERT_TRUE(device.BeginVertexBatch(VertexChannelBindings(), kShaderChannelsVertex, 16, 16, kPrimitiveQuads));
    device.AddVertexBatchMesh(Matrix4x4f::identity, data, 0, 8, Indices(quads), 0, 8);
    device.AddVertexBatchMesh(Matrix4x4f::identity, data, 0, 4, Indices(quads), 0, 4);
    const GfxBatchCounts counts = device.DrawVertexBatch(0);
    // Quads chunk: render mode 6 and room for 16 / 4 x 6 indices.
    EXPECT_TRUE(HasLine(device.GetLog(), "GetChunk mask=1 vertices=16 indices=24 mode=6"));
    const uint16_t expected[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    // The identity transform copies the first mesh's 8 and the second's 4.
    std::vector<float> vertices(positions, positions + 8 * 3);
    vertices.insert(vertices.end(), positions, positions + 4 * 3);
    EXPECT_TRUE(HasLine(device.GetLog(), "ReleaseChunk vertices=12 indices=18 data=" +
                                             Hex(LoggingChecksum(vertices.data(), 12 * 12)) + " indexdata=" +
                                             Hex(LoggingChecksum(expected, sizeof expected))));
    EXPECT_EQ(counts.primitives, 6);
    EXPECT_EQ(counts.vertices, 12);
}

TEST(GfxDeviceBatching, StatisticsCountOnlyWhenOn)
{
    LoggingGfxDevice device;
    VBO* vbo = device.CreateVBO();
    const std::vector<uint16_t> source = {0, 1, 2};
    for (bool on : {false, true})
    {
        device.GetFrameStats().statsEnabled = on;
        device.BeginIndexBatch(VertexChannelBindings(), kPrimitiveTriangles);
        device.AddIndexBatchMesh(0, 3, Indices(source), 0, 3);
        device.AddIndexBatchMesh(0, 3, Indices(source), 0, 3);
        device.DrawIndexBatch(vbo, Matrix4x4f::identity, 0, 0);
        device.AddBatchStats(5, 6, 7);
        const GfxDeviceStats::BatchStats& stats = device.GetFrameStats().batches;
        if (!on)
        {
            EXPECT_EQ(stats.batches, 0);
            EXPECT_EQ(stats.batchedCalls, 0);
            EXPECT_EQ(stats.batchedTris, 0);
            continue;
        }
        EXPECT_EQ(stats.batches, 2);
        EXPECT_EQ(stats.batchedCalls, 2 + 7);
        EXPECT_EQ(stats.batchedTris, 2 + 5);
        EXPECT_EQ(stats.batchedVerts, 6 + 6);
    }
    device.DeleteVBO(vbo);
}
