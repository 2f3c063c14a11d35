// MeshFilter and MeshRenderer: the filter's mesh reaching the renderer,
// scaled copies, clamped sub-mesh draws, local bounds, and RenderMultiple's
// single draws, static index batches and dynamic vertex batches on the
// logging device.

#include <cstring>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Interfaces/BuildSettingsInterface.h"
#include "Runtime/Meshes/Renderers/Tests/RendererTestFixture.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace mesh_renderer_tests
{

using namespace renderertest;

namespace
{
// Turns the setting on simply by being installed. Tests that do not install it run without dynamic
// batching.
class DynamicBatchingOn : public BuildSettingsInterface
{
public:
    bool GetEnableDynamicBatching() const override { return true; }
};

// Keeps the vertices of the last released chunk (positions are the first
// three floats of each vertex) and counts the chunk draws.
class CapturingDynamicVBO : public DynamicVBO
{
public:
    // Hands out this object's own memory. The pointers hold until the next GetChunk or a resize,
    // and the argument left unnamed is ignored. It never refuses a request.
    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int, void** outVertices,
                  void** outIndices) override
    {
        stride = GetChannelStride(channelMask);
        // Cleared on each request, so a vertex the renderer fails to write reads as zero and not
        // as left over from an earlier batch.
        vertices.assign(size_t(maxVertices) * size_t(stride), 0);
        indices.assign(size_t(maxIndices), 0);
        *outVertices = vertices.data();
        // A caller that draws without indices may pass null here.
        if (outIndices)
            *outIndices = indices.data();
        return true;
    }
    // Cuts the buffers from the requested maximum to what the caller says it used, so the sizes
    // read by the tests are the reported counts.
    void ReleaseChunk(int actualVertices, int actualIndices) override
    {
        vertices.resize(size_t(actualVertices) * size_t(stride));
        indices.resize(size_t(actualIndices));
    }
    void DrawChunk(const VertexChannelBindings&) override { ++draws; }
    // Copies the bytes out, since the buffer is untyped and a vertex starts at any multiple of the
    // stride. The index is not checked; callers assert VertexCount first.
    Vector3f Position(int vertex) const
    {
        Vector3f p;
        std::memcpy(&p, vertices.data() + size_t(vertex) * size_t(stride), sizeof p);
        return p;
    }
    // The stride is 0 until the first GetChunk, and the test for it avoids dividing by zero.
    int VertexCount() const { return stride ? int(vertices.size() / size_t(stride)) : 0; }

    int stride = 0;
    int draws = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

class CapturingDevice : public LoggingGfxDevice
{
public:
    CapturingDevice() : LoggingGfxDevice(kGfxRendererOpenGL) {}
    // Chunk calls land in the capturing buffer, which writes nothing to the log. Tests therefore
    // read batches from `dynamic` and all other device calls from the log.
    DynamicVBO& GetDynamicVBO() override { return dynamic; }
    CapturingDynamicVBO dynamic;
};

// Counts matching lines, not matches within a line, so one logged call adds at most 1.
size_t Count(const std::vector<std::string>& log, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : log)
        n += line.find(text) != std::string::npos;
    return n;
}

VertexChannelBindings PositionAndNormal()
{
    VertexChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelNormal, kVertexCompNormal);
    return bindings;
}

// Builds the record from the renderer's current transform info, so the object has to be placed and
// scaled before this is called. The record keeps a bare pointer to the renderer.
BatchInstance Record(MeshRenderer& renderer, int subset = 0)
{
    const TransformInfo& info = renderer.GetTransformInfo();
    return BatchInstance {info.worldMatrix, &renderer, subset, info.transformType};
}

// A mesh of `count` vertices along x (one triangle per three vertices, the
// rest unused) with positions and normals.
Mesh* NewStrip(int count)
{
    Mesh* mesh = CreateMeshFromCode();
    std::vector<Vector3f> positions(static_cast<size_t>(count));
    std::vector<Vector3f> normals(static_cast<size_t>(count), Vector3f(0, 0, 1));
    for (int i = 0; i < count; ++i)
        positions[size_t(i)] = Vector3f(float(i), float(i % 2), 0);
    // With 300 vertices there are 100 triangles and the last one ends on vertex 299. With 301 the
    // loop leaves vertex 300 over, and the extra triangle 0, 1, 300 brings it in. Counts below 3
    // would index vertices that do not exist.
    std::vector<uint32_t> triangles;
    for (int i = 0; i + 2 < count; i += 3)
        triangles.insert(triangles.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
    // The last vertex is used too, so that the sub-mesh spans all of them.
    if (count % 3 != 0)
        triangles.insert(triangles.end(), {0u, 1u, uint32_t(count - 1)});
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices32(triangles.data(), unsigned(triangles.size()), 0, kTopologyTriangles);
    return mesh;
}
} // namespace

class BatchingTest : public RendererTest
{
protected:
    void SetUp() override
    {
        // The base fixture creates its own device first; it is then exchanged for the capturing
        // one.
        RendererTest::SetUp();
        m_Capture = KAVIO_NEW(CapturingDevice, kMemGfxDevice);
        // The new device is installed before the old one is deleted, so the global pointer never
        // refers to freed memory.
        SetGfxDevice(m_Capture);
        KAVIO_DELETE(m_Device, kMemGfxDevice);
        // The inherited pointer follows the exchange, so code that uses m_Device reaches the
        // capturing device.
        m_Device = m_Capture;
    }
    void TearDown() override
    {
        // m_Batching is a member of the fixture, so the global pointer to it is cleared before the
        // fixture goes away.
        SetBuildSettingsInterface(nullptr);
        RendererTest::TearDown();
    }
    // Three cube renderers at x = -2, 0, 2 sharing `mesh`.
    void ThreeCubes(Mesh* mesh)
    {
        for (int i = 0; i < 3; ++i)
            cubes[i] = &NewMeshObject("Cube", mesh, Vector3f(float(2 * i - 2), 0, 0));
    }
    // Draws the three cubes in one RenderMultiple call. Without an argument each uses sub-mesh 0.
    void Draw(int subsets[3] = nullptr)
    {
        BatchInstance records[3];
        for (int i = 0; i < 3; ++i)
            records[i] = Record(*cubes[i], subsets ? subsets[i] : 0);
        // Cleared after the records are built, so the log holds only the draw. dynamic.draws is
        // not reset and adds up over calls.
        m_Capture->ClearLog();
        MeshRenderer::RenderMultiple(records, 3, PositionAndNormal());
    }

    CapturingDevice* m_Capture = nullptr;
    MeshRenderer* cubes[3] = {};
    DynamicBatchingOn m_Batching;
};

TEST_F(BatchingTest, ThreeCubesSinglyAsAStaticBatchAndAsADynamicBatch)
{
    Mesh* cube = NewCube();
    ThreeCubes(cube);

    // Without dynamic batching: three draws, each with its world matrix.
    Draw();
    // A copy, because the next Draw clears the device's log.
    std::vector<std::string> log = m_Capture->GetLog();
    EXPECT_EQ(Count(log, "DrawVBO"), 3u);
    // 12 triangles make 36 indices over the cube's 8 vertices, the same range for each draw since
    // the mesh is shared.
    EXPECT_EQ(Count(log, "first=0 count=36 topology=0 vertices=0+8"), 3u);
    EXPECT_EQ(Count(log, "SetWorldMatrix 1 0 0 0 0 1 0 0 0 0 1 0 -2 0 0 1"), 1u);
    // The position is in the last four numbers of the matrix. The outer cubes, at x = -2 and x =
    // 2, are the ones checked.
    EXPECT_EQ(Count(log, "SetWorldMatrix 1 0 0 0 0 1 0 0 0 0 1 0 2 0 0 1"), 1u);
    EXPECT_EQ(m_Capture->dynamic.draws, 0);

    // A dynamic batch: one draw of the 24 vertices already in world space.
    SetBuildSettingsInterface(&m_Batching);
    Draw();
    log = m_Capture->GetLog();
    EXPECT_EQ(Count(log, "DrawVBO"), 0u);
    EXPECT_EQ(m_Capture->dynamic.draws, 1);
    // 3 cubes of 8 vertices give 24 and 3 times 36 indices give 108. The check is fatal because
    // the loop below reads all 24.
    ASSERT_EQ(m_Capture->dynamic.VertexCount(), 24);
    EXPECT_EQ(m_Capture->dynamic.indices.size(), 108u);
    const StridedData source = cube->GetVertexBegin();
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 8; ++v)
        {
            const Vector3f local = *reinterpret_cast<const Vector3f*>(source.At(uint32_t(v)));
            EXPECT_EQ(m_Capture->dynamic.Position(c * 8 + v), local + Vector3f(float(2 * c - 2), 0, 0)) << c << " " << v;
        }
    // The third cube's indices point at its own vertices.
    EXPECT_EQ(m_Capture->dynamic.indices[72], 16 + 0);
    // The positions are already in world space, so a cube's own matrix here would move them a
    // second time.
    EXPECT_EQ(Count(log, "SetWorldMatrix 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"), 1u);
}

TEST_F(BatchingTest, RenderersOfOneCombinedMeshDrawAsOneIndexBatch)
{
    // Three cubes combined by hand: sub-mesh k is cube k at x = 2k - 2.
    Mesh* combined = CreateMeshFromCode();
    Mesh* cube = NewCube();
    std::vector<Vector3f> positions, normals;
    // Views into the cube's own vertex data, so the cube has to stay unchanged while the loop
    // reads them.
    const StridedData p = cube->GetVertexBegin(), n = cube->GetNormalBegin();
    for (int c = 0; c < 3; ++c)
        for (uint32_t v = 0; v < 8; ++v)
        {
            positions.push_back(*reinterpret_cast<const Vector3f*>(p.At(v)) + Vector3f(float(2 * c - 2), 0, 0));
            normals.push_back(*reinterpret_cast<const Vector3f*>(n.At(v)));
        }
    combined->SetVertices(positions.data(), positions.size());
    combined->SetNormals(normals.data(), normals.size());
    // The sub-meshes have to exist before indices are given to numbers 1 and 2.
    combined->SetSubMeshCount(3);
    std::vector<uint32_t> triangles;
    cube->GetTriangles(triangles, 0);
    for (unsigned c = 0; c < 3; ++c)
    {
        // Shifts a fresh copy for each cube; shifting the original would add the offsets up. The
        // cube's first triangle 0, 2, 1 becomes 16, 18, 17 for c = 2.
        std::vector<uint32_t> shifted = triangles;
        for (uint32_t& index : shifted)
            index += 8 * c;
        combined->SetIndices32(shifted.data(), unsigned(shifted.size()), c, kTopologyTriangles);
    }
    // The objects stand at x = -2, 0 and 2 although the combined vertices already include those
    // offsets. This makes a transform applied by mistake visible.
    ThreeCubes(combined);
    // Giving a renderer a subset index is what puts it in a static batch; renderer i takes
    // sub-mesh i in its only material slot.
    for (int i = 0; i < 3; ++i)
        cubes[i]->SetSubsetIndex(0, i);
    EXPECT_NE(cubes[0]->GetStaticBatchIndex(), 0);
    // The index is the same for renderers of one combined mesh, and 0 means no static batch.
    EXPECT_EQ(cubes[0]->GetStaticBatchIndex(), cubes[2]->GetStaticBatchIndex());
    // Static-batched renderers draw with the identity transform.
    EXPECT_EQ(cubes[2]->GetTransformInfo().worldMatrix.GetPosition(), Vector3f::zero);
    // The centre is that of sub-mesh 2 as stored. With the object's position added it would be at
    // x = 4.
    EXPECT_EQ(cubes[2]->GetTransformInfo().worldAABB.GetCenter(), Vector3f(2, 0, 0));

    // The records name the sub-meshes themselves, matching the subset indices set above.
    int subsets[3] = {0, 1, 2};
    Draw(subsets);
    const std::vector<std::string> log = m_Capture->GetLog();
    EXPECT_EQ(Count(log, "BeginIndexBatch"), 1u);
    EXPECT_EQ(Count(log, "DrawVBO"), 0u);
    EXPECT_EQ(Count(log, "DrawCustomIndexed"), 1u);
    // One draw covers the three sub-meshes: 108 indices over vertices 0 to 24, with no dynamic
    // batching switched on.
    EXPECT_EQ(Count(log, "count=108 topology=0 range=0-24 vertices=24"), 1u);
}

TEST_F(BatchingTest, SubMeshesOverTheLimitsDrawAlone)
{
    SetBuildSettingsInterface(&m_Batching);
    struct Case
    {
        int vertices;
        bool colorsAndUVs; // four channels read
        // Two things are limited. 301 vertices with two channels are refused though that is only
        // 602 values, so the vertex count counts by itself. With four channels 300 vertices make
        // 1200 values and draw alone, while 225 make 900 and still batch.
        int expectedDraws;
    } cases[] = {{300, false, 0}, {301, false, 3}, {300, true, 3}, {225, true, 0}};
    for (const Case& c : cases)
    {
        Mesh* mesh = NewStrip(c.vertices);
        VertexChannelBindings bindings = PositionAndNormal();
        if (c.colorsAndUVs)
        {
            // The extra channels need both the data in the mesh and the binding, so that the
            // shader side really reads four.
            std::vector<ColorRGBA32> colors(size_t(c.vertices), ColorRGBA32(1, 2, 3, 4));
            std::vector<Vector2f> uvs(size_t(c.vertices), Vector2f(0.5f, 0.5f));
            mesh->SetColors32(colors.data(), colors.size());
            mesh->SetUv(0, uvs.data(), uvs.size());
            bindings.Bind(kShaderChannelColor, kVertexCompColor);
            bindings.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        }
        ThreeCubes(mesh);
        BatchInstance records[3] = {Record(*cubes[0]), Record(*cubes[1]), Record(*cubes[2])};
        m_Capture->ClearLog();
        // The draw counter runs on through all cases, so each one is judged by its difference.
        const int batchesBefore = m_Capture->dynamic.draws;
        MeshRenderer::RenderMultiple(records, 3, bindings);
        EXPECT_EQ(int(Count(m_Capture->GetLog(), "DrawVBO")), c.expectedDraws) << c.vertices;
        // Either the three renderers draw singly and the chunk is never drawn, or one chunk
        // replaces all three draws.
        EXPECT_EQ(m_Capture->dynamic.draws - batchesBefore, c.expectedDraws ? 0 : 1) << c.vertices;
    }
}

TEST_F(BatchingTest, AUniformlyScaledDynamicBatchNormalisesItsNormals)
{
    SetBuildSettingsInterface(&m_Batching);
    ThreeCubes(NewCube());
    // Scaled after creation, and before Draw builds the records, so they carry the scaled matrices
    // and the uniform scale type.
    for (MeshRenderer* cube : cubes)
        cube->GetGameObject().QueryTransform()->SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(cubes[0]->GetTransformInfo().transformType, int(kUniformScaleTransform));
    Draw();
    const std::vector<std::string> log = m_Capture->GetLog();
    EXPECT_EQ(m_Capture->dynamic.draws, 1);
    // Transform type 2 (normalise) in place of 1 (rescale).
    EXPECT_EQ(Count(log, "SetNormalizationAndFlip 2 0"), 1u);
    EXPECT_EQ(Count(log, "SetNormalizationAndFlip 1 0"), 0u);
    // The vertices carry the scale.
    EXPECT_EQ(m_Capture->dynamic.Position(7), Vector3f(-1, 1, 1));
}

// --- One renderer ----------------------------------------------------------------------------------

TEST_F(RendererTest, TheFilterGivesItsMeshToTheRendererAddedAfterIt)
{
    Mesh* cube = NewCube();
    MeshRenderer& renderer = NewMeshObject("R", cube);
    EXPECT_EQ(renderer.GetCachedMesh(), cube);
    EXPECT_EQ(renderer.GetSharedMeshPPtr(), PPtr<Mesh>(cube));
    // One user, although the filter and the renderer both refer to the mesh.
    EXPECT_EQ(cube->GetObjectUserCount(), 1u);
    EXPECT_EQ(renderer.GetMeshID(), int(cube->GetInternalMeshID()));
    EXPECT_EQ(renderer.GetStaticBatchIndex(), 0);

    // Another mesh: the renderer follows and leaves its static batch.
    renderer.SetSubsetIndex(0, 0);
    Mesh* other = NewCube();
    static_cast<MeshFilter*>(renderer.GetGameObject().QueryComponentByClassID(int(ClassID::MeshFilter)))
        ->SetSharedMesh(PPtr<Mesh>(other));
    EXPECT_EQ(renderer.GetCachedMesh(), other);
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
    // The renderer has to sign off from the old mesh as well as sign on to the new one; otherwise
    // the old mesh would keep a user it no longer has.
    EXPECT_EQ(cube->GetObjectUserCount(), 0u);

    // A deleted mesh is forgotten.
    Object::DestroyByInstanceID(other->GetInstanceID());
    // The renderer's cached pointer is cleared when the mesh is destroyed, so it does not dangle.
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), nullptr);
}

TEST_F(RendererTest, ScaledCopiesAreRebuiltOnlyForRealScaleChanges)
{
    Mesh* cube = NewCube();
    MeshRenderer& renderer = NewMeshObject("R", cube);
    Transform& transform = *renderer.GetGameObject().QueryTransform();
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), cube);

    // A scale that differs between axes makes the renderer draw a copy with the scale worked into
    // its vertices.
    transform.SetLocalScale(Vector3f(1, 2, 1));
    Mesh* scaled = renderer.GetMeshUsedForRendering();
    ASSERT_NE(scaled, cube);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->GetHideFlags(), 13);
    // Vertex 2 of the cube has y = 0.5, so the result is half the y scale in the copy: 1.0 for 2,
    // 1.05 for 2.1.
    const auto TopY = [](Mesh* mesh) { return reinterpret_cast<const Vector3f*>(mesh->GetVertexBegin().At(2))->y; };
    EXPECT_EQ(TopY(scaled), 1.0f);
    // The renderer's matrix has no scale; its world bounds do.
    EXPECT_EQ(renderer.GetTransformInfo().worldMatrix.GetAxisY(), Vector3f(0, 1, 0));
    EXPECT_EQ(renderer.GetTransformInfo().worldAABB.GetExtent(), Vector3f(0.5f, 1.0f, 0.5f));
    EXPECT_EQ(renderer.GetTransformInfo().localAABB.GetExtent(), Vector3f(0.5f, 1.0f, 0.5f));

    // A change this small keeps the copy as it is. A rebuild would give a y slightly above 1,
    // which the exact comparison would catch.
    transform.SetLocalScale(Vector3f(1, 2.000001f, 1));
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), scaled);
    EXPECT_EQ(TopY(scaled), 1.0f);
    transform.SetLocalScale(Vector3f(1, 2.1f, 1));
    // A real change refills the vertices of the same copy, so the pointer stays valid.
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), scaled);
    EXPECT_FLOAT_EQ(TopY(scaled), 1.05f);

    // A uniform scale needs no copy.
    transform.SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_EQ(renderer.GetMeshUsedForRendering(), cube);
    // The copy is dropped, not merely left unused, once the scale is uniform.
    EXPECT_EQ(renderer.GetScaledMeshForTests(), nullptr);
}

// The hidden copy is an object of its own: whatever destroys it first (an
// unload of unused assets, a teardown destroying every object) leaves the
// renderer to build a new one, and its own destruction touches nothing freed.
TEST_F(RendererTest, AScaledCopyDestroyedElsewhereIsNotTouchedAgain)
{
    Mesh* cube = NewCube();
    MeshRenderer& renderer = NewMeshObject("R", cube);
    renderer.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(1, 2, 1));
    Mesh* scaled = renderer.GetMeshUsedForRendering();
    ASSERT_NE(scaled, cube);
    ASSERT_NE(scaled, nullptr);
    // Taken while the object is alive; after the destruction the pointer may not be read, but the
    // ID can still be looked up.
    const int scaledID = scaled->GetInstanceID();
    Object::DestroyByInstanceID(scaledID);
    EXPECT_EQ(Object::FindByInstanceID(scaledID), nullptr);
    EXPECT_EQ(renderer.GetScaledMeshForTests(), nullptr);

    renderer.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(1, 3, 1));
    Mesh* rebuilt = renderer.GetMeshUsedForRendering();
    ASSERT_NE(rebuilt, nullptr);
    // Compared with the cube and not with the first copy, whose address may be reused for the new
    // object.
    EXPECT_NE(rebuilt, cube);
    EXPECT_EQ(rebuilt->GetHideFlags(), 13);
    // The copy goes before its renderer, so the renderer's own destruction in the next line meets
    // a copy that is already gone.
    Object::DestroyByInstanceID(rebuilt->GetInstanceID());
    DestroyGameObjectHierarchy(renderer.GetGameObject());
}

TEST_F(RendererTest, SubsetIndicesAreClampedToTheSubMeshes)
{
    Mesh* mesh = NewStrip(9);
    mesh->SetSubMeshCount(3);
    // Sub-mesh 0 keeps all 9 indices. At 2 bytes each, sub-mesh 1 starts at byte 18 and sub-mesh
    // 2, three indices later, at byte 24.
    const uint32_t second[3] = {3, 4, 5}, third[3] = {6, 7, 8};
    mesh->SetIndices32(second, 3, 1, kTopologyTriangles);
    mesh->SetIndices32(third, 3, 2, kTopologyTriangles);
    MeshRenderer& renderer = NewMeshObject("R", mesh);
    const VertexChannelBindings bindings = PositionAndNormal();

    struct Case
    {
        int subset;
        const char* draws;
    } cases[] = {
        // Sub-mesh 0 holds the strip's three triangles; 1 and 2 follow it.
        {1, "first=18 count=3 topology=0 vertices=3+3"},
        {7, "first=24 count=3 topology=0 vertices=6+3"},
        // A stored subset index above 2^31 reads as negative: the first sub-mesh.
        {int(0x80000005u), "first=0 count=9 topology=0 vertices=0+9"},
        {-1, "first=0 count=9 topology=0 vertices=0+9"},
    };
    // An index past the end, such as 7, draws the last sub-mesh, and a negative one draws the
    // first; neither is skipped.
    for (const Case& c : cases)
    {
        m_Device->ClearLog();
        renderer.Render(c.subset, bindings);
        EXPECT_EQ(Count(m_Device->GetLog(), c.draws), 1u) << c.subset;
    }

    // The local bounds of a static-batched renderer come from its sub-meshes.
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(0, 1);
    renderer.SetSubsetIndex(1, int(0x80000005u));
    AABB expected;
    MinMaxBounds bounds;
    bounds.EncapsulateAABB(mesh->GetSubMesh(1).localAABB);
    // The stored index of slot 1 is negative as an int and clamps to sub-mesh 0, so the expected
    // box joins sub-meshes 1 and 0.
    bounds.EncapsulateAABB(mesh->GetSubMesh(0).localAABB);
    expected.SetFromMinMax(bounds);
    EXPECT_EQ(renderer.GetTransformInfo().localAABB.GetCenter(), expected.GetCenter());
    EXPECT_EQ(renderer.GetTransformInfo().localAABB.GetExtent(), expected.GetExtent());
}

TEST_F(RendererTest, GameObjectLocalBounds)
{
    Mesh* cube = NewCube();
    Kavio::GameObject& onlyFilter = NewObject("F");
    // The scale of 3 must not show in the result, which is in the object's own space.
    onlyFilter.QueryTransform()->SetLocalScale(Vector3f(3, 3, 3));
    static_cast<MeshFilter*>(AddComponent(onlyFilter, int(ClassID::MeshFilter)))->SetSharedMesh(PPtr<Mesh>(cube));
    AABB bounds;
    EXPECT_TRUE(GetGameObjectLocalAABB(onlyFilter, bounds));
    EXPECT_EQ(bounds.GetExtent(), Vector3f(0.5f, 0.5f, 0.5f));

    MeshRenderer& renderer = NewMeshObject("R", cube, Vector3f(5, 0, 0));
    renderer.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_TRUE(GetGameObjectLocalAABB(renderer.GetGameObject(), bounds));
    EXPECT_EQ(bounds.GetCenter(), Vector3f::zero);
    // Neither the position nor the y scale of 2 enters the box. It comes from the unscaled mesh,
    // unlike the renderer's localAABB, which follows the scaled copy.
    EXPECT_EQ(bounds.GetExtent(), Vector3f(0.5f, 0.5f, 0.5f));

    EXPECT_FALSE(GetGameObjectLocalAABB(NewObject("Empty"), bounds));
    // On failure the box is reset to zero, so the values of the previous call do not survive in
    // it.
    EXPECT_EQ(bounds.GetExtent(), Vector3f::zero);
}

} // namespace mesh_renderer_tests
