// Combining meshes: vertex and index offsets with and without merging,
// mirrored entries, missing channels, the input checks, the 16-bit vertex
// limit and the static batching entries.

#include "Runtime/Meshes/Renderers/CombineMeshes.h"
#include "Runtime/Meshes/Renderers/Tests/RendererTestFixture.h"

using namespace renderertest;

namespace
{
// `count` vertices along x with uv0 = (i, 0); triangles (0, 1, 2), (1, 2, 3) ...
Mesh* NewFan(int count, bool withNormals)
{
    Mesh* mesh = CreateMeshFromCode();
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    for (int i = 0; i < count; ++i)
    {
        // y alternates between 0 and 1, which gives the bounds a height that the combined bounds
        // can be checked against.
        positions.push_back(Vector3f(float(i), float(i % 2), 0));
        normals.push_back(Vector3f(0, 0, 1));
        uvs.push_back(Vector2f(float(i), 0));
    }
    std::vector<uint32_t> triangles;
    // Gives count - 2 triangles: 6 indices for 4 vertices, 9 for 5 and 12 for 6. Adding 2 on the
    // left keeps the loop empty for counts below 3.
    for (int i = 0; i + 2 < count; ++i)
        triangles.insert(triangles.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
    mesh->SetVertices(positions.data(), positions.size());
    if (withNormals)
        mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUv(0, uvs.data(), uvs.size());
    mesh->SetIndices32(triangles.data(), unsigned(triangles.size()), 0, kTopologyTriangles);
    return mesh;
}

// Sets only the mesh and the transform. Tests that need a lightmap scale-offset or a vertex offset
// change the entry afterwards; the others rely on the defaults.
CombineInstance Entry(Mesh* mesh, const Matrix4x4f& transform = Matrix4x4f::identity)
{
    CombineInstance entry;
    entry.mesh = mesh;
    entry.transform = transform;
    return entry;
}

Matrix4x4f Scale(const Vector3f& scale)
{
    Matrix4x4f m;
    m.SetScale(scale);
    return m;
}

std::vector<uint32_t> Triangles(const Mesh& mesh, unsigned subMesh)
{
    std::vector<uint32_t> out;
    mesh.GetTriangles(out, subMesh);
    return out;
}

Vector3f Position(const Mesh& mesh, uint32_t i)
{
    // At applies the channel's stride, so this also works on interleaved vertices, as long as
    // positions are stored as three floats.
    return *reinterpret_cast<const Vector3f*>(mesh.GetVertexBegin().At(i));
}
} // namespace

TEST_F(RendererTest, CombinedVerticesAndIndicesWithAndWithoutMerging)
{
    Mesh* four = NewFan(4, true);
    Mesh* six = NewFan(6, true);
    Mesh* merged = CreateMeshFromCode();
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(0, 10, 0));
    ASSERT_TRUE(CombineMeshes({Entry(four), Entry(six, moved)}, *merged, true, true));
    EXPECT_EQ(merged->GetVertexCount(), 10u);
    ASSERT_EQ(merged->GetSubMeshCount(), 1);
    // The first mesh fills vertices 0 to 3, so vertex 4 is the second mesh's origin moved up by
    // 10. Its indices move by the same 4: (0, 1, 2) becomes (4, 5, 6).
    EXPECT_EQ(Position(*merged, 4), Vector3f(0, 10, 0));
    const std::vector<uint32_t> all = Triangles(*merged, 0);
    ASSERT_EQ(all.size(), 6u + 12u);
    EXPECT_EQ(std::vector<uint32_t>(all.begin() + 6, all.begin() + 9), (std::vector<uint32_t> {4, 5, 6}));
    // x runs from 0 to 5 and y from 0 to 10 + 1 = 11, so the centre is (2.5, 5.5, 0).
    EXPECT_EQ(merged->GetBounds().GetCenter(), Vector3f(2.5f, 5.5f, 0));

    Mesh* separate = CreateMeshFromCode();
    ASSERT_TRUE(CombineMeshes({Entry(four), Entry(six)}, *separate, false, true));
    ASSERT_EQ(separate->GetSubMeshCount(), 2);
    EXPECT_EQ(Triangles(*separate, 0), (std::vector<uint32_t> {0, 1, 2, 1, 2, 3}));
    // Separate sub-meshes still share one vertex buffer, so the second one's indices start at 4
    // and not at 0.
    EXPECT_EQ(Triangles(*separate, 1).front(), 4u);

    // A null entry in the middle: its sub-mesh stays empty, the next
    // entry's vertices follow the first's directly.
    Mesh* gap = CreateMeshFromCode();
    // A null entry is logged by its zero-based position but does not fail the call, and it adds
    // nothing to the vertex offset.
    EXPECT_TRUE(CombineMeshes({Entry(four), Entry(nullptr), Entry(six)}, *gap, false, true));
    EXPECT_EQ(Logged("Combine mesh instance 1 is null."), 1u);
    ASSERT_EQ(gap->GetSubMeshCount(), 3);
    EXPECT_TRUE(Triangles(*gap, 1).empty());
    EXPECT_EQ(Triangles(*gap, 2).front(), 4u);
}

TEST_F(RendererTest, AMirroredEntryReversesItsTriangles)
{
    Mesh* fan = NewFan(4, true);
    Mesh* mirrored = CreateMeshFromCode();
    ASSERT_TRUE(CombineMeshes({Entry(fan, Scale(Vector3f(-1, 1, 1)))}, *mirrored, true, true));
    // Mirroring turns the winding round, which would swap front and back faces. The whole index
    // list is read backwards, which flips each triangle and also puts the last one first; the
    // vertices keep their order.
    EXPECT_EQ(Triangles(*mirrored, 0), (std::vector<uint32_t> {3, 2, 1, 2, 1, 0}));
    EXPECT_EQ(Position(*mirrored, 3), Vector3f(-3, 1, 0));
    // The normal of a non-uniform transform is normalised.
    EXPECT_EQ(*reinterpret_cast<const Vector3f*>(mirrored->GetNormalBegin().At(0)), Vector3f(0, 0, 1));

    Matrix4x4f rotated;
    // With the angle in radians, cos 2 is about -0.42, so two diagonal elements are negative
    // although the determinant is +1. Judging by the sign of one such element would wrongly
    // reverse this entry.
    rotated.SetTRS(Vector3f::zero, AxisAngleToQuaternion(Vector3f(0, 1, 0), 2.0f), Vector3f(1, 1, 1));
    Mesh* turned = CreateMeshFromCode();
    ASSERT_TRUE(CombineMeshes({Entry(fan, rotated)}, *turned, true, true));
    EXPECT_EQ(Triangles(*turned, 0), (std::vector<uint32_t> {0, 1, 2, 1, 2, 3}));
}

TEST_F(RendererTest, MissingChannelsGetTheirDefaults)
{
    Mesh* plain = NewFan(3, false);
    Mesh* normals = NewFan(3, true);
    Mesh* out = CreateMeshFromCode();
    std::vector<CombineInstance> entries = {Entry(plain), Entry(normals)};
    entries[0].lightmapScaleOffset = Vector4f(2, 2, 0.5f, 0.5f);
    ASSERT_TRUE(CombineMeshes(entries, *out, true, true));
    // Vertices 0 to 2 come from the mesh without normals and get (0, 1, 0); vertex 3 is the first
    // that brings its own.
    EXPECT_EQ(*reinterpret_cast<const Vector3f*>(out->GetNormalBegin().At(0)), Vector3f(0, 1, 0));
    EXPECT_EQ(*reinterpret_cast<const Vector3f*>(out->GetNormalBegin().At(3)), Vector3f(0, 0, 1));
    // uv1 = uv0 x 2 + 0.5 for the first entry, uv0 for the second.
    ASSERT_NE(out->GetUvBegin(1).pointer, nullptr);
    // Vertex 2 has uv0 (2, 0): 2 x 2 + 0.5 = 4.5 and 0 x 2 + 0.5 = 0.5. Vertex 5 has the same uv0
    // in the second entry and stays (2, 0).
    EXPECT_EQ(*reinterpret_cast<const Vector2f*>(out->GetUvBegin(1).At(2)), Vector2f(4.5f, 0.5f));
    EXPECT_EQ(*reinterpret_cast<const Vector2f*>(out->GetUvBegin(1).At(5)), Vector2f(2, 0));

    // All entries at the identity scale-offset and no uv1: no uv1 channel.
    Mesh* noUV1 = CreateMeshFromCode();
    ASSERT_TRUE(CombineMeshes({Entry(plain), Entry(normals)}, *noUV1, true, true));
    EXPECT_EQ(noUV1->GetUvBegin(1).pointer, nullptr);
}

TEST_F(RendererTest, RefusedCombinationsLeaveTheDestinationUnchanged)
{
    Mesh* fan = NewFan(4, true);
    fan->SetName("Fan");
    // Five vertices against the fan's four, so a destination that was overwritten would show in
    // the counts below.
    Mesh* destination = NewFan(5, true);
    destination->SetName("Target");
    EXPECT_FALSE(CombineMeshes({Entry(fan), Entry(destination)}, *destination, true, true));
    EXPECT_EQ(Logged("Cannot combine into a mesh that is also in the CombineInstances input: Target"), 1u);
    EXPECT_EQ(destination->GetVertexCount(), 5u);
    EXPECT_EQ(Triangles(*destination, 0).size(), 9u);

    fan->SetIsReadable(false);
    EXPECT_FALSE(CombineMeshes({Entry(fan)}, *destination, true, true));
    EXPECT_EQ(Logged("Cannot combine mesh that does not allow access: Fan"), 1u);
    EXPECT_EQ(destination->GetVertexCount(), 5u);

    // More than 65,536 vertices would wrap the 16-bit indices.
    Mesh* big = NewFan(40000, true);
    // Each mesh fits alone, but the same mesh listed twice counts twice: 40,000 + 40,000 = 80,000.
    // The total decides, and it is checked before the destination is touched.
    EXPECT_FALSE(CombineMeshes({Entry(big), Entry(big)}, *destination, true, true));
    EXPECT_EQ(Logged("Cannot combine meshes into Target: 80000 vertices are more than 16-bit indices can address "
                     "(65536)."),
              1u);
    EXPECT_EQ(destination->GetVertexCount(), 5u);
    // The static batching entry reports the same refusal by returning null, with the requested
    // name in the message.
    EXPECT_EQ(StaticBatchCombineVertices({Entry(big), Entry(big)}, "Batch"), nullptr);
    EXPECT_EQ(Logged("Cannot combine meshes into Batch"), 1u);
}

TEST_F(RendererTest, StaticBatchingGivesOneSubMeshPerRecord)
{
    Mesh* cube = NewCube();
    Matrix4x4f right;
    right.SetTranslate(Vector3f(3, 0, 0));
    std::vector<CombineInstance> vertices = {Entry(cube), Entry(cube, right)};
    Mesh* combined = StaticBatchCombineVertices(vertices, "Combined Mesh");
    ASSERT_NE(combined, nullptr);
    EXPECT_STREQ(combined->GetName(), "Combined Mesh");
    // The first cube takes vertices 0 to 7, so vertex 8 is the second cube's first corner, moved
    // by 3 along x.
    EXPECT_EQ(Position(*combined, 8), Position(*cube, 0) + Vector3f(3, 0, 0));

    std::vector<CombineInstance> indices = {Entry(cube), Entry(cube, right)};
    // The index step is told where each entry's vertices begin in the combined mesh; 8 is where
    // the vertex step put the second cube.
    indices[1].vertexOffset = 8;
    // Runs second because it fills in the sub-meshes of the mesh the vertex step returned.
    // Afterwards that mesh is unreadable, so it could no longer serve as a CombineMeshes source.
    StaticBatchCombineIndices(indices, *combined);
    EXPECT_FALSE(combined->GetIsReadable());
    EXPECT_TRUE(combined->GetKeepIndices());
    ASSERT_EQ(combined->GetSubMeshCount(), 2);
    // The vertex offset ends up as the sub-mesh's first vertex. The 36 indices are the cube's 12
    // triangles of 3.
    EXPECT_EQ(combined->GetSubMesh(1).firstVertex, 8u);
    EXPECT_EQ(combined->GetSubMesh(1).indexCount, 36u);
}
