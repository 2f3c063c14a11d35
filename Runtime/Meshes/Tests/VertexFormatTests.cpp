/*
 * Checks how vertex data is decoded, laid out and copied, from single half floats up to whole
 * vertex blocks. The conversion tests feed raw bit patterns with known values, and the layout
 * tests compare strides, offsets and formats with sums done by hand. The copy tests join both:
 * they fill a source block in one layout, copy it into another and read back the second vertex, so
 * a wrong stride shows as well as a wrong conversion.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Meshes/Tests/MeshTestFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/VertexData.h"

using namespace meshtest;

namespace
{
class VertexFormatTest : public MeshTest
{
};
} // namespace

TEST(HalfToFloat, DocumentedValues)
{
    EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(HalfToFloat(0xC000), -2.0f);
    // The smallest subnormal half; 0x03FF below is the largest, and 0x7BFF the largest finite
    // value.
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfToFloat(0x03FF), 1023.0f * std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(HalfToFloat(0x7C00), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    const float negativeZero = HalfToFloat(0x8000);
    EXPECT_EQ(negativeZero, 0.0f);
    // Negative zero compares equal to 0.0f, so only the sign bit tells them apart.
    EXPECT_TRUE(std::signbit(negativeZero));
    // Every finite half survives the way back.
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        // An exponent of all ones means infinity or NaN, which the round trip leaves out.
        if ((h & 0x7C00) != 0x7C00)
        {
            ASSERT_EQ(FloatToHalf(HalfToFloat(uint16_t(h))), h) << h;
        }
    }
}

TEST_F(VertexFormatTest, ConversionsAndTheUnsupportedPair)
{
    // Half x 4 into float x 3 keeps three components; half x 2 into float x
    // 3 gets 0 as third.
    const uint16_t halves[4] = {0x3C00, 0xC000, 0x3800, 0x3C00};
    // The 9s make a component that was not written stand out.
    float out[3] = {9, 9, 9};
    ConvertVertexFormat(1, kChannelFormatFloat16, halves, 8, 4, out, 12, kChannelFormatFloat, 3);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -2.0f);
    EXPECT_EQ(out[2], 0.5f);
    // out[2] still holds 0.5 from the call before, so reading 0 proves that the missing component
    // is written and not just left alone.
    ConvertVertexFormat(1, kChannelFormatFloat16, halves, 4, 2, out, 12, kChannelFormatFloat, 3);
    EXPECT_EQ(out[2], 0.0f);

    // Bytes are signed: 0 -> -1, 127 -> about -0.0039, 0x80 -> about -2.0039.
    const uint8_t bytes[3] = {0, 127, 0x80};
    ConvertVertexFormat(1, kChannelFormatByte, bytes, 3, 3, out, 12, kChannelFormatFloat, 3);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_FLOAT_EQ(out[1], 127.0f / 255.0f * 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(out[2], -128.0f / 255.0f * 2.0f - 1.0f);

    // Float to half: one report per call, nothing written.
    const float floats[6] = {1, 2, 3, 4, 5, 6};
    // Two vertices are passed, so a single report shows that it is not made per vertex; the 7s
    // reveal any write.
    uint16_t target[6] = {7, 7, 7, 7, 7, 7};
    ConvertVertexFormat(2, kChannelFormatFloat, floats, 12, 3, target, 6, kChannelFormatFloat16, 3);
    EXPECT_EQ(Logged("Unsupported conversion of vertex formats"), 1u);
    EXPECT_EQ(target[5], 7);
}

TEST_F(VertexFormatTest, ChannelLayoutFollowsTheCapabilitySwitch)
{
    Mesh* mesh = NewMesh();
    mesh->SetStreamCompression(1);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The mesh is asked again after each change, since the layout must follow the switch without
    // the compression being set anew.
    caps.has16BitFloatVertex = false;
    EXPECT_EQ(mesh->GetChannelsLayout().channels[kChannelNormal].format, kChannelFormatFloat);
    caps.has16BitFloatVertex = true;
    EXPECT_EQ(mesh->GetChannelsLayout().channels[kChannelNormal].format, kChannelFormatFloat16);
    EXPECT_EQ(mesh->GetChannelsLayout().channels[kChannelNormal].dimension, 4);
    mesh->SetStreamCompression(2);
    EXPECT_EQ(mesh->GetChannelsLayout().channels[kChannelTangent].format, kChannelFormatByte);
    // The switch is still on here, so the return to float comes from the compression level alone.
    mesh->SetStreamCompression(3);
    EXPECT_EQ(mesh->GetChannelsLayout().channels[kChannelNormal].format, kChannelFormatFloat);
    // The capabilities are shared state, so the switch is not left on for later tests.
    caps.has16BitFloatVertex = false;
}

TEST(VertexDataLayout, StoredChannelMaskWithoutStreamsIsInterleavedInStreamZero)
{
    // Position, colour, uv0 (0x0D): 12 + 4 + 8.
    VertexData data;
    ASSERT_TRUE(data.UpdateStreams(0x0D, 10, kVertexStreamsDefault, kVertexChannelsDefault));
    EXPECT_EQ(data.GetStream(0).stride, 24u);
    EXPECT_EQ(data.GetDataSize(), 240u);
    // uv0 follows 12 bytes of position and 4 of colour.
    EXPECT_EQ(data.GetChannel(kChannelTexCoord0).offset, 16);

    // A stride beyond one byte cannot be stored: refused.
    VertexChannelsLayout wide = kVertexChannelsDefault;
    // Four channels of sixteen floats already take 256 bytes, one more than a byte can hold.
    for (ChannelLayout& channel : wide.channels)
        channel.dimension = 16;
    EXPECT_FALSE(data.UpdateStreams(0x3F, 10, kVertexStreamsDefault, wide));
}

TEST(VertexDataLayout, CopyChannelsConvertsBetweenLayouts)
{
    // Half normals (x 4) into float normals (x 3).
    VertexData source, target;
    source.Resize(2, kVertexBit | kNormalBit, kVertexStreamsDefault, kVertexChannelsCompressed);
    target.Resize(2, kVertexBit | kNormalBit, kVertexStreamsDefault, kVertexChannelsDefault);
    // The halves are 1, 0, -1 and 1; the last has no place in a target of three components.
    const uint16_t normal[4] = {0x3C00, 0x0000, 0xBC00, 0x3C00};
    const float position[3] = {1, 2, 3};
    for (int i = 0; i < 2; ++i)
    {
        std::memcpy(source.GetChannelBegin(kChannelNormal).At(i), normal, 8);
        std::memcpy(source.GetChannelBegin(kChannelVertex).At(i), position, 12);
    }
    CopyChannels(2, kVertexBit | kNormalBit, source.GetChannels(), source.GetStreams(), source.GetDataPtr(),
                 target.GetChannels(), target.GetStreams(), target.GetDataPtr());
    float n[3], p[3];
    std::memcpy(n, target.GetChannelBegin(kChannelNormal).At(1), 12);
    std::memcpy(p, target.GetChannelBegin(kChannelVertex).At(1), 12);
    EXPECT_EQ(n[0], 1.0f);
    EXPECT_EQ(n[2], -1.0f);
    EXPECT_EQ(p[2], 3.0f);
}

TEST(VertexDataLayout, CopyChannelsCopiesOnlyTheComponentsBothLayoutsHave)
{
    // A stored layout's normals of eight floats, and of two, into the
    // default three: the target block (exactly its layout's size) gets the
    // first three, or the two and a 0; nothing is written beyond it.
    for (uint8_t dimension : {uint8_t(8), uint8_t(2)})
    {
        VertexChannelsLayout stored = kVertexChannelsDefault;
        stored.channels[kChannelNormal].dimension = dimension;
        VertexData source, target;
        source.Resize(2, kVertexBit | kNormalBit, kVertexStreamsDefault, stored);
        ASSERT_TRUE(target.UpdateStreams(kVertexBit | kNormalBit, 2, kVertexStreamsDefault, kVertexChannelsDefault));
        const float normal[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        for (int i = 0; i < 2; ++i)
            std::memcpy(source.GetChannelBegin(kChannelNormal).At(i), normal, 4 * dimension);
        // The copy goes into this block and not into target's own data, which only supplies the
        // layout. The 0xEE fill keeps an unwritten third component from passing as 0.
        std::vector<uint8_t> block(target.GetDataSize(), 0xEE);
        // Only normals are requested, as the source positions are never filled in.
        CopyChannels(2, kNormalBit, source.GetChannels(), source.GetStreams(), source.GetDataPtr(),
                     target.GetChannels(), target.GetStreams(), block.data());
        float n[3];
        const ChannelInfo& info = target.GetChannel(kChannelNormal);
        // With a stride of 24 and the normal at offset 12, the second normal takes bytes 36 to 47,
        // the last of the 48. Copying all eight floats there would run on to byte 67.
        std::memcpy(n, block.data() + target.GetStream(0).stride + info.offset, 12);
        EXPECT_EQ(n[0], 1.0f);
        EXPECT_EQ(n[1], 2.0f);
        EXPECT_EQ(n[2], dimension == 8 ? 3.0f : 0.0f);
    }
}
