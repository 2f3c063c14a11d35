#include <gtest/gtest.h>

#include "Runtime/Serialize/BlobWriter.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestClasses.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace remap_and_blob_tests
{

namespace
{
struct Recorder : ReferenceFunctor
{
    std::vector<std::pair<SInt32, UInt32>> seen;
    SInt32 Remap(SInt32 instanceID, TransferMetaFlags metaFlags) override
    {
        seen.push_back({instanceID, UInt32(metaFlags)});
        return instanceID == 0 ? 0 : instanceID + 1000;
    }
};

struct ManyReferences
{
    PPtr<Object> m_Owner;
    std::vector<PPtr<Object>> m_List;
    std::map<std::string, PPtr<Object>> m_ByName;
    std::multimap<PPtr<Object>, SInt32> m_Keyed;
    SInt32 m_NotAReference = 5;

    static const char* GetTypeString() { return "ManyReferences"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, RemapPPtrTransfer>)
            transfer.PushFlags(kMetaStrongReference);
        transfer.Transfer(m_Owner, "m_Owner");
        if constexpr (std::is_same_v<TransferFunction, RemapPPtrTransfer>)
            transfer.PopFlags();
        transfer.Transfer(m_List, "m_List");
        transfer.Transfer(m_ByName, "m_ByName");
        transfer.Transfer(m_Keyed, "m_Keyed");
        transfer.Transfer(m_NotAReference, "m_NotAReference");
    }
};
}

TEST(RemapPPtrTransfer, VisitsEveryReference)
{
    ManyReferences o;
    o.m_Owner = PPtr<Object>(2);
    o.m_List = {PPtr<Object>(4), PPtr<Object>(0), PPtr<Object>(6)};
    o.m_ByName = {{"b", PPtr<Object>(10)}, {"a", PPtr<Object>(8)}};
    o.m_Keyed = {{PPtr<Object>(14), 1}, {PPtr<Object>(12), 2}};

    Recorder observe;
    RemapPPtrTransfer look(0, &observe, false);
    look.Transfer(o, "Base");
    std::vector<std::pair<SInt32, UInt32>> expected = {{2, 0x40}, {4, 0}, {0, 0}, {6, 0}, {8, 0}, {10, 0}, {12, 0}, {14, 0}};
    EXPECT_EQ(expected, observe.seen);
    EXPECT_EQ(2, o.m_Owner.GetInstanceID()); // observing only

    Recorder rewrite;
    RemapPPtrTransfer change(0, &rewrite, true);
    change.Transfer(o, "Base");
    EXPECT_EQ(1002, o.m_Owner.GetInstanceID());
    EXPECT_EQ(1004, o.m_List[0].GetInstanceID());
    EXPECT_EQ(0, o.m_List[1].GetInstanceID());
    EXPECT_EQ(1008, o.m_ByName["a"].GetInstanceID());
    EXPECT_EQ(1012, o.m_Keyed.begin()->first.GetInstanceID());
    EXPECT_EQ(5, o.m_NotAReference);

    // The test class with every field kind has one reference.
    TestAllFields all;
    all.m_Reference = PPtr<Object>(20);
    Recorder one;
    RemapPPtrTransfer visit(0, &one, false);
    visit.Transfer(all, "Base");
    EXPECT_EQ((std::vector<std::pair<SInt32, UInt32>>{{20, 0}}), one.seen);
}

namespace
{
struct Leaf
{
    SInt32 m_X = 0;
    float m_Y = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Y, "m_Y");
    }
    static const char* GetTypeString() { return "Leaf"; }
};

struct Node
{
    OffsetPtr<Leaf> m_Leaf;
    SInt32 m_Value = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Leaf, "m_Leaf");
        transfer.Transfer(m_Value, "m_Value");
    }
    static const char* GetTypeString() { return "Node"; }
};

std::vector<UInt8> Bytes(const dynamic_array<UInt8>& a)
{
    return std::vector<UInt8>(a.begin(), a.end());
}
}

TEST(BlobWriter, RunningPlatformPointerIsEightBytesWithTheDistanceFirst)
{
    static_assert(sizeof(Node) == 12 && offsetof(Node, m_Value) == 8, "layout the bytes below assume");
    Leaf leaf;
    leaf.m_X = 0x11;
    leaf.m_Y = 1.0f;
    Node node;
    node.m_Leaf.Set(&leaf);
    node.m_Value = 0x22;

    dynamic_array<UInt8> out;
    BlobWriter writer(out, 0, kBuildNoTargetPlatform);
    writer.Transfer(node, "Base");
    // Node at 0 (12 bytes); the leaf at the next multiple of 4 after it.
    EXPECT_EQ((std::vector<UInt8>{12, 0, 0, 0, 0, 0, 0, 0, 0x22, 0, 0, 0, 0x11, 0, 0, 0, 0, 0, 0x80, 0x3F}), Bytes(out));

    size_t size = 0;
    Node* copy = CopyBlob(node, kMemTempAlloc, size);
    EXPECT_EQ(20u, size);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(copy) % 16);
    EXPECT_EQ(0x22, copy->m_Value);
    EXPECT_EQ(0x11, copy->m_Leaf->m_X);
    EXPECT_EQ(1.0f, copy->m_Leaf->m_Y);
    KAVIO_FREE(kMemTempAlloc, copy);
}

TEST(BlobWriter, NullPointerIsZeroAndNotLaidOut)
{
    Node node;
    node.m_Value = 3;
    dynamic_array<UInt8> out;
    BlobWriter writer(out, 0, kBuildNoTargetPlatform);
    writer.Transfer(node, "Base");
    EXPECT_EQ((std::vector<UInt8>{0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}), Bytes(out));
}

TEST(BlobWriter, SixtyFourBitBigEndianTarget)
{
    Leaf leaf;
    leaf.m_X = 0x11;
    Node node;
    node.m_Leaf.Set(&leaf);
    node.m_Value = 0x22;
    dynamic_array<UInt8> out;
    BlobWriter writer(out, kTransferSwapEndian, 19);
    writer.Transfer(node, "Base");
    // Packed: the 8-byte pointer (high word first, each reversed), the value;
    // the leaf after the node's 12-byte block.
    EXPECT_EQ((std::vector<UInt8>{0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0x22, 0, 0, 0, 0x11, 0, 0, 0, 0}), Bytes(out));
}

namespace
{
struct Pair
{
    Node m_First;
    Node m_Second;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_First, "m_First");
        transfer.Transfer(m_Second, "m_Second");
    }
    static const char* GetTypeString() { return "Pair"; }
};
}

TEST(BlobWriter, FoldsIdenticalBlocks)
{
    Leaf leaf;
    leaf.m_X = 7;
    Pair pair;
    pair.m_First.m_Leaf.Set(&leaf);
    pair.m_Second.m_Leaf.Set(&leaf);
    dynamic_array<UInt8> out;
    BlobWriter writer(out, 0, kBuildNoTargetPlatform);
    writer.SetFoldCopies(true);
    writer.Transfer(pair, "Base");
    // Pair (24 bytes), one leaf at 24; the second pointer (at 12) folds onto it.
    ASSERT_EQ(32u, out.size());
    SInt32 second;
    memcpy(&second, out.data() + 12, 4);
    EXPECT_EQ(12, second);
}

} // namespace remap_and_blob_tests
