// The string and vector transfers that script fields and engine classes
// share: their streamed forms typed byte by byte in both byte orders, their
// type-tree forms, and their tolerant reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace shared_vector_transfer_tests
{

namespace
{
using namespace HandTypedBytes;

// One named vector field, the shape every caller gives these transfers.
template <class E>
struct VectorHolder
{
    std::vector<E> m_Values;
    static const char* GetTypeString() { return "Holder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Values, "m_Values");
    }
};

// Writes in both byte orders against the hand-typed bytes and reads each back.
template <class E, class Expected>
void ExpectStreamedForm(const std::vector<E>& values, Expected expected)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        VectorHolder<E> holder;
        holder.m_Values = values;
        const Bytes bytes = big ? WriteToBytesInOrder<true>(holder) : WriteToBytesInOrder<false>(holder);
        EXPECT_EQ(bytes, expected(big));
        VectorHolder<E> read;
        if (big)
            EXPECT_EQ(ReadFromBytes<true>(bytes, read), bytes.size());
        else
            EXPECT_EQ(ReadFromBytes<false>(bytes, read), bytes.size());
        EXPECT_EQ(WriteToBytesInOrder<false>(read), expected(false));
    }
}

// "type name size flags" lines below the root, two spaces a level.
void Describe(const TypeTree& node, int depth, std::string& out)
{
    out += std::string(size_t(depth) * 2, ' ') + node.m_Type + " " + node.m_Name + " " + std::to_string(node.m_ByteSize);
    if (node.m_Version != 1)
        out += " v" + std::to_string(node.m_Version);
    if (node.m_MetaFlag)
    {
        char flags[16];
        std::snprintf(flags, sizeof(flags), " 0x%x", unsigned(node.m_MetaFlag));
        out += flags;
    }
    out += "\n";
    for (const TypeTree& child : node.m_Children)
        Describe(child, depth + 1, out);
}

template <class E>
std::string DescribeVector()
{
    VectorHolder<E> holder;
    TypeTree tree;
    BuildTypeTree(holder, tree);
    std::string out;
    Describe(tree.m_Children.front(), 0, out);
    return out;
}
} // namespace

TEST(SharedVectorTransfers, StreamedFormsOfEveryElementTypeInBothByteOrders)
{
    // Strings: the count, each string's length and bytes, padded to 4.
    ExpectStreamedForm<std::string>({"abc", "", "abcd"}, [](bool big) {
        return Join({U32(3, big), U32(3, big), Bytes {'a', 'b', 'c', 0}, U32(0, big), U32(4, big),
                     Bytes {'a', 'b', 'c', 'd'}});
    });
    ExpectStreamedForm<SInt32>({1, -2}, [](bool big) { return Join({U32(2, big), U32(1, big), U32(0xfffffffe, big)}); });
    ExpectStreamedForm<float>({0.5f}, [](bool big) { return Join({U32(1, big), F32(0.5f, big)}); });
    // Three doubles: 4 + 24 bytes, each double reversed whole in the other order.
    ExpectStreamedForm<double>({1.0, -2.5, 1e300}, [](bool big) {
        return Join({U32(3, big), F64(1.0, big), F64(-2.5, big), F64(1e300, big)});
    });
    AABB box;
    box.m_Center = Vector3f(1, 2, 3);
    box.m_Extent = Vector3f(4, 5, 6);
    ExpectStreamedForm<AABB>({box}, [](bool big) {
        Bytes out = U32(1, big);
        for (float value : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
            out = Join({out, F32(value, big)});
        return out;
    });
    AnimationCurve curve;
    curve.AddKey(Keyframe(1, 2));
    ExpectStreamedForm<AnimationCurve>({curve, AnimationCurve()}, [](bool big) {
        return Join({U32(2, big), U32(1, big), F32(1, big), F32(2, big), U32(0, big), U32(0, big),
                     U32(2, big), U32(2, big), U32(0, big), U32(2, big), U32(2, big)});
    });
    ExpectStreamedForm<Gradient>({Gradient()}, [](bool big) {
        Bytes out = Join({U32(1, big), Bytes {255, 255, 255, 255, 255, 255, 255, 255}, Bytes(24, 0)});
        for (int set = 0; set < 2; ++set)
            out = Join({out, Bytes(2, 0), Bytes {255, 255}, Bytes(12, 0)});
        return Join({out, Bytes {2, 2, 0, 0}});
    });
}

TEST(SharedVectorTransfers, TypeTreeFormsOfTheVectorElements)
{
    EXPECT_EQ(DescribeVector<SInt32>(), "vector m_Values -1\n  Array Array -1\n    int size 4\n    int data 4\n");
    EXPECT_EQ(DescribeVector<double>(), "vector m_Values -1\n  Array Array -1\n    int size 4\n    double data 8\n");
    EXPECT_EQ(DescribeVector<Quaternionf>(), "vector m_Values -1\n  Array Array -1\n    int size 4\n"
                                             "    Quaternionf data 16 0x200000\n      float x 4 0x200000\n"
                                             "      float y 4 0x200000\n      float z 4 0x200000\n"
                                             "      float w 4 0x200000\n");
    EXPECT_EQ(DescribeVector<ColorRGBA>(), "vector m_Values -1\n  Array Array -1\n    int size 4\n"
                                           "    ColorRGBA data 16 0x200000\n      float r 4 0x200001\n"
                                           "      float g 4 0x200001\n      float b 4 0x200001\n"
                                           "      float a 4 0x200001\n");
    EXPECT_EQ(DescribeVector<AABB>(), "vector m_Values -1\n  Array Array -1\n    int size 4\n    AABB data 24\n"
                                      "      Vector3f m_Center 12 0x200000\n        float x 4 0x200000\n"
                                      "        float y 4 0x200000\n        float z 4 0x200000\n"
                                      "      Vector3f m_Extent 12 0x200000\n        float x 4 0x200000\n"
                                      "        float y 4 0x200000\n        float z 4 0x200000\n");
    // A layer mask element: version 2, its word with meta flags 0x400001.
    EXPECT_EQ(DescribeVector<BitField>(), "vector m_Values -1\n  Array Array -1\n    int size 4\n"
                                          "    BitField data 4 v2\n      unsigned int m_Bits 4 0x400001\n");
    const std::string matrix = DescribeVector<Matrix4x4f>();
    EXPECT_NE(matrix.find("    Matrix4x4f data 64\n      float e00 4\n      float e01 4\n"), std::string::npos);
    EXPECT_NE(matrix.find("      float e32 4\n      float e33 4\n"), std::string::npos);
    const std::string gradient = DescribeVector<Gradient>();
    EXPECT_EQ(gradient.substr(0, gradient.find("\n      ColorRGBA key0")),
              "vector m_Values -1 0x8000\n  Array Array -1 0x8000\n    int size 4\n    GradientNEW data 66 0x8000");
}

namespace
{
// The tree of a vector field holding elements typed `elementType`.
TypeTree StoredVectorTree(const char* elementType, int elementSize)
{
    TypeTree root;
    root.m_Name = "Base";
    root.m_Type = "Holder";
    TypeTree& vector = root.AddChild();
    vector.m_Name = "m_Values";
    vector.m_Type = "vector";
    TypeTree& array = vector.AddChild();
    array.m_Name = "Array";
    array.m_Type = "Array";
    array.m_IsArray = 1;
    TypeTree& size = array.AddChild();
    size.m_Name = "size";
    size.m_Type = "int";
    size.m_ByteSize = 4;
    TypeTree& data = array.AddChild();
    data.m_Name = "data";
    data.m_Type = elementType;
    data.m_ByteSize = elementSize;
    return root;
}

class SharedVectorTolerantReads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SafeBinaryRead::ClearConversions();
        SafeBinaryRead::RegisterBuiltinConversions();
    }
    void TearDown() override { SafeBinaryRead::ClearConversions(); }
};
} // namespace

TEST_F(SharedVectorTolerantReads, ConvertedElementsComputedPositionsAndEmptyCounts)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const UInt32 flags = big ? kTransferSwapEndian : 0;
        // Floats stored as ints: element by element through the conversion.
        VectorHolder<float> floats;
        SafeReadFromBytes(Join({U32(2, big), U32(3, big), U32(0xfffffffc, big)}), StoredVectorTree("int", 4), floats,
                          flags);
        EXPECT_EQ(floats.m_Values, (std::vector<float> {3.0f, -4.0f}));
        // Doubles of the same stored type: read at their computed positions,
        // each reversed whole in the other byte order.
        VectorHolder<double> doubles;
        SafeReadFromBytes(Join({U32(2, big), F64(0.25, big), F64(-8, big)}),
                          StoredVectorTree("double", 8), doubles, flags);
        EXPECT_EQ(doubles.m_Values, (std::vector<double> {0.25, -8.0}));
        // A stored count of 0 empties a full vector.
        VectorHolder<SInt32> ints;
        ints.m_Values = {1, 2, 3};
        SafeReadFromBytes(U32(0, big), StoredVectorTree("int", 4), ints, flags);
        EXPECT_TRUE(ints.m_Values.empty());
        EXPECT_EQ(ints.m_Values.capacity(), size_t(0));
    }
    // Elements whose stored type has no conversion keep their (zero) value;
    // a vector the data lacks keeps its contents.
    VectorHolder<SInt32> fromFloats;
    SafeReadFromBytes(Join({U32(1, false), F32(2.5f, false)}), StoredVectorTree("float", 4), fromFloats);
    EXPECT_EQ(fromFloats.m_Values, (std::vector<SInt32> {0}));
    VectorHolder<SInt32> absent;
    absent.m_Values = {9};
    TypeTree renamed = StoredVectorTree("int", 4);
    renamed.m_Children.front().m_Name = "m_Other";
    SafeReadFromBytes(Join({U32(1, false), U32(5, false)}), renamed, absent);
    EXPECT_EQ(absent.m_Values, (std::vector<SInt32> {9}));
}

} // namespace shared_vector_transfer_tests
