// The relay proxy's messages typed by hand: 132 with and without a
// password, 136 both ways, the 134 header and the relayed id of a 135.

#include <gtest/gtest.h>

#include "Runtime/Network/ProxyMessages.h"

namespace
{
using namespace NetworkTransport;

// The result covers the used bytes, so a stream ending inside a byte still contributes that byte
// whole. The init without a password has 88 header bits plus 34 more, 122 in all, and compares as
// 16 bytes with six zero bits of padding.
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// One address shared by the writing and reading cases. Inverted, 0x0a000005 becomes f5 ff ff fa,
// while the port goes out unchanged, high byte first.
SystemAddress Server()
{
    SystemAddress address;
    address.address = 0x0a000005; // 10.0.0.5, sent inverted
    address.port = 25000;         // 0x61a8
    return address;
}

TEST(ProxyMessages, ClientInitWithoutPasswordSendsBitZeroAndNoLength)
{
    BitStream out;
    WriteProxyClientInit(Server(), "", true, out);
    // 132, 1, the address, then bits 0 (no password), 1 (NAT), uint32 1.
    EXPECT_EQ(Bytes(out), (std::vector<uint8_t> {132, 0, 0, 0, 1, 0xf5, 0xff, 0xff, 0xfa, 0x61, 0xa8, 0x40, 0x00, 0x00,
                                                 0x00, 0x40}));
}

// The leading 1 bit shifts everything behind it: the length's last two bits, 1 and 0, straddle two
// bytes (0x01, then the top of 0x30), and 'a' 'b' (0x61 0x62) show up as 0x30 0xb1 0x00.
TEST(ProxyMessages, ClientInitWithPasswordSendsItsLengthAndBytes)
{
    BitStream out;
    WriteProxyClientInit(Server(), "ab", false, out);
    // bits: 1 | length 2 | 'a' 'b' | 0 (no NAT) | uint32 1
    EXPECT_EQ(Bytes(out), (std::vector<uint8_t> {132, 0, 0, 0, 1, 0xf5, 0xff, 0xff, 0xfa, 0x61, 0xa8, 0x80, 0x00, 0x00,
                                                 0x01, 0x30, 0xb1, 0x00, 0x00, 0x00, 0x00, 0x40}));
}

TEST(ProxyMessages, ServerInitBothWays)
{
    BitStream out;
    WriteProxyServerInit(out);
    EXPECT_EQ(Bytes(out), (std::vector<uint8_t> {136, 0, 0, 0, 1}));

    const uint8_t reply[] = {136, 0, 0, 0, 3, 0x27, 0x1a};
    const auto parsed = ReadProxyServerInitReply(reply, sizeof(reply));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->version, 3u);
    EXPECT_EQ(parsed->relayPort, 10010);
    // Port 0 still parses as a reply; only a truncated message yields no result.
    const uint8_t none[] = {136, 0, 0, 0, 3, 0, 0};
    EXPECT_EQ(ReadProxyServerInitReply(none, sizeof(none))->relayPort, 0);
    EXPECT_FALSE(ReadProxyServerInitReply(reply, 6)); // the port cut short
}

TEST(ProxyMessages, RelayHeadersCarryTheClientAndTheInnerIdSkipsATimestamp)
{
    const uint8_t state[] = {127, 9, 9};
    EXPECT_EQ(WrapForClient(Server(), state, sizeof(state)),
              (std::vector<uint8_t> {134, 0xf5, 0xff, 0xff, 0xfa, 0x61, 0xa8, 127, 9, 9}));

    const struct
    {
        std::vector<uint8_t> inner;
        int id;
    } cases[] = {
        {{19}, 19},
        {{27, 0, 0, 0, 0, 0, 0, 0, 5, 11, 1}, 11}, // timestamped RPC
        {{27, 0, 0, 0, 0, 0, 0, 0, 5}, -1},        // timestamp without a packet
    };
    for (const auto& c : cases)
    {
        // Seven header bytes (id, inverted address, port) precede the inner packet. After a
        // leading 27 and its eight timestamp bytes, the id is read at inner index 9, yet inner
        // keeps the timestamp.
        std::vector<uint8_t> bytes {135, 0xf5, 0xff, 0xff, 0xfa, 0x61, 0xa8};
        bytes.insert(bytes.end(), c.inner.begin(), c.inner.end());
        const auto packet = ReadRelayedPacket(bytes.data(), bytes.size());
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->client, Server());
        EXPECT_EQ(packet->inner, c.inner);
        EXPECT_EQ(packet->id, c.id);
    }
    // A header with nothing behind it is rejected, unlike a bare timestamp, which parses with id
    // -1.
    const uint8_t headerOnly[] = {135, 0xf5, 0xff, 0xff, 0xfa, 0x61, 0xa8};
    EXPECT_FALSE(ReadRelayedPacket(headerOnly, sizeof(headerOnly)));
}
} // namespace
