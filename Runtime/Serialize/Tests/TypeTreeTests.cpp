#include <gtest/gtest.h>

#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestClasses.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTreeIO.h"

// The tree of TestTreeClass, node by node, from the generation rules: indices
// depth first; a child inherits its father's meta flags without 0x8000; Align
// marks the last child 0x4000 and the father 0x8000, which climbs on close;
// strings hold an "Array" (meta 0x1) of "char"; arrays hold "size" then
// "data"; references hold "m_FileID"/"m_PathID" (meta 0x1); Vector3f adds
// 0x200000 before its members; the packed colour is version 2.
static const char* const kTestTreeClassTree =
    "TestTreeClass Base // ByteSize -1, Index 0, IsArray 0, Version 1, MetaFlag 0x8000\n"
    "  int m_Count // ByteSize 4, Index 1, IsArray 0, Version 1, MetaFlag 0x0\n"
    "  bool m_Flag // ByteSize 1, Index 2, IsArray 0, Version 1, MetaFlag 0x4000\n"
    "  string m_Text // ByteSize -1, Index 3, IsArray 0, Version 1, MetaFlag 0x8000\n"
    "    Array Array // ByteSize -1, Index 4, IsArray 1, Version 1, MetaFlag 0x4001\n"
    "      int size // ByteSize 4, Index 5, IsArray 0, Version 1, MetaFlag 0x1\n"
    "      char data // ByteSize 1, Index 6, IsArray 0, Version 1, MetaFlag 0x1\n"
    "  vector m_Values // ByteSize -1, Index 7, IsArray 0, Version 1, MetaFlag 0x0\n"
    "    Array Array // ByteSize -1, Index 8, IsArray 1, Version 1, MetaFlag 0x0\n"
    "      int size // ByteSize 4, Index 9, IsArray 0, Version 1, MetaFlag 0x0\n"
    "      float data // ByteSize 4, Index 10, IsArray 0, Version 1, MetaFlag 0x0\n"
    "  map m_Table // ByteSize -1, Index 11, IsArray 0, Version 1, MetaFlag 0x8000\n"
    "    Array Array // ByteSize -1, Index 12, IsArray 1, Version 1, MetaFlag 0x8000\n"
    "      int size // ByteSize 4, Index 13, IsArray 0, Version 1, MetaFlag 0x0\n"
    "      pair data // ByteSize -1, Index 14, IsArray 0, Version 1, MetaFlag 0x8000\n"
    "        string first // ByteSize -1, Index 15, IsArray 0, Version 1, MetaFlag 0x8000\n"
    "          Array Array // ByteSize -1, Index 16, IsArray 1, Version 1, MetaFlag 0x4001\n"
    "            int size // ByteSize 4, Index 17, IsArray 0, Version 1, MetaFlag 0x1\n"
    "            char data // ByteSize 1, Index 18, IsArray 0, Version 1, MetaFlag 0x1\n"
    "        int second // ByteSize 4, Index 19, IsArray 0, Version 1, MetaFlag 0x0\n"
    "  PPtr<Object> m_Target // ByteSize 8, Index 20, IsArray 0, Version 1, MetaFlag 0x0\n"
    "    int m_FileID // ByteSize 4, Index 21, IsArray 0, Version 1, MetaFlag 0x1\n"
    "    int m_PathID // ByteSize 4, Index 22, IsArray 0, Version 1, MetaFlag 0x1\n"
    "  Vector3f m_Offset // ByteSize 12, Index 23, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "    float x // ByteSize 4, Index 24, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "    float y // ByteSize 4, Index 25, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "    float z // ByteSize 4, Index 26, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "  ColorRGBA m_Tint // ByteSize 4, Index 27, IsArray 0, Version 2, MetaFlag 0x0\n"
    "    unsigned int rgba // ByteSize 4, Index 28, IsArray 0, Version 1, MetaFlag 0x0\n"
    "  TypelessData m_Blob // ByteSize -1, Index 29, IsArray 1, Version 1, MetaFlag 0x4000\n"
    "    int size // ByteSize 4, Index 30, IsArray 0, Version 1, MetaFlag 0x0\n"
    "    UInt8 data // ByteSize 1, Index 31, IsArray 0, Version 1, MetaFlag 0x0\n";

TEST(TypeTree, ProxyTransferBuildsTheTreeOfAClass)
{
    TestTreeClass object;
    TypeTree tree;
    BuildTypeTree(object, tree);
    EXPECT_EQ(kTestTreeClassTree, TypeTreeToString(tree));

    // Byte offsets point into the object; nodes outside it have none.
    EXPECT_EQ(SInt32(offsetof(TestTreeClass, m_Flag)), FindNodeByPath(tree, "m_Flag")->m_ByteOffset);
    EXPECT_EQ(SInt32(offsetof(TestTreeClass, m_Values)), FindNodeByPath(tree, "m_Values.Array.size")->m_ByteOffset);
    EXPECT_EQ(-1, FindNodeByPath(tree, "m_Values.Array")->m_ByteOffset);
    EXPECT_EQ(-1, FindNodeByPath(tree, "m_Values.Array.data")->m_ByteOffset);
}

namespace
{
struct IntBoolFloat
{
    SInt32 m_I = 0;
    bool m_B = false;
    float m_F = 0;
    static const char* GetTypeString() { return "IntBoolFloat"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_I, "m_I");
        transfer.Transfer(m_B, "m_B");
        transfer.Align();
        transfer.Transfer(m_F, "m_F");
    }
};

struct DebugIndexed
{
    SInt32 m_A = 0, m_Hidden = 0, m_B = 0;
    static const char* GetTypeString() { return "DebugIndexed"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_Hidden, "m_Hidden", kMetaNoDebugIndex);
        transfer.Transfer(m_B, "m_B");
    }
};

size_t Measure(const TypeTree& node, const std::vector<UInt8>& bytes, size_t start)
{
    MemoryStreamReader provider(bytes);
    CachedBlockReader reader;
    reader.InitRead(provider, 0, bytes.size());
    size_t position = start;
    MeasureStoredNode(node, reader, position, false);
    reader.End();
    return position;
}
}

TEST(TypeTree, AlignmentMakesTheRootSizeUntrusted)
{
    IntBoolFloat object;
    TypeTree tree;
    BuildTypeTree(object, tree);
    EXPECT_EQ(9, tree.m_ByteSize);
    EXPECT_EQ(UInt32(kMetaAnyChildAligns), tree.m_MetaFlag);
    EXPECT_EQ(UInt32(kMetaAlignBytes), FindNodeByPath(tree, "m_B")->m_MetaFlag);
    std::vector<UInt8> bytes = WriteToBytes(object);
    EXPECT_EQ(12u, bytes.size());
    EXPECT_EQ(12u, Measure(tree, bytes, 0));
}

TEST(TypeTree, MeasuringArrays)
{
    std::vector<float> values = {1, 2, 3};
    TypeTree tree;
    BuildTypeTree(values, tree);
    const TypeTree* array = FindNodeByPath(tree, "Array");
    ASSERT_TRUE(array);
    EXPECT_EQ(-1, array->m_ByteSize);
    EXPECT_EQ(4, FindNodeByPath(tree, "Array.size")->m_ByteSize);
    EXPECT_EQ("float", FindNodeByPath(tree, "Array.data")->m_Type);
    EXPECT_EQ(16u, Measure(tree, WriteToBytes(values), 0));

    // Variable-size elements are measured one by one (strings align each).
    std::vector<std::string> words = {"a", "bcdef", ""};
    BuildTypeTree(words, tree);
    EXPECT_EQ(4u + 8 + 12 + 4, Measure(tree, WriteToBytes(words), 0));

    // A stored count that cannot fit moves the position past the data.
    std::vector<UInt8> lying = {0xFF, 0xFF, 0, 0, 1, 0, 0, 0};
    EXPECT_GT(Measure(tree, lying, 0), lying.size());
}

TEST(TypeTree, EqualityIgnoresIndexArrayFlagAndOtherMetaBits)
{
    TestTreeClass object;
    TypeTree a, b;
    BuildTypeTree(object, a);
    BuildTypeTree(object, b);
    EXPECT_TRUE(TypeTreesEqual(a, b));

    TypeTree& count = const_cast<TypeTree&>(*FindNodeByPath(b, "m_Count"));
    count.m_Index = 99;
    count.m_IsArray = 1;
    count.m_MetaFlag |= kMetaHidden;
    EXPECT_TRUE(TypeTreesEqual(a, b));
    count.m_MetaFlag |= kMetaAlignBytes;
    EXPECT_FALSE(TypeTreesEqual(a, b));
    count.m_MetaFlag &= ~UInt32(kMetaAlignBytes);
    count.m_Version = 2;
    EXPECT_FALSE(TypeTreesEqual(a, b));
    count.m_Version = 1;
    count.m_Name = "m_Count2";
    EXPECT_FALSE(TypeTreesEqual(a, b));

    // A copy has the same shape and fathers of its own.
    TypeTree copy(a);
    EXPECT_TRUE(TypeTreesEqual(a, copy));
    EXPECT_EQ(&copy, FindNodeByPath(copy, "m_Text")->m_Father);
}

TEST(TypeTree, FindNodeByPathMatchesWholeNames)
{
    TestTreeClass object;
    TypeTree tree;
    BuildTypeTree(object, tree);
    const TypeTree* fileID = FindNodeByPath(tree, "m_Target.m_FileID");
    ASSERT_TRUE(fileID);
    EXPECT_EQ("int", fileID->m_Type);
    EXPECT_EQ(nullptr, FindNodeByPath(tree, "m_Target.m_File"));
    EXPECT_EQ(nullptr, FindNodeByPath(tree, "m_Target.m_FileIDX"));
    EXPECT_EQ(nullptr, FindNodeByPath(tree, "m_Missing.m_FileID"));
}

TEST(TypeTree, UnnumberedNodesUnderFlag0x20)
{
    DebugIndexed object;
    TypeTree tree;
    BuildTypeTree(object, tree, kTransferTypeTreeNoDebugIndex);
    EXPECT_EQ(1, FindNodeByPath(tree, "m_A")->m_Index);
    EXPECT_EQ(-1, FindNodeByPath(tree, "m_Hidden")->m_Index);
    EXPECT_EQ(2, FindNodeByPath(tree, "m_B")->m_Index);
    BuildTypeTree(object, tree);
    EXPECT_EQ(2, FindNodeByPath(tree, "m_Hidden")->m_Index);
}

TEST(TypeTreeIO, StoredFormRoundTripsAndLimitsAreEnforced)
{
    TestTreeClass object;
    TypeTree tree;
    BuildTypeTree(object, tree);
    for (bool swap : {false, true})
    {
        std::vector<UInt8> bytes;
        WriteTypeTree(tree, bytes, swap);
        TypeTree back;
        size_t position = 0;
        ASSERT_TRUE(ReadTypeTree(back, bytes.data(), bytes.size(), position, 9, swap));
        EXPECT_EQ(bytes.size(), position);
        EXPECT_EQ(TypeTreeToString(tree), TypeTreeToString(back));
    }

    // A hand-typed format-9 node: "SInt32" "v", size 4, index 0, not array,
    // version 1, meta 0, no children; the type is taken as "int".
    const std::vector<UInt8> one = {'S', 'I', 'n', 't', '3', '2', 0, 'v', 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    TypeTree single;
    size_t position = 0;
    ASSERT_TRUE(ReadTypeTree(single, one.data(), one.size(), position, 9, false));
    EXPECT_EQ("int", single.m_Type);
    EXPECT_EQ("v", single.m_Name);

    LogCapture log;
    // Too deep: 51 nested single-child nodes.
    TypeTree deep;
    TypeTree* at = &deep;
    for (int i = 0; i < 51; ++i)
    {
        at->m_Type = "T";
        at->m_Name = "n";
        at = &at->AddChild();
    }
    at->m_Type = "int";
    at->m_Name = "leaf";
    std::vector<UInt8> deepBytes;
    WriteTypeTree(deep, deepBytes, false);
    position = 0;
    EXPECT_FALSE(ReadTypeTree(single, deepBytes.data(), deepBytes.size(), position, 9, false));

    // Too wide, negative count, cut inside a node.
    std::vector<UInt8> wide = one;
    wide[wide.size() - 4] = 0x89; // 5001 children
    wide[wide.size() - 3] = 0x13;
    std::vector<UInt8> negative = one;
    negative[negative.size() - 1] = 0xFF;
    std::vector<UInt8> cut(one.begin(), one.begin() + 20);
    for (const std::vector<UInt8>* bad : {&wide, &negative, &cut})
    {
        position = 0;
        EXPECT_FALSE(ReadTypeTree(single, bad->data(), bad->size(), position, 9, false));
    }
    EXPECT_EQ(4u, log.Count("Fatal error while reading file. Header is invalid!"));
}

namespace
{
// An array node as trees store one: a "size" count, then the element.
TypeTree& AddArray(TypeTree& father, const char* elementType)
{
    TypeTree& array = father.AddChild();
    array.m_Type = "Array";
    array.m_Name = "Array";
    array.m_IsArray = 1;
    TypeTree& size = array.AddChild();
    size.m_Type = "int";
    size.m_Name = "size";
    size.m_ByteSize = 4;
    TypeTree& element = array.AddChild();
    element.m_Type = elementType;
    element.m_Name = "data";
    return element;
}
struct OnlyAfter
{
    SInt32 m_After = 0;
    static const char* GetTypeString() { return "Base"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_After, "m_After");
    }
};
} // namespace

// A crafted tree: an array whose elements each hold an array of elements that
// occupy no bytes, every inner count as large as the bytes left allow. The
// measure must take time in proportion to the bytes, not to the counts'
// product (which here would be billions of steps).
TEST(TypeTree, MeasuringCraftedCountsTakesTimeInProportionToTheBytes)
{
    TypeTree root;
    root.m_Type = "Base";
    root.m_Name = "Base";
    root.m_MetaFlag = kMetaAnyChildAligns;
    TypeTree& outer = AddArray(root, "Outer");
    outer.m_MetaFlag = kMetaAnyChildAligns;
    TypeTree& empty = AddArray(outer, "Empty");
    empty.m_MetaFlag = kMetaAlignBytes; // variable in principle, nothing in fact
    const UInt32 outerCount = 200000;
    std::vector<UInt8> bytes;
    auto put = [&](UInt32 value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(UInt8(value >> (8 * i)));
    };
    put(outerCount);
    for (UInt32 i = 0; i < outerCount; ++i)
        put(4 * (outerCount - i - 1)); // every byte still to come
    EXPECT_EQ(bytes.size(), Measure(root, bytes, 0));

    // The same through the tolerant reader skipping the field.
    TypeTree withAfter = root;
    withAfter.m_Children.front().m_Name = "m_Skipped";
    TypeTree& after = withAfter.AddChild();
    after.m_Type = "int";
    after.m_Name = "m_After";
    after.m_ByteSize = 4;
    put(77);
    OnlyAfter read;
    EXPECT_EQ(bytes.size(), SafeReadFromBytes(bytes, withAfter, read));
    EXPECT_EQ(77, read.m_After);
}
