// Vertex buffers on the model device: stream buffers and their refills,
// default colours, quads through the shared index buffer, custom index
// lists, dynamic streams across a reset, and the per-frame dynamic buffer's
// chunks, positions, discards and quad draws.

#include "Runtime/GfxDevice/D3D/D3D9VBO.h"
#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"

namespace
{
// A mesh of n vertices with positions in stream 0 and, with uv, first UV
// coordinates in stream 1.
struct Mesh
{
    std::vector<uint8_t> bytes;
    VertexBufferData data;
    Mesh(int vertices, bool uv, int extraStreams = 0)
    {
        data.vertexCount = vertices;
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.streams[0] = {kShaderChannelsVertex, 0, 12};
        uint32_t offset = uint32_t(vertices * 12);
        if (uv)
        {
            data.channels[kShaderChannelTexCoord0] = {1, 0, kChannelFormatFloat, 2};
            data.streams[1] = {kShaderChannelsTexCoord0, offset, 8};
            offset += uint32_t(vertices * 8);
        }
        // Further streams of normals and tangents fill the stream slots.
        for (int s = 0; s < extraStreams; ++s)
        {
            const int stream = uv ? 2 + s : 1 + s;
            const int channel = s == 0 ? kShaderChannelNormal : kShaderChannelTangent;
            data.channels[channel] = {uint8_t(stream), 0, kChannelFormatFloat, uint8_t(s == 0 ? 3 : 4)};
            data.streams[stream] = {1u << channel, offset, uint32_t(s == 0 ? 12 : 16)};
            offset += uint32_t(vertices * (s == 0 ? 12 : 16));
        }
        bytes.resize(offset);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i);
        data.buffer = bytes.data();
        data.bufferSize = int(bytes.size());
    }
};

VertexChannelBindings WithColor()
{
    VertexChannelBindings b;
    b.Bind(kShaderChannelVertex, kVertexCompVertex);
    b.Bind(kShaderChannelColor, kVertexCompColor);
    return b;
}

std::vector<uint32_t> IndicesRead(const D3DCall& draw)
{
    return std::vector<uint32_t>(draw.words.begin() + 2, draw.words.end());
}
} // namespace

TEST_F(D3D9DeviceTest, StreamsAreMadeOnceAndRefilledAtTheSameSize)
{
    Create();
    VBO* vbo = device->CreateVBO();
    Mesh mesh(4, true);
    vbo->UpdateVertexData(mesh.data);
    // Static streams: write-only, managed.
    EXPECT_EQ(TakeOnly({D3DCallKind::CreateVertexBuffer}),
              (std::vector<D3DCall>{{D3DCallKind::CreateVertexBuffer, 48, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED},
                                    {D3DCallKind::CreateVertexBuffer, 32, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED}}));
    auto* stream1 = dynamic_cast<D3D9ModelVertexBuffer*>(static_cast<VBOD3D9*>(vbo)->GetStreamBuffer(1));
    ASSERT_NE(stream1, nullptr);
    EXPECT_EQ(stream1->memory, std::vector<uint8_t>(mesh.bytes.begin() + 48, mesh.bytes.end()));
    // The same sizes again: the buffers are refilled, not made.
    mesh.bytes[50] = 0xEE;
    vbo->UpdateVertexData(mesh.data);
    EXPECT_TRUE(TakeOnly({D3DCallKind::CreateVertexBuffer}).empty());
    EXPECT_EQ(stream1->memory[2], 0xEE);
    // A stream that cannot be made is logged with its size.
    model.state.results["CreateVertexBuffer"] = D3DERR_OUTOFVIDEOMEMORY;
    Mesh larger(8, false);
    vbo->UpdateVertexData(larger.data);
    EXPECT_NE(GfxLog::Plain().find("d3d: failed to create vertex buffer of size 96 [out of VRAM]\n"),
              std::string::npos);
    device->DeleteVBO(vbo);
}

TEST_F(D3D9DeviceTest, MissingColoursComeFromTheWhiteStreamWhenOneIsFree)
{
    Create();
    VBO* vbo = device->CreateVBO();
    Mesh mesh(4, true);
    vbo->UpdateVertexData(mesh.data);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    vbo->UpdateIndexData({indices, 6, 1});
    Take();
    vbo->DrawVBO(WithColor(), 0, 6, 0, 0, 4);
    std::vector<D3DCall> calls = TakeOnly({D3DCallKind::CreateVertexBuffer, D3DCallKind::SetStreamSource,
                                           D3DCallKind::CreateVertexDeclaration, D3DCallKind::DrawIndexedPrimitive});
    // The white stream (256 KiB) on the free stream 3, stride 4, and the
    // declaration reading colour from it.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[2].kind, D3DCallKind::CreateVertexDeclaration);
    EXPECT_NE(std::find(calls[2].words.begin(), calls[2].words.end(), uint32_t(D3DDECLUSAGE_COLOR) << 8),
              calls[2].words.end());
    EXPECT_EQ(calls[3], (D3DCall{D3DCallKind::CreateVertexBuffer, 262144, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED}));
    EXPECT_EQ(calls[4].a, 3u);
    EXPECT_EQ(calls[4].d, 4u);
    EXPECT_EQ(calls[5], (D3DCall{D3DCallKind::DrawIndexedPrimitive, D3DPT_TRIANGLELIST, 0, 0, 4}));
    auto* white = dynamic_cast<D3D9ModelVertexBuffer*>(device->GetDefaultVertexStream());
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->memory.front(), 0xFF);
    EXPECT_EQ(white->memory.back(), 0xFF);
    // The key says vertex colours are present.
    EXPECT_NE(device->GetFixedFunctionKey() & FixedFunctionKeyBits::kVertexColors, 0u);
    device->DeleteVBO(vbo);
    // Four streams in use: no room for the white one.
    VBO* full = device->CreateVBO();
    Mesh four(4, true, 2);
    full->UpdateVertexData(four.data);
    full->UpdateIndexData({indices, 6, 1});
    full->DrawVBO(WithColor(), 0, 6, 0, 0, 4);
    EXPECT_EQ(GfxLog::CountContaining("Need a free stream to add default vertex colors!"), 1);
    device->DeleteVBO(full);
}

TEST_F(D3D9DeviceTest, QuadsAreExpandedIntoTheSharedIndexBuffer)
{
    Create();
    VBO* vbo = device->CreateVBO();
    Mesh mesh(8, false);
    vbo->UpdateVertexData(mesh.data);
    // Six quad indices: one quad is drawn, the two extra ignored.
    const uint16_t indices[6] = {4, 5, 6, 7, 0, 1};
    vbo->UpdateIndexData({indices, 6, 1u << 2});
    // Indices that must be read back are not write-only.
    EXPECT_EQ(TakeOnly({D3DCallKind::CreateIndexBuffer}),
              (std::vector<D3DCall>{{D3DCallKind::CreateIndexBuffer, 12, 0, D3DPOOL_MANAGED}}));
    vbo->DrawVBO(VertexChannelBindings(), 0, 6, 2, 0, 8);
    std::vector<D3DCall> calls = TakeOnly({D3DCallKind::CreateIndexBuffer, D3DCallKind::DrawIndexedPrimitive});
    ASSERT_EQ(calls.size(), 2u);
    // The shared buffer starts at 32768 bytes, dynamic in the default pool.
    EXPECT_EQ(calls[0], (D3DCall{D3DCallKind::CreateIndexBuffer, 32768, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                 D3DPOOL_DEFAULT}));
    EXPECT_EQ(calls[1].words[1], 2u);
    EXPECT_EQ(IndicesRead(calls[1]), (std::vector<uint32_t>{4, 5, 6, 4, 6, 7}));
    // The next draw follows in the shared buffer.
    vbo->DrawVBO(VertexChannelBindings(), 0, 4, 2, 0, 8);
    calls = TakeOnly({D3DCallKind::DrawIndexedPrimitive});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].words[0], 6u);
    // No indices: nothing is drawn any more.
    vbo->UpdateIndexData({nullptr, 0, 0});
    vbo->DrawVBO(VertexChannelBindings(), 0, 4, 2, 0, 8);
    EXPECT_TRUE(TakeOnly({D3DCallKind::DrawIndexedPrimitive}).empty());
    device->DeleteVBO(vbo);
}

TEST_F(D3D9DeviceTest, ACustomIndexListDrawsAtMost64000Indices)
{
    Create();
    VBO* vbo = device->CreateVBO();
    Mesh mesh(3, false);
    vbo->UpdateVertexData(mesh.data);
    std::vector<uint16_t> indices(70000);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint16_t(i % 3);
    Take();
    vbo->DrawCustomIndexed(VertexChannelBindings(), indices.data(), int(indices.size()), 0, 0, 3, 3);
    std::vector<D3DCall> calls = TakeOnly({D3DCallKind::CreateIndexBuffer, D3DCallKind::LockIndexBuffer,
                                           D3DCallKind::DrawIndexedPrimitive});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].a, 128000u);
    EXPECT_EQ(calls[1], (D3DCall{D3DCallKind::LockIndexBuffer, calls[1].a, 0, 128000, D3DLOCK_NOOVERWRITE}));
    // 64000 indices: 21333 triangles, all read inside the buffer.
    EXPECT_EQ(calls[2].words[0], 0u);
    EXPECT_EQ(calls[2].words[1], 21333u);
    EXPECT_EQ(calls[2].d, 3u);
    device->DeleteVBO(vbo);
}

TEST_F(D3D9DeviceTest, DynamicStreamsAreLostWithTheDeviceAndComeBackOnTheNextUpload)
{
    Create();
    VBO* vbo = device->CreateVBO();
    vbo->SetVertexStreamMode(0, kStreamModeDynamic);
    Mesh mesh(4, false);
    vbo->UpdateVertexData(mesh.data);
    EXPECT_EQ(TakeOnly({D3DCallKind::CreateVertexBuffer, D3DCallKind::LockVertexBuffer})[0],
              (D3DCall{D3DCallKind::CreateVertexBuffer, 48, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT}));
    VertexStreamData mapped;
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    EXPECT_EQ(mapped.stride, 12);
    EXPECT_EQ(mapped.vertexCount, 4);
    EXPECT_TRUE(vbo->IsVertexStreamMapped(0));
    vbo->UnmapVertexStream(0);
    device->ReleaseVolatileResources();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    EXPECT_FALSE(vbo->MapVertexStream(mapped, 0));
    vbo->UpdateVertexData(mesh.data);
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    EXPECT_EQ(TakeOnly({D3DCallKind::CreateVertexBuffer}).size(), 1u);
    device->DeleteVBO(vbo);
}

TEST_F(D3D9DeviceTest, DynamicChunksFollowOneAnotherAtTheirStride)
{
    Create();
    DynamicVBO& dynamic = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    const uint32_t position = kShaderChannelsVertex, normal = kShaderChannelsNormal;
    // Stride 24, ten vertices as a strip (no indices).
    ASSERT_TRUE(dynamic.GetChunk(position | normal, 10, 0, 1, &vertices, &indices));
    dynamic.ReleaseChunk(10, 0);
    // Stride 36: the next chunk starts at 252, the first multiple of 36 at
    // or after 240 (vertex 7).
    const uint32_t mask36 = position | normal | kShaderChannelsColor | kShaderChannelsTexCoord0;
    ASSERT_TRUE(dynamic.GetChunk(mask36, 4, 6, 0, &vertices, &indices));
    ASSERT_NE(indices, nullptr);
    dynamic.ReleaseChunk(4, 6);
    std::vector<D3DCall> locks = TakeOnly({D3DCallKind::CreateVertexBuffer, D3DCallKind::LockVertexBuffer,
                                           D3DCallKind::CreateIndexBuffer, D3DCallKind::LockIndexBuffer});
    ASSERT_EQ(locks.size(), 5u);
    EXPECT_EQ(locks[0], (D3DCall{D3DCallKind::CreateVertexBuffer, 1048576, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                 D3DPOOL_DEFAULT}));
    const uint32_t vb = locks[1].a;
    EXPECT_EQ(locks[1], (D3DCall{D3DCallKind::LockVertexBuffer, vb, 0, 240, D3DLOCK_NOOVERWRITE}));
    EXPECT_EQ(locks[2], (D3DCall{D3DCallKind::LockVertexBuffer, vb, 252, 144, D3DLOCK_NOOVERWRITE}));
    EXPECT_EQ(locks[3], (D3DCall{D3DCallKind::CreateIndexBuffer, 65536, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                 D3DPOOL_DEFAULT}));
    device->GetDynamicVBO().DrawChunk(VertexChannelBindings());
    std::vector<D3DCall> draws = TakeOnly({D3DCallKind::DrawIndexedPrimitive});
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].b, 7u); // base vertex
    EXPECT_EQ(draws[0].words[1], 2u);
    // Zero maximum vertices reserve room for 8; a chunk that does not fit
    // behind the position restarts the buffer with a discard.
    ASSERT_TRUE(dynamic.GetChunk(position, 0, 0, 1, &vertices, &indices));
    dynamic.ReleaseChunk(0, 0);
    ASSERT_TRUE(dynamic.GetChunk(position, 87360, 0, 1, &vertices, &indices));
    dynamic.ReleaseChunk(3, 0);
    locks = TakeOnly({D3DCallKind::LockVertexBuffer});
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0], (D3DCall{D3DCallKind::LockVertexBuffer, vb, 396, 96, D3DLOCK_NOOVERWRITE}));
    // 396 + 87360 x 12 passes the 1048576 bytes.
    EXPECT_EQ(locks[1], (D3DCall{D3DCallKind::LockVertexBuffer, vb, 0, 1048320, D3DLOCK_DISCARD}));
    device->GetDynamicVBO().DrawChunk(VertexChannelBindings());
    draws = TakeOnly({D3DCallKind::DrawPrimitive});
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0], (D3DCall{D3DCallKind::DrawPrimitive, D3DPT_TRIANGLESTRIP, 0, 1}));
}

TEST_F(D3D9DeviceTest, AnEmptyChunkDrawsNothingAndKeepsThePositions)
{
    Create();
    DynamicVBOD3D9& dynamic = static_cast<DynamicVBOD3D9&>(device->GetDynamicVBO());
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex, 4, 6, 0, &vertices, &indices));
    dynamic.ReleaseChunk(4, 0);
    EXPECT_EQ(dynamic.GetVertexOffset(), 0);
    EXPECT_EQ(dynamic.GetIndexOffset(), 0);
    Take();
    dynamic.DrawChunk(VertexChannelBindings());
    EXPECT_TRUE(Take().empty());
}

TEST_F(D3D9DeviceTest, QuadChunksDrawThroughTheQuadsIndexBufferInParts)
{
    Create();
    DynamicVBO& dynamic = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Eight vertices after four others: base vertex 4.
    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex, 4, 0, 1, &vertices, &indices));
    dynamic.ReleaseChunk(4, 0);
    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex, 8, 0, 2, &vertices, &indices));
    dynamic.ReleaseChunk(8, 0);
    Take();
    dynamic.DrawChunk(VertexChannelBindings());
    std::vector<D3DCall> calls = TakeOnly({D3DCallKind::CreateIndexBuffer, D3DCallKind::DrawIndexedPrimitive});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (D3DCall{D3DCallKind::CreateIndexBuffer, 196560, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED}));
    EXPECT_EQ(calls[1], (D3DCall{D3DCallKind::DrawIndexedPrimitive, D3DPT_TRIANGLELIST, 4, 0, 8}));
    EXPECT_EQ(IndicesRead(calls[1]), (std::vector<uint32_t>{5, 6, 4, 6, 7, 4, 9, 10, 8, 10, 11, 8}));
    // 16381 quads: 16380 from the first vertex, then one more; every index
    // stays inside the quads buffer (the model refuses reads past it).
    const int quads = DynamicVBOD3D9::kMaxQuads + 1;
    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex, quads * 4, 0, 2, &vertices, &indices));
    dynamic.ReleaseChunk(quads * 4, 0);
    Take();
    dynamic.DrawChunk(VertexChannelBindings());
    calls = TakeOnly({D3DCallKind::DrawIndexedPrimitive});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].d, 65520u);
    EXPECT_EQ(calls[0].words[1], 32760u);
    EXPECT_EQ(calls[1].b, calls[0].b + 65520u);
    EXPECT_EQ(calls[1].d, 4u);
    EXPECT_EQ(calls[1].words[1], 2u);
}
