/*
 * Checks packed storage from the bottom up: first the bit layout of integer, float and quaternion
 * vectors, then whole meshes and rotation curves built from them. CompressMesh and
 * CompressedAnimationCurve fill such vectors, and the tests read their items, unpack them again
 * and compare both ends with values worked out by hand. Several tests then change the public
 * counts or widths of a valid result to see that unpacking notices. A mesh that is refused must
 * come out empty, while a curve keeps its keys' times.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/Meshes/Tests/MeshTestFixture.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

using namespace meshtest;
using namespace HandTypedBytes;

namespace
{
class MeshCompressionTest : public MeshTest
{
protected:
    // A mesh of the given positions and optional channels.
    static Mesh* MeshOf(std::vector<Vector3f> positions)
    {
        Mesh* mesh = NewMesh();
        mesh->SetVertices(positions.data(), positions.size());
        return mesh;
    }
};

// The output is sized from the vector's own count. A vector that does not unpack fails the test
// here and gives zeros.
std::vector<uint32_t> Unpacked(const PackedIntVector& vector)
{
    std::vector<uint32_t> out(vector.m_NumItems);
    EXPECT_TRUE(vector.UnpackInts(out.data()));
    return out;
}
} // namespace

TEST(PackedBitVector, BitsAreWrittenLeastSignificantFirst)
{
    // 5, 3, 1 in 3 bits: 101 at bits 0-2, 011 at 3-5, 001 at 6-8.
    PackedIntVector ints;
    const uint32_t items[3] = {5, 3, 1};
    ints.PackInts(items, 3);
    EXPECT_EQ(ints.m_BitSize, 3);
    // 5 + 3 * 8 + 1 * 64 = 93 = 0x5D. The ninth bit, the top of the third item, is 0 and needs a
    // second byte.
    EXPECT_EQ(std::vector<uint8_t>(ints.m_Data.begin(), ints.m_Data.end()), (std::vector<uint8_t> {0x5D, 0x00}));
    // Stored: count, byte array, pad, bit size, pad.
    EXPECT_EQ(WriteToBytes(ints), Join({U32(3, false), U32(2, false), {0x5D, 0x00, 0, 0, 3}}));

    // Read from typed bytes: 9-bit items 0x1FF and 0x0AB.
    PackedIntVector typed;
    typed.m_NumItems = 2;
    typed.m_BitSize = 9;
    // 0x1FF fills bits 0 to 8 and 0xAB starts at bit 9: 0x1FF + 0xAB * 512 = 0x157FF, lowest byte
    // first. The second item crosses a byte boundary on the way.
    const uint8_t typedBytes[3] = {0xFF, 0x57, 0x01};
    typed.m_Data.assign(typedBytes, typedBytes + 3);
    EXPECT_EQ(Unpacked(typed), (std::vector<uint32_t> {0x1FF, 0xAB}));

    // 0, 1, 0.5 in 4 bits over [0, 1]: 0, 15 and trunc(7.5) = 7.
    PackedFloatVector floats;
    const float values[3] = {0.0f, 1.0f, 0.5f};
    floats.PackFloats(values, 1, 4, 3, 4, false);
    EXPECT_EQ(floats.m_Range, 1.0f);
    // The items 0, 15 and 7 fill half a byte each, the earlier one in the low half: 0 and 15 make
    // 0xF0, and 7 makes 0x07.
    EXPECT_EQ(std::vector<uint8_t>(floats.m_Data.begin(), floats.m_Data.end()), (std::vector<uint8_t> {0xF0, 0x07}));
    float back[3];
    ASSERT_TRUE(floats.UnpackFloats(back, 1, 4));
    // Packing cuts off instead of rounding, so 0.5 comes back as 7 / 15, about 0.467. The error
    // can reach nearly one step of 1 / 15.
    EXPECT_FLOAT_EQ(back[2], 7.0f / 15.0f);

    // A range that overflows to infinity takes every bit; no items at all
    // keep the bit size asked for.
    const float extremes[2] = {-3.0e38f, 3.0e38f};
    floats.PackFloats(extremes, 1, 4, 2, 10, true);
    EXPECT_EQ(floats.m_BitSize, 32);
    floats.PackFloats(extremes, 1, 4, 0, 10, true);
    EXPECT_EQ(floats.m_NumItems, 0u);

    // Sizes: the bit length of the largest item; 0 for all zeros, 32 for
    // the largest word.
    const uint32_t zeros[2] = {0, 0};
    ints.PackInts(zeros, 2);
    // Items of 0 bits need no data at all; the count alone brings the zeros back.
    EXPECT_EQ(ints.m_BitSize, 0);
    EXPECT_TRUE(ints.m_Data.empty());
    const uint16_t indices[2] = {3, 255};
    ints.PackInts(indices, 2);
    // 255 is the largest value that fits in 8 bits. The width follows the values and not the
    // 16-bit source type.
    EXPECT_EQ(ints.m_BitSize, 8);
}

TEST(PackedBitVector, InconsistentVectorsUnpackNothing)
{
    PackedIntVector tooWide;
    tooWide.m_NumItems = 1;
    tooWide.m_BitSize = 33;
    // 8 bytes would hold one 33-bit item, so the width beyond a 32-bit word is the sole reason for
    // the refusal. The output must keep its 7.
    tooWide.m_Data.resize_initialized(8);
    uint32_t out = 7;
    EXPECT_FALSE(tooWide.UnpackInts(&out));
    EXPECT_EQ(out, 7u);

    PackedIntVector shortData;
    shortData.m_NumItems = 3;
    shortData.m_BitSize = 16;
    // Three 16-bit items need 6 bytes, one more than there are.
    shortData.m_Data.resize_initialized(5);
    uint32_t three[3] = {};
    EXPECT_FALSE(shortData.UnpackInts(three));

    // No data vouches for the count of a 0-bit vector: held to 2^18 items.
    PackedIntVector zeroBits;
    zeroBits.m_NumItems = 1u << 18;
    EXPECT_TRUE(zeroBits.IsConsistent());
    zeroBits.m_NumItems = (1u << 18) + 1;
    EXPECT_FALSE(zeroBits.IsConsistent());

    PackedFloatVector floats;
    floats.m_NumItems = 4;
    floats.m_BitSize = 8;
    floats.m_Data.resize_initialized(4);
    float values[8];
    // The vector itself is consistent, four 8-bit items in 4 bytes. It is the range asked for that
    // fails: 2 groups of 2 starting at item 2 end at 6.
    EXPECT_FALSE(floats.UnpackFloats(values, 2, 8, 2, 2)); // items 2-5 of 4
}

TEST(PackedBitVector, AnEmptyVectorOfWholeWordsUnpacksIntoNothing)
{
    // No data and no destination (empty arrays hold no memory).
    PackedIntVector empty;
    // The widths match the destination types, 32 and then 16 bits, so an item is a whole word and
    // the null pointers must be accepted for a count of 0.
    empty.m_BitSize = 32;
    EXPECT_TRUE(empty.UnpackInts(static_cast<uint32_t*>(nullptr)));
    empty.m_BitSize = 16;
    EXPECT_TRUE(empty.UnpackInts(static_cast<uint16_t*>(nullptr)));
}

TEST_F(MeshCompressionTest, TextureCoordinateBitsFollowTheirRange)
{
    // At level 1 a range 16 times smaller takes 4 bits fewer, so the step stays the same: 4 / 2^18
    // = 0.25 / 2^14. Higher levels take a coarser step: 4 / 2^12 at level 2 and 1 / 2^8 at level
    // 3.
    struct Case
    {
        float largest;
        int level;
        int bits;
    } cases[] = {{4.0f, 1, 18}, {0.25f, 1, 14}, {4.0f, 2, 12}, {1.0f, 3, 8}};
    for (const Case& c : cases)
    {
        Mesh* mesh = MeshOf({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
        const Vector2f uvs[2] = {Vector2f(0, 0), Vector2f(c.largest, 0)};
        mesh->SetUv(0, uvs, 2);
        CompressedMesh compressed;
        CompressMesh(compressed, *mesh, c.level);
        EXPECT_EQ(compressed.m_UV.m_BitSize, c.bits) << c.largest << " " << c.level;
        // The position width goes by the level alone, whatever the uv range.
        EXPECT_EQ(compressed.m_Vertices.m_BitSize, c.level == 1 ? 20 : c.level == 2 ? 16 : 10);
    }
}

TEST_F(MeshCompressionTest, SkinWeightsInThirtyFirsts)
{
    Mesh* mesh = MeshOf({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)});
    BoneInfluence skin[3];
    // Vertex 0 has four equal weights, and 0.25 * 31 = 7.75 is cut to 7.
    for (int j = 0; j < 4; ++j)
    {
        skin[0].weight[j] = 0.25f;
        skin[0].boneIndex[j] = j + 1;
    }
    skin[1].weight[0] = skin[1].weight[1] = 0.5f;
    skin[1].boneIndex[0] = 6;
    skin[1].boneIndex[1] = 7;
    skin[2].boneIndex[0] = 9; // all weights 0
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    CompressedMesh compressed;
    CompressMesh(compressed, *mesh, 2);
    // Vertex 0 stores three weights, and its fourth is implied. Vertex 1 stores 15 and then 16
    // rather than 15 twice, so its sum closes at 31 and the reader knows the vertex is complete.
    // Vertex 2 has no weight and stores a full 31.
    EXPECT_EQ(Unpacked(compressed.m_Weights), (std::vector<uint32_t> {7, 7, 7, 15, 16, 31}));
    // Bone indices follow the same walk: four for vertex 0 including the one with the implied
    // weight, two for vertex 1, one for vertex 2.
    EXPECT_EQ(Unpacked(compressed.m_BoneIndices), (std::vector<uint32_t> {1, 2, 3, 4, 6, 7, 9}));

    Mesh* back = ProduceMesh();
    ASSERT_TRUE(DecompressMesh(compressed, *back));
    ASSERT_EQ(back->GetSkin().size(), 3u);
    const BoneInfluence& quarter = back->GetSkin()[0];
    EXPECT_FLOAT_EQ(quarter.weight[0], 7.0f / 31.0f);
    EXPECT_FLOAT_EQ(quarter.weight[2], 7.0f / 31.0f);
    // The fourth weight is what the others leave, 31 - 3 * 7 = 10. It takes up the loss from
    // cutting the first three.
    EXPECT_FLOAT_EQ(quarter.weight[3], 10.0f / 31.0f);
    EXPECT_EQ(quarter.boneIndex[3], 4);
    EXPECT_FLOAT_EQ(back->GetSkin()[1].weight[1], 16.0f / 31.0f);
    EXPECT_EQ(back->GetSkin()[1].boneIndex[2], 0);
    // A vertex without weights comes back bound fully to its first bone.
    EXPECT_FLOAT_EQ(back->GetSkin()[2].weight[0], 1.0f);

    // Weights describing fewer vertices than the positions: refused.
    compressed.m_Weights.m_NumItems = 3;
    // Three items, 7, 7 and 7, describe vertex 0 alone while the positions give three vertices.
    // The target still holds the earlier result, so refusing also has to empty it.
    EXPECT_FALSE(DecompressMesh(compressed, *back));
    EXPECT_EQ(back->GetVertexCount(), 0u);
    EXPECT_TRUE(back->GetSkin().empty());
}

TEST_F(MeshCompressionTest, OnlyASecondUvSetIsReportedAndDropped)
{
    Mesh* mesh = MeshOf({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    const Vector2f uvs[2] = {Vector2f(0, 0), Vector2f(1, 1)};
    mesh->SetUv(1, uvs, 2);
    CompressedMesh compressed;
    CompressMesh(compressed, *mesh, 1);
    // The message text is given exactly as it is logged, spelling included, and must appear once.
    EXPECT_EQ(Logged("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will be "
                     "dropped."),
              1u);
    EXPECT_EQ(compressed.m_UV.m_NumItems, 0u);
}

TEST_F(MeshCompressionTest, TheLargestColourWordKeepsItsAlpha)
{
    // (0, 0, 0, 128) is the word 0x80000000: 32 bits, not 31.
    Mesh* mesh = MeshOf({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    const ColorRGBA32 colors[2] = {ColorRGBA32(0, 0, 0, 128), ColorRGBA32(0, 0, 0, 0)};
    mesh->SetColors32(colors, 2);
    CompressedMesh compressed;
    CompressMesh(compressed, *mesh, 3);
    // The alpha is the top byte of the word, so one bit fewer would lose exactly the 128.
    EXPECT_EQ(compressed.m_Colors.m_BitSize, 32);
    Mesh* back = ProduceMesh();
    ASSERT_TRUE(DecompressMesh(compressed, *back));
    ColorRGBA32 out[2];
    back->GetColors32(out);
    EXPECT_EQ(out[0], ColorRGBA32(0, 0, 0, 128));
}

TEST_F(MeshCompressionTest, OneVertexAndQuantisedNormals)
{
    // Range 0 on every axis: every item packs as 0 and unpacks as the start.
    Mesh* mesh = MeshOf({Vector3f(1.5f, -2.0f, 3.25f)});
    const Vector3f normal[1] = {Vector3f(0, 0, -1)};
    mesh->SetNormals(normal, 1);
    CompressedMesh compressed;
    CompressMesh(compressed, *mesh, 1);
    // The sign item 0 stands for a negative z. Just x and y are packed; z is rebuilt as sqrt(1 - 0
    // - 0) = 1 and the sign makes it -1.
    EXPECT_EQ(Unpacked(compressed.m_NormalSigns), (std::vector<uint32_t> {0}));
    Mesh* back = ProduceMesh();
    ASSERT_TRUE(DecompressMesh(compressed, *back));
    Vector3f p, n;
    std::memcpy(&p, back->GetVertexBegin().pointer, 12);
    std::memcpy(&n, back->GetNormalBegin().pointer, 12);
    EXPECT_EQ(p, Vector3f(1.5f, -2.0f, 3.25f));
    EXPECT_EQ(n, Vector3f(0, 0, -1));

    // A pair outside the unit circle unpacks to the unit vector in xy.
    const float pair[2] = {0.8f, 0.8f};
    // Both values are equal, so the range is 0 and 0.8 unpacks exactly. 0.64 + 0.64 = 1.28 leaves
    // nothing for z, so the pair is divided by sqrt(1.28), which gives sqrt(0.5) each and z = 0.
    compressed.m_Normals.PackFloats(pair, 2, 8, 1, 8, false);
    ASSERT_TRUE(DecompressMesh(compressed, *back));
    std::memcpy(&n, back->GetNormalBegin().pointer, 12);
    EXPECT_FLOAT_EQ(n.x, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(n.y, std::sqrt(0.5f));
    EXPECT_EQ(n.z, 0.0f);
}

TEST_F(MeshCompressionTest, BadPackedCountsLeaveAnEmptyMesh)
{
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);
    CompressedMesh good;
    CompressMesh(good, *mesh, 2);
    // Packs the quad afresh each time, so one spoiled field does not carry over to the next case.
    // True needs all three: the call fails, no vertices remain and no indices remain.
    auto refused = [&](auto spoil)
    {
        CompressedMesh bad;
        CompressMesh(bad, *mesh, 2);
        spoil(bad);
        Mesh* target = ProduceMesh();
        return !DecompressMesh(bad, *target) && target->GetVertexCount() == 0 && target->GetIndexBufferSize() == 0;
    };
    EXPECT_TRUE(refused([](CompressedMesh& c) { c.m_Vertices.m_BitSize = 40; }));
    // Four vertices take 12 floats, and 13 is no multiple of 3. The next cases give 3 signs for 4
    // normals, 5 colours for 4 vertices, more indices than the data can hold, and 6 uv floats,
    // which is 3 pairs for 4 vertices.
    EXPECT_TRUE(refused([](CompressedMesh& c) { c.m_Vertices.m_NumItems = 13; }));
    EXPECT_TRUE(refused([](CompressedMesh& c) { c.m_NormalSigns.m_NumItems = 3; }));
    EXPECT_TRUE(refused([](CompressedMesh& c) { c.m_Colors.m_NumItems = 5; }));
    EXPECT_TRUE(refused([](CompressedMesh& c) { c.m_Triangles.m_NumItems = 1000; }));
    EXPECT_TRUE(refused([](CompressedMesh& c) { c.m_UV.m_NumItems = 6; }));
    Mesh* target = ProduceMesh();
    // The same mesh left unspoiled is accepted, so the refusals above come from the changed
    // fields.
    EXPECT_TRUE(DecompressMesh(good, *target));
    EXPECT_EQ(target->GetVertexCount(), 4u);
}

// --- Compressed quaternion curves ----------------------------------------------------------

namespace
{
KeyframeTpl<Quaternionf> Key(float time, Quaternionf value, Quaternionf in, Quaternionf out)
{
    KeyframeTpl<Quaternionf> key;
    key.time = time;
    key.value = value;
    key.inSlope = in;
    key.outSlope = out;
    return key;
}
// Slopes are rates of change of the four components, so a flat key has 0 in each of them, not the
// identity rotation.
const Quaternionf kZero(0, 0, 0, 0);
} // namespace

TEST(CompressedQuaternionCurve, TimesAreHundredthsFromTheEarliestKey)
{
    // Items are the steps between keys: 0.5 gives 50, and 1.25 - 0.5 gives 75. A negative first
    // key becomes the origin, so -0.5 and 0.5 come back as 0 and 1. A first key after 0 keeps its
    // distance from 0, cut to hundredths: 0.014 gives 1.
    struct Case
    {
        std::vector<float> times;
        std::vector<uint32_t> items;
        std::vector<float> decoded;
    } cases[] = {
        {{0.0f, 0.5f, 1.25f}, {0, 50, 75}, {0.0f, 0.5f, 1.25f}},
        {{-0.5f, 0.5f}, {0, 100}, {0.0f, 1.0f}},
        {{0.014f}, {1}, {0.01f}},
    };
    for (const Case& c : cases)
    {
        AnimationCurveQuat curve;
        for (float time : c.times)
            curve.AddKey(Key(time, Quaternionf::identity(), kZero, kZero));
        CompressedAnimationCurve compressed;
        compressed.PackTimes(curve);
        EXPECT_EQ(Unpacked(compressed.m_Times), c.items);
        AnimationCurveQuat back;
        ASSERT_TRUE(compressed.UnpackTimes(back));
        ASSERT_EQ(back.GetKeyCount(), int(c.decoded.size()));
        for (size_t i = 0; i < c.decoded.size(); ++i)
            EXPECT_FLOAT_EQ(back.GetKey(int(i)).time, c.decoded[i]);
    }
}

TEST(CompressedQuaternionCurve, QuaternionHeadersAndComponents)
{
    // The identity: header 3 (w largest, positive), then x in 10 bits, y in
    // 10, z in 9 ((3 + 1) mod 4 = 0 takes 9 bits: x), each trunc(0.5 x (2^b - 1)).
    PackedQuatVector packed;
    const Quaternionf values[2] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1)};
    packed.PackQuats(values, 2);
    // 3 + 9 + 10 + 10 = 32 bits for each quaternion, so two take 8 bytes and the second starts at
    // bit 32.
    ASSERT_EQ(packed.m_Data.size(), 8u);
    EXPECT_EQ(ReadPackedBits(packed.m_Data.data(), 8, 0, 3), 3u);
    EXPECT_EQ(ReadPackedBits(packed.m_Data.data(), 8, 3, 9), 255u);
    EXPECT_EQ(ReadPackedBits(packed.m_Data.data(), 8, 12, 10), 511u);
    EXPECT_EQ(ReadPackedBits(packed.m_Data.data(), 8, 22, 10), 511u);
    // Same largest component, w, with the sign in the third bit: 3 + 4 = 7.
    EXPECT_EQ(ReadPackedBits(packed.m_Data.data(), 8, 32, 3), 7u);
    Quaternionf back[2];
    ASSERT_TRUE(packed.UnpackQuats(back));
    // The largest component is not stored but rebuilt from the other three at unit length, so it
    // is nearly exact. A 0 falls between two steps, 255 / 511 being just under a half, hence the
    // wider margin for x.
    EXPECT_NEAR(back[0].w, 1.0f, 1e-4f);
    EXPECT_NEAR(back[0].x, 0.0f, 4e-3f);
    EXPECT_NEAR(back[1].w, -1.0f, 1e-4f);

    // A data array short of the items: nothing unpacked.
    packed.m_NumItems = 3;
    // Three items need 12 bytes and there are 8.
    EXPECT_FALSE(packed.UnpackQuats(back));
}

TEST(CompressedQuaternionCurve, SlopesAreStoredOnceWhenInAndOutAgree)
{
    const Quaternionf rotation(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    QuaternionCurve source;
    source.path = "Root/Arm";
    source.curve.AddKey(Key(0.0f, Quaternionf::identity(), Quaternionf(0, 1, 0, 0), Quaternionf(0, 1, 0, 0)));
    source.curve.AddKey(Key(1.0f, rotation, Quaternionf(0, -1, 0, 0), Quaternionf(0, -1, 0, 0)));
    source.curve.SetPreInfinityInternal(2);
    source.curve.SetPostInfinityInternal(1);
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(source);
    // Two keys with four components each, stored once as in and out agree.
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 8u);
    EXPECT_EQ(compressed.m_Slopes.m_BitSize, 6);

    QuaternionCurve back;
    compressed.DecompressQuatCurve(back);
    EXPECT_EQ(back.path, "Root/Arm");
    ASSERT_EQ(back.curve.GetKeyCount(), 2);
    EXPECT_NEAR(back.curve.GetKey(1).value.y, rotation.y, 4e-3f);
    // The slopes range from -1 to 1, so 1 and -1 are the ends of the range and unpack almost
    // exactly.
    EXPECT_NEAR(back.curve.GetKey(0).outSlope.y, 1.0f, 1e-6f);
    EXPECT_NEAR(back.curve.GetKey(1).inSlope.y, -1.0f, 1e-6f);
    EXPECT_EQ(back.curve.GetPreInfinityInternal(), 2);
    EXPECT_EQ(back.curve.GetPostInfinityInternal(), 1);

    // One differing out-slope: in-slopes then out-slopes, 8 a key.
    source.curve.GetKey(1).outSlope = Quaternionf(0, 0.5f, 0, 0);
    compressed.CompressQuatCurve(source);
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 16u);
    compressed.DecompressQuatCurve(back);
    EXPECT_NEAR(back.curve.GetKey(1).inSlope.y, -1.0f, 1e-6f);
    // With 6 bits the range of 2 has 63 steps. 0.5 falls between two of them, so it may be off by
    // up to 2 / 63.
    EXPECT_NEAR(back.curve.GetKey(1).outSlope.y, 0.5f, 2.0f / 63.0f);

    // More values than keys: the extra values are ignored; fewer: the
    // identity with zero slopes.
    compressed.m_Times.PackInts(std::vector<uint32_t> {0}.data(), 1);
    // One time for two values: the times decide how many keys there are.
    compressed.DecompressQuatCurve(back);
    EXPECT_EQ(back.curve.GetKeyCount(), 1);
    // These are steps in hundredths, so the keys lie at 0, 0.1 and 0.2. The third has no packed
    // value or slope to go with it.
    const uint32_t threeTimes[3] = {0, 10, 10};
    compressed.m_Times.PackInts(threeTimes, 3);
    compressed.DecompressQuatCurve(back);
    ASSERT_EQ(back.curve.GetKeyCount(), 3);
    EXPECT_EQ(back.curve.GetKey(2).value, Quaternionf::identity());
    EXPECT_EQ(back.curve.GetKey(2).inSlope, kZero);

    // Counts the data cannot hold: the keys keep their times, nothing else.
    compressed.m_Values.m_NumItems = 0xFFFFFFF0u;
    compressed.m_Slopes.m_NumItems = 0xFFFFFFF0u;
    compressed.DecompressQuatCurve(back);
    // Both counts claim far more than the data holds, so values and slopes are left out as a whole
    // and even key 0 gets the identity. The times are packed separately and still give three keys.
    ASSERT_EQ(back.curve.GetKeyCount(), 3);
    EXPECT_EQ(back.curve.GetKey(0).value, Quaternionf::identity());
    EXPECT_FLOAT_EQ(back.curve.GetKey(1).time, 0.1f);
}
