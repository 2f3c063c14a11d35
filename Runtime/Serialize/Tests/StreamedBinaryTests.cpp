/*
 * Drives the streamed binary writer and reader with small in-memory buffers and compares the
 * results with hand-typed bytes. One sample object is the reference for most of it: it is written,
 * read back in both byte orders, matched against a typed big-endian table, and cut short to see
 * how reading fails. Small holder types then isolate alignment, raw byte blocks and object
 * references, and the last tests feed in stored counts that the data cannot satisfy. Tests that
 * expect corruption reports hold a log capture while they read, and the reference test installs a
 * global resolver that it must remove again.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestClasses.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace
{
// Builds the sample that the typed byte table mirrors, so a value changed here must be changed
// there too. Multi-byte integers such as 0x01020304 have distinct bytes, which makes a missed or
// doubled reversal visible, and the negative values show that the sign survives each width.
TestAllFields MakeAllFields()
{
    TestAllFields o;
    o.m_Enabled = true;
    o.m_Byte = 0xAB;
    o.m_SignedByte = -2;
    o.m_Short = 0x1234;
    o.m_SignedShort = -3;
    o.m_Int = 0x01020304;
    o.m_UnsignedInt = 0xDEADBEEF;
    o.m_Long = -5;
    o.m_UnsignedLong = 0x0102030405060708ull;
    o.m_Float = 1.5f;
    o.m_Double = -2.0;
    // Three characters need one padding byte after them, while the four of "xyz!" below need none,
    // so both cases of string alignment are covered.
    o.m_Name = "abc";
    o.m_Numbers = {1, -1};
    o.m_Words = {"hi", ""};
    o.m_Scores = {{"a", 7}};
    o.m_Inner = {TestInner{9, "xyz!"}};
    o.m_Reference = PPtr<Object>(42);
    o.m_Position = Vector3f(1, 2, -1);
    o.m_Matrix.SetIdentity();
    o.m_Matrix.Get(0, 3) = 2.0f; // memory index 12, stored as e03
    o.m_Matrix.Get(1, 0) = 0.5f; // memory index 1, stored as e10
    o.m_Tint = PackedColorRGBA(0x11, 0x22, 0x33, 0x44);
    o.m_Color = ColorRGBA(0.5f, 0, 1, 2);
    return o;
}

// MakeAllFields as big-endian data, typed from the layout rules: natural
// widths, no padding except where the class aligns, strings and arrays as a
// 4-byte count first, matrices row by row, the packed colour word in r, g, b,
// a order.
const std::vector<UInt8> kAllFieldsBigEndian = {
    0x01, 0x00, 0x00, 0x00,                         // m_Enabled, Align
    0xAB,                                           // m_Byte
    0xFE,                                           // m_SignedByte -2
    0x12, 0x34,                                     // m_Short
    0xFF, 0xFD, 0x00, 0x00,                         // m_SignedShort -3, Align
    0x01, 0x02, 0x03, 0x04,                         // m_Int
    0xDE, 0xAD, 0xBE, 0xEF,                         // m_UnsignedInt
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB, // m_Long -5
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, // m_UnsignedLong
    0x3F, 0xC0, 0x00, 0x00,                         // m_Float 1.5
    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // m_Double -2
    0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c', 0x00,    // m_Name, aligned
    0x00, 0x00, 0x00, 0x02,                         // m_Numbers count
    0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, //   1, -1
    0x00, 0x00, 0x00, 0x02,                         // m_Words count
    0x00, 0x00, 0x00, 0x02, 'h', 'i', 0x00, 0x00,   //   "hi", aligned
    0x00, 0x00, 0x00, 0x00,                         //   ""
    0x00, 0x00, 0x00, 0x01,                         // m_Scores count
    0x00, 0x00, 0x00, 0x01, 'a', 0x00, 0x00, 0x00,  //   first "a"
    0x00, 0x00, 0x00, 0x07,                         //   second 7
    0x00, 0x00, 0x00, 0x01,                         // m_Inner count
    0x00, 0x00, 0x00, 0x09,                         //   m_Id
    0x00, 0x00, 0x00, 0x04, 'x', 'y', 'z', '!',     //   m_Label
    0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x00, // m_Reference (42, 0)
    0x3F, 0x80, 0x00, 0x00,                         // m_Position x 1
    0x40, 0x00, 0x00, 0x00,                         //   y 2
    0xBF, 0x80, 0x00, 0x00,                         //   z -1
    0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // e00 1, e01 0
    0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, // e02 0, e03 2
    0x3F, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, // e10 0.5, e11 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // e12, e13
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // e20, e21
    0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // e22 1, e23
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // e30, e31
    0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, // e32, e33 1
    0x11, 0x22, 0x33, 0x44,                         // m_Tint, never reversed
    0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // m_Color r 0.5, g 0
    0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, //   b 1, a 2
};

std::vector<UInt8> Reversed4(std::vector<UInt8> bytes, size_t offset)
{
    std::swap(bytes[offset], bytes[offset + 3]);
    std::swap(bytes[offset + 1], bytes[offset + 2]);
    return bytes;
}
}

// Each read must also consume exactly as many bytes as were written, so a field that is skipped on
// both sides of the comparison still shows up as a wrong end position.
TEST(StreamedBinary, RoundTripInBothByteOrdersGivesEqualObjects)
{
    TestAllFields original = MakeAllFields();

    std::vector<UInt8> little = WriteToBytes(original);
    TestAllFields fromLittle;
    EXPECT_EQ(little.size(), ReadFromBytes<false>(little, fromLittle));
    EXPECT_TRUE(fromLittle == original);

    std::vector<UInt8> big;
    {
        // The provider is declared before the writer and therefore outlives it; both are gone by
        // the time the buffer is read below.
        MemoryStreamWriter provider(big);
        StreamedBinaryWrite<true> writer;
        writer.Init(provider);
        writer.Transfer(original, "Base");
        writer.FinishWriting();
    }
    TestAllFields fromBig;
    EXPECT_EQ(big.size(), ReadFromBytes<true>(big, fromBig));
    EXPECT_TRUE(fromBig == original);
    // A round trip alone would pass if writer and reader shared the same layout mistake; comparing
    // with the typed bytes rules that out.
    EXPECT_EQ(big, kAllFieldsBigEndian);
}

TEST(StreamedBinary, HandTypedBigEndianBytesReadToTheValues)
{
    TestAllFields read;
    EXPECT_EQ(kAllFieldsBigEndian.size(), ReadFromBytes<true>(kAllFieldsBigEndian, read));
    EXPECT_TRUE(read == MakeAllFields());
    EXPECT_EQ(0x44332211u, read.m_Tint.GetUInt32()); // r is the first stored byte
    // Memory runs column by column: row 0, column 3 is 3 * 4 + 0 = 12, and row 1, column 0 is 0 *
    // 4 + 1 = 1. The stored form runs row by row, so the reader has to transpose.
    EXPECT_EQ(2.0f, read.m_Matrix[12]);
    EXPECT_EQ(0.5f, read.m_Matrix[1]);

    // The little-endian form differs from the big-endian one exactly by the
    // reversal of each multi-byte value: check two of them and the colour.
    std::vector<UInt8> little = WriteToBytes(read);
    // Fatal on mismatch, because the iterator ranges below are only valid if the little-endian
    // buffer has the full length.
    ASSERT_EQ(kAllFieldsBigEndian.size(), little.size());
    // m_Int starts at 12: flag and padding 4, two single bytes, two shorts of 2 each, then 2 bytes
    // of padding. m_Short, checked next, starts at 4 + 1 + 1 = 6.
    EXPECT_EQ((std::vector<UInt8>{0x04, 0x03, 0x02, 0x01}), std::vector<UInt8>(little.begin() + 12, little.begin() + 16));
    EXPECT_EQ((std::vector<UInt8>{0x34, 0x12}), std::vector<UInt8>(little.begin() + 6, little.begin() + 8));
    // Counted from the end: 16 bytes of m_Color follow the 4 of m_Tint.
    size_t tint = kAllFieldsBigEndian.size() - 20;
    EXPECT_EQ((std::vector<UInt8>{0x11, 0x22, 0x33, 0x44}), std::vector<UInt8>(little.begin() + tint, little.begin() + tint + 4));
    (void)Reversed4;
}

namespace
{
struct FlagThenInt
{
    bool m_Flag = true;
    SInt32 m_Value = 0x01020304;
    static const char* GetTypeString() { return "FlagThenInt"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Flag, "m_Flag");
        // The flag takes one byte; without this the int would start at offset 1 instead of 4.
        transfer.Align();
        transfer.Transfer(m_Value, "m_Value");
    }
};

// Stores a raw byte block followed by an int, so that a wrong block length or missing padding
// shifts m_After and is noticed.
struct TypelessHolder
{
    std::vector<UInt8> m_Bytes;
    SInt32 m_After = 0;
    static const char* GetTypeString() { return "TypelessHolder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // When writing, this is the length to store; when reading, it is replaced by the stored
        // one. The vector must therefore be resized after the count is transferred and before the
        // data is, or the data would have no room to land in.
        UInt32 count = UInt32(m_Bytes.size());
        transfer.TransferTypeless(&count, "m_Bytes");
        if (transfer.IsReading())
            m_Bytes.resize(count);
        transfer.TransferTypelessData(count, m_Bytes.empty() ? nullptr : m_Bytes.data());
        transfer.Transfer(m_After, "m_After");
    }
};
}

TEST(StreamedBinary, AlignAndTypelessData)
{
    FlagThenInt flagThenInt;
    EXPECT_EQ((std::vector<UInt8>{0x01, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}), WriteToBytes(flagThenInt));

    // A count of 0 reads and aligns nothing: the int follows the count.
    std::vector<UInt8> empty = {0, 0, 0, 0, 0x05, 0, 0, 0};
    TypelessHolder holder;
    EXPECT_EQ(8u, ReadFromBytes<false>(empty, holder));
    EXPECT_EQ(5, holder.m_After);

    TypelessHolder three;
    three.m_Bytes = {7, 8, 9};
    three.m_After = 6;
    std::vector<UInt8> bytes = WriteToBytes(three);
    // Count 3, the three bytes, one padding byte, then the int at offset 8. The holder never calls
    // Align, so the padding comes from the typeless transfer itself.
    EXPECT_EQ((std::vector<UInt8>{3, 0, 0, 0, 7, 8, 9, 0, 6, 0, 0, 0}), bytes);
    TypelessHolder back;
    ReadFromBytes<false>(bytes, back);
    EXPECT_EQ(three.m_Bytes, back.m_Bytes);
    EXPECT_EQ(6, back.m_After);
}

namespace
{
// Maps instance IDs to file references by a rule that is deliberately no exact inverse: 4 is
// written as file 1, path 40, and that resolves to 40 / 10 + 1000 = 1004. Getting 1004 back
// instead of 4 proves that reading went through the resolver. Files other than 1 resolve to 0.
class TestFileReferences : public FileReferenceInterface
{
public:
    SInt32 ResolveFileReferenceToInstanceID(FileID fileID, PathID pathID) override
    {
        return fileID == FileID(1) ? SInt32(pathID) / 10 + 1000 : 0;
    }
    void InstanceIDToFileReference(SInt32 instanceID, FileID& fileID, PathID& pathID) override
    {
        fileID = FileID(1);
        pathID = PathID(instanceID * 10);
    }
};

struct OneReference
{
    PPtr<Object> m_Ref;
    static const char* GetTypeString() { return "OneReference"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Ref, "m_Ref");
    }
};
}

TEST(StreamedBinary, ReferencesWithAndWithoutFileFlag)
{
    OneReference o;
    o.m_Ref = PPtr<Object>(-12);
    std::vector<UInt8> plain = WriteToBytes(o);
    // -12 is 0xFFFFFFF4, stored low byte first. The second word is plain zero, not an extension of
    // the sign.
    EXPECT_EQ((std::vector<UInt8>{0xF4, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), plain);
    OneReference back;
    ReadFromBytes<false>(plain, back);
    EXPECT_EQ(-12, back.m_Ref.GetInstanceID());

    TestFileReferences references;
    // Installs a pointer to a local object in global state, so it has to be reset before this test
    // returns. The checks in between are non-fatal and cannot skip the reset.
    SetFileReferenceInterface(&references);
    o.m_Ref = PPtr<Object>(4);
    std::vector<UInt8> file = WriteToBytes(o, kTransferFromSerializedFile);
    EXPECT_EQ((std::vector<UInt8>{1, 0, 0, 0, 40, 0, 0, 0}), file);
    ReadFromBytes<false>(file, back, kTransferFromSerializedFile);
    EXPECT_EQ(1004, back.m_Ref.GetInstanceID());
    SetFileReferenceInterface(nullptr);
}

TEST(StreamedBinary, ReadPastTheEndReportsOnceAndYieldsZeros)
{
    LogCapture log;
    TestAllFields original = MakeAllFields();
    std::vector<UInt8> bytes = WriteToBytes(original);
    // Cut inside m_Long: everything from there on reads as zeros/empty.
    std::vector<UInt8> cut(bytes.begin(), bytes.begin() + 26);
    // Starts from the filled sample rather than a default object, so the zeros and empty
    // containers checked below must have been put there by the failed read.
    TestAllFields read = MakeAllFields();
    size_t end = ReadFromBytes<false>(cut, read);
    EXPECT_EQ(1u, log.Count("corrupted"));
    EXPECT_EQ(1u, log.Messages().size());
    // m_Long starts at offset 20 and needs 8 bytes, so it would end at 28 while the data ends at
    // 26. The later fields fail as well but add no further message.
    EXPECT_EQ("The file 'MemoryStream' is corrupted! Remove it and launch kavio again!\n"
              "[Position out of bounds! 28 > 26]",
              log.Messages()[0]);
    EXPECT_EQ(0x01020304, read.m_Int);
    EXPECT_EQ(0, read.m_Long);
    EXPECT_EQ(0u, read.m_UnsignedLong);
    EXPECT_TRUE(read.m_Name.empty());
    EXPECT_TRUE(read.m_Numbers.empty());
    EXPECT_TRUE(read.m_Scores.empty());
    EXPECT_EQ(0, read.m_Reference.GetInstanceID());
    EXPECT_EQ(0.0f, read.m_Matrix[0]);
    EXPECT_EQ(0u, read.m_Tint.GetUInt32());
    EXPECT_LE(end, 26u);
}

namespace
{
// Reads one container as the root value from the start of the buffer, without an enclosing object,
// and returns the position where reading stopped.
template <class C>
size_t ReadContainer(const std::vector<UInt8>& bytes, C& container)
{
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<false> reader;
    reader.Init(provider, 0, bytes.size());
    reader.Transfer(container, "data");
    return reader.End();
}
}

TEST(StreamedBinary, StoredCountsAreCheckedBeforeAllocating)
{
    // Counts that cannot fit in what remains: the container ends up empty and
    // the corruption is reported once, before anything is allocated.
    const std::vector<UInt8> huge = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
    const std::vector<UInt8> negative = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4};
    const std::vector<UInt8> threeIntsInEightBytes = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    {
        LogCapture log;
        // The containers in these cases start non-empty, so being empty afterwards shows that the
        // old contents were dropped.
        std::vector<TestInner> items(2);
        ReadContainer(huge, items);
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(1u, log.Count("corrupted"));
    }
    {
        LogCapture log;
        std::string text = "keep";
        ReadContainer(huge, text);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(1u, log.Count("corrupted"));
    }
    {
        LogCapture log;
        std::map<std::string, SInt32> table = {{"x", 1}};
        ReadContainer(negative, table);
        EXPECT_TRUE(table.empty());
    }
    {
        LogCapture log;
        std::vector<SInt32> numbers(5);
        ReadContainer(threeIntsInEightBytes, numbers);
        EXPECT_TRUE(numbers.empty());
        // The count ends at 4 and three ints need 12 more bytes, which gives 16 against the 12
        // present.
        EXPECT_EQ(1u, log.Count("[Position out of bounds! 16 > 12]"));
    }
    {
        LogCapture log;
        TypelessHolder holder;
        // The holder resizes its vector to whatever count it gets back, so an empty vector means
        // the rejected count reached it as 0.
        ReadContainer(huge, holder);
        EXPECT_TRUE(holder.m_Bytes.empty());
        EXPECT_EQ(1u, log.Count("corrupted"));
    }
}

// A count is bounded by the fewest bytes one element can be stored in, not by
// one byte: a TestInner (an int, then a string's count) takes at least 8, so
// 1,000 bytes hold at most 125 of them, however large each is in memory.
TEST(StreamedBinary, StoredCountsAreBoundedByTheElementsMinimumStoredSize)
{
    // Writes the count low byte first, so 1000 (0x3E8) becomes E8 03 00 00, then appends the zero
    // bytes.
    auto countThenZeros = [](UInt32 count, size_t zeros) {
        std::vector<UInt8> bytes = {UInt8(count), UInt8(count >> 8), UInt8(count >> 16), UInt8(count >> 24)};
        bytes.resize(bytes.size() + zeros, 0);
        return bytes;
    };
    {
        LogCapture log;
        std::vector<TestInner> items;
        // 1000 elements need at least 8000 bytes. A bound of one byte per element would have let
        // this count through.
        ReadContainer(countThenZeros(1000, 1000), items);
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(1u, log.Count("corrupted"));
    }
    {
        LogCapture log;
        std::vector<TestInner> items;
        // The exact limit: 125 * 8 = 1000 bytes, plus 4 for the count, ends at 1004. Each element
        // reads as id 0 with an empty label.
        EXPECT_EQ(1004u, ReadContainer(countThenZeros(125, 1000), items));
        EXPECT_EQ(125u, items.size());
        EXPECT_EQ(0u, log.Count("corrupted"));
    }
    {
        LogCapture log;
        // A pair has the same minimum of 8 bytes: the key string's count and the int.
        std::multimap<std::string, SInt32> table;
        ReadContainer(countThenZeros(1000, 1000), table);
        EXPECT_TRUE(table.empty());
        EXPECT_EQ(1u, log.Count("corrupted"));
    }
}

TEST(StreamedBinary, MultimapKeepsStoredOrderOfEqualKeys)
{
    std::multimap<std::string, SInt32> table = {{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}};
    std::vector<UInt8> bytes = WriteToBytes(table);
    // The stale entry must disappear, since reading replaces the contents instead of adding to
    // them.
    std::multimap<std::string, SInt32> back = {{"stale", 0}};
    ReadFromBytes<false>(bytes, back);
    std::vector<std::pair<std::string, SInt32>> order(back.begin(), back.end());
    // The map sorts by key but keeps equal keys in insertion order, so 2 stays before 4 and 1
    // before 3 only if entries are inserted in the order they were stored.
    EXPECT_EQ((std::vector<std::pair<std::string, SInt32>>{{"a", 2}, {"a", 4}, {"b", 1}, {"b", 3}}), order);
}
