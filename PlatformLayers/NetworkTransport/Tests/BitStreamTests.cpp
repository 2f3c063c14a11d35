// The bit stream and the string coder: bit order and byte order typed by
// hand, reads past the end that fail without moving, the address form, and
// texts through the coder (the cut at the byte limit on a character
// boundary, broken codes, short streams).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformLayers/NetworkTransport/BitStream.h"
#include "PlatformLayers/NetworkTransport/StringCompressor.h"

using namespace NetworkTransport;

namespace
{
std::vector<uint8_t> BytesOf(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST(BitStream, BitsGoMostSignificantFirstAndNumbersInNetworkOrder)
{
    BitStream s;
    s.Write(true);
    s.Write(false);
    s.Write(true);
    EXPECT_EQ(BytesOf(s), (std::vector<uint8_t> {0xa0}));
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 3u);
    // A uint16 after three bits straddles three bytes: 101 then 0x1234.
    s.Write(uint16_t(0x1234));
    EXPECT_EQ(BytesOf(s), (std::vector<uint8_t> {0xa2, 0x46, 0x80}));

    BitStream n;
    n.Write(uint8_t(0x83));
    n.Write(uint32_t(1));
    n.Write(int16_t(-2));
    n.Write(1.0f);
    n.Write(uint64_t(0x0102030405060708ull));
    EXPECT_EQ(BytesOf(n), (std::vector<uint8_t> {0x83, 0, 0, 0, 1, 0xff, 0xfe, 0x3f, 0x80, 0, 0, 1, 2, 3, 4, 5, 6, 7,
                                                 8}));
}

TEST(BitStream, AnAddressIsItsInvertedBytesThenThePort)
{
    BitStream s;
    SystemAddress address;
    address.address = 0x7f000001;
    address.port = 12345;
    s.Write(address);
    EXPECT_EQ(BytesOf(s), (std::vector<uint8_t> {0x80, 0xff, 0xff, 0xfe, 0x30, 0x39}));
    SystemAddress back;
    ASSERT_TRUE(s.Read(back));
    EXPECT_EQ(back, address);
    EXPECT_EQ(back.ToString(), "127.0.0.1:12345");
    EXPECT_EQ(back.ToString(false), "127.0.0.1");
    EXPECT_EQ(kUnassignedSystemAddress.ToString(), "UNASSIGNED_SYSTEM_ADDRESS");
}

TEST(BitStream, AReadPastTheEndFailsAndMovesNothing)
{
    const uint8_t bytes[] = {0xab, 0xcd, 0xef};
    BitStream s(bytes, sizeof(bytes));
    uint32_t wide = 7;
    EXPECT_FALSE(s.Read(wide));
    EXPECT_EQ(wide, 7u);
    EXPECT_EQ(s.GetReadOffset(), 0u);
    bool bit = false;
    ASSERT_TRUE(s.Read(bit));
    EXPECT_TRUE(bit);
    uint16_t value = 0;
    ASSERT_TRUE(s.Read(value)); // bits 1-16: 0101 0111 1001 1011
    EXPECT_EQ(value, 0x579b);
    SystemAddress address;
    EXPECT_FALSE(s.Read(address));
    EXPECT_EQ(s.GetNumberOfUnreadBits(), 7u);
    uint8_t tail[1] = {};
    EXPECT_FALSE(s.ReadBits(tail, 8));
    ASSERT_TRUE(s.ReadBits(tail, 7));
    EXPECT_EQ(tail[0], 0xde); // 1101111 then a cleared low bit
    EXPECT_FALSE(s.Read(bit));
    EXPECT_FALSE(s.IgnoreBits(1));
}

TEST(BitStream, UnalignedBitRunsCopyExactly)
{
    BitStream source;
    for (int i = 0; i < 37; ++i)
        source.Write(bool((i * 7) % 3 == 0));
    BitStream target;
    target.Write(true);
    target.Write(false);
    target.WriteBitsOf(source, 37);
    ASSERT_EQ(target.GetNumberOfBitsUsed(), 39u);
    bool bit = false;
    target.IgnoreBits(2);
    for (int i = 0; i < 37; ++i)
    {
        ASSERT_TRUE(target.Read(bit));
        EXPECT_EQ(bit, (i * 7) % 3 == 0) << i;
    }
    // The unread bits of a stream read part way.
    source.IgnoreBits(5);
    BitStream rest;
    rest.WriteUnreadBitsOf(source);
    EXPECT_EQ(rest.GetNumberOfBitsUsed(), 32u);
    EXPECT_EQ(source.GetReadOffset(), 5u);
}

TEST(StringCoder, TextsComeBackAsTheyWent)
{
    for (const std::string& text : {std::string(), std::string("__RPCRequestViewIDBatch"),
                                    std::string("Hello, world! 0123456789"), std::string("\xc3\xa9t\xc3\xa9\x01\xff")})
    {
        BitStream s;
        s.Write(true); // unaligned on purpose
        EncodeString(text, kDefaultStringLimit, s);
        s.Write(uint8_t(0x5a));
        bool lead = false;
        s.Read(lead);
        std::string back = "x";
        ASSERT_TRUE(DecodeString(back, kDefaultStringLimit, s)) << text;
        EXPECT_EQ(back, text);
        uint8_t after = 0;
        ASSERT_TRUE(s.Read(after));
        EXPECT_EQ(after, 0x5a);
    }
}

TEST(StringCoder, LongTextsAreCutAtTheLimitOnACharacterBoundary)
{
    BitStream s;
    EncodeString(std::string(5000, 'a'), kDefaultStringLimit, s);
    std::string back;
    ASSERT_TRUE(DecodeString(back, kDefaultStringLimit, s));
    EXPECT_EQ(back.size(), 4096u);
    // A two-byte character across the limit stays whole or goes whole.
    std::string text(4095, 'b');
    text += "\xc3\xa9";
    BitStream t;
    EncodeString(text, kDefaultStringLimit, t);
    ASSERT_TRUE(DecodeString(back, kDefaultStringLimit, t));
    EXPECT_EQ(back, std::string(4095, 'b'));
    EXPECT_EQ(CutToByteLimit(text, 4097), text);
}

TEST(StringCoder, ShortOrBrokenStreamsFailWithoutMoving)
{
    BitStream s;
    EncodeString("network", kDefaultStringLimit, s);
    const size_t bits = s.GetNumberOfBitsUsed();
    // Every cut of the encoded form fails and leaves the read position.
    for (size_t cut = 0; cut < bits; ++cut)
    {
        BitStream shortened = BitStream::FromBits(s.GetData(), cut);
        std::string back = "x";
        EXPECT_FALSE(DecodeString(back, kDefaultStringLimit, shortened)) << cut;
        EXPECT_EQ(back, "");
        EXPECT_EQ(shortened.GetReadOffset(), 0u);
    }
    // A count beyond what is left.
    BitStream huge;
    huge.Write(uint32_t(0xffffffff));
    std::string back;
    EXPECT_FALSE(DecodeString(back, kDefaultStringLimit, huge));
    // A text longer than the reader's limit.
    BitStream longer;
    EncodeString(std::string(100, 'e'), kDefaultStringLimit, longer);
    EXPECT_FALSE(DecodeString(back, 99, longer));
    EXPECT_EQ(longer.GetReadOffset(), 0u);
}
} // namespace
