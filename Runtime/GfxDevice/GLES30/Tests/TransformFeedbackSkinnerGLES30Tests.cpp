// Transform-feedback skinning on Mesa: bone capacities and store choice, and
// a two-bone arm bent 90 degrees skinned through each store with 1, 2 and 4
// bones a vertex, its feedback positions and normals checked against the
// blend worked out here from the bone matrices and weights.

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/GLES30Caps.h"
#include "Runtime/GfxDevice/GLES30/Tests/FeedbackVBOGLES30.h"
#include "Runtime/GfxDevice/GLES30/Tests/GLES30TestSupport.h"
#include "Runtime/GfxDevice/GLES30/TransformFeedbackSkinnerGLES30.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Source vertex as the skinner reads it: position then normal, six packed floats, 24 bytes.
// ArmVertices fills these, and sizeof gives the source stride. The feedback output has the same
// six-float layout, so SkinArm can index the result by vertex and component, and the expected
// blend is computed from the same array the skinner was given.
struct ArmVertex
{
    float position[3];
    float normal[3];
};

// Bone 0 stays; bone 1 turns 90 degrees about z around the elbow at x = 1;
// bones 2 and 3 (4-bone case) move and scale a little so their weights show.
std::vector<Matrix4x4f> ArmBones()
{
    // Four bones are built whatever the influence count, because indices go up to 3 in the 4-bone
    // case. They start as identity, so the code below writes only the elements that differ.
    std::vector<Matrix4x4f> bones(4);
    for (Matrix4x4f& bone : bones)
        bone.SetIdentity();
    // Column-major: rotate (x, y) -> (-y, x) about (1, 0, 0).
    float* m = bones[1].GetPtr();
    // The translation in the next statement keeps the elbow fixed: the bone maps (x, y) to (1 - y,
    // x - 1), so (1, 0) stays at (1, 0) and the tip (2, 0) goes to (1, 1).
    m[0] = 0.0f, m[1] = 1.0f, m[4] = -1.0f, m[5] = 0.0f;
    m[12] = 1.0f, m[13] = -1.0f;
    bones[2].GetPtr()[12] = 0.25f;
    bones[2].GetPtr()[14] = -0.5f;
    // Bone 3 scales x by 2 and y by 0.5, so normals blended through it change length as well as
    // direction. That makes the normalisation in the skinner observable.
    float* s = bones[3].GetPtr();
    s[0] = 2.0f, s[5] = 0.5f, s[13] = 0.125f;
    return bones;
}

// Reference transform for one bone. Pass w = 1 for a point; w = 0 drops the translation in
// elements 12 to 14, as a normal needs. The bottom row is ignored and there is no divide. The
// output must not overlap the input, which is read again for each component.
void Transform(const Matrix4x4f& matrix, const float in[3], float w, float out[3])
{
    const float* m = matrix.GetPtr();
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * in[0] + m[r + 4] * in[1] + m[r + 8] * in[2] + m[r + 12] * w;
}

struct Influence4
{
    float weights[4];
    int indices[4];
};

// Eight vertices along x from 0.25 to 2.0, with vertex 3 exactly at the elbow. Small y and z
// offsets keep rows of the matrix from cancelling out, and the normal (0, 0.6, 0.8) has unit
// length and a y part that the elbow rotation turns into x.
std::vector<ArmVertex> ArmVertices()
{
    std::vector<ArmVertex> vertices;
    for (int i = 0; i < 8; ++i)
    {
        const float x = 0.25f + 0.25f * float(i);
        vertices.push_back({{x, 0.1f * float(i % 3) - 0.1f, 0.05f * float(i)}, {0.0f, 0.6f, 0.8f}});
    }
    return vertices;
}

// Weights for vertex i with the given bones a vertex: the elbow blends.
Influence4 ArmInfluence(int i, int bonesPerVertex)
{
    Influence4 in = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    // The blend runs from bone 0 to bone 1 over vertices 2 to 5: t is 0, 1/3, 2/3, 1, and the
    // clamp holds it at 0 or 1 outside that span.
    const float t = std::fmin(std::fmax((float(i) - 2.0f) / 3.0f, 0.0f), 1.0f);
    if (bonesPerVertex == 1)
    {
        in.weights[0] = 1.0f;
        in.indices[0] = i < 4 ? 0 : 1;
    }
    else if (bonesPerVertex == 2)
    {
        in.weights[0] = 1.0f - t, in.weights[1] = t;
        in.indices[0] = 0, in.indices[1] = 1;
    }
    else
    {
        in.weights[0] = 0.5f * (1.0f - t), in.weights[1] = 0.5f * t;
        in.weights[2] = i % 2 ? 0.3f : 0.0f; // a zero weight is skipped
        // The last weight takes the remainder, so the four sum to 1. Vertex 3 gets about 0.333,
        // 0.167, 0.3 and 0.2.
        in.weights[3] = 1.0f - in.weights[0] - in.weights[1] - in.weights[2];
        in.indices[0] = 0, in.indices[1] = 1, in.indices[2] = 2, in.indices[3] = 3;
    }
    return in;
}

// The influence records as the skinner reads them: 4, 16 or 32 bytes.
std::vector<uint8_t> PackInfluences(int count, int bonesPerVertex)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i)
    {
        const Influence4 in = ArmInfluence(i, bonesPerVertex);
        auto put = [&bytes](const void* data, size_t size) {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            bytes.insert(bytes.end(), p, p + size);
        };
        // With one bone the record is only the index, its weight being an implied 1. Otherwise all
        // weights come first, then all indices, so with two bones the indices begin at byte 8.
        if (bonesPerVertex == 1)
            put(&in.indices[0], 4);
        else
        {
            put(in.weights, size_t(bonesPerVertex) * 4);
            put(in.indices, size_t(bonesPerVertex) * 4);
        }
    }
    return bytes;
}

// Tests override capabilities after SetUp has filled them, which is how they steer the skinner to
// a particular store.
class SkinnerGLES30Test : public GLES30ContextTest
{
protected:
    void SetUp() override
    {
        GLES30ContextTest::SetUp();
        // Start from default capabilities, so overrides left by an earlier test don't reach this
        // one; the query then needs the context made by the base SetUp.
        gGraphicsCaps = GraphicsCaps();
        InitGLES30Caps(gGraphicsCaps);
    }
    void TearDown() override
    {
        // The skinning programs are deleted before the base class tears down, since GL deletions
        // need a current context.
        DestroyGpuSkinningProgramsGLES30();
        GLES30ContextTest::TearDown();
    }

    // Skins the arm with the store the capabilities choose and checks it.
    void SkinArm(int bonesPerVertex, int expectedStore)
    {
        const std::vector<ArmVertex> vertices = ArmVertices();
        const int count = int(vertices.size());
        const std::vector<Matrix4x4f> bones = ArmBones();
        const std::vector<uint8_t> influences = PackInfluences(count, bonesPerVertex);
        // Room for three position and three normal floats a vertex, 24 bytes, matching the two
        // channels selected below.
        FeedbackVBO destination(count * 24);

        TransformFeedbackSkinnerGLES30 skinner;
        skinner.SetVertexCount(count);
        skinner.SetChannelMap(1 | 2);
        skinner.SetSourceStride(int(sizeof(ArmVertex)));
        skinner.SetBonesPerVertex(bonesPerVertex);
        skinner.SetDestVBO(&destination);
        skinner.SetSource(vertices.data(), influences.data(), false);
        skinner.SetBones(4, bones.data());
        // A fatal assertion returns from this helper only; a test looping over bone counts still
        // goes on to the next one.
        ASSERT_NE(skinner.GetBoneStore(), nullptr);
        EXPECT_EQ(skinner.GetBoneStore()->GetKind(), expectedStore);
        ASSERT_NE(skinner.GetProgramName(), 0u) << LogWithoutLoaderLines();
        // Passing true runs the skinning at once instead of leaving it pending, so the buffer is
        // filled before it is read back.
        skinner.Queue(true);

        const std::vector<float> out = destination.Read(count * 6);
        for (int i = 0; i < count; ++i)
        {
            const Influence4 in = ArmInfluence(i, bonesPerVertex);
            float position[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
            for (int b = 0; b < std::max(bonesPerVertex, 1); ++b)
            {
                float p[3], n[3];
                // Worked case, vertex 3 with two bones: (1, -0.1, 0.15) stays put under bone 0 and
                // becomes (1.1, 0, 0.15) under bone 1. Weighted 2/3 and 1/3, the expected position
                // is about (1.033, -0.067, 0.15).
                Transform(bones[size_t(in.indices[b])], vertices[size_t(i)].position, 1.0f, p);
                Transform(bones[size_t(in.indices[b])], vertices[size_t(i)].normal, 0.0f, n);
                for (int c = 0; c < 3; ++c)
                    position[c] += in.weights[b] * p[c], normal[c] += in.weights[b] * n[c];
            }
            // Blending unit normals shortens them, so the expected normal is rescaled. For vertex
            // 3 with two bones the sum is (-0.2, 0.4, 0.8), of length about 0.917. Positions are
            // compared unscaled.
            const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_NEAR(out[size_t(i * 6 + c)], position[c], 1e-5f) << "vertex " << i << " bones " << bonesPerVertex;
                EXPECT_NEAR(out[size_t(i * 6 + 3 + c)], normal[c] / length, 1e-5f)
                    << "vertex " << i << " bones " << bonesPerVertex;
            }
        }
    }
};

TEST(SkinnerGLES30Tables, CapacitiesAreMultiplesOfEight)
{
    EXPECT_EQ(BoneCapacityGLES30(13), 16);
    EXPECT_EQ(BoneCapacityGLES30(16), 16);
    EXPECT_EQ(BoneCapacityGLES30(17), 24);
    EXPECT_EQ(BoneCapacityGLES30(1), 8);
}

TEST(SkinnerGLES30Tables, TheStoreFollowsTheUniformLimits)
{
    // The capabilities are global and this test has no fixture to reset them, so they are saved
    // here and put back at the end. The checks between are non-fatal, so the restore is reached
    // even when one fails.
    GraphicsCaps saved = gGraphicsCaps;
    GraphicsCaps::GLES& gles = gGraphicsCaps.gles;
    gles.maxVertexUniformComponents = 1024; // (1024 / 4 - 10) / 3 = 82
    gles.maxUniformBlockSize = 16384;
    gles.useUniformBufferBones = true;
    EXPECT_EQ(ChooseBoneStoreGLES30(BoneCapacityGLES30(80)), kBoneStoreUniformArray);
    // 81 bones round up to a capacity of 88, past the 82 the array can hold. A bone takes 48
    // bytes, three vec4 rows, so the block needs 4224 bytes.
    EXPECT_EQ(ChooseBoneStoreGLES30(BoneCapacityGLES30(81)), kBoneStoreUniformBlock); // 88 x 48 fits
    // One byte short of 88 bones, which pins the boundary at which the block gives way to the
    // texture.
    gles.maxUniformBlockSize = 88 * 48 - 1;
    EXPECT_EQ(ChooseBoneStoreGLES30(88), kBoneStoreTexture);
    gles.maxUniformBlockSize = 16384;
    gles.useUniformBufferBones = false; // the Adreno family
    EXPECT_EQ(ChooseBoneStoreGLES30(88), kBoneStoreTexture);
    gGraphicsCaps = saved;
}

TEST(SkinnerGLES30Tables, TheVertexTextOfOneBoneWithAnArrayIsAsGenerated)
{
    // Typed from the generation steps: position only, one bone, plain array.
    const std::string expected =
        "#version 300 es\n\nconst int max_bone_count = 8;\nconst highp float max_bone_count_inv = 1.0 / "
        "float(max_bone_count); \nconst highp float half_texel = 0.5 * max_bone_count_inv; \nin vec3 in_vertex;\n"
        "in int in_boneIndices;\nout vec3 out_pos;\n\nuniform vec4 bones[max_bone_count*3];\n"
        "#define GET_MATRIX(idx) mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2], "
        "vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n"
        " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n"
        "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n}\n";
    // The whole text is compared, so even trailing spaces count. Each bone vector holds a matrix
    // row but mat4() takes it as a column, which is why the position stands on the left of the
    // product.
    EXPECT_EQ(MakeSkinningVertexTextGLES30(1, 1, 8, kBoneStoreUniformArray), expected);
}

TEST_F(SkinnerGLES30Test, TheArmSkinsThroughTheUniformArray)
{
    for (int bones : {1, 2, 4})
        SkinArm(bones, kBoneStoreUniformArray);
}

TEST_F(SkinnerGLES30Test, TheArmSkinsThroughTheUniformBlock)
{
    // Four bones round up to a capacity of 8, so a limit of 2 rules the array out and the choice
    // falls to the block.
    gGraphicsCaps.gles.maxVertexUniformComponents = 64; // (16 - 10) / 3 = 2: no array for 8
    for (bool mapped : {true, false})
    {
        gGraphicsCaps.gles.useMapBufferRange = mapped;
        for (int bones : {1, 2, 4})
            SkinArm(bones, kBoneStoreUniformBlock);
    }
}

TEST_F(SkinnerGLES30Test, TheArmSkinsThroughTheTexture)
{
    // Both settings are needed: the low component limit rules out the array, and the cleared flag
    // rules out the block.
    gGraphicsCaps.gles.maxVertexUniformComponents = 64;
    gGraphicsCaps.gles.useUniformBufferBones = false;
    for (int bones : {1, 2, 4})
        SkinArm(bones, kBoneStoreTexture);
}

TEST_F(SkinnerGLES30Test, TheSameSkinnerQueuedTwiceRunsOnceAndTwoSkinnersRunTwice)
{
    const std::vector<ArmVertex> vertices = ArmVertices();
    const std::vector<Matrix4x4f> bones = ArmBones();
    const std::vector<uint8_t> influences = PackInfluences(int(vertices.size()), 4);
    FeedbackVBO destination(int(vertices.size()) * 24);
    TransformFeedbackSkinnerGLES30 skinners[2];
    for (TransformFeedbackSkinnerGLES30& skinner : skinners)
    {
        skinner.SetVertexCount(int(vertices.size()));
        skinner.SetChannelMap(1 | 2);
        skinner.SetSourceStride(int(sizeof(ArmVertex)));
        skinner.SetDestVBO(&destination);
        skinner.SetSource(vertices.data(), influences.data(), false);
        skinner.SetBones(4, bones.data());
    }
    EXPECT_EQ(skinners[0].GetProgramName(), skinners[1].GetProgramName()) << "one cached program";

    // Counting starts before the first Queue, so the totals below are cumulative.
    KAVIO_COUNT_GLES_CALLS(draws, gGLES, DrawArrays);
    skinners[0].Queue(false);
    // Queuing a skinner that is already pending adds nothing: one entry, and one draw at the
    // flush.
    skinners[0].Queue(false);
    EXPECT_EQ(GetPendingGpuSkinningCountGLES30(), 1);
    FlushGpuSkinningGLES30();
    EXPECT_EQ(draws.Calls(), 1);
    // After a flush the same skinner can be queued again. The second skinner's Queue(true) also
    // runs this pending one, giving two more draws, three in all, and an empty queue.
    skinners[0].Queue(false);
    skinners[1].Queue(true);
    EXPECT_EQ(draws.Calls(), 3);
    EXPECT_EQ(GetPendingGpuSkinningCountGLES30(), 0);
}

TEST_F(SkinnerGLES30Test, ACapacityChangeRebuildsTheProgramAndKeepsAFittingStore)
{
    const std::vector<ArmVertex> vertices = ArmVertices();
    const std::vector<uint8_t> influences = PackInfluences(int(vertices.size()), 4);
    // As many matrices as the largest SetBones call below passes.
    std::vector<Matrix4x4f> bones(17);
    for (Matrix4x4f& bone : bones)
        bone.SetIdentity();
    FeedbackVBO destination(int(vertices.size()) * 24);
    TransformFeedbackSkinnerGLES30 skinner;
    skinner.SetVertexCount(int(vertices.size()));
    skinner.SetChannelMap(1 | 2);
    skinner.SetSourceStride(int(sizeof(ArmVertex)));
    skinner.SetDestVBO(&destination);
    skinner.SetSource(vertices.data(), influences.data(), false);
    skinner.SetBones(13, bones.data());
    EXPECT_EQ(skinner.GetMaxBones(), 16);
    const GLuint first = skinner.GetProgramName();
    const BoneMatrixStoreGLES30* store = skinner.GetBoneStore();
    // 16 bones still fit the capacity of 16 that 13 were rounded up to, so the program stays.
    skinner.SetBones(16, bones.data());
    EXPECT_EQ(skinner.GetProgramName(), first);
    // The 17th bone raises the capacity to 24. That size is compiled into the shader text, so
    // another program is needed, while the store object is kept because it can still serve 24
    // bones.
    skinner.SetBones(17, bones.data());
    EXPECT_EQ(skinner.GetMaxBones(), 24);
    EXPECT_NE(skinner.GetProgramName(), first);
    EXPECT_EQ(skinner.GetBoneStore(), store);
}
} // namespace
