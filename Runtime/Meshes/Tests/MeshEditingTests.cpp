/*
 * Edits meshes through their setters, then checks layout numbers, logged texts and user messages
 * against values worked out by hand. Most tests start from FillQuad, which gives four vertices
 * with position, normal, colour and uv0 and the triangles (0, 2, 1) and (2, 3, 1), so a change to
 * that quad changes the numbers expected here. Messages to mesh users collect in one list shared
 * by the probes, and a test that looks at a later step clears it first. Log checks count an exact
 * text, so rewording a message breaks them.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Tests/MeshTestFixture.h"
#include "Runtime/Meshes/TriangleStrips.h"

using namespace meshtest;

namespace
{
// Adds nothing to MeshTest; it only gives these tests a suite name of their own.
class MeshEditingTest : public MeshTest
{
};

// At(i) applies the channel's stride, so this works for whichever stream layout the mesh has at
// the moment, as long as a position is three floats. The caller passes an index below the vertex
// count.
Vector3f PositionOf(const Mesh& mesh, size_t i)
{
    Vector3f p;
    std::memcpy(&p, mesh.GetVertexBegin().At(i), sizeof(p));
    return p;
}
} // namespace

TEST_F(MeshEditingTest, ANewMeshHasOneEmptySubMeshAndNothingElse)
{
    Mesh* mesh = NewMesh();
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetAvailableChannels(), 0u);
    EXPECT_TRUE(mesh->GetIsReadable());
    // With no vertices there is no block to point into, so PositionOf cannot be used on a mesh in
    // this state.
    EXPECT_EQ(mesh->GetVertexBegin().pointer, nullptr);
}

TEST_F(MeshEditingTest, DefaultAndSkinnedLayouts)
{
    // Position, normal, colour, uv0 with the default layouts: one stream.
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);
    // The reference is held across SetBoneWeights below, so the later checks also rely on the mesh
    // changing its vertex data in place.
    const VertexData& data = mesh->GetVertexData();
    // Position 12 + normal 12 + colour 4 + uv0 8 bytes make 36, and the offsets that follow are
    // the running sums 0, 12, 24 and 28.
    EXPECT_EQ(data.GetStream(0).stride, 36u);
    EXPECT_EQ(data.GetStream(0).channelMask, 0x0Fu);
    EXPECT_EQ(data.GetChannel(kChannelVertex).offset, 0);
    EXPECT_EQ(data.GetChannel(kChannelNormal).offset, 12);
    EXPECT_EQ(data.GetChannel(kChannelColor).offset, 24);
    EXPECT_EQ(data.GetChannel(kChannelTexCoord0).offset, 28);
    EXPECT_EQ(data.GetDataSize(), 36u * 4);

    // Skinned: Vertex and Normal in stream 0, Colour and uv0 in stream 1
    // from 24 x count rounded up to 16; the values survive the move.
    std::vector<BoneInfluence> skin(4);
    for (BoneInfluence& influence : skin)
        influence.weight[0] = 1.0f;
    // Giving the mesh a skin is what splits the streams: mask 0x0F becomes 0x03 (12 + 12 = 24
    // bytes) and 0x0C (4 + 8 = 12 bytes). Offsets now count from the start of the vertex within
    // its own stream, so uv0 goes from 28 to 4.
    ASSERT_TRUE(mesh->SetBoneWeights(skin.data(), skin.size()));
    EXPECT_EQ(data.GetStream(0).channelMask, 0x03u);
    EXPECT_EQ(data.GetStream(0).stride, 24u);
    EXPECT_EQ(data.GetStream(1).channelMask, 0x0Cu);
    EXPECT_EQ(data.GetStream(1).stride, 12u);
    EXPECT_EQ(data.GetStream(1).offset, 96u); // 24 x 4 is already a multiple of 16
    EXPECT_EQ(data.GetChannel(kChannelColor).stream, 1);
    EXPECT_EQ(data.GetChannel(kChannelTexCoord0).offset, 4);
    EXPECT_EQ(PositionOf(*mesh, 3), Vector3f(1, 1, 0));
    std::vector<ColorRGBA32> colors(4);
    mesh->GetColors32(colors.data());
    EXPECT_EQ(colors[3], ColorRGBA32(1, 2, 3, 4));

    // Three vertices: stream 1 begins at 72 rounded up to 80.
    Mesh* three = NewMesh();
    // Only positions and colours are set here, so stream 0 has a stride of 12 and its size is not
    // a multiple of 16, unlike the quad's 96 bytes.
    const Vector3f positions[3] = {};
    const ColorRGBA32 white[3];
    three->SetVertices(positions, 3);
    three->SetColors32(white, 3);
    ASSERT_TRUE(three->SetBoneWeights(skin.data(), 3));
    EXPECT_EQ(three->GetVertexData().GetStream(1).offset, 48u); // 12 x 3 = 36 -> 48
}

TEST_F(MeshEditingTest, ResizeKeepsTheCommonVerticesAndSkipsWhenNothingChanges)
{
    Mesh* mesh = NewMesh();
    std::vector<Vector3f> positions(10);
    for (int i = 0; i < 10; ++i)
        positions[i] = Vector3f(float(i), 2.0f * i, 0.5f);
    mesh->SetVertices(positions.data(), 10);
    // Keeping the block's address lets the test tell a skipped resize from one that reallocates
    // and copies the same values.
    const uint8_t* block = mesh->GetVertexData().GetDataPtr();
    EXPECT_EQ(mesh->ResizeVerticesWithLayouts(10, kVertexBit), 0u);
    EXPECT_EQ(mesh->GetVertexData().GetDataPtr(), block);

    // Adding normals widens the vertex from 12 to 24 bytes, so the old vertices have to be copied
    // one by one to new places; copying the block as a whole would put vertex 1 in the wrong spot.
    mesh->ResizeVerticesWithLayouts(20, kVertexBit | kNormalBit);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(PositionOf(*mesh, i), positions[i]);
    // Shrinks and drops the normal channel in one call; vertex 3 is the last that both sizes have
    // in common.
    mesh->ResizeVerticesWithLayouts(4, kVertexBit);
    EXPECT_EQ(PositionOf(*mesh, 3), positions[3]);
    EXPECT_EQ(mesh->GetAvailableChannels(), kVertexBit);
}

TEST_F(MeshEditingTest, SkinInfluenceCachesByBoneCount)
{
    Mesh* mesh = NewMesh();
    // Without a skin there is nothing to build a cache from, so the result is null for a valid
    // bone count too.
    EXPECT_EQ(mesh->GetSkinInfluence(1), nullptr);
    EXPECT_EQ(mesh->GetSkinInfluence(4), nullptr);
    const Vector3f positions[1] = {};
    mesh->SetVertices(positions, 1);
    // One influence for one vertex. The weights are deliberately not sorted, so the checks show
    // whether slots are taken in order or by size.
    BoneInfluence influence;
    influence.weight[0] = 0.3f;
    influence.weight[1] = 0.1f;
    influence.weight[2] = 0.6f;
    influence.boneIndex[0] = 5;
    influence.boneIndex[1] = 2;
    influence.boneIndex[2] = 7;
    ASSERT_TRUE(mesh->SetBoneWeights(&influence, 1));
    // Three influences per vertex is not an available form, even though three weights are in use
    // here.
    EXPECT_EQ(mesh->GetSkinInfluence(3), nullptr);
    // The single-bone form takes slot 0, bone 5, although bone 7 has the larger weight of 0.6.
    EXPECT_EQ(static_cast<const SInt32*>(mesh->GetSkinInfluence(1))[0], 5);
    const BoneInfluence2& two = *static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    // The two-bone form keeps slots 0 and 1 and scales them to a sum of 1: 0.3 / 0.4 = 0.75 and
    // 0.1 / 0.4 = 0.25.
    EXPECT_FLOAT_EQ(two.weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two.weight[1], 0.25f);
    EXPECT_EQ(two.boneIndex[1], 2);
    // The maximum covers slot 2 as well, which the one-bone and two-bone forms leave out.
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 7);
}

TEST_F(MeshEditingTest, ChannelSettersReportTheirFixedMessages)
{
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);

    // One more than the largest count accepted at the end of this test.
    std::vector<Vector3f> many(65536);
    mesh->SetVertices(many.data(), many.size());
    EXPECT_EQ(Logged("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);

    // The quad's triangles use index 3, so three vertices would leave it pointing past the end;
    // the call is refused and the old four stay.
    mesh->SetVertices(many.data(), 3);
    EXPECT_EQ(Logged("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by "
                     "the triangles array."),
              1u);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);

    mesh->SetNormals(many.data(), 5);
    EXPECT_EQ(Logged("Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                     "array."),
              1u);
    const Vector2f uvs[3] = {};
    // The uv index counts from 0 while the message counts from 1, so index 1 is reported as uv2.
    mesh->SetUv(1, uvs, 3);
    EXPECT_EQ(Logged("Mesh.uv2 is out of bounds."), 1u);
    EXPECT_EQ(mesh->GetAvailableChannels(), 0x0Fu);

    // Setting none removes the channel.
    mesh->SetNormals(nullptr, 0);
    // 0x0F without the normal bit 0x02 leaves 0x0D.
    EXPECT_EQ(mesh->GetAvailableChannels(), 0x0Du);

    // 65535 positions are accepted (the limit checked is 65535).
    Mesh* big = NewMesh();
    big->SetVertices(many.data(), 65535);
    EXPECT_EQ(big->GetVertexCount(), 65535u);
}

TEST_F(MeshEditingTest, SetIndicesChecksInOrderAndMovesLaterSubMeshes)
{
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);
    const uint32_t four[4] = {0, 1, 2, 3};
    // Four indices are no whole number of triangles, yet the same array passes below as one quad.
    // A refused call leaves the earlier six indices in place.
    EXPECT_FALSE(mesh->SetIndices32(four, 4, 0, kTopologyTriangles));
    EXPECT_EQ(Logged("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."), 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u);
    EXPECT_TRUE(mesh->SetIndices32(four, 4, 0, kTopologyQuads));

    // Three indices pass the multiple-of-3 check, so this call gets as far as the submesh check;
    // the mesh has only submesh 0.
    EXPECT_FALSE(mesh->SetIndices32(four, 3, 1, kTopologyTriangles));
    EXPECT_EQ(Logged("Failed setting triangles. Submesh index is out of bounds."), 1u);
    // Index 4 is the first one outside a mesh of four vertices.
    const uint32_t outside[3] = {0, 1, 4};
    EXPECT_FALSE(mesh->SetIndices32(outside, 3, 0, kTopologyTriangles));
    EXPECT_EQ(Logged("Failed setting triangles. Some indices are referencing out of bounds vertices."), 1u);
    EXPECT_FALSE(mesh->SetIndices(nullptr, 3, 0, kTopologyTriangles, 0));
    EXPECT_EQ(Logged("failed setting triangles. triangles is NULL"), 1u);

    // Submesh 0 a triangle, submesh 1 a quad; then 6 indices on submesh 0
    // move submesh 1 to byte 12.
    mesh->SetSubMeshCount(2);
    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices32(triangle, 3, 0, kTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices32(four, 4, 1, kTopologyQuads));
    // Indices take two bytes each, so the three of submesh 0 end at byte 6.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    std::vector<uint32_t> all;
    // Submeshes are joined in order and a quad (0, 1, 2, 3) is split into (0, 1, 2) and (0, 2, 3),
    // which gives three triangles; GetTriangle therefore accepts 2 and refuses 3.
    mesh->GetTriangles(all);
    EXPECT_EQ(all, (std::vector<uint32_t> {0, 1, 2, 0, 1, 2, 0, 2, 3}));
    uint32_t third[3];
    EXPECT_TRUE(mesh->GetTriangle(2, third));
    EXPECT_FALSE(mesh->GetTriangle(3, third));

    const uint32_t six[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(mesh->SetIndices32(six, 6, 0, kTopologyTriangles));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    // The vertex range is worked out from the new indices, which run from 0 to 3.
    EXPECT_EQ(mesh->GetSubMesh(0).firstVertex, 0u);
    EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 4u);
    std::vector<uint32_t> quad;
    // Reads submesh 1 from its new place, to show that its indices moved along with firstByte.
    mesh->GetIndices(quad, 1);
    EXPECT_EQ(quad, (std::vector<uint32_t> {0, 1, 2, 3}));
}

TEST_F(MeshEditingTest, UsersAreToldInOrderAndMayUnlinkThemselves)
{
    Mesh* mesh = NewMesh();
    MeshUserProbe* a = NewUser("a");
    MeshUserProbe* b = NewUser("b");
    MeshUserProbe* c = NewUser("c");
    mesh->AddObjectUser(a->link);
    mesh->AddObjectUser(b->link);
    mesh->AddObjectUser(c->link);
    // The probe leaves the user list while that list is being walked; c must still get its
    // message, and b gets no more after it.
    b->onMessage = [](MeshUserProbe& self) { self.link.RemoveFromList(); };

    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
    mesh->SetVertices(positions, 3);
    // The positions, then the bounds that changed with the count.
    EXPECT_EQ(RecordTexts(), (std::vector<std::string> {"a:OnDidModifyMesh", "b:OnDidModifyMesh", "c:OnDidModifyMesh",
                                                        "a:OnDidModifyMeshBounds", "c:OnDidModifyMeshBounds"}));
    for (const MeshUserProbe::Record& record : MeshUserProbe::Records())
        EXPECT_EQ(record.mesh, mesh);
    EXPECT_EQ(mesh->GetObjectUserCount(), 2u);
    // The extent is half the size: x runs from 0 to 1 and y from 0 to 2.
    EXPECT_EQ(mesh->GetBounds().GetExtent(), Vector3f(0.5f, 1.0f, 0.0f));

    // The same number of positions keeps the bounds: no bounds message.
    MeshUserProbe::Records().clear();
    mesh->SetVertices(positions, 3);
    EXPECT_EQ(RecordTexts(), (std::vector<std::string> {"a:OnDidModifyMesh", "c:OnDidModifyMesh"}));

    MeshUserProbe::Records().clear();
    // The mesh no longer exists after this call, so only the recorded texts are looked at.
    Object::DestroyByInstanceID(mesh->GetInstanceID());
    EXPECT_EQ(RecordTexts(), (std::vector<std::string> {"a:OnDidModifyMeshDelete", "c:OnDidModifyMeshDelete"}));
}

TEST_F(MeshEditingTest, SubMeshCountAndClear)
{
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);
    MeshUserProbe* user = NewUser("u");
    mesh->AddObjectUser(user->link);
    mesh->SetSubMeshCount(3);
    EXPECT_EQ(RecordTexts(), (std::vector<std::string> {"u:OnDidModifyMeshBounds"}));
    // A new submesh is empty and starts at the end of the used indices, 6 x 2 bytes.
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 12u);
    MeshUserProbe::Records().clear();
    mesh->SetSubMeshCount(1);
    EXPECT_TRUE(RecordTexts().empty());
    // The size counts indices, not bytes; the removed submeshes held none, so six remain.
    EXPECT_EQ(mesh->GetIndexBufferSize(), 6u);

    // True keeps the channel mask while the vertices go, and false drops both; either way one
    // submesh remains.
    mesh->Clear(true);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetAvailableChannels(), 0x0Fu);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetIndexBufferSize(), 0u);
    Mesh* other = NewMesh();
    FillQuad(*other);
    other->Clear(false);
    EXPECT_EQ(other->GetVertexCount(), 0u);
    EXPECT_EQ(other->GetAvailableChannels(), 0u);
    EXPECT_EQ(other->GetSubMeshCount(), 1);
}

TEST_F(MeshEditingTest, ColoursDefaultsAndConversions)
{
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);
    // Growing by positions gives the new vertices white colours.
    const Vector3f six[6] = {};
    mesh->SetVertices(six, 6);
    std::vector<ColorRGBA32> colors(6);
    mesh->GetColors32(colors.data());
    EXPECT_EQ(colors[4], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(colors[5], ColorRGBA32(255, 255, 255, 255));

    // Conversion clamps and rounds: 0.5 x 255 = 127.5 becomes 128, 1.2 becomes 255 and -0.1
    // becomes 0. Reading back as floats gives 128 / 255 and not 0.5, since the bytes are what the
    // mesh keeps.
    const ColorRGBA floats[6] = {ColorRGBA(0.5f, 1.2f, -0.1f, 1.0f)};
    mesh->SetColors(floats, 6);
    mesh->GetColors32(colors.data());
    EXPECT_EQ(colors[0], ColorRGBA32(128, 255, 0, 255));
    std::vector<ColorRGBA> back(6);
    mesh->GetColors(back.data());
    EXPECT_FLOAT_EQ(back[0].r, 128.0f / 255.0f);

    // Stream compression refuses vertex edits silently.
    Mesh* compressed = NewMesh();
    compressed->SetStreamCompression(1);
    MeshUserProbe* user = NewUser("u");
    compressed->AddObjectUser(user->link);
    compressed->SetVertices(six, 6);
    EXPECT_EQ(compressed->GetVertexCount(), 0u);
    EXPECT_TRUE(RecordTexts().empty());
}

TEST_F(MeshEditingTest, RecalculateNormalsAndCopyTransformed)
{
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);
    mesh->SetNormals(nullptr, 0);
    mesh->RecalculateNormals();
    ASSERT_TRUE(mesh->GetAvailableChannels() & kNormalBit);
    // Triangles (0, 2, 1) and (2, 3, 1) face -z.
    Vector3f normal;
    std::memcpy(&normal, mesh->GetNormalBegin().At(3), sizeof(normal));
    EXPECT_EQ(normal, Vector3f(0, 0, -1));

    Matrix4x4f scale;
    // Vertex 3 goes from (1, 1, 0) to (2, 4, 0), while a normal along z is untouched by scaling x
    // and y.
    scale.SetScale(Vector3f(2, 4, 1));
    Mesh* copy = NewMesh();
    copy->CopyTransformed(*mesh, scale);
    EXPECT_EQ(copy->GetVertexCount(), 4u);
    EXPECT_EQ(PositionOf(*copy, 3), Vector3f(2, 4, 0));
    std::memcpy(&normal, copy->GetNormalBegin().At(0), sizeof(normal));
    EXPECT_EQ(normal, Vector3f(0, 0, -1));
    std::vector<uint32_t> triangles;
    copy->GetTriangles(triangles);
    EXPECT_EQ(triangles, (std::vector<uint32_t> {0, 2, 1, 2, 3, 1}));
}

TEST_F(MeshEditingTest, TriangleStripSetterAndGetter)
{
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);
    const uint32_t strip[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetTriangleStrip(strip, 4, 0));
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    // Every second triangle of a strip has its first two indices swapped to keep the winding: (1,
    // 2, 3) is listed as (2, 1, 3).
    EXPECT_EQ(triangles, (std::vector<uint32_t> {0, 1, 2, 2, 1, 3}));
    std::vector<uint32_t> back;
    mesh->GetTriangleStrip(back, 0);
    std::vector<uint32_t> again;
    AppendStripAsTriangleList(back.data(), back.size(), again);
    // Only the number of indices is checked, which leaves open the order in which the returned
    // strip visits the two triangles.
    EXPECT_EQ(again.size(), 6u);
}
