// The stored forms of the blob records, against bytes typed by hand from the
// layout (little- and big-endian): value constants and value arrays, human
// and hand poses, fixed arrays stored longer than their capacity, skeletons;
// and what damaged counts do.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Animator/Core/HumanPose.h"
#include "Runtime/Animator/Core/Skeleton.h"
#include "Runtime/Animator/Core/ValueArray.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

using namespace HandTypedBytes;

namespace blob_transfer_tests
{

// Reading and writing with a blob allocator in the transfer's slot.
template <bool kSwap, class T>
bool StreamRead(const Bytes& bytes, T& object, BlobAllocator& allocator)
{
    // A read passes when it stays inside the data and also ends exactly on the last byte. A field
    // read too short or skipped therefore fails here even if no value looks wrong, so test bytes
    // must have nothing trailing.
    MemoryStreamReader provider(bytes);
    // kSwap picks the reader's code and also sets its endian flag, so the two cannot disagree.
    // Being a template argument it must be a constant, which is why callers choose between two
    // calls with a ternary on big.
    StreamedBinaryRead<kSwap> reader(kSwap ? UInt32(kTransferSwapEndian) : 0u, &allocator);
    reader.Init(provider, 0, bytes.size());
    reader.Transfer(object, "Base");
    const bool inBounds = !reader.GetCachedReader().IsOutOfBounds();
    // End() is evaluated only after an in-bounds read, because && stops at the first false.
    return inBounds && reader.End() == bytes.size();
}

// Reads through a type tree, the way data with a described layout is read. Unlike StreamRead it
// checks bounds but not that every byte was consumed, and byte order is a plain runtime argument.
template <class T>
bool SafeRead(const Bytes& bytes, bool big, T& object, BlobAllocator& allocator)
{
    // The stored tree is built from a default T, so the described layout equals the current one.
    // These reads exercise the tree-guided path, not conversion between differing layouts.
    T prototype {};
    TypeTree stored;
    BuildTypeTree(prototype, stored);
    MemoryStreamReader provider(bytes);
    SafeBinaryRead reader(big ? UInt32(kTransferSwapEndian) : 0u, &allocator);
    reader.Init(provider, 0, bytes.size(), stored);
    reader.Transfer(object, "Base");
    return !reader.GetCachedReader().IsOutOfBounds();
}

// T& is not const because a record's Transfer member, such as ValueFixture's, serves both reading
// and writing and is itself not const.
template <bool kSwap, class T>
Bytes Write(T& object)
{
    return WriteToBytesInOrder<kSwap>(object);
}

// The tree as lines "depth name type" (fixed sizes left out).
void Flatten(const TypeTree& node, int depth, std::vector<std::string>& lines)
{
    // The parent's line goes in before its children's, giving a depth-first listing in stored
    // order. " aligned" is added when the node carries the align flag, so padding after a field
    // shows up in the comparison.
    lines.push_back(std::to_string(depth) + " " + node.m_Name + " " + node.m_Type +
                    ((node.m_MetaFlag & kMetaAlignBytes) ? " aligned" : ""));
    for (const TypeTree& child : node.m_Children)
        Flatten(child, depth + 1, lines);
}

// Flattens the tree of a default-constructed T from depth 0. The root's name is the "Base" seen in
// the expected lists, and arrays still show their element type although the prototype holds no
// elements.
template <class T>
std::vector<std::string> TreeOf()
{
    T prototype {};
    TypeTree tree;
    BuildTypeTree(prototype, tree);
    std::vector<std::string> lines;
    Flatten(tree, 0, lines);
    return lines;
}

// ---------------------------------------------------------------------------
// Value constants and value arrays.

// Five entries: a float, a bool, a position, a trigger, a quaternion.
struct ValueFixture
{
    // The constant comes first in Transfer, so its entries precede the values in the bytes;
    // swapping the two calls would change the stored form that ValueFixtureBytes spells out.
    ValueArrayConstant constant;
    ValueArray values;

    static const char* GetTypeString() { return "ValueFixture"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(constant, "m_Values");
        transfer.Transfer(values, "m_DefaultValues");
    }
};

// Lays out 148 bytes: 4 + 5 * 16 = 84 for m_Values, then 64 for m_DefaultValues (8 bools with
// padding, 4 ints, 8 floats, 20 positions, 20 quaternions, 4 scales, each including its count
// word).
Bytes ValueFixtureBytes(bool big)
{
    // The arguments follow the stored word order, m_ID, m_TypeID, m_Type, m_Index, which
    // ExpectValueFixture relies on when it looks for 0xCAFE in m_TypeID and 6 in m_Type.
    auto entry = [big](UInt32 id, UInt32 typeID, UInt32 type, UInt32 index)
    { return Join({U32(id, big), U32(typeID, big), U32(type, big), U32(index, big)}); };
    return Join({// m_Values: count 5, then four words an entry.
                 U32(5, big), entry(0x11111111, 0, 1, 0), entry(0x22222222, 0, 4, 0),
                 entry(0x33333333, 0xCAFE, 6, 0), entry(0x44444444, 0, 9, 1), entry(0x55555555, 7, 7, 0),
                 // m_DefaultValues: two bools (then padding), no ints, one float,
                 // one position, one quaternion, no scale.
                 U32(2, big), {1, 0, 0, 0}, U32(0, big), U32(1, big), F32(2.5f, big), U32(1, big),
                 Floats({1, 2, 3, 0}, big), U32(1, big), Floats({0, 0.6f, 0, 0.8f}, big), U32(0, big)});
}

// Checks a few fields of each section; the byte comparison after writing covers the rest. A
// failing ASSERT here returns from this helper alone, and the calling test carries on.
void ExpectValueFixture(const ValueFixture& f)
{
    // Counts are asserted before elements are touched, so a short read stops here instead of
    // indexing past the array.
    ASSERT_EQ(5u, f.constant.m_Count);
    const ValueConstant& position = f.constant.m_ValueArray[2];
    EXPECT_EQ(0x33333333u, position.m_ID);
    EXPECT_EQ(0xCAFEu, position.m_TypeID);
    EXPECT_EQ(6u, position.m_Type);
    EXPECT_EQ(1u, f.constant.m_ValueArray[3].m_Index);
    EXPECT_EQ(7u, f.constant.m_ValueArray[4].m_TypeID);
    ASSERT_EQ(2u, f.values.m_BoolCount);
    EXPECT_TRUE(f.values.m_BoolValues[0]);
    EXPECT_FALSE(f.values.m_BoolValues[1]);
    EXPECT_EQ(0u, f.values.m_IntCount);
    // A stored count of zero must leave the pointer null, not pointing at an empty allocation.
    EXPECT_TRUE(f.values.m_IntValues.IsNull());
    ASSERT_EQ(1u, f.values.m_FloatCount);
    EXPECT_EQ(2.5f, f.values.m_FloatValues[0]);
    ASSERT_EQ(1u, f.values.m_PositionCount);
    EXPECT_EQ(float4(1, 2, 3, 0), f.values.m_PositionValues[0]);
    // In the bytes the position starts at offset 108, which is 12 past a multiple of 16, so the
    // alignment has to come from where the allocator places the elements and cannot be inherited
    // from the input.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(f.values.m_PositionValues.Get()) % 16);
    ASSERT_EQ(1u, f.values.m_QuaternionCount);
    EXPECT_EQ(float4(0, 0.6f, 0, 0.8f), f.values.m_QuaternionValues[0]);
    EXPECT_EQ(0u, f.values.m_ScaleCount);
}

TEST(BlobTransfer, ValueConstantAndValueArrayTypeTrees)
{
    // m_Count has no node of its own: the stored count is the array's "size" child, and
    // m_ValueArray is described as an ordinary vector.
    EXPECT_EQ((std::vector<std::string>{"0 Base ValueArrayConstant", "1 m_ValueArray vector", "2 Array Array",
                                        "3 size int", "3 data ValueConstant", "4 m_ID unsigned int",
                                        "4 m_TypeID unsigned int", "4 m_Type unsigned int", "4 m_Index unsigned int"}),
              TreeOf<ValueArrayConstant>());
    const std::vector<std::string> values = TreeOf<ValueArray>();
    // The bool vector alone is aligned. Its elements take one byte, so two bools need two bytes of
    // padding before the next count, while the other element types are already multiples of four
    // bytes.
    const std::vector<std::string> expected = {
        "0 Base ValueArray", "1 m_BoolValues vector aligned", "2 Array Array", "3 size int", "3 data bool",
        "1 m_IntValues vector", "2 Array Array", "3 size int", "3 data int", "1 m_FloatValues vector",
        "2 Array Array", "3 size int", "3 data float", "1 m_PositionValues vector", "2 Array Array", "3 size int",
        "3 data float4", "4 x float", "4 y float", "4 z float", "4 w float", "1 m_QuaternionValues vector",
        "2 Array Array", "3 size int", "3 data float4", "4 x float", "4 y float", "4 z float", "4 w float",
        "1 m_ScaleValues vector", "2 Array Array", "3 size int", "3 data float4", "4 x float", "4 y float",
        "4 z float", "4 w float"};
    EXPECT_EQ(expected, values);
}

TEST(BlobTransfer, ValueConstantAndValueArrayInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Bytes bytes = ValueFixtureBytes(big);
        // Records holding OffsetPtr live in their blob, as the reading owner's
        // root would.
        ChainedBlockAllocator allocator;
        // Each reader fills its own record, so a field missed by one cannot be hidden by the value
        // the other stored.
        ValueFixture& streamed = *NewBlobRecord<ValueFixture>(allocator);
        ValueFixture& safe = *NewBlobRecord<ValueFixture>(allocator);
        ASSERT_TRUE(big ? StreamRead<true>(bytes, streamed, allocator) : StreamRead<false>(bytes, streamed, allocator));
        ExpectValueFixture(streamed);
        ASSERT_TRUE(SafeRead(bytes, big, safe, allocator));
        ExpectValueFixture(safe);
        // Writing back must reproduce the input exactly, including the two zero padding bytes
        // after the bools. This also covers the entry fields that ExpectValueFixture does not look
        // at.
        EXPECT_EQ(bytes, big ? Write<true>(streamed) : Write<false>(streamed));
        EXPECT_EQ(bytes, big ? Write<true>(safe) : Write<false>(safe));
    }
}

TEST(BlobTransfer, EmptyCountedArrayIsOneZeroWord)
{
    ChainedBlockAllocator allocator;
    ValueArrayConstant constant;
    // Four zero bytes are the whole stored form: the count word, with nothing after it.
    EXPECT_EQ(Bytes(4, 0), Write<false>(constant));
    constant.m_Count = 7; // a count without storage writes no elements
    EXPECT_EQ(Bytes(4, 0), Write<false>(constant));

    ValueArrayConstant& read = *NewBlobRecord<ValueArrayConstant>(allocator);
    // StreamRead also requires the read to end at byte 4, so an attempt to read any element would
    // fail here.
    ASSERT_TRUE(StreamRead<false>(Bytes(4, 0), read, allocator));
    EXPECT_EQ(0u, read.m_Count);
    EXPECT_TRUE(read.m_ValueArray.IsNull());
}

// ---------------------------------------------------------------------------
// Human and hand poses: every value distinct (k * 0.25 in field order), so a
// value read into the wrong place shows.

struct Counter
{
    // The step is added before returning, so the first value is 0.25 and never 0, which a field
    // left at zero could match. Multiples of 0.25 this small are exact in a float, so EXPECT_EQ
    // needs no tolerance.
    float next = 0.0f;
    float operator()() { return (next += 0.25f); }
};

// Takes the counter by reference and advances it by 12, so the next builder carries on where this
// one stopped. The twelve floats are the four lanes of t, then q, then s.
Bytes XformBytes(Counter& c, bool big)
{
    Bytes out;
    for (int i = 0; i < 12; ++i)
        out = Join({out, F32(c(), big)});
    return out;
}

// 148 bytes: an xform (48), the count 20 (4), twenty array values (80) and the four single floats
// (16). It uses up 36 counter values.
Bytes HandBytes(Counter& c, bool big)
{
    // Elements of a braced list are evaluated left to right, so the xform takes its values before
    // anything later in the record.
    Bytes out = Join({XformBytes(c, big), U32(20, big)});
    for (int i = 0; i < 20; ++i)
        out = Join({out, F32(c(), big)});
    for (int i = 0; i < 4; ++i)
        out = Join({out, F32(c(), big)});
    return out;
}

// Builds the bytes in the order ExpectHuman checks them, drawing 200 values in all: 12 + 8 + 4 *
// 14 + 2 * 36 + 52. The last one is 50.0. A field added to or moved in the pose must change in
// both places.
Bytes HumanBytes(bool big)
{
    Counter c;
    Bytes out = XformBytes(c, big);
    for (int i = 0; i < 8; ++i) // look-at position and weight
        out = Join({out, F32(c(), big)});
    out = Join({out, U32(4, big)});
    for (int goal = 0; goal < 4; ++goal)
    {
        out = Join({out, XformBytes(c, big)});
        out = Join({out, F32(c(), big), F32(c(), big)});
    }
    // The left hand is built first and takes 19.25 to 28.0; the right takes 28.25 to 37.0. Hands
    // read in the wrong order would therefore not match.
    out = Join({out, HandBytes(c, big), HandBytes(c, big), U32(52, big)});
    for (int i = 0; i < 52; ++i)
        out = Join({out, F32(c(), big)});
    return out;
}

// Visits t, q and s in the order XformBytes wrote them, and must draw exactly 12 values or every
// later check would be shifted.
void ExpectXform(Counter& c, const xform& x)
{
    for (const float4* v : {&x.t, &x.q, &x.s})
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(c(), (*v)[lane]);
}

// Mirrors HandBytes. The caller supplies the counter, so the same check works inside a human pose
// and for a hand stored alone, which starts at 0.25.
void ExpectHand(Counter& c, const HandPose& hand)
{
    ExpectXform(c, hand.m_GrabX);
    for (float value : hand.m_DoFArray)
        EXPECT_EQ(c(), value);
    EXPECT_EQ(c(), hand.m_Override);
    EXPECT_EQ(c(), hand.m_CloseOpen);
    EXPECT_EQ(c(), hand.m_InOut);
    EXPECT_EQ(c(), hand.m_Grab);
}

// Starts its own counter and walks the pose in stored order. One missed or doubled field shifts
// each value after it, so the first failing line is the one to look at.
void ExpectHuman(const HumanPose& pose)
{
    Counter c;
    ExpectXform(c, pose.m_RootX);
    for (const float4* v : {&pose.m_LookAtPosition, &pose.m_LookAtWeight})
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(c(), (*v)[lane]);
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        ExpectXform(c, goal.m_X);
        EXPECT_EQ(c(), goal.m_WeightT);
        EXPECT_EQ(c(), goal.m_WeightR);
    }
    ExpectHand(c, pose.m_LeftHandPose);
    ExpectHand(c, pose.m_RightHandPose);
    for (float value : pose.m_DoFArray)
        EXPECT_EQ(c(), value);
}

TEST(BlobTransfer, HumanPoseTypeTree)
{
    const std::vector<std::string> tree = TreeOf<HumanPose>();
    // The fields in order, the fixed arrays as "staticvector".
    std::vector<std::string> top;
    // Depth 1 lines are the pose's direct fields. The "1 " prefix includes the space, so it would
    // not match a depth such as 10.
    for (const std::string& line : tree)
        if (line.compare(0, 2, "1 ") == 0)
            top.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"1 m_RootX xform", "1 m_LookAtPosition float4", "1 m_LookAtWeight float4",
                                        "1 m_GoalArray staticvector", "1 m_LeftHandPose HandPose",
                                        "1 m_RightHandPose HandPose", "1 m_DoFArray staticvector"}),
              top);
    // HandPose is compared as a full tree, which pins down the "staticvector" form: an Array node
    // with size and data, like a vector's.
    EXPECT_EQ((std::vector<std::string>{"0 Base HandPose", "1 m_GrabX xform", "2 t float4", "3 x float", "3 y float",
                                        "3 z float", "3 w float", "2 q float4", "3 x float", "3 y float", "3 z float",
                                        "3 w float", "2 s float4", "3 x float", "3 y float", "3 z float", "3 w float",
                                        "1 m_DoFArray staticvector", "2 Array Array", "3 size int", "3 data float",
                                        "1 m_Override float", "1 m_CloseOpen float", "1 m_InOut float",
                                        "1 m_Grab float"}),
              TreeOf<HandPose>());
}

TEST(BlobTransfer, HumanAndHandPosesInBothByteOrders)
{
    ChainedBlockAllocator allocator;
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Bytes human = HumanBytes(big);
        // Root 48, look-at 32, goal count 4, four goals of 56 (xform plus two weights), two hands
        // of 148, array count 4 and 52 floats in 208 make 816 bytes. This checks the builder
        // itself before any reader is judged by it.
        EXPECT_EQ(48u + 32 + 4 + 4 * 56 + 2 * (48 + 4 + 80 + 16) + 4 + 208, human.size());
        HumanPose streamed, safe;
        ASSERT_TRUE(big ? StreamRead<true>(human, streamed, allocator) : StreamRead<false>(human, streamed, allocator));
        ExpectHuman(streamed);
        ASSERT_TRUE(SafeRead(human, big, safe, allocator));
        ExpectHuman(safe);
        EXPECT_EQ(human, big ? Write<true>(streamed) : Write<false>(streamed));
        EXPECT_EQ(human, big ? Write<true>(safe) : Write<false>(safe));

        // A new counter, so the lone hand's values start again at 0.25.
        Counter c;
        const Bytes hand = HandBytes(c, big);
        HandPose handStreamed, handSafe;
        ASSERT_TRUE(big ? StreamRead<true>(hand, handStreamed, allocator)
                        : StreamRead<false>(hand, handStreamed, allocator));
        ASSERT_TRUE(SafeRead(hand, big, handSafe, allocator));
        for (const HandPose* read : {&handStreamed, &handSafe})
        {
            // Each pose needs its own counter, because ExpectHand advances it by 36 values.
            Counter expect;
            ExpectHand(expect, *read);
        }
        EXPECT_EQ(hand, big ? Write<true>(handSafe) : Write<false>(handSafe));
    }
    // A default pose writes each fixed array's capacity as its count.
    HumanPose neutral;
    // Nothing has been read into this pose, so the counts it writes come from the array sizes and
    // not from stored data.
    const Bytes written = Write<false>(neutral);
    ASSERT_EQ(HumanBytes(false).size(), written.size());
    // Offset 80 is just past the root (48) and the look-at pair (32), where the goal count is
    // stored.
    EXPECT_EQ(U32(4, false), Bytes(written.begin() + 80, written.begin() + 84));
    // The last 212 bytes are the array count followed by its 52 floats of 4 bytes, so the count
    // occupies the first four of them.
    EXPECT_EQ(U32(52, false), Bytes(written.end() - 212, written.end() - 208));
}

// ---------------------------------------------------------------------------
// A fixed array stored with more elements than it holds.

struct BoneTable
{
    // Holds 24 elements, while the tests store 30 and 2, to try counts on both sides of the
    // capacity.
    SInt32 m_HumanBoneIndex[24] = {};
    // Shows where the reader stands after the array: its value comes out right only if the reader
    // passed over all the stored elements, including those that did not fit.
    float m_After = 0.0f;

    static const char* GetTypeString() { return "BoneTable"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The array goes through TransferStaticArray, which stores a count before the elements
        // like a vector does, so stored count and capacity may differ.
        TransferStaticArray(transfer, m_HumanBoneIndex, "m_HumanBoneIndex");
        transfer.Transfer(m_After, "m_After");
    }
};

TEST(BlobTransfer, FixedArrayStoredLongerThanItsCapacity)
{
    ChainedBlockAllocator allocator;
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // 128 bytes in total: the count 30, the values 100 to 129, then 9.5. The array keeps 100
        // to 123, and 124 to 129 must be passed over; otherwise m_After would take the bits of
        // 124.
        Bytes bytes = U32(30, big);
        for (int i = 0; i < 30; ++i)
            bytes = Join({bytes, I32(100 + i, big)});
        bytes = Join({bytes, F32(9.5f, big)});
        BoneTable streamed, safe;
        ASSERT_TRUE(big ? StreamRead<true>(bytes, streamed, allocator) : StreamRead<false>(bytes, streamed, allocator));
        ASSERT_TRUE(SafeRead(bytes, big, safe, allocator));
        for (const BoneTable* read : {&streamed, &safe})
        {
            for (int i = 0; i < 24; ++i)
                EXPECT_EQ(100 + i, read->m_HumanBoneIndex[i]);
            EXPECT_EQ(9.5f, read->m_After) << "the field after the array is read from its place";
        }
        // Written back: the capacity and its 24 elements.
        const Bytes written = big ? Write<true>(streamed) : Write<false>(streamed);
        // The six dropped elements are not written back, so the 128 bytes read become 104.
        ASSERT_EQ(4u + 96 + 4, written.size());
        EXPECT_EQ(U32(24, big), Bytes(written.begin(), written.begin() + 4));
    }
    // A shorter stored array fills its first elements and keeps the rest.
    BoneTable partial;
    // A marker beyond the two stored elements; it would be lost if the reader cleared the array
    // before filling it.
    partial.m_HumanBoneIndex[5] = -1;
    const Bytes shorter = Join({U32(2, false), I32(7, false), I32(8, false), F32(1.0f, false)});
    ASSERT_TRUE(StreamRead<false>(shorter, partial, allocator));
    EXPECT_EQ(8, partial.m_HumanBoneIndex[1]);
    EXPECT_EQ(-1, partial.m_HumanBoneIndex[5]);
    EXPECT_EQ(1.0f, partial.m_After);
}

// ---------------------------------------------------------------------------
// Damaged counts.

TEST(BlobTransfer, ImpossibleCountsGiveTheReadErrorAndEmptyValues)
{
    LogCapture log;
    ChainedBlockAllocator allocator;
    // A counted array claiming 0xFFFFFFFF entries, and one cut off after
    // two of three: nothing is allocated for them.
    const Bytes huge = Join({U32(0xFFFFFFFFu, false), U32(1, false)});
    // Three entries need 48 bytes and 32 follow, so a whole entry is missing even though the count
    // itself looks plausible.
    const Bytes cut = Join({U32(3, false), Bytes(32, 0x11)});
    for (const Bytes* bytes : {&huge, &cut})
    {
        // The claimed count must not stay in the record: a count of 3 beside a null pointer would
        // send a later loop over the entries through null.
        ValueArrayConstant constant;
        EXPECT_FALSE(StreamRead<false>(*bytes, constant, allocator));
        EXPECT_EQ(0u, constant.m_Count);
        EXPECT_TRUE(constant.m_ValueArray.IsNull());

        ValueArrayConstant safe;
        EXPECT_FALSE(SafeRead(*bytes, false, safe, allocator));
        EXPECT_EQ(0u, safe.m_Count);
        EXPECT_TRUE(safe.m_ValueArray.IsNull());
    }
    // Two inputs, each read by two readers, give four errors: one for each failed read, with
    // neither path staying silent.
    EXPECT_EQ(4u, log.Count("is corrupted!"));
    EXPECT_TRUE(allocator.IsEmpty()) << "no chunk was made for the impossible arrays";

    // The same for a fixed array (its values stay), and big-endian.
    BoneTable table;
    // A value that differs from the default 0, so the check below can tell an untouched array from
    // one that was reset.
    table.m_HumanBoneIndex[0] = 5;
    EXPECT_FALSE(StreamRead<true>(Join({U32(0xFFFFFFFFu, true), F32(2.0f, true)}), table, allocator));
    EXPECT_EQ(5, table.m_HumanBoneIndex[0]);

    // A value array whose bool vector overruns the data.
    ValueArray values;
    // The count asks for 1000 one-byte bools and 8 bytes follow. The bool vector is the first
    // field of the value array, so the failure comes at the start of the record.
    EXPECT_FALSE(StreamRead<false>(Join({U32(1000, false), Bytes(8, 1)}), values, allocator));
    EXPECT_EQ(0u, values.m_BoolCount);
    EXPECT_TRUE(values.m_BoolValues.IsNull());
}

TEST(BlobTransfer, SkeletonStoredForm)
{
    LogCapture log;
    ChainedBlockAllocator allocator;
    EXPECT_EQ((std::vector<std::string>{"0 Base SkeletonPose", "1 m_X vector", "2 Array Array", "3 size int",
                                        "3 data xform", "4 t float4", "5 x float", "5 y float", "5 z float",
                                        "5 w float", "4 q float4", "5 x float", "5 y float", "5 z float", "5 w float",
                                        "4 s float4", "5 x float", "5 y float", "5 z float", "5 w float"}),
              TreeOf<SkeletonPose>());
    std::vector<std::string> top;
    for (const std::string& line : TreeOf<Skeleton>())
        if (line.compare(0, 2, "1 ") == 0)
            top.push_back(line);
    // m_Count and m_AxesCount do not appear as fields. They are stored as array sizes, and m_Count
    // stands for both m_Node and m_ID, which is why those two lengths have to agree.
    EXPECT_EQ((std::vector<std::string>{"1 m_Node vector", "1 m_ID vector", "1 m_AxesArray vector"}), top);

    for (bool big : {false, true})
    {
        // Two nodes, their ids, one axes record.
        const Bytes bytes = Join({U32(2, big), I32(-1, big), I32(0, big), I32(0, big), I32(-1, big), U32(2, big),
                                  U32(0xAAAA, big), U32(0xBBBB, big), U32(1, big),
                                  Floats({0, 0, 0, 1, 0, 0, 0.6f, 0.8f, 1, -1, 1, 1, -1, -2, -3, 0, 1, 2, 3, 0, 0.5f},
                                         big),
                                  U32(1, big)});
        Skeleton& skeleton = *NewBlobRecord<Skeleton>(allocator);
        ASSERT_TRUE(big ? StreamRead<true>(bytes, skeleton, allocator) : StreamRead<false>(bytes, skeleton, allocator));
        EXPECT_EQ(2u, skeleton.m_Count);
        // A node is stored as parent then axes index. The words -1, 0, 0, -1 make node 0 a root
        // using axes record 0, and node 1 its child with no axes.
        EXPECT_EQ(0, skeleton.m_Node[1].m_ParentId);
        EXPECT_EQ(0, skeleton.m_Node[0].m_AxesId);
        EXPECT_EQ(0xBBBBu, skeleton.m_ID[1]);
        ASSERT_EQ(1u, skeleton.m_AxesCount);
        // The second group of four floats in the axes record. m_Max is the fifth group, m_Length
        // the single float after it, and the type word comes last.
        EXPECT_EQ(float4(0, 0, 0.6f, 0.8f), skeleton.m_AxesArray[0].m_PostQ);
        EXPECT_EQ(float4(1, 2, 3, 0), skeleton.m_AxesArray[0].m_Limit.m_Max);
        EXPECT_EQ(0.5f, skeleton.m_AxesArray[0].m_Length);
        EXPECT_EQ(1u, skeleton.m_AxesArray[0].m_Type);
        EXPECT_EQ(bytes, big ? Write<true>(skeleton) : Write<false>(skeleton));
    }

    // Node and id arrays of different lengths cannot be one skeleton: it
    // reads as empty, with an error, and the fields after it still read.
    const Bytes mismatched = Join({U32(1, false), I32(-1, false), I32(-1, false), U32(3, false), U32(1, false),
                                   U32(2, false), U32(3, false), U32(0, false)});
    Skeleton& skeleton = *NewBlobRecord<Skeleton>(allocator);
    // The read still succeeds: all 32 bytes are in bounds and consumed, so the mismatch is
    // reported through the log and not through the reader's position.
    EXPECT_TRUE(StreamRead<false>(mismatched, skeleton, allocator));
    EXPECT_EQ(0u, skeleton.m_Count);
    EXPECT_TRUE(skeleton.m_Node.IsNull());
    EXPECT_TRUE(skeleton.m_ID.IsNull());
    EXPECT_EQ(1u, log.Count("Skeleton data holds 1 nodes but 3 node ids"));
    // Three zero words, the counts of nodes, ids and axes. The emptied skeleton writes back as a
    // consistent empty one, without the stored ids.
    EXPECT_EQ(Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Write<false>(skeleton));
}

} // namespace blob_transfer_tests
