// The skinning job and both kernel families, blend shapes and the vertex
// math beside them, on records built by hand. Buffers are sized exactly, so
// that under the address sanitizer a kernel reading or writing past the
// caller's arrays fails the test.

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/SkinMesh.h"

namespace
{

// The vector family in each of its instruction sets, and the scalar one.
enum class Family
{
    VectorSSE2,
    VectorAVX,
    VectorAVX2FMA,
    Scalar
};

// Scalar has no vector set and falls through to SSE2, so a caller that may hold Scalar has to test
// for it first, as RunKernel and SetUp do.
SkinVectorInstructions VectorSet(Family family)
{
    return family == Family::VectorAVX2FMA ? kSkinVectorAVX2FMA
           : family == Family::VectorAVX   ? kSkinVectorAVX
                                           : kSkinVectorSSE2;
}

// The names also become the suffixes of the parameterized tests, where googletest accepts only
// letters, digits and underscores and needs each to be unique.
const char* FamilyName(Family family)
{
    return family == Family::VectorSSE2      ? "VectorSSE2"
           : family == Family::VectorAVX     ? "VectorAVX"
           : family == Family::VectorAVX2FMA ? "VectorAVX2FMA"
                                             : "Scalar";
}

// Bone matrices in the 64-byte aligned storage the kernels load from.
struct alignas(64) Bones
{
    // Tests fill just the entries their influences name; the random comparison fills all eight.
    alignas(64) Matrix4x4f m[8];
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The assertion returns from this helper only, not from the calling test. After a refused kernel
// the test is marked failed but goes on to its own checks of the destination.
void RunKernel(Family family, int bones, SkinKernelChannels channels, const SkinKernelArguments& a)
{
    if (family == Family::Scalar)
        RunScalarSkinKernel(bones, channels, a);
    else
        ASSERT_TRUE(RunVectorSkinKernelWith(VectorSet(family), bones, channels, a));
}

Vector3f ReadVector3(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Copying the bytes avoids reading a float vector through a byte pointer, whatever the
    // offset's alignment.
    Vector3f v;
    std::memcpy(&v, bytes.data() + offset, sizeof(v));
    return v;
}

// There is no bounds check: the caller's array must hold four bytes for each value from the offset
// on.
void WriteFloats(std::vector<uint8_t>& bytes, size_t offset, std::initializer_list<float> values)
{
    std::memcpy(bytes.data() + offset, values.begin(), values.size() * sizeof(float));
}

// Runs a test once for each family. The skip happens in SetUp, so on a processor without the
// instruction set the test body, and with it the kernel, never runs.
class KernelFamilies : public ::testing::TestWithParam<Family>
{
protected:
    void SetUp() override
    {
        if (GetParam() != Family::Scalar && !HasSkinVectorInstructions(VectorSet(GetParam())))
            GTEST_SKIP() << "the processor lacks the instruction set of " << FamilyName(GetParam());
    }
};

TEST_P(KernelFamilies, TwoBoneWeightsBlendTheTranslations)
{
    Bones b;
    b.m[0] = Translation(4, 0, 0);
    b.m[1] = Translation(0, 8, 0);
    // Three vertices: two through the kernel, the last through the copies.
    const BoneInfluence2 influences[3] = {{{0.25f, 0.75f}, {0, 1}}, {{0.25f, 0.75f}, {0, 1}}, {{0.25f, 0.75f}, {0, 1}}};
    std::vector<uint8_t> source(3 * 12), destination(3 * 12);
    for (int v = 0; v < 3; ++v)
        WriteFloats(source, size_t(v) * 12, {float(v), 2.0f, -1.0f});
    // The arguments are source, destination, vertex count, matrices, influences, source stride,
    // destination stride, normal offset and tangent offset. With positions only, the offsets 12
    // and 24 play no part, though they lie beyond a 12-byte vertex.
    RunKernel(GetParam(), 2, kSkinPositions, {source.data(), destination.data(), 3, b.m, influences, 12, 12, 12, 24});
    for (int v = 0; v < 3; ++v)
    {
        const Vector3f p = ReadVector3(destination, size_t(v) * 12);
        // Bone 0 adds 0.25 * 4 = 1 to x and bone 1 adds 0.75 * 8 = 6 to y, so y goes from 2 to 8.
        // Swapped weights would give 3 and 2 instead.
        EXPECT_FLOAT_EQ(p.x, float(v) + 1.0f);
        EXPECT_FLOAT_EQ(p.y, 8.0f);
        EXPECT_FLOAT_EQ(p.z, -1.0f);
    }
}

// One vertex with source and destination of exactly 12 bytes: a direct
// 16-byte load or store would leave the arrays.
TEST_P(KernelFamilies, OneVertexStaysInsideItsArrays)
{
    Bones b;
    b.m[0] = Translation(1, 2, 3);
    const int32_t influence = 0;
    std::vector<uint8_t> source(12), destination(12);
    WriteFloats(source, 0, {1, 1, 1});
    // Every component starts at 1, and the translation (1, 2, 3) differs in each, so mixed-up
    // components would show in the result.
    RunKernel(GetParam(), 1, kSkinPositions, {source.data(), destination.data(), 1, b.m, &influence, 12, 12, 12, 24});
    EXPECT_EQ(ReadVector3(destination, 0), Vector3f(2, 3, 4));
}

// Each kernel writes its 12, 24 or 40 bytes a vertex; the rest of a 48-byte
// destination vertex keeps its bytes. Two vertices go through the single
// steps; five and six through the vector kernels' two-vertex steps too, and
// each of their endings; nine and ten through their four-vertex steps as
// well. The source is read from 40-byte records and from a stream of only
// the skinned components (12-byte positions have their own pair step).
TEST_P(KernelFamilies, KernelsWriteOnlyTheSkinnedComponents)
{
    struct Case
    {
        SkinKernelChannels channels;
        size_t written;
    };
    // The byte count of a case serves twice: as the end of the written part of a destination
    // vertex and as the packed source stride.
    for (const Case c : {Case{kSkinPositions, 12}, Case{kSkinPositionsNormals, 24},
                         Case{kSkinPositionsNormalsTangents, 40}})
    {
        for (int bones : {1, 2, 4})
            for (const int count : {2, 5, 6, 9, 10})
                for (const size_t sourceStride : {size_t(40), c.written})
                {
                    SCOPED_TRACE(testing::Message() << "bytes " << c.written << " bones " << bones << " vertices "
                                                    << count << " source stride " << sourceStride);
                    Bones b;
                    b.m[0] = Translation(0, 0, 5);
                    b.m[1] = Translation(0, 0, 5);
                    const size_t n = size_t(count);
                    std::vector<int32_t> one(n);
                    std::vector<BoneInfluence2> two(n, BoneInfluence2{{0.5f, 0.5f}, {0, 1}});
                    std::vector<BoneInfluence> four(n);
                    for (size_t v = 0; v < n; ++v)
                    {
                        // Bones alternate between 0 and 1, but both hold the same translation. The
                        // result is therefore the same for 1, 2 and 4 bones, and this test is
                        // about which bytes are written, not which bone is picked.
                        one[v] = int32_t(v % 2);
                        // These two weights already sum to 1, so the expected position leaves
                        // nothing for the other two slots to add.
                        four[v].weight[0] = four[v].weight[1] = 0.5f;
                        four[v].boneIndex[1] = 1;
                    }
                    const void* influences = bones == 1   ? static_cast<const void*>(one.data())
                                             : bones == 2 ? static_cast<const void*>(two.data())
                                                          : static_cast<const void*>(four.data());
                    // The filler 0xCD marks destination bytes that no kernel has written.
                    std::vector<uint8_t> record(40), source(n * sourceStride), destination(n * 48, 0xCD);
                    // Position (1, 2, 3), normal (0, 1, 0), tangent (1, 0, 0) and the tangent's w
                    // of -1, ten floats in 40 bytes.
                    WriteFloats(record, 0, {1, 2, 3, 0, 1, 0, 1, 0, 0, -1});
                    // A packed stream takes only the front of the record: a stride of 12 keeps the
                    // position, 24 the position and normal.
                    for (size_t v = 0; v < n; ++v)
                        std::memcpy(source.data() + v * sourceStride, record.data(), sourceStride);
                    const int stride = int(sourceStride);
                    RunKernel(GetParam(), bones, c.channels,
                              {source.data(), destination.data(), count, b.m, influences, stride, 48, 12, 24});
                    for (size_t v = 0; v < n; ++v)
                    {
                        // Both bones move z by 5, so 3 becomes 8 while x and y stay.
                        EXPECT_EQ(ReadVector3(destination, v * 48), Vector3f(1, 2, 8)) << "vertex " << v;
                        if (c.written >= 24)
                        {
                            // A translation does not turn a normal, so y stays 1 but for the error
                            // of normalizing with an estimated square root.
                            const Vector3f normal = ReadVector3(destination, v * 48 + 12);
                            EXPECT_NEAR(normal.y, 1.0f, 5e-4f) << "vertex " << v;
                        }
                        if (c.written == 40)
                        {
                            float w;
                            std::memcpy(&w, destination.data() + v * 48 + 36, 4);
                            EXPECT_EQ(w, -1.0f) << "the tangent's w is copied";
                        }
                        // The assertion ends the test at the first changed byte, which keeps a
                        // stray store from printing a failure for every byte after it.
                        for (size_t k = c.written; k < 48; ++k)
                            ASSERT_EQ(destination[v * 48 + k], 0xCD) << "vertex " << v << " byte " << k;
                    }
                }
    }
}

// Three bones a vertex has no kernel in either family: nothing is written.
TEST_P(KernelFamilies, ThreeBonesPerVertexWriteNothing)
{
    Bones b;
    b.m[0] = Translation(1, 1, 1);
    const BoneInfluence influences[2] = {};
    // The source is all zero and the bone translates by 1, so a kernel that ran would leave floats
    // of 1 or 0 where the 0x5A bytes were.
    const std::vector<uint8_t> source(2 * 40, 0), untouched(2 * 40, 0x5A);
    for (SkinKernelChannels channels : {kSkinPositions, kSkinPositionsNormals, kSkinPositionsNormalsTangents})
    {
        SCOPED_TRACE(int(channels));
        std::vector<uint8_t> destination = untouched;
        const SkinKernelArguments a{source.data(), destination.data(), 2, b.m, influences, 40, 40, 12, 24};
        // The scalar call reports nothing, so only the destination shows that it did no work. The
        // vector call also has to return false, which tells its caller that it did not handle the
        // record.
        if (GetParam() == Family::Scalar)
            RunScalarSkinKernel(3, channels, a);
        else
            EXPECT_FALSE(RunVectorSkinKernelWith(VectorSet(GetParam()), 3, channels, a));
        EXPECT_EQ(destination, untouched);
    }
}

INSTANTIATE_TEST_SUITE_P(Skinning, KernelFamilies,
                         ::testing::Values(Family::VectorSSE2, Family::VectorAVX, Family::VectorAVX2FMA,
                                           Family::Scalar),
                         [](const auto& info) { return FamilyName(info.param); });

// Fills a record for tests that use bone 0 alone, hence the bone count of 1. Source and
// destination share one stride, and the normal and tangent offsets are fixed at 12 and 24. The
// flags for normals and tangents keep their defaults, so a test that wants them sets them
// afterwards. The record only points at the caller's buffers, which must outlive the skinning
// call.
SkinningRecord MakeRecord(const void* source, void* destination, int count, int stride, Matrix4x4f* matrices,
                          const void* influences, int bones)
{
    SkinningRecord r;
    r.bonesPerVertex = bones;
    r.influences = influences;
    r.boneCount = 1;
    r.sourceVertices = source;
    r.destinationVertices = destination;
    r.sourceStride = r.destinationStride = stride;
    r.normalOffset = 12;
    r.tangentOffset = 24;
    r.vertexCount = count;
    r.skinningMatrices = matrices;
    return r;
}

TEST(Skinning, ThreeBonesPerVertexLeavesTheDestination)
{
    Bones b;
    b.m[0] = Translation(1, 1, 1);
    BoneInfluence influences[2];
    std::vector<uint8_t> source(24, 0), destination(24, 0x5A);
    SkinningRecord r = MakeRecord(source.data(), destination.data(), 2, 12, b.m, influences, 3);
    // The rule checked on the kernels above holds through the whole job too: two vertices of 12
    // bytes keep all 24 bytes.
    SkinMesh(r);
    EXPECT_EQ(destination, std::vector<uint8_t>(24, 0x5A));
}

// The vector family refuses tangents without normals; the scalar family
// then writes positions only and the old tangent bytes stay.
TEST(Skinning, TangentsWithoutNormalsWritePositionsOnly)
{
    Bones b;
    b.m[0] = Translation(0, 3, 0);
    const int32_t influences[2] = {0, 0};
    std::vector<uint8_t> source(2 * 40, 0), destination(2 * 40, 0x77);
    SkinningRecord r = MakeRecord(source.data(), destination.data(), 2, 40, b.m, influences, 1);
    // Only the tangent flag is set; the test relies on the normal flag being off by default.
    r.hasTangents = true;
    EXPECT_FALSE(SkinMeshVector(r));
    SkinMesh(r);
    for (int v = 0; v < 2; ++v)
    {
        // The source is zero, so the position equals the bone's translation, while bytes 12 to 39,
        // the room for normal and tangent, keep their filler.
        EXPECT_EQ(ReadVector3(destination, size_t(v) * 40), Vector3f(0, 3, 0));
        for (size_t k = 12; k < 40; ++k)
            ASSERT_EQ(destination[size_t(v) * 40 + k], 0x77);
    }
}

// Such a record asks the kernels for positions only: each family then writes
// 12 bytes a vertex and keeps the old tangent bytes.
TEST_P(KernelFamilies, TangentsWithoutNormalsAskForPositionsOnly)
{
    Bones b;
    b.m[0] = Translation(0, 3, 0);
    const int32_t influences[3] = {0, 0, 0};
    std::vector<uint8_t> source(3 * 40, 0), destination(3 * 40, 0x77);
    SkinningRecord r = MakeRecord(source.data(), destination.data(), 3, 40, b.m, influences, 1);
    r.hasTangents = true;
    // The channel choice decides how many bytes a kernel writes, so the test stops here if it is
    // wrong instead of skinning with other channels.
    ASSERT_EQ(GetSkinKernelChannels(r), kSkinPositions);
    RunKernel(GetParam(), 1, GetSkinKernelChannels(r), GetSkinKernelArguments(r));
    for (int v = 0; v < 3; ++v)
    {
        EXPECT_EQ(ReadVector3(destination, size_t(v) * 40), Vector3f(0, 3, 0)) << "vertex " << v;
        for (size_t k = 12; k < 40; ++k)
            ASSERT_EQ(destination[size_t(v) * 40 + k], 0x77) << "vertex " << v << " byte " << k;
    }
}

// Each vector instruction set against the scalar family over many random
// vertices, bones and weights: within 1e-5 for positions, 5e-4 for normals
// and tangents (the vector family's reciprocal square root estimate has
// about 12 bits). AVX writes the SSE2 set's bytes; AVX2 + FMA, whose fused
// multiply-adds round once less, is held to the tolerances only.
class VectorSets : public KernelFamilies
{
};

// Skins the same random stream with a vector set and with the scalar family and compares the
// results float by float. Data is made once, then each bone count, channel set and stride gets
// fresh buffers, so no result of one combination can hide an error in the next.
TEST_P(VectorSets, AgreeWithTheScalarFamily)
{
    const SkinVectorInstructions set = VectorSet(GetParam());
    constexpr int kVertices = 10000, kBones = 8;
    // The fixed seed repeats the same data from run to run of one build. Both families read the
    // same arrays, so the comparison does not depend on the values drawn.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Bones b;
    for (Matrix4x4f& m : b.m)
    {
        // Unit rotations with a scale of 1 keep lengths, so normals and tangents stay near length
        // 1 until weights blend them.
        const Quaternionf q = Normalize(Quaternionf(unit(random), unit(random), unit(random), unit(random)));
        m.SetTRS(Vector3f(unit(random) * 5, unit(random) * 5, unit(random) * 5), q, Vector3f(1, 1, 1));
    }
    std::vector<uint8_t> source(size_t(kVertices) * 40);
    for (int v = 0; v < kVertices; ++v)
    {
        // Adding 2 to one component keeps that component between 1 and 3, so the vector can never
        // be near zero when it is normalized. The tangent below does the same on x.
        const Vector3f n = NormalizeZeroSafe(Vector3f(unit(random), unit(random), unit(random)) + Vector3f(0, 0, 2));
        const Vector3f t = NormalizeZeroSafe(Vector3f(unit(random), unit(random), unit(random)) + Vector3f(2, 0, 0));
        WriteFloats(source, size_t(v) * 40,
                    {unit(random) * 3, unit(random) * 3, unit(random) * 3, n.x, n.y, n.z, t.x, t.y, t.z,
                     unit(random) < 0 ? -1.0f : 1.0f});
    }
    std::vector<int32_t> one(kVertices);
    std::vector<BoneInfluence2> two(kVertices);
    std::vector<BoneInfluence> four(kVertices);
    std::uniform_int_distribution<int> bone(0, kBones - 1);
    for (int v = 0; v < kVertices; ++v)
    {
        one[size_t(v)] = bone(random);
        const float w = (unit(random) + 1) * 0.5f;
        // The second weight is the remainder, so the pair sums to 1. The two bones are drawn
        // separately and may be the same one.
        two[size_t(v)] = {{w, 1 - w}, {bone(random), bone(random)}};
        float sum = 0;
        for (int k = 0; k < 4; ++k)
        {
            four[size_t(v)].weight[k] = (unit(random) + 1) * 0.5f;
            four[size_t(v)].boneIndex[k] = bone(random);
            sum += four[size_t(v)].weight[k];
        }
        // Dividing by the sum makes the four weights add up to 1: 0.2, 0.4, 0.6 and 0.8 sum to 2
        // and become 0.1, 0.2, 0.3 and 0.4.
        for (float& weight : four[size_t(v)].weight)
            weight /= sum;
    }
    // Each kernel on the 40-byte records and on a stream of only its own
    // components (the packed stores).
    for (int bones : {1, 2, 4})
        for (SkinKernelChannels channels : {kSkinPositions, kSkinPositionsNormals, kSkinPositionsNormalsTangents})
            for (const int stride : {40, kSkinComponentBytes[channels]})
            {
                SCOPED_TRACE(testing::Message() << "bones " << bones << " channels " << int(channels) << " stride "
                                                << stride);
                const void* influences = bones == 1   ? static_cast<const void*>(one.data())
                                         : bones == 2 ? static_cast<const void*>(two.data())
                                                      : static_cast<const void*>(four.data());
                // Each vertex keeps the first bytes of its 40-byte record, so a short stride drops
                // the components the kernel is not asked for.
                std::vector<uint8_t> in(size_t(kVertices) * size_t(stride));
                for (int v = 0; v < kVertices; ++v)
                    std::memcpy(in.data() + size_t(v) * size_t(stride), source.data() + size_t(v) * 40, size_t(stride));
                // All outputs start as zeros of equal size. Gaps that a kernel leaves between
                // vertices are then equal too, and whole buffers can be compared below.
                std::vector<uint8_t> vec(in.size()), scalar(in.size());
                const SkinKernelArguments a{in.data(), vec.data(), kVertices, b.m, influences, stride, stride, 12, 24};
                ASSERT_TRUE(RunVectorSkinKernelWith(set, bones, channels, a));
                // A processor with AVX also has SSE2, so this second run needs no check of its
                // own. The comparison is of exact bytes, so a change to one of the two kernels
                // that alters rounding must be made in both.
                if (set == kSkinVectorAVX)
                {
                    std::vector<uint8_t> sse2(in.size());
                    SkinKernelArguments w = a;
                    w.destination = sse2.data();
                    ASSERT_TRUE(RunVectorSkinKernelWith(kSkinVectorSSE2, bones, channels, w));
                    ASSERT_EQ(vec, sse2) << "the AVX kernel writes the SSE2 kernel's bytes";
                }
                // Only the destination differs from the vector run; source, matrices and
                // influences are shared.
                SkinKernelArguments s = a;
                s.destination = scalar.data();
                RunScalarSkinKernel(bones, channels, s);
                // Just the written floats are compared: 12 bytes a vertex give 3 floats, 40 give
                // 10.
                const int floats = kSkinComponentBytes[channels] / 4;
                for (int v = 0; v < kVertices; ++v)
                    for (int k = 0; k < floats; ++k)
                    {
                        float x, y;
                        std::memcpy(&x, vec.data() + size_t(v) * size_t(stride) + size_t(k) * 4, 4);
                        std::memcpy(&y, scalar.data() + size_t(v) * size_t(stride) + size_t(k) * 4, 4);
                        // Floats 0 to 2 are the position; from 3 on come the normal and tangent,
                        // which pass through the less exact normalization.
                        const float tolerance = k < 3 ? 1e-5f : 5e-4f;
                        ASSERT_NEAR(x, y, tolerance) << "vertex " << v << " float " << k;
                    }
            }
}

// Scalar is left out because it is the reference. The processor check in SetUp is inherited from
// KernelFamilies.
INSTANTIATE_TEST_SUITE_P(Skinning, VectorSets,
                         ::testing::Values(Family::VectorSSE2, Family::VectorAVX, Family::VectorAVX2FMA),
                         [](const auto& info) { return FamilyName(info.param); });

TEST(VertexMath, NormalsOfOneTriangle)
{
    const float positions[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    const int32_t triangles[3] = {0, 1, 2};
    float normals[4][3];
    // The filler is not zero, so the zero expected at vertex 3 proves that the function clears
    // normals it adds nothing to.
    std::memset(normals, 0x7F, sizeof(normals));
    // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), which all three corners
    // receive. The counts 4 and 1 are vertices and triangles.
    CalculateVertexNormals(positions, 12, triangles, 4, 1, normals, 12);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(Vector3f(normals[v]), Vector3f(0, 0, 1));
    EXPECT_EQ(Vector3f(normals[3]), Vector3f(0, 0, 0)) << "no triangle refers to it";
}

TEST(VertexMath, SmallOperations)
{
    // An input of zero gives zero rather than infinity, and likewise a zero vector stays zero
    // instead of turning into NaNs.
    EXPECT_EQ(SafeInverseSqrt(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(SafeInverseSqrt(4.0f), 0.5f);
    EXPECT_EQ(NormalizeZeroSafe(Vector3f::zero), Vector3f::zero);
    EXPECT_EQ(NormalizeZeroSafe(Vector3f(0, 3, 0)), Vector3f(0, 1, 0));
    // The vectors differ in w alone, so a comparison of only three components would fail here.
    EXPECT_TRUE(Vector4fNotEqual(Vector4f(1, 2, 3, 4), Vector4f(1, 2, 3, 5)));
    EXPECT_FALSE(Vector4fNotEqual(Vector4f(1, 2, 3, 4), Vector4f(1, 2, 3, 4)));
}

// --- Blend shapes ---------------------------------------------------------------

// Three vertices of position + normal (stride 24), all zero; channel frames
// made by the test.
struct BlendFixture
{
    BlendShapeData data;
    std::vector<uint8_t> source = std::vector<uint8_t>(3 * 24, 0);
    std::vector<uint8_t> destination = std::vector<uint8_t>(3 * 24, 0);
    std::vector<float> weights;

    // Adds a frame with a single delta. The shape, the delta and the full weight are appended
    // together, so frame i has its shape and its full weight at the same index. The first-vertex
    // value must be taken before the delta is pushed. The default index 1 names the middle vertex,
    // which starts at byte 24, the default offset that Apply reads.
    void AddFrame(float fullWeight, const Vector3f& position, const Vector3f& normal, bool hasNormals,
                  uint32_t index = 1)
    {
        MeshBlendShape shape;
        shape.firstVertex = uint32_t(data.vertices.size());
        shape.vertexCount = 1;
        shape.hasNormals = hasNormals;
        BlendShapeVertex d;
        d.vertex = position;
        d.normal = normal;
        d.index = index;
        data.vertices.push_back(d);
        data.shapes.push_back(shape);
        data.fullWeights.push_back(fullWeight);
    }
    // The frame index counts from the first frame ever added, so a channel's frames must be added
    // one after another and in order of full weight.
    void AddChannel(const char* name, int frameIndex, int frameCount)
    {
        MeshBlendShapeChannel c;
        c.name = name;
        c.frameIndex = frameIndex;
        c.frameCount = frameCount;
        data.channels.push_back(c);
    }
    // Blends the one channel at this weight and returns the vector at the given byte offset. The
    // weights are a member, so the record's pointer stays valid during the call. Results do not
    // pile up over calls: each starts again from the untouched zero source.
    Vector3f Apply(float weight, size_t offset = 24)
    {
        weights = {weight};
        SkinningRecord r;
        r.sourceVertices = source.data();
        r.sourceStride = r.destinationStride = 24;
        r.vertexCount = 3;
        r.hasNormals = true;
        r.normalOffset = 12;
        r.activeBlendShapeCount = 1;
        r.blendWeights = weights.data();
        r.blendShapeData = &data;
        ApplyBlendShapes(r, destination.data());
        return ReadVector3(destination, offset);
    }
};

TEST(BlendShapes, SingleFrameAppliesInProportionAndClamps)
{
    BlendFixture f;
    f.AddFrame(100, Vector3f(2, 4, 8), Vector3f(0, 1, 0), true);
    f.AddChannel("smile", 0, 1);
    // A weight of 50 against a full weight of 100 applies half of the delta (2, 4, 8).
    EXPECT_EQ(f.Apply(50), Vector3f(1, 2, 4));
    EXPECT_EQ(f.Apply(150), Vector3f(2, 4, 8)) << "clamped to the full frame";
    // In proportion this weight would still move x by 0.000002; the expected zero means that a
    // weight this small counts as none.
    EXPECT_EQ(f.Apply(0.0001f), Vector3f(0, 0, 0));
    EXPECT_EQ(ReadVector3(f.destination, 0), Vector3f(0, 0, 0)) << "other vertices stay";
}

// Frame 0 moves x by 4, frame 1 moves y by 8, full weights 50 and 100.
TEST(BlendShapes, TwoFramesCrossFade)
{
    BlendFixture f;
    f.AddFrame(50, Vector3f(4, 0, 0), Vector3f(), true);
    f.AddFrame(100, Vector3f(0, 8, 0), Vector3f(), true);
    f.AddChannel("wave", 0, 2);
    // Below the first full weight frame 0 fades in alone: 25 / 50 gives half of 4. At 75, midway
    // between 50 and 100, each frame counts half, giving 2 and 4. At 100 frame 0 has faded out.
    EXPECT_EQ(f.Apply(25), Vector3f(2, 0, 0));
    EXPECT_EQ(f.Apply(75), Vector3f(2, 4, 0));
    EXPECT_EQ(f.Apply(100), Vector3f(0, 8, 0));
    // Past the last full weight the last frame applies fully and no frame
    // after it is read (it would be the third, which does not exist).
    EXPECT_EQ(f.Apply(180), Vector3f(0, 8, 0));
}

TEST(BlendShapes, FrameWithoutNormalsMovesPositionsOnly)
{
    BlendFixture f;
    f.AddFrame(100, Vector3f(1, 0, 0), Vector3f(0, 5, 0), false);
    f.AddChannel("flat", 0, 1);
    EXPECT_EQ(f.Apply(100), Vector3f(1, 0, 0));
    EXPECT_EQ(ReadVector3(f.destination, 24 + 12), Vector3f(0, 0, 0));
    // The same delta is applied again with the flag on, which shows that the flag, not the stored
    // normal, decides. The blended normal has length 5, so this step does not normalize it.
    f.data.shapes[0].hasNormals = true;
    f.Apply(100);
    EXPECT_EQ(ReadVector3(f.destination, 24 + 12), Vector3f(0, 5, 0));
}

// A delta naming a vertex at or past the vertex count is skipped, not
// written past the copy.
TEST(BlendShapes, DeltaPastTheVerticesIsSkipped)
{
    BlendFixture f;
    // Index 3 is the first one past the three vertices. The largest unsigned value would turn into
    // -1 if taken as signed, or wrap to 0 if one were added.
    f.AddFrame(100, Vector3f(1, 1, 1), Vector3f(), true, 3);
    f.AddFrame(100, Vector3f(1, 1, 1), Vector3f(), true, 0xFFFFFFFFu);
    // Widens frame 0 to cover both deltas. The second frame is not used by the channel, which has
    // only one.
    f.data.shapes[0].vertexCount = 2;
    f.AddChannel("bad", 0, 1);
    f.Apply(100);
    EXPECT_EQ(f.destination, std::vector<uint8_t>(3 * 24, 0));
}

TEST(BlendShapes, FrameSearchAndLookups)
{
    const float full[3] = {10, 20, 40};
    // The result is the last frame whose full weight lies below the weight. At exactly 20 that is
    // still frame 0, so an exact hit ends the step from 10 to 20 and does not begin the next one.
    // Past 40 it is the last frame, 2.
    EXPECT_EQ(FindBlendShapeFrame(3, full, 15), 0);
    EXPECT_EQ(FindBlendShapeFrame(3, full, 20), 0);
    EXPECT_EQ(FindBlendShapeFrame(3, full, 25), 1);
    EXPECT_EQ(FindBlendShapeFrame(3, full, 41), 2);
    BlendFixture f;
    f.AddChannel("Blink", 0, 0);
    f.AddChannel("blink", 0, 0);
    // The hash is set by hand and has nothing to do with the name, so the lookup has to use the
    // stored value.
    f.data.channels[1].nameHash = 77;
    EXPECT_EQ(GetBlendShapeChannelIndex(f.data, "blink"), 1);
    // Names are matched with case, which is also why "blink" finds channel 1 and not "Blink"
    // before it.
    EXPECT_EQ(GetBlendShapeChannelIndex(f.data, "BLINK"), -1);
    EXPECT_EQ(GetBlendShapeChannelIndexByHash(f.data, 77), 1);
    EXPECT_EQ(GetBlendShapeChannelIndexByHash(f.data, 78), -1);
    // Both ends are covered: -1 is below the range and 2 is the first index past the two channels.
    EXPECT_EQ(GetBlendShapeChannelName(f.data, -1), "");
    EXPECT_EQ(GetBlendShapeChannelName(f.data, 2), "");
    EXPECT_EQ(GetBlendShapeChannelName(f.data, 0), "Blink");
}

// Blend shapes go first, then the bones read the blended copy.
TEST(Skinning, BlendShapesThenBones)
{
    Bones b;
    b.m[0] = Translation(10, 0, 0);
    const int32_t influences[3] = {0, 0, 0};
    BlendFixture f;
    f.AddFrame(100, Vector3f(0, 2, 0), Vector3f(), false);
    f.AddChannel("lift", 0, 1);
    std::vector<float> weights = {50};
    std::vector<uint8_t> destination(3 * 24, 0);
    SkinningRecord r = MakeRecord(f.source.data(), destination.data(), 3, 24, b.m, influences, 1);
    r.activeBlendShapeCount = 1;
    r.blendWeights = weights.data();
    r.blendShapeData = &f.data;
    SkinMesh(r);
    // Weight 50 lifts vertex 1 by half of 2, and the bone then adds 10 to x. Vertex 0 has no delta
    // and shows the bone's move alone.
    EXPECT_EQ(ReadVector3(destination, 24), Vector3f(10, 1, 0));
    EXPECT_EQ(ReadVector3(destination, 0), Vector3f(10, 0, 0));
    // A record can be skinned again only if it still points at the caller's vertices and not at
    // the blended copy.
    EXPECT_EQ(r.sourceVertices, f.source.data()) << "the record's source is restored";
}

} // namespace
