// View ids in their compact form, the packer in plain and delta mode, and
// the view-id allocator. The bit patterns and state snapshots are typed by
// hand from the encodings (form bits, field widths, host-order snapshots).

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"

using NetworkTransport::BitStream;

namespace
{
// The vector is a function-local static, built on first use and then shared by the whole run.
// Lines therefore outlive a test unless the fixture empties it.
std::vector<std::string>& Logged()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}

// Trailing newlines are stripped so a test can compare the message text exactly, whether or not
// the logger ended the line. A message made only of newlines is stored as an empty entry.
bool RecordLog(int, const char* format, va_list args)
{
    std::string text = VFormat(format, args);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    Logged().push_back(text);
    return true;
}

// Each test starts with no captured lines and its own listener registration. Adding and releasing
// stay paired, since a listener left behind could record one message twice and upset the tests
// that expect exactly one line.
class NetworkPacking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Logged().clear();
        AddLogListener(RecordLog);
    }
    void TearDown() override { ReleaseLogListeners(); }
};

std::vector<uint8_t> BytesOf(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST_F(NetworkPacking, ViewIDsTakeTheShortFormWhenTheyFitAndTheLongOneOtherwise)
{
    struct Case
    {
        NetworkViewID viewID;
        std::vector<uint8_t> bytes;
    };
    // Cases sit on both sides of each limit. Scene(5, 3) is 00, 0011, 0000000101, which gives 0x0c
    // 0x05. Prefix 16 no longer fits four bits, so Scene(5, 16) takes the long form although its
    // id is small. Allocated(16384) is one past 14 bits and becomes 101 followed by a 29-bit id,
    // 0xa0004000.
    const Case cases[] = {
        // 0 0 prefix(4) id(10)
        {NetworkViewID::Scene(1023, 0), {0x03, 0xff}},
        {NetworkViewID::Scene(5, 3), {0x0c, 0x05}},
        // 1 0 0 prefix(15) id(14)
        {NetworkViewID::Scene(1024, 0), {0x80, 0x00, 0x04, 0x00}},
        {NetworkViewID::Scene(5, 16), {0x80, 0x04, 0x00, 0x05}},
        {NetworkViewID::Scene(16383, 32767), {0x9f, 0xff, 0xff, 0xff}},
        // 0 1 id(14)
        {NetworkViewID::Allocated(1), {0x40, 0x01}},
        {NetworkViewID::Allocated(16383), {0x7f, 0xff}},
        // 1 0 1 id(29)
        {NetworkViewID::Allocated(16384), {0xa0, 0x00, 0x40, 0x00}},
        {NetworkViewID::Allocated((1u << 29) - 1), {0xbf, 0xff, 0xff, 0xff}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.viewID.ToString());
        BitStream stream;
        ASSERT_TRUE(WriteCompactViewID(stream, c.viewID));
        // The short forms add up to 16 bits and the long ones to 32, so a case never ends in a
        // partly filled byte and the byte count times eight is exact.
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bytes.size() * 8);
        EXPECT_EQ(BytesOf(stream), c.bytes);
        // The target starts as a different valid id, so a read that reported success without
        // storing anything would fail the comparison.
        NetworkViewID back = NetworkViewID::Scene(9, 9);
        ASSERT_TRUE(ReadCompactViewID(stream, back));
        EXPECT_EQ(back, c.viewID);
    }
    // An allocated id drops its level prefix; any type but 1 is allocated.
    NetworkViewID odd = NetworkViewID::Allocated(7);
    odd.levelPrefix = 3;
    odd.type = 5;
    BitStream stream;
    ASSERT_TRUE(WriteCompactViewID(stream, odd));
    NetworkViewID back;
    ASSERT_TRUE(ReadCompactViewID(stream, back));
    // Prefix 3 and type 5 do not survive the round trip: the stream carries only the form bits and
    // the number 7, and the reader rebuilds a plain allocated id from those.
    EXPECT_EQ(back, NetworkViewID::Allocated(7));
    EXPECT_TRUE(Logged().empty());
}

TEST_F(NetworkPacking, ViewIDsBeyondTheRangesAreRefusedWithALogLineAndNothingWritten)
{
    // Each id is one past a field's limit: 29 bits for an allocated id, 14 for a scene id, 15 for
    // a level prefix. In the last case the id 5 would fit, so the prefix alone is enough to refuse
    // it.
    for (const NetworkViewID& viewID : {NetworkViewID::Allocated(1u << 29), NetworkViewID::Scene(16384, 0),
                                        NetworkViewID::Scene(5, 32768)})
    {
        SCOPED_TRACE(viewID.ToString());
        Logged().clear();
        BitStream stream;
        // One bit goes in first so the check covers a stream already in use. A refused id must
        // leave the count at 1, with no stray form bits for a reader to trip over.
        stream.Write(true);
        EXPECT_FALSE(WriteCompactViewID(stream, viewID));
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        ASSERT_EQ(Logged().size(), 1u);
        EXPECT_EQ(Logged()[0], "View ID " + viewID.ToString() + " is beyond the encodable range and was not sent");
    }
}

TEST_F(NetworkPacking, ShortStreamsReadAsZeroAndTheWidestFormReadsZeroWithSuccess)
{
    // Fewer than 16 bits: fails, all zero, nothing taken.
    BitStream fifteen = BitStream::FromBits(std::vector<uint8_t> {0x40, 0x03}.data(), 15);
    // The id is preset to a nonzero value to show that a failed read overwrites it with the
    // unassigned id instead of leaving the old one.
    NetworkViewID viewID = NetworkViewID::Scene(4, 4);
    EXPECT_FALSE(ReadCompactViewID(fifteen, viewID));
    EXPECT_TRUE(viewID.IsUnassigned());
    EXPECT_EQ(fifteen.GetReadOffset(), 0u);
    // "1 0" with 29 bits behind it instead of 30.
    BitStream thirtyOne = BitStream::FromBits(std::vector<uint8_t> {0xa0, 0, 0x40, 0}.data(), 31);
    EXPECT_FALSE(ReadCompactViewID(thirtyOne, viewID));
    // The form bits had to be looked at to find the missing id bit, yet the offset is back at 0. A
    // failed read consumes nothing.
    EXPECT_EQ(thirtyOne.GetReadOffset(), 0u);
    // "1 1" and 62 more bits: zero, success, only the two form bits taken.
    const std::vector<uint8_t> widest = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    BitStream sixtyFour(widest.data(), widest.size());
    viewID = NetworkViewID::Scene(4, 4);
    EXPECT_TRUE(ReadCompactViewID(sixtyFour, viewID));
    EXPECT_TRUE(viewID.IsUnassigned());
    EXPECT_EQ(sixtyFour.GetReadOffset(), 2u);
    // With 63 bits the same form fails, so the reader insists that the full 64 bits are present
    // even though it advances over only two of them.
    BitStream sixtyThree = BitStream::FromBits(widest.data(), 63);
    EXPECT_FALSE(ReadCompactViewID(sixtyThree, viewID));
}

TEST_F(NetworkPacking, ViewIDTextsNameTheIdFirst)
{
    EXPECT_EQ(NetworkViewID::Scene(12, 3).ToString(), "SceneID: 12 Level Prefix: 3");
    EXPECT_EQ(NetworkViewID::Allocated(12).ToString(), "AllocatedID: 12");
    NetworkViewID withPrefix = NetworkViewID::Allocated(12);
    // The prefix is set by hand to show that the text of an allocated id leaves it out, whereas a
    // scene id prints it.
    withPrefix.levelPrefix = 3;
    EXPECT_EQ(withPrefix.ToString(), "AllocatedID: 12");
    EXPECT_NE(NetworkViewID::Scene(12, 3), NetworkViewID::Scene(12, 4));
}

// Every kind of value once, as the packer writes it plainly.
void PackAll(BitstreamPacker& packer, bool& b, uint8_t& c, int16_t& s, int32_t& i, float& f, Vector3f& v,
             Quaternionf& q, NetworkViewID& n, std::string& t)
{
    // The stream holds no tags or type marks, so this order is the format. Writer and reader both
    // go through this function, and swapping two calls on one side only would make every later
    // value decode from the wrong bits. The arguments are references because a reading packer
    // stores into them.
    packer.Serialize(b);
    packer.Serialize(c);
    packer.Serialize(s);
    packer.Serialize(i);
    packer.Serialize(f, 0.0f);
    packer.Serialize(v, 0.0f);
    packer.Serialize(q, 0.0f);
    packer.Serialize(n);
    packer.Serialize(t);
}

TEST_F(NetworkPacking, PlainPackingWritesThePlainEncodingsAndReadsThemBack)
{
    bool b = true;
    uint8_t c = 0x81;
    int16_t s = -2;
    int32_t i = 0x01020304;
    float f = 1.0f;
    Vector3f v(1.0f, 2.0f, 3.0f);
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    NetworkViewID n = NetworkViewID::Allocated(1);
    std::string t;
    BitStream stream;
    // The last constructor argument picks the direction: false writes the values, true overwrites
    // them from the stream. With no state passed, the packer works in plain mode and adds no
    // change bits.
    BitstreamPacker writer(stream, false);
    PackAll(writer, b, c, s, i, f, v, q, n, t);
    EXPECT_TRUE(writer.HasChanged());
    EXPECT_TRUE(writer.IsOk());
    // 1 + 8 + 16 + 32 + 32 + 96 + 128 + 16 + 32 (an empty text's bit count).
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 361u);
    // Numbers go out high byte first, the reverse of the host-order snapshots on a little-endian
    // machine. After the bool everything sits one bit late: 0x01020304 spans the last bits of 0x00
    // and then 0x81, 0x01, 0x82, and the top bit of 0x1f. The remaining seven bits of 0x1f are the
    // start of 1.0f, 0x3f800000.
    const std::vector<uint8_t> bytes = BytesOf(stream);
    // 1 | 1000 0001 | 1111 1111 1111 1110 | 0x01020304 ... shifted by one bit.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t> {0xc0, 0xff, 0xff, 0x00, 0x81, 0x01, 0x82, 0x1f}));

    bool b2 = false;
    uint8_t c2 = 0;
    int16_t s2 = 0;
    int32_t i2 = 0;
    float f2 = 0;
    Vector3f v2;
    Quaternionf q2;
    NetworkViewID n2;
    // A nonempty start value proves that reading an empty text clears the string.
    std::string t2 = "x";
    BitstreamPacker reader(stream, true);
    PackAll(reader, b2, c2, s2, i2, f2, v2, q2, n2, t2);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(b2, b);
    EXPECT_EQ(c2, c);
    EXPECT_EQ(s2, s);
    EXPECT_EQ(i2, i);
    EXPECT_EQ(f2, f);
    EXPECT_EQ(v2, v);
    EXPECT_EQ(q2, q);
    EXPECT_EQ(n2, n);
    EXPECT_EQ(t2, "");
    // Reading on past the end clears ok and leaves the value.
    int32_t after = 77;
    reader.Serialize(after);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(after, 77);
}

TEST_F(NetworkPacking, DeltaAgainstAnEmptyStateComparesWithZeroAndABoolAlwaysCostsOneBit)
{
    bool b = false;
    uint8_t c = 0;
    int16_t s = 0;
    int32_t i = 0;
    float f = 0.0f;
    Vector3f v(0, 0, 0);
    // All four components are zero on purpose. An identity rotation has w = 1, which differs from
    // the zero baseline and would be sent as a change.
    Quaternionf q(0, 0, 0, 0);
    NetworkViewID n;
    std::string t;
    BitStream stream;
    std::vector<uint8_t> state;
    BitstreamPacker zeros(stream, &state, nullptr, 0, false);
    PackAll(zeros, b, c, s, i, f, v, q, n, t);
    // One bit per value: 1 bool + 4 numbers + 3 + 4 floats + id + text.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 14u);
    EXPECT_FALSE(zeros.HasChanged());
    // A new state is written in full even when nothing changed. A view id takes 12 bytes, three
    // fields of four, and the empty text still takes four for its length.
    EXPECT_EQ(state.size(), 1u + 1 + 2 + 4 + 4 + 12 + 16 + 12 + 4);

    // A bool that changes costs one bit too, and marks the pack changed.
    const uint8_t previous[] = {1};
    BitStream boolStream;
    std::vector<uint8_t> boolState;
    BitstreamPacker flip(boolStream, &boolState, previous, 1, false);
    bool off = false;
    flip.Serialize(off);
    EXPECT_EQ(boolStream.GetNumberOfBitsUsed(), 1u);
    EXPECT_TRUE(flip.HasChanged());
    EXPECT_EQ(boolState, (std::vector<uint8_t> {0}));
}

TEST_F(NetworkPacking, TheNewStateHoldsEachValueInHostOrderAtItsFixedWidth)
{
    bool b = true;
    uint8_t c = 7;
    int16_t s = -2;
    int32_t i = 5;
    float f = 1.5f;
    NetworkViewID n = NetworkViewID::Scene(3, 2);
    std::string t = "ab";
    BitStream stream;
    std::vector<uint8_t> state;
    BitstreamPacker packer(stream, &state, nullptr, 0, false);
    packer.Serialize(b);
    packer.Serialize(c);
    packer.Serialize(s);
    packer.Serialize(i);
    packer.Serialize(f, 0.0f);
    packer.Serialize(n);
    packer.Serialize(t);
    EXPECT_TRUE(packer.HasChanged());
    // Read in order: 1, 7, then -2 as fe ff, 5 in four bytes, and 1.5f (0x3fc00000) as 00 00 c0
    // 3f. The view id follows as prefix 2, id 3, type 1, then the text length 2 and its
    // characters. These low-byte-first literals hold on a little-endian host.
    EXPECT_EQ(state, (std::vector<uint8_t> {1, 7, 0xfe, 0xff, 5, 0, 0, 0, 0, 0, 0xc0, 0x3f, 2, 0, 0, 0, 3, 0, 0, 0, 1,
                                            0, 0, 0, 2, 0, 0, 0, 'a', 'b'}));

    // Read back against the same (empty) previous state: same values, same state.
    bool b2 = false;
    uint8_t c2 = 0;
    int16_t s2 = 0;
    int32_t i2 = 0;
    float f2 = 0;
    NetworkViewID n2;
    std::string t2;
    std::vector<uint8_t> readState;
    BitstreamPacker reader(stream, &readState, nullptr, 0, true);
    reader.Serialize(b2);
    reader.Serialize(c2);
    reader.Serialize(s2);
    reader.Serialize(i2);
    reader.Serialize(f2, 0.0f);
    reader.Serialize(n2);
    reader.Serialize(t2);
    EXPECT_TRUE(reader.IsOk());
    // Both ends must arrive at identical states, because each uses its own as the baseline for the
    // next delta. A single differing byte would make later unchanged values decode wrongly on one
    // side.
    EXPECT_EQ(readState, state);
    EXPECT_EQ(n2, n);
    EXPECT_EQ(t2, t);

    // Against that state nothing changed: one bit each, and 0 bits read back
    // as the previous values.
    BitStream again;
    std::vector<uint8_t> next;
    // The saved state now serves as the baseline. It has no field names, only positions, so the
    // calls below must repeat the order and types that produced it.
    BitstreamPacker same(again, &next, state.data(), state.size(), false);
    same.Serialize(b);
    same.Serialize(c);
    same.Serialize(s);
    same.Serialize(i);
    same.Serialize(f, 0.0f);
    same.Serialize(n);
    same.Serialize(t);
    EXPECT_FALSE(same.HasChanged());
    EXPECT_EQ(again.GetNumberOfBitsUsed(), 7u);
    EXPECT_EQ(next, state);
    int32_t i3 = 0;
    std::string t3;
    std::vector<uint8_t> unused;
    BitstreamPacker sameReader(again, &unused, state.data(), state.size(), true);
    bool b3 = false;
    uint8_t c3 = 0;
    int16_t s3 = 0;
    float f3 = 0;
    NetworkViewID n3;
    sameReader.Serialize(b3);
    sameReader.Serialize(c3);
    sameReader.Serialize(s3);
    sameReader.Serialize(i3);
    sameReader.Serialize(f3, 0.0f);
    sameReader.Serialize(n3);
    sameReader.Serialize(t3);
    EXPECT_TRUE(sameReader.IsOk());
    // The stream holds no 5, only a "not changed" bit. The value comes from the previous state and
    // replaces the 0 the variable started with.
    EXPECT_EQ(i3, 5);
    EXPECT_EQ(f3, 1.5f);
    EXPECT_EQ(n3, n);
    EXPECT_EQ(t3, "ab");
    EXPECT_EQ(unused, state);
}

TEST_F(NetworkPacking, AFloatCreepingUnderMaxDeltaGoesOutOnceItHasDriftedMaxDelta)
{
    // Each frame packs against the last frame's new state; the value moves
    // 0.004 a frame with maxDelta 0.01.
    std::vector<uint8_t> state(4, 0);
    std::vector<bool> sent;
    float value = 0.0f;
    for (int frame = 1; frame <= 6; ++frame)
    {
        value += 0.004f;
        BitStream stream;
        std::vector<uint8_t> next;
        BitstreamPacker packer(stream, &next, state.data(), state.size(), false);
        float packed = value;
        packer.Serialize(packed, 0.01f);
        sent.push_back(packer.HasChanged());
        // When a float is held back, the new state keeps the last sent value, not the current one.
        // After frame 2 it still holds 0, so frame 3 compares 0.012 with 0 and sends. Were the
        // current value stored, each frame would see a step of only 0.004 and the drift would
        // never go out.
        state = next;
    }
    // 0.004 and 0.008 stay under 0.01 from 0; 0.012 goes out; then 0.016
    // and 0.020 stay under 0.01 from 0.012; 0.024 goes out.
    EXPECT_EQ(sent, (std::vector<bool> {false, false, true, false, false, true}));
    float last = 0;
    std::memcpy(&last, state.data(), 4);
    // The value is a sum of six rounded additions, so it is compared with a few units of float
    // tolerance instead of exactly.
    EXPECT_FLOAT_EQ(last, 0.024f);
}

TEST_F(NetworkPacking, AnUnencodableViewIDInThePackerWritesNothingAndClearsOk)
{
    BitStream stream;
    std::vector<uint8_t> state;
    BitstreamPacker packer(stream, &state, nullptr, 0, false);
    NetworkViewID big = NetworkViewID::Allocated(1u << 30);
    packer.Serialize(big);
    EXPECT_FALSE(packer.IsOk());
    EXPECT_FALSE(packer.HasChanged());
    // Not even a change bit is written, while a reader would expect at least one for this id. IsOk
    // is what tells the caller that the pack cannot be read in step.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    // The 12 bytes are still added, which keeps any later value at its usual offset in the state.
    EXPECT_EQ(state, std::vector<uint8_t>(12, 0)); // the previous (zero) id kept
    EXPECT_EQ(Logged().size(), 1u);
}

TEST_F(NetworkPacking, ReadsPastTheEndInDeltaModeClearOk)
{
    const uint8_t one[] = {0x80}; // "changed", then nothing
    BitStream stream = BitStream::FromBits(one, 1);
    std::vector<uint8_t> state;
    BitstreamPacker packer(stream, &state, nullptr, 0, true);
    int32_t value = 9;
    // The one bit announces a change but the 32 bits of the number are missing, so the read fails
    // and the variable keeps its 9.
    packer.Serialize(value);
    EXPECT_FALSE(packer.IsOk());
    EXPECT_EQ(value, 9);
    std::string text = "kept";
    packer.Serialize(text);
    // A text behaves differently from a number here: with no bits left it does not keep its old
    // content but ends up empty.
    EXPECT_EQ(text, "");
}

TEST(NetworkViewIDAllocatorTest, BatchesFeedRangesAndOwnersFollowTheBatches)
{
    NetworkViewIDAllocator server;
    server.Clear(50, 100, 0, -1);
    // With a batch size of 50, batch 0 covers ids 0 to 49. Id 0 means unassigned and is skipped,
    // so the first id handed out is 1 and 2 to 49 remain, which makes 48.
    server.FeedAvailableBatchOnServer(server.AllocateBatch(0));
    EXPECT_EQ(server.AllocateViewID(), NetworkViewID::Allocated(1));
    EXPECT_EQ(server.GetAvailableCount(), 48);
    // One more batch would bring the stock to 98, still short of the 100 wanted, so two are asked
    // for.
    EXPECT_EQ(server.BatchesToRequest(), 2); // (100 - 48 - 1) / 50 + 1
    EXPECT_EQ(server.AllocateBatch(7), 1);
    // The owner is found from the batch an id falls in: 60 / 50 is batch 1, just given to 7, while
    // 100 / 50 is batch 2.
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(60)), 7);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(100)), -1); // batch 2 never given out
    EXPECT_EQ(server.FindOwner(NetworkViewID::Scene(3, 0)), 0);

    NetworkViewIDAllocator client;
    client.Clear(50, 100, 0, 3);
    // Batch 2 covers 100 to 149 and does not contain the unassigned id, so its very first id is
    // usable.
    client.FeedAvailableBatchOnClient(2);
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::Allocated(100));
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(120)), 3);
    // Id 20 belongs to batch 0, which this client was never fed, so the answer is 0 and not the
    // client's own 3.
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(20)), 0);
    // A client waiting for 2 requested batches does not ask again while 100
    // ids are pending or available.
    NetworkViewIDAllocator waiting;
    waiting.Clear(50, 100, 0, 3);
    waiting.AddRequestedBatches(2);
    EXPECT_EQ(waiting.BatchesToRequest(), 0);
    // Requested batches count toward the stock but hold no usable ids until they are fed, so
    // allocation yields the unassigned id meanwhile.
    EXPECT_TRUE(waiting.AllocateViewID().IsUnassigned());

    // No batch beyond the encodable ids.
    NetworkViewIDAllocator wide;
    // Two batches of 2^28 ids use up the 29-bit range exactly: batch 1 ends at 2^29 - 1, the
    // largest id the long form can carry. Batch 2 would start at 2^29, so the third call returns
    // -1, which is not a batch number to feed.
    wide.Clear(1 << 28, 100, 0, -1);
    EXPECT_EQ(wide.AllocateBatch(0), 0);
    EXPECT_EQ(wide.AllocateBatch(0), 1);
    EXPECT_EQ(wide.AllocateBatch(0), -1);
    EXPECT_FALSE(wide.IsBatchInRange(2));
}
} // namespace
