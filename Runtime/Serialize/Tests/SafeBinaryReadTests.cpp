#include <gtest/gtest.h>

#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestClasses.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace
{
class SafeBinaryReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SafeBinaryRead::ClearConversions();
        SafeBinaryRead::RegisterBuiltinConversions();
        SafeBinaryRead::RegisterFieldRename("TestVersioned", "m_Velocity", "m_Speed");
    }
    void TearDown() override { SafeBinaryRead::ClearConversions(); }
};

template <class T>
struct Single
{
    T m_Value{};
    static const char* GetTypeString() { return "Single"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
    }
};

// Stores `value` as S under its own tree and reads it by name as D.
template <class S, class D>
D StoreAndRead(S value, D initial)
{
    Single<S> stored;
    stored.m_Value = value;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    std::vector<UInt8> bytes = WriteToBytes(stored);
    Single<D> read;
    read.m_Value = initial;
    SafeReadFromBytes(bytes, tree, read);
    return read.m_Value;
}

TestVersion1 MakeVersion1()
{
    TestVersion1 v1;
    v1.m_Count = 12;
    v1.m_Name = "old data";
    v1.m_Velocity = 2.5f;
    v1.m_Scale = -7;
    v1.m_Obsolete = {"gone", "too"};
    v1.m_Texture = PPtr<Object>(66);
    v1.m_Items = {TestInner{1, "one"}, TestInner{2, "second"}, TestInner{3, ""}};
    v1.m_Small = -1;
    return v1;
}

}

TEST_F(SafeBinaryReadTest, ReadsDataOfAnOlderLayoutByName)
{
    TestVersion1 v1 = MakeVersion1();
    TypeTree oldTree;
    BuildTypeTree(v1, oldTree);
    EXPECT_EQ("PPtr<FileTexture>", FindNodeByPath(oldTree, "m_Texture")->m_Type);

    for (bool bigEndian : {false, true})
    {
        std::vector<UInt8> bytes = bigEndian ? WriteToBytesInOrder<true>(v1) : WriteToBytesInOrder<false>(v1);
        TestVersion2 v2;
        size_t end = SafeReadFromBytes(bytes, oldTree, v2, bigEndian ? kTransferSwapEndian : 0);
        EXPECT_LE(end, bytes.size());
        EXPECT_EQ("old data", v2.m_Name) << bigEndian;          // reordered
        EXPECT_EQ(12, v2.m_Count) << bigEndian;                 // reordered
        EXPECT_EQ(2.5f, v2.m_Speed) << bigEndian;               // renamed
        EXPECT_EQ(-7.0f, v2.m_Scale) << bigEndian;              // "int" where "float" is expected
        EXPECT_EQ(77, v2.m_Added) << bigEndian;                 // missing: keeps its value
        EXPECT_EQ(66, v2.m_Texture.GetInstanceID()) << bigEndian; // aliased reference type
        EXPECT_EQ(v1.m_Items, v2.m_Items) << bigEndian;         // variable-size elements
        EXPECT_EQ(~UInt64(0), v2.m_Small) << bigEndian;          // "SInt16" -1 as "UInt64"
    }
}

TEST_F(SafeBinaryReadTest, SameTreeReadsLikeTheStreamedReader)
{
    TestAllFields original;
    original.m_Enabled = true;
    original.m_Short = 0x1234;
    original.m_Long = -99;
    original.m_Name = "same";
    original.m_Numbers = {5, 6, 7};
    original.m_Words = {"x", "yy"};
    original.m_Scores = {{"k", 1}, {"l", 2}};
    original.m_Inner = {TestInner{4, "four"}};
    original.m_Reference = PPtr<Object>(8);
    original.m_Position = Vector3f(1, 2, 3);
    original.m_Matrix.SetIdentity();
    original.m_Matrix.Get(2, 1) = 4;
    original.m_Tint = PackedColorRGBA(1, 2, 3, 4);
    original.m_Color = ColorRGBA(0.25f, 0.5f, 0.75f, 1);
    TypeTree tree;
    BuildTypeTree(original, tree);

    std::vector<UInt8> little = WriteToBytes(original);
    TestAllFields fromLittle;
    EXPECT_EQ(little.size(), SafeReadFromBytes(little, tree, fromLittle));
    EXPECT_TRUE(fromLittle == original);

    std::vector<UInt8> big;
    MemoryStreamWriter provider(big);
    StreamedBinaryWrite<true> writer;
    writer.Init(provider);
    writer.Transfer(original, "Base");
    writer.FinishWriting();
    TestAllFields fromBig;
    EXPECT_EQ(big.size(), SafeReadFromBytes(big, tree, fromBig, kTransferSwapEndian));
    EXPECT_TRUE(fromBig == original);
}

TEST_F(SafeBinaryReadTest, BasicTypeConversions)
{
    EXPECT_EQ(-7.0f, (StoreAndRead<SInt32, float>(-7, 0)));
    EXPECT_EQ(~UInt64(0), (StoreAndRead<SInt16, UInt64>(-1, 0)));
    EXPECT_EQ(-1, (StoreAndRead<SInt16, SInt64>(-1, 0)));
    EXPECT_EQ(65535, (StoreAndRead<UInt16, SInt32>(65535, 0)));
    EXPECT_EQ(0x78, (StoreAndRead<SInt32, UInt8>(0x12345678, 0)));
    EXPECT_EQ(0x5678u, (StoreAndRead<UInt64, UInt16>(0x1234000000005678ull, 0)));
    EXPECT_TRUE((StoreAndRead<UInt64, bool>(0x100000000ull, false)));
    EXPECT_TRUE((StoreAndRead<SInt8, bool>(-3, false)));
    EXPECT_EQ(1u, (StoreAndRead<bool, UInt32>(true, 0)));
    EXPECT_EQ(2.5, (StoreAndRead<float, double>(2.5f, 0)));
    EXPECT_EQ(0.1f, (StoreAndRead<double, float>(0.1, 0)));
    EXPECT_EQ(-1.0, (StoreAndRead<SInt8, SInt32>(-1, 5)));
    // No conversion: the field keeps its value.
    EXPECT_EQ(5, (StoreAndRead<double, SInt32>(3.0, 5)));
    EXPECT_EQ(5, (StoreAndRead<float, SInt32>(3.0f, 5)));
    EXPECT_EQ(5, (StoreAndRead<SInt64, SInt32>(3, 5)));
    EXPECT_EQ(5.0f, (StoreAndRead<UInt32, float>(3, 5.0f)));
}

namespace
{
struct ScriptReference
{
    PPtr<Object> m_Script;
    const char* m_StoredType = "PPtr<MyBehaviour>";
    static const char* GetTypeString() { return "ScriptReference"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(m_Script, "m_Script", m_StoredType);
    }
};

struct IntNamedScript
{
    SInt32 m_Script = 0;
    static const char* GetTypeString() { return "ScriptReference"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Script, "m_Script");
    }
};
}

TEST_F(SafeBinaryReadTest, ScriptReferencesAcceptAnyStoredReference)
{
    ScriptReference stored;
    stored.m_Script = PPtr<Object>(24);
    TypeTree tree;
    BuildTypeTree(stored, tree);
    std::vector<UInt8> bytes = WriteToBytes(stored);
    ScriptReference read;
    read.m_StoredType = "PPtr<$MyBehaviour>";
    SafeReadFromBytes(bytes, tree, read);
    EXPECT_EQ(24, read.m_Script.GetInstanceID());

    IntNamedScript storedInt;
    storedInt.m_Script = 24;
    BuildTypeTree(storedInt, tree);
    bytes = WriteToBytes(storedInt);
    ScriptReference fromInt;
    fromInt.m_StoredType = "PPtr<$MyBehaviour>";
    SafeReadFromBytes(bytes, tree, fromInt);
    EXPECT_EQ(0, fromInt.m_Script.GetInstanceID());
}

TEST_F(SafeBinaryReadTest, RootNameMismatchIsReportedAndReadingGoesOn)
{
    LogCapture log;
    Single<SInt32> stored;
    stored.m_Value = 3;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    tree.m_Name = "Other";
    std::vector<UInt8> bytes = WriteToBytes(stored);
    Single<SInt32> read;
    SafeReadFromBytes(bytes, tree, read);
    EXPECT_EQ(3, read.m_Value);
    EXPECT_EQ(1u, log.Count("name != m_OldBaseType->m_Name"));
}

TEST_F(SafeBinaryReadTest, TruncatedAndLyingDataStaysInsideTheBuffer)
{
    TestVersion1 v1 = MakeVersion1();
    TypeTree oldTree;
    BuildTypeTree(v1, oldTree);
    std::vector<UInt8> bytes = WriteToBytesInOrder<false>(v1);
    {
        LogCapture log;
        std::vector<UInt8> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
        TestVersion2 v2;
        SafeReadFromBytes(cut, oldTree, v2);
        EXPECT_EQ(1u, log.Count("corrupted"));
        EXPECT_EQ(12, v2.m_Count);
    }
    {
        // The item count (after m_Texture) claims two billion elements.
        LogCapture log;
        std::vector<UInt8> lying = bytes;
        size_t itemsAt = 4 + 12 + 4 + 4 + (4 + 8 + 8) + 8; // m_Count .. m_Texture
        ASSERT_EQ(3, lying[itemsAt]);
        lying[itemsAt + 3] = 0x7F;
        TestVersion2 v2;
        SafeReadFromBytes(lying, oldTree, v2);
        EXPECT_TRUE(v2.m_Items.empty());
        EXPECT_GE(log.Count("corrupted"), 1u);
    }
}

namespace
{
struct Blob
{
    std::vector<UInt8> m_Bytes;
    static const char* GetTypeString() { return "Blob"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        UInt32 count = UInt32(m_Bytes.size());
        transfer.TransferTypeless(&count, "m_Bytes");
        if (transfer.IsReading())
            m_Bytes.resize(count);
        transfer.TransferTypelessData(count, m_Bytes.empty() ? nullptr : m_Bytes.data());
    }
};
}

TEST_F(SafeBinaryReadTest, TypelessDataByName)
{
    Blob stored;
    stored.m_Bytes = {1, 2, 3, 4, 5};
    TypeTree tree;
    BuildTypeTree(stored, tree);
    std::vector<UInt8> bytes = WriteToBytes(stored);
    Blob read;
    SafeReadFromBytes(bytes, tree, read);
    EXPECT_EQ(stored.m_Bytes, read.m_Bytes);
}

TEST_F(SafeBinaryReadTest, LongArraysOfEqualAndOfChangedElements)
{
    // Twenty elements: equal element layouts take the streamed path, changed
    // ones are read field by field; both give the same values.
    std::vector<TestInner> items;
    for (SInt32 i = 0; i < 20; ++i)
        items.push_back(TestInner{i, std::string(size_t(i % 5), 'a')});
    TypeTree tree;
    BuildTypeTree(items, tree);
    for (bool bigEndian : {false, true})
    {
        std::vector<UInt8> bytes;
        {
            MemoryStreamWriter provider(bytes);
            StreamedBinaryWrite<true> bigWriter;
            StreamedBinaryWrite<false> littleWriter;
            if (bigEndian)
            {
                bigWriter.Init(provider);
                bigWriter.Transfer(items, "Base");
                bigWriter.FinishWriting();
            }
            else
            {
                littleWriter.Init(provider);
                littleWriter.Transfer(items, "Base");
                littleWriter.FinishWriting();
            }
        }
        std::vector<TestInner> read;
        EXPECT_EQ(bytes.size(), SafeReadFromBytes(bytes, tree, read, bigEndian ? kTransferSwapEndian : 0));
        EXPECT_EQ(items, read);
    }

    std::vector<Single<SInt32>> ints(20);
    for (SInt32 i = 0; i < 20; ++i)
        ints[size_t(i)].m_Value = i * 3;
    BuildTypeTree(ints, tree);
    std::vector<Single<float>> floats;
    SafeReadFromBytes(WriteToBytes(ints), tree, floats);
    ASSERT_EQ(20u, floats.size());
    EXPECT_EQ(57.0f, floats[19].m_Value);
}

// A serialized file inside a bundle starts at any offset: alignment counts
// from the file's first byte. The streamed fast path for long arrays of
// structures (strings inside are padded to 4) must count from there too.
TEST_F(SafeBinaryReadTest, LongArraysOfStructuresReadAtAnyFileOffset)
{
    std::vector<TestInner> items;
    for (SInt32 i = 0; i < 20; ++i)
        items.push_back(TestInner{i, std::string(size_t(i % 5), char('a' + i))});
    TypeTree tree;
    BuildTypeTree(items, tree);
    const std::vector<UInt8> written = WriteToBytes(items);
    for (size_t offset : {1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(offset);
        std::vector<UInt8> stored(offset, 0xEE);
        stored.insert(stored.end(), written.begin(), written.end());
        LogCapture log;
        MemoryStreamReader provider(stored);
        SafeBinaryRead reader;
        reader.Init(provider, offset, written.size(), tree).SetAlignmentOrigin(offset);
        std::vector<TestInner> read;
        reader.Transfer(read, "Base");
        EXPECT_EQ(reader.End(), stored.size());
        EXPECT_EQ(items, read);
        EXPECT_EQ(0u, log.Count("corrupted"));
    }
}

// The tolerant reader bounds a stored count by the stored element's fewest
// bytes too (here an int and a string's count: 8).
TEST_F(SafeBinaryReadTest, StoredCountsAreBoundedByTheStoredElementsMinimumSize)
{
    std::vector<TestInner> prototype;
    TypeTree tree;
    BuildTypeTree(prototype, tree);
    for (UInt32 count : {1000u, 125u})
    {
        SCOPED_TRACE(count);
        std::vector<UInt8> bytes = {UInt8(count), UInt8(count >> 8), 0, 0};
        bytes.resize(1004, 0);
        LogCapture log;
        std::vector<TestInner> read;
        SafeReadFromBytes(bytes, tree, read);
        EXPECT_EQ(read.size(), count == 125u ? 125u : 0u);
        EXPECT_EQ(log.Count("corrupted"), count == 125u ? 0u : 1u);
    }
}
