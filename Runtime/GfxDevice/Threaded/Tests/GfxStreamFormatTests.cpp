// The bytes the client writes, checked against layouts typed from the stream
// format: a threaded client whose render thread is never started keeps
// everything it writes in its ring.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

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
        for (size_t i = 0; i < expected.bytes.size(); ++i)
        {
            if (!expected.padding[i])
            {
                ASSERT_EQ(data[i], expected.bytes[i]) << "byte " << i;
            }
        }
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
