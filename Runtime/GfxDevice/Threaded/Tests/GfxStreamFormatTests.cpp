// The bytes the client writes, checked against layouts typed from the stream
// format: a threaded client whose render thread is never started keeps
// everything it writes in its ring.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuSkinner.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/Tests/GfxClientTestSupport.h"
#include "Runtime/GfxDevice/Threaded/ThreadedVBO.h"

namespace
{
// Little-endian words and bytes as the stream holds them; the padding before
// an aligned item may hold anything.
struct Expected
{
    std::vector<uint8_t> bytes;
    std::vector<bool> padding;
    Expected& Int(int32_t v)
    {
        Align();
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        for (int i = 0; i < 4; ++i)
            Byte(p[i]);
        return *this;
    }
    Expected& Float(float v)
    {
        int32_t w;
        std::memcpy(&w, &v, 4);
        return Int(w);
    }
    Expected& Pointer(const void* p)
    {
        Align();
        const uintptr_t v = reinterpret_cast<uintptr_t>(p);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
        for (size_t i = 0; i < sizeof v; ++i)
            Byte(b[i]);
        return *this;
    }
    Expected& Byte(uint8_t v)
    {
        bytes.push_back(v);
        padding.push_back(false);
        return *this;
    }
    Expected& Run(const std::vector<uint8_t>& run)
    {
        for (uint8_t b : run)
            Byte(b);
        return *this;
    }
    void Align()
    {
        while (bytes.size() % 4)
        {
            bytes.push_back(0);
            padding.push_back(true);
        }
    }
};

// Every expected byte from the first one on, padding left out.
void ExpectBytes(const uint8_t* data, const Expected& expected)
{
    for (size_t i = 0; i < expected.bytes.size(); ++i)
    {
        if (!expected.padding[i])
        {
            ASSERT_EQ(data[i], expected.bytes[i]) << "byte " << i;
        }
    }
}

// Where the client's next 4-aligned item goes.
const uint8_t* NextItem(GfxDeviceClient& client)
{
    return static_cast<const uint8_t*>(client.GetCurrentStream().GetWriteDataPointer(0, 4));
}

struct StreamFormatTest : ::testing::Test
{
    // A client that serialises into its ring with nobody reading it.
    GfxDeviceClient& Client(unsigned ring = 65536)
    {
        client = KAVIO_NEW(GfxDeviceClient, kMemGfxDevice, true, ring);
        return *client;
    }
    void TearDown() override { DestroyClient(); }
    void DestroyClient()
    {
        if (client)
            KAVIO_DELETE(client, kMemGfxDevice);
        client = nullptr;
    }
    void ExpectStream(const Expected& expected)
    {
        const uint8_t* data = client->GetCurrentStream().GetData();
        ASSERT_NE(data, nullptr);
        ExpectBytes(data, expected);
    }
    GfxDeviceClient* client = nullptr;
};
} // namespace

TEST_F(StreamFormatTest, PayloadsAreLaidOutItemByItem)
{
    GfxDeviceClient& c = Client();
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    c.Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 7);
    c.SetNormalizationAndFlip(2, true);
    // The empty name: length 1 and one zero byte; the next id is re-aligned.
    c.SetTextureName(TextureID(5), "");
    c.DisableScissor();
    // Two presents without a frame between: the second carries signal 0.
    c.Present();
    c.Present();
    // A dynamic chunk of two 12-byte vertices and three indices.
    DynamicVBO& dynamic = c.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(kShaderChannelsVertex, 2, 3, 0, &vertices, &indices));
    std::memset(vertices, 0x11, 24);
    const uint16_t triangle[3] = {0, 1, 0x0302};
    std::memcpy(indices, triangle, sizeof triangle);
    dynamic.ReleaseChunk(2, 3);

    Expected e;
    e.Int(10004).Int(3).Float(0.25f).Float(0.5f).Float(0.75f).Float(1.0f).Float(1.0f).Int(7);
    e.Int(10021).Int(2).Byte(1).Byte(0).Byte(0).Byte(0);
    e.Int(10034).Int(5).Int(1).Byte(0);
    e.Int(10027);
    e.Int(10075).Int(1).Int(1);
    e.Int(10075).Int(0).Int(2);
    e.Int(10116).Int(kShaderChannelsVertex).Int(12).Int(2).Int(3).Int(0);
    e.Int(24).Run(std::vector<uint8_t>(24, 0x11)).Int(1234);
    e.Int(6).Byte(0).Byte(0).Byte(1).Byte(0).Byte(2).Byte(3).Int(1234);
    ExpectStream(e);
}

TEST_F(StreamFormatTest, ImagesOfMoreThanHalfTheRingAreStreamed)
{
    for (int size : {2048, 2049})
    {
        GfxDeviceClient& c = Client(4096);
        const std::vector<uint8_t> image(size_t(size), 0x5A);
        c.UploadTexture2D(TextureID(9), 2, image.data(), size, 1, 1, 4, 1, 0, 0, 0, 0);
        Expected e;
        e.Int(10066).Int(9).Int(2).Int(size).Int(1).Int(1).Int(4).Int(1).Int(0).Int(0).Int(0).Int(0);
        if (size == 2048)
            e.Run(image); // an in-place item
        else
            e.Int(size).Run(std::vector<uint8_t>(2048, 0x5A)).Int(1234).Byte(0x5A).Int(1234);
        ExpectStream(e);
        DestroyClient();
    }
}

TEST_F(StreamFormatTest, RecordedImagesStayInPlaceAndFailTheList)
{
    GfxDeviceClient& c = Client(4096);
    ASSERT_TRUE(c.BeginRecording());
    const std::vector<uint8_t> image(3000, 0x33);
    c.UploadTexture2D(TextureID(9), 2, image.data(), 3000, 1, 1, 4, 1, 0, 0, 0, 0);
    Expected e;
    e.Int(10066).Int(9).Int(2).Int(3000).Int(1).Int(1).Int(4).Int(1).Int(0).Int(0).Int(0).Int(0).Run(image);
    ExpectStream(e);
    EXPECT_TRUE(c.GetCurrentRecording().failed);
}

// With the render thread running: the bytes stay in the ring after it has
// read them (nothing is written over them before the test looks).

TEST_F(GfxClientTest, ShaderBindingsCarryTheStagesValuesUnaligned)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, true);
    GetGlobalProperties().SetVector(ShaderPropertyName("_Tint"), Vector4f(1, 2, 3, 4));
    CreateGpuProgramOutput output;
    GpuProgramVariant vertex;
    vertex.m_Program = c.CreateGpuProgram("vs_2_0\nvector 0 _Tint 4", output);
    vertex.m_Params[0] = output.GetParams();
    ASSERT_NE(vertex.m_Program, nullptr);
    GpuProgramVariant* slots[kShaderTypeCount] = {nullptr, &vertex};
    c.SetShadersMainThread(slots, nullptr); // prepares the variant
    Sync();

    const uint8_t* at = NextItem(c);
    c.SetShadersMainThread(slots, nullptr);
    c.ImmediateVertex(1, 2, 3);
    Sync();
    GpuProgramParameters* set = vertex.GetParams(0);
    const int size = set->GetValuesSize();
    ASSERT_GT(size, 0);
    std::vector<uint8_t> values(static_cast<size_t>(size));
    set->PrepareValues(nullptr, values.data(), values.data(), nullptr, nullptr);
    Expected e;
    e.Int(10037);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        e.Pointer(stage == kShaderVertex ? vertex.m_Program : nullptr);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        e.Pointer(stage == kShaderVertex ? set : nullptr);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        e.Int(stage == kShaderVertex ? size : 0);
    e.Run(values).Int(10079).Float(1).Float(2).Float(3);
    ExpectBytes(at, e);
    c.ForgetGpuProgram(vertex.m_Program);
}

TEST_F(GfxClientTest, RunningAGpuSkinnerEndsWithAFlagByte)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D11, true);
    GpuSkinner* skinner = c.CreateGpuSkinner();
    ASSERT_NE(skinner, nullptr);
    VBO* vbo = c.CreateVBO();
    skinner->SetDestVBO(vbo);
    const uint8_t* at = NextItem(c);
    c.RunGpuSkinner(skinner, true);
    c.ImmediateVertex(1, 2, 3);
    Sync();
    Expected e;
    e.Int(10158).Pointer(static_cast<ThreadedGpuSkinner*>(skinner)->GetApiSkinner());
    e.Pointer(static_cast<ThreadedVBO*>(vbo)->GetHandleBox()).Byte(1);
    e.Int(10079).Float(1).Float(2).Float(3);
    ExpectBytes(at, e);
    c.DeleteGpuSkinner(skinner);
    c.DeleteVBO(vbo);
    Sync();
}

TEST_F(GfxClientTest, AnItemEndingOneBytePastTheRingStartsAtZero)
{
    GfxDeviceClient& c = MakeClient(kGfxRendererD3D9, true, 4096);
    const CommandRingBuffer& ring = c.GetCurrentStream();
    const uint8_t* end = ring.GetData() + ring.GetSize();
    // Commands up to a little before the end of the ring.
    while (end - NextItem(c) > 48 || end - NextItem(c) < 32)
        c.ImmediateVertex(0, 0, 0);
    // A name whose bytes, after the 12-byte header, would end one byte past
    // the end.
    const size_t length = size_t(end - NextItem(c)) - 12 + 1;
    const std::string name(length - 1, 'n');
    Real().ClearLog();
    c.SetTextureName(TextureID(3), name.c_str());
    c.ImmediateVertex(4, 5, 6);
    Sync();
    EXPECT_EQ(std::memcmp(ring.GetData(), name.c_str(), length), 0);
    const std::vector<std::string> log = Real().GetLog();
    EXPECT_EQ(CountLines(log, "SetTextureName tex=3 '" + name + "'"), 1);
    EXPECT_EQ(CountLines(log, "ImmediateVertex 4 5 6"), 1);
}
