// The stored forms of boxes, float curves, gradients and layer masks, in every
// transfer kind, against bytes and trees typed from their layouts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestClasses.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// The source values behind kLittle, kBig and the expectations of the later tests; a change here
// has to be repeated in both byte tables. The values differ from field to field, so that fields
// read in the wrong order or with the wrong byte order show up.
TestMathValues MakeValues()
{
    TestMathValues o;
    o.m_Bounds = AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.25f, -1));
    Keyframe keys[2];
    keys[0] = Keyframe(0, 0);
    keys[0].outSlope = 1;
    keys[1] = Keyframe(1, 2);
    // An infinite slope has to survive storage unchanged; it appears as 00 00 80 7F in the
    // little-endian table.
    keys[1].inSlope = kInfinity;
    o.m_Curve.Assign(keys, keys + 2);
    // The two modes differ so that exchanging them would be noticed: the tables expect 2 for the
    // mode before the curve and 1 for the one after it.
    o.m_Curve.SetPreInfinityInternal(kInternalClamp);
    o.m_Curve.SetPostInfinityInternal(kInternalRepeat);
    // The key counts are not set here, yet the tables hold 2 and 2, so the fixture depends on a
    // default Gradient starting with two colour keys and two alpha keys.
    o.m_Gradient.key[0] = PackedColorRGBA(0x10, 0x20, 0x30, 0x40);
    o.m_Gradient.key[1] = PackedColorRGBA(0x50, 0x60, 0x70, 0x80);
    o.m_Gradient.ctime[0] = 0;
    o.m_Gradient.ctime[1] = 0x1234;
    // 0x0102 shows whether alpha times are swapped, being 02 01 in one table and 01 02 in the
    // other; 0xFFFF looks the same in both and stands for the end of the time range.
    o.m_Gradient.atime[0] = 0x0102;
    o.m_Gradient.atime[1] = 0xFFFF;
    // Bits 0, 5 and 31. Bit 5 is the one that triggers the upgrade of version 1 masks, so reading
    // this value back unchanged also shows that current data is not upgraded.
    o.m_Mask = BitField(0x80000021u);
    return o;
}

void ExpectSame(const TestMathValues& a, const TestMathValues& b)
{
    EXPECT_TRUE(a.m_Bounds == b.m_Bounds);
    // A fatal check, because the loop below indexes both curves with the key count of the first.
    // It leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.m_Curve.GetKeyCount(), b.m_Curve.GetKeyCount());
    for (int i = 0; i < a.m_Curve.GetKeyCount(); ++i)
    {
        const Keyframe& x = a.m_Curve.GetKey(i);
        const Keyframe& y = b.m_Curve.GetKey(i);
        EXPECT_EQ(x.time, y.time);
        EXPECT_EQ(x.value, y.value);
        EXPECT_EQ(x.inSlope, y.inSlope);
        EXPECT_EQ(x.outSlope, y.outSlope);
    }
    EXPECT_EQ(a.m_Curve.GetPreInfinityInternal(), b.m_Curve.GetPreInfinityInternal());
    EXPECT_EQ(a.m_Curve.GetPostInfinityInternal(), b.m_Curve.GetPostInfinityInternal());
    // All eight slots are compared, not just the counted ones, because the stored form contains
    // every slot.
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_TRUE(a.m_Gradient.key[i] == b.m_Gradient.key[i]) << i;
        EXPECT_EQ(a.m_Gradient.ctime[i], b.m_Gradient.ctime[i]) << i;
        EXPECT_EQ(a.m_Gradient.atime[i], b.m_Gradient.atime[i]) << i;
    }
    EXPECT_EQ(a.m_Gradient.m_NumColorKeys, b.m_Gradient.m_NumColorKeys);
    EXPECT_EQ(a.m_Gradient.m_NumAlphaKeys, b.m_Gradient.m_NumAlphaKeys);
    EXPECT_EQ(a.m_Mask.m_Bits, b.m_Mask.m_Bits);
}

// MakeValues in the machine's byte order, typed from the layouts: the box as
// six floats, the curve as a key count, 16 bytes per key and two ints, the
// gradient as 32 colour bytes, 8 + 8 two-byte times, two counts and two
// padding bytes, the mask as one word.
const std::vector<UInt8> kLittle = {
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // m_Center 1, 2, 3
    0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0xBF, // m_Extent 0.5, 0.25, -1
    0x02, 0x00, 0x00, 0x00,                                                 // m_Curve count
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         //   time 0, value 0
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,                         //   inSlope 0, outSlope 1
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,                         //   time 1, value 2
    0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0x00, 0x00,                         //   inSlope +inf, outSlope 0
    0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                         // m_PreInfinity 2, m_PostInfinity 1
    0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,                         // key0, key1 (r, g, b, a)
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // key2 .. key7
    0x00, 0x00, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,             // ctime0 .. ctime7
    0x02, 0x01, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,             // atime0 .. atime7
    0x02, 0x02, 0x00, 0x00,                                                 // the counts, padding
    0x21, 0x00, 0x00, 0x80,                                                 // m_Mask
};

// The same values in big-endian data: every 2- and 4-byte value reversed,
// the packed colours kept in r, g, b, a order.
const std::vector<UInt8> kBig = {
    0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, // m_Center
    0x3F, 0x00, 0x00, 0x00, 0x3E, 0x80, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00, // m_Extent
    0x00, 0x00, 0x00, 0x02,                                                 // m_Curve count
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         //   time 0, value 0
    0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,                         //   inSlope 0, outSlope 1
    0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00,                         //   time 1, value 2
    0x7F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         //   inSlope +inf, outSlope 0
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,                         // the infinity modes
    0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,                         // key0, key1: never reversed
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // key2 .. key7
    0x00, 0x00, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,             // ctime0 .. ctime7
    0x01, 0x02, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,             // atime0 .. atime7
    0x02, 0x02, 0x00, 0x00,                                                 // the counts, padding
    0x80, 0x00, 0x00, 0x21,                                                 // m_Mask
};

// The tree of TestMathValues by the generation rules: float groups carry
// 0x200000 down to their members; the curve and the mask are version 2, as
// is each packed colour; the mask's word carries 0x400001; the gradient's
// last count is aligned (0x4000), which marks the gradient and the root
// 0x8000.
const char* const kTree =
    "TestMathValues Base // ByteSize -1, Index 0, IsArray 0, Version 1, MetaFlag 0x8000\n"
    "  AABB m_Bounds // ByteSize 24, Index 1, IsArray 0, Version 1, MetaFlag 0x0\n"
    "    Vector3f m_Center // ByteSize 12, Index 2, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "      float x // ByteSize 4, Index 3, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "      float y // ByteSize 4, Index 4, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "      float z // ByteSize 4, Index 5, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "    Vector3f m_Extent // ByteSize 12, Index 6, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "      float x // ByteSize 4, Index 7, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "      float y // ByteSize 4, Index 8, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "      float z // ByteSize 4, Index 9, IsArray 0, Version 1, MetaFlag 0x200000\n"
    "  AnimationCurve m_Curve // ByteSize -1, Index 10, IsArray 0, Version 2, MetaFlag 0x0\n"
    "    vector m_Curve // ByteSize -1, Index 11, IsArray 0, Version 1, MetaFlag 0x0\n"
    "      Array Array // ByteSize -1, Index 12, IsArray 1, Version 1, MetaFlag 0x0\n"
    "        int size // ByteSize 4, Index 13, IsArray 0, Version 1, MetaFlag 0x0\n"
    "        Keyframe data // ByteSize 16, Index 14, IsArray 0, Version 1, MetaFlag 0x0\n"
    "          float time // ByteSize 4, Index 15, IsArray 0, Version 1, MetaFlag 0x0\n"
    "          float value // ByteSize 4, Index 16, IsArray 0, Version 1, MetaFlag 0x0\n"
    "          float inSlope // ByteSize 4, Index 17, IsArray 0, Version 1, MetaFlag 0x0\n"
    "          float outSlope // ByteSize 4, Index 18, IsArray 0, Version 1, MetaFlag 0x0\n"
    "    int m_PreInfinity // ByteSize 4, Index 19, IsArray 0, Version 1, MetaFlag 0x0\n"
    "    int m_PostInfinity // ByteSize 4, Index 20, IsArray 0, Version 1, MetaFlag 0x0\n"
    "  GradientNEW m_Gradient // ByteSize 66, Index 21, IsArray 0, Version 1, MetaFlag 0x8000\n";

// Continues kTree, whose last line is the gradient at index 21. The colour keys take 22 to 37, the
// colour times 38 to 45, the alpha times 46 to 53, the counts 54 and 55, and the mask with its
// word 56 and 57. The text must match the output of TypeTreeToString exactly, indentation
// included.
std::string GradientNodeLines()
{
    std::string lines;
    int index = 22;
    char line[512];
    // The index moves by two because each colour is a node with an rgba child of its own.
    for (int i = 0; i < 8; ++i, index += 2)
    {
        snprintf(line, sizeof(line),
                 "    ColorRGBA key%d // ByteSize 4, Index %d, IsArray 0, Version 2, MetaFlag 0x0\n"
                 "      unsigned int rgba // ByteSize 4, Index %d, IsArray 0, Version 1, MetaFlag 0x0\n",
                 i, index, index + 1);
        lines += line;
    }
    // The index runs on from one prefix to the next, as all sixteen times are direct children of
    // the gradient.
    for (const char* prefix : {"ctime", "atime"})
        for (int i = 0; i < 8; ++i, ++index)
        {
            snprintf(line, sizeof(line),
                     "    UInt16 %s%d // ByteSize 2, Index %d, IsArray 0, Version 1, MetaFlag 0x0\n", prefix, i,
                     index);
            lines += line;
        }
    // The largest piece, four lines of fewer than 100 characters each, so it fits the 512-byte
    // buffer. snprintf would cut a longer text silently, and the tree comparison would then fail.
    snprintf(line, sizeof(line),
             "    UInt8 m_NumColorKeys // ByteSize 1, Index %d, IsArray 0, Version 1, MetaFlag 0x0\n"
             "    UInt8 m_NumAlphaKeys // ByteSize 1, Index %d, IsArray 0, Version 1, MetaFlag 0x4000\n"
             "  BitField m_Mask // ByteSize 4, Index %d, IsArray 0, Version 2, MetaFlag 0x0\n"
             "    unsigned int m_Bits // ByteSize 4, Index %d, IsArray 0, Version 1, MetaFlag 0x400001\n",
             index, index + 1, index + 2, index + 3);
    lines += line;
    return lines;
}

// The big-endian counterpart of WriteToBytes. The writer is finished before the bytes are
// returned, since until then they need not all have reached the vector.
std::vector<UInt8> WriteBigEndian(TestMathValues& values)
{
    std::vector<UInt8> bytes;
    MemoryStreamWriter provider(bytes);
    StreamedBinaryWrite<true> writer;
    writer.Init(provider);
    writer.Transfer(values, "Base");
    writer.FinishWriting();
    return bytes;
}

// The box takes 24 bytes. The curve takes 44: a 4-byte count, two keys of 16 bytes and two 4-byte
// modes. This holds only while MakeValues gives the curve two keys.
const size_t kGradientOffset = 24 + 44;
// The gradient's fields add up to 66 bytes, the ByteSize in its tree node, and two bytes of
// padding bring it to 68. The mask therefore starts at 136.
const size_t kMaskOffset = kGradientOffset + 68;

// Counts the references a walk visits and hands each ID back unchanged, so that counting does not
// alter the object.
struct CountReferences : ReferenceFunctor
{
    int count = 0;
    SInt32 Remap(SInt32 instanceID, TransferMetaFlags) override
    {
        ++count;
        return instanceID;
    }
};
} // namespace

TEST(MathValueTransfer, StreamedFormsMatchTheTypedBytesInBothByteOrders)
{
    // The mask word is the last field, so the table must be 136 + 4 = 140 bytes long. A missing or
    // extra byte in the typed rows stops the test here, before it can turn up as a confusing
    // mismatch; the later tests patch bytes at these offsets.
    ASSERT_EQ(kLittle.size(), kMaskOffset + 4);
    ASSERT_EQ(kBig.size(), kLittle.size());
    TestMathValues values = MakeValues();
    EXPECT_EQ(WriteToBytes(values), kLittle);
    EXPECT_EQ(WriteBigEndian(values), kBig);

    TestMathValues fromLittle;
    // Comparing the returned position with the table's size shows that the reader consumed
    // everything, the padding after the gradient's counts included.
    EXPECT_EQ(kLittle.size(), ReadFromBytes<false>(kLittle, fromLittle));
    ExpectSame(fromLittle, values);
    TestMathValues fromBig;
    EXPECT_EQ(kBig.size(), ReadFromBytes<true>(kBig, fromBig));
    ExpectSame(fromBig, values);
    // The colour bytes 10 20 30 40 stay in that order in big-endian data and so form 0x40302010 on
    // a little-endian machine. Had the colour been swapped like an ordinary 4-byte value, the
    // result would be 0x10203040.
    EXPECT_EQ(0x40302010u, fromBig.m_Gradient.key[0].GetUInt32()); // r is the first stored byte
    // Unlike the colours, the times are swapped: the stored 12 34 becomes 0x1234.
    EXPECT_EQ(0x1234, fromBig.m_Gradient.ctime[1]);

    // The reference walk finds nothing in plain values.
    CountReferences counter;
    RemapPPtrTransfer remap(0, &counter, true);
    remap.Transfer(values, "Base");
    EXPECT_EQ(0, counter.count);
}

TEST(MathValueTransfer, TypeTreeNamesEveryFieldAndTheTolerantReaderFindsThem)
{
    TestMathValues values = MakeValues();
    TypeTree tree;
    BuildTypeTree(values, tree);
    EXPECT_EQ(std::string(kTree) + GradientNodeLines(), TypeTreeToString(tree));

    // This reader is given the tree along with the bytes. Using the tree of the current layout, it
    // must reach the same end position and the same values as the streamed reader.
    TestMathValues safe;
    EXPECT_EQ(kLittle.size(), SafeReadFromBytes(kLittle, tree, safe));
    ExpectSame(safe, values);
    TestMathValues safeBig;
    // The same tree serves both byte orders, so the flag has to say that the data is big-endian.
    // The tree describes a colour as an unsigned int, yet its bytes must still not be reversed,
    // which ExpectSame checks through the keys.
    SafeReadFromBytes(kBig, tree, safeBig, kTransferSwapEndian);
    ExpectSame(safeBig, values);
}

TEST(MathValueTransfer, ReadingACurveInvalidatesItsCaches)
{
    TestMathValues values;
    // A flat curve at 5 from time 0 to 10. Any evaluation gives 5, which makes a leftover cached
    // segment easy to recognise after the read.
    Keyframe keys[2] = {Keyframe(0, 5), Keyframe(10, 5)};
    values.m_Curve.Assign(keys, keys + 2);
    EXPECT_EQ(5.0f, values.m_Curve.Evaluate(1));
    EXPECT_EQ(5.0f, values.m_Curve.EvaluateClamped(1));
    // An infinite time marks an empty cache. Unless the evaluation has filled the cache first, the
    // checks after the read would pass without proving anything.
    ASSERT_FALSE(std::isinf(values.m_Curve.GetEvaluationCache().time));
    // Reads into the object whose caches are filled; a new object would start without the stale
    // state this test is about.
    ReadFromBytes<false>(kLittle, values);
    EXPECT_TRUE(std::isinf(values.m_Curve.GetEvaluationCache().time));
    EXPECT_TRUE(std::isinf(values.m_Curve.GetClampCache().time));
    // The stored curve, not the cached one: 0.5 lies on the first segment.
    EXPECT_NE(5.0f, values.m_Curve.Evaluate(0.5f));
}

TEST(MathValueTransfer, EveryReaderCompletesGradientCountsBelowTwoAndCutsThemAboveEight)
{
    TestMathValues values = MakeValues();
    TypeTree tree;
    BuildTypeTree(values, tree);
    struct Case
    {
        UInt8 colorCount, alphaCount;
        int expectColor, expectAlpha;
    };
    // The first two cases damage one count and leave the other at 2, so the repair of one kind of
    // key can be seen not to disturb the other. The third puts both above the limit: 200 and 9
    // each become 8.
    for (const Case& c : {Case{2, 1, 2, 2}, Case{0, 2, 2, 2}, Case{200, 9, 8, 8}})
    {
        std::vector<UInt8> bytes = kLittle;
        // The counts follow 32 colour bytes and 32 bytes of times, hence +64 and +65, which is 132
        // and 133 in the whole table. They are single bytes, so the same offsets and values serve
        // the big-endian copy.
        bytes[kGradientOffset + 64] = c.colorCount;
        bytes[kGradientOffset + 65] = c.alphaCount;
        std::vector<UInt8> big = kBig;
        big[kGradientOffset + 64] = c.colorCount;
        big[kGradientOffset + 65] = c.alphaCount;
        TestMathValues streamed, swapped, safe;
        ReadFromBytes<false>(bytes, streamed);
        ReadFromBytes<true>(big, swapped);
        SafeReadFromBytes(bytes, tree, safe);
        // The repair must not depend on the way the data was read, so the three results are held
        // to the same expectations.
        for (const TestMathValues* read : {&streamed, &swapped, &safe})
        {
            const Gradient& g = read->m_Gradient;
            EXPECT_EQ(c.expectColor, g.m_NumColorKeys) << int(c.colorCount);
            EXPECT_EQ(c.expectAlpha, g.m_NumAlphaKeys) << int(c.alphaCount);
            // The stored alpha times were 0x0102 and 0xFFFF. The single key is moved to time 0,
            // and its alpha 0x40 replaces the 0x80 stored in the second slot. Colour and alpha
            // share one packed value, so only the a byte of that slot may change.
            if (c.alphaCount == 1)
            {
                // A second alpha key equal to the first, at time 65535.
                EXPECT_EQ(0, g.atime[0]);
                EXPECT_EQ(65535, g.atime[1]);
                EXPECT_EQ(0x40, g.key[1].a);
                EXPECT_EQ(0x50, g.key[1].r); // the colour key is untouched
            }
            // The mirror case: the second colour time goes from 0x1234 to 65535 and the red of
            // slot 1 from 0x50 to 0x10, while the alpha byte in the same packed value keeps its
            // stored 0x80.
            if (c.colorCount == 0)
            {
                EXPECT_EQ(0, g.ctime[0]);
                EXPECT_EQ(65535, g.ctime[1]);
                EXPECT_EQ(0x10, g.key[1].r);
                EXPECT_EQ(0x80, g.key[1].a); // the alpha key is untouched
            }
            g.Evaluate(0.5f); // within the eight slots whatever was stored
        }
    }
}

TEST(MathValueTransfer, VersionOneMasksWithLayerFiveGainTheUpperLayersWhenReadByName)
{
    TestMathValues values = MakeValues();
    TypeTree tree;
    BuildTypeTree(values, tree);
    // A separate copy, so that the same bytes can be read once as current data and once as version
    // 1 data.
    TypeTree versionOne = tree;
    TypeTree& mask = versionOne.m_Children.back();
    // The mask is found by its place as the last child. If a field were added after it, this check
    // would stop the test before the version of the wrong node is changed.
    ASSERT_EQ("m_Mask", mask.m_Name);
    mask.m_Version = 1;

    struct Case
    {
        UInt32 stored;
        UInt32 current, versionOneRead;
    };
    // Bit 5 is 0x20. 0x21 contains it, so the version 1 read sets the upper sixteen bits and gives
    // 0xFFFF0021. 0x01 lacks it and stays as it is. 0x80000020 already has bit 31, which is merged
    // with the added bits to give 0xFFFF0020.
    for (const Case& c : {Case{0x00000021u, 0x00000021u, 0xFFFF0021u}, Case{0x00000001u, 0x00000001u, 0x00000001u},
                          Case{0x80000020u, 0x80000020u, 0xFFFF0020u}})
    {
        std::vector<UInt8> bytes = kLittle;
        // Overwrites bytes 136 to 139 with the word, least significant byte first as in kLittle.
        for (int i = 0; i < 4; ++i)
            bytes[kMaskOffset + size_t(i)] = UInt8(c.stored >> (8 * i));
        TestMathValues streamed, current, old;
        // Streamed data carries no version and its reader reports none as old, so the mask arrives
        // as stored even with bit 5 set. Only the read with the version 1 tree may change it.
        ReadFromBytes<false>(bytes, streamed);
        SafeReadFromBytes(bytes, tree, current);
        SafeReadFromBytes(bytes, versionOne, old);
        EXPECT_EQ(c.current, streamed.m_Mask.m_Bits);
        EXPECT_EQ(c.current, current.m_Mask.m_Bits);
        EXPECT_EQ(c.versionOneRead, old.m_Mask.m_Bits) << std::hex << c.stored;
    }
}
