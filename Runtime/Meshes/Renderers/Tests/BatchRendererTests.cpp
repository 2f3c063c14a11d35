// The batch renderer's collection and flushes, DrawMeshNow, the procedural
// draws' checks and SmoothStep, on the logging device.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/BuildSettingsInterface.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Meshes/Renderers/Tests/RendererTestFixture.h"

using namespace renderertest;

namespace
{
// Counts log lines, not occurrences: a line that holds the text twice adds one. The match is a
// plain substring, so a short text such as "DrawVBO" also counts lines where it is part of
// something longer.
size_t Count(const std::vector<std::string>& log, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : log)
        n += line.find(text) != std::string::npos;
    return n;
}

class DynamicBatchingOn : public BuildSettingsInterface
{
public:
    bool GetEnableDynamicBatching() const override { return true; }
};

// An intermediate-kind renderer that records its draws.
class CountingRenderer : public BaseRenderer
{
public:
    // Passing the skinned mesh type is what sets this renderer apart from the cubes, so adding it
    // to a batch of mesh renderers breaks the batch.
    CountingRenderer() : BaseRenderer(kRendererSkinnedMesh) {}
    void Render(int subset, const VertexChannelBindings&) override { draws.push_back(subset); }
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    std::vector<int> draws;
};

class CurrentCamera : public CameraRegistryInterface
{
public:
    Object* GetCurrentCamera() override { return camera; }
    Object* camera = nullptr;
};
} // namespace

TEST_F(RendererTest, CollectedDrawsFlushThroughTheBatchDraw)
{
    DynamicBatchingOn batching;
    // The registered object is a local, so the last line of the test clears the registration
    // before it goes out of scope. The checks in between are EXPECTs, which carry on after a
    // failure and so cannot skip that reset.
    SetBuildSettingsInterface(&batching);
    Mesh* cube = NewCube();
    MeshRenderer* cubes[3];
    // The cubes stand at x = 0, 1 and 2, so a world matrix in the log tells which one was drawn.
    for (int i = 0; i < 3; ++i)
        cubes[i] = &NewMeshObject("Cube", cube, Vector3f(float(i), 0, 0));
    VertexChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelNormal, kVertexCompNormal);

    BatchRenderer batch;
    // Subset, bindings and the last argument are the same for all three; only the matrices differ,
    // which leaves nothing to split the batch.
    for (MeshRenderer* r : cubes)
        batch.Add(*r, 0, &bindings, r->GetTransformInfo().worldMatrix, 0);
    EXPECT_EQ(batch.GetRecordCount(), 3u);
    m_Device->ClearLog();
    // A draw of another type flushes the three as one batch and is drawn at once.
    CountingRenderer skinned;
    batch.Add(skinned, 4, &bindings, Matrix4x4f::identity, 0);
    EXPECT_EQ(batch.GetRecordCount(), 0u);
    EXPECT_EQ(skinned.draws, (std::vector<int> {4}));
    // One chunk for three cubes shows they were merged. "DrawVBO" is not a substring of the
    // chunk's line, so the zero below means that none of them was drawn separately.
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO DrawChunk"), 1u);
    EXPECT_EQ(Count(m_Device->GetLog(), "DrawVBO"), 0u);

    // One collected draw goes through its renderer's Render.
    batch.Add(*cubes[1], 0, &bindings, cubes[1]->GetTransformInfo().worldMatrix, 0);
    // Cleared between Add and Flush: had Add drawn at once, the draw would be wiped here and the
    // count below would be 0.
    m_Device->ClearLog();
    batch.Flush();
    EXPECT_EQ(Count(m_Device->GetLog(), "DrawVBO"), 1u);
    // The matrix is logged column by column, so the translation is in the last four numbers: 1 0 0
    // 1 is x = 1, the place of cubes[1].
    EXPECT_EQ(Count(m_Device->GetLog(), "SetWorldMatrix 1 0 0 0 0 1 0 0 0 0 1 0 1 0 0 1"), 1u);

    // Bindings without the position channel draw even mesh renderers at once.
    VertexChannelBindings normalsOnly;
    normalsOnly.Bind(kShaderChannelNormal, kVertexCompNormal);
    m_Device->ClearLog();
    batch.Add(*cubes[0], 0, &normalsOnly, cubes[0]->GetTransformInfo().worldMatrix, 0);
    EXPECT_EQ(batch.GetRecordCount(), 0u);
    EXPECT_EQ(Count(m_Device->GetLog(), "DrawVBO"), 1u);
    SetBuildSettingsInterface(nullptr);
}

TEST_F(RendererTest, DrawMeshNowRestoresTheMatrices)
{
    Mesh* mesh = CreateMeshFromCode();
    Mesh* cube = NewCube();
    std::vector<Vector3f> positions(24);
    const StridedData p = cube->GetVertexBegin();
    // The cube has 8 vertices, so i % 8 repeats its corners three times to fill the 24.
    for (uint32_t i = 0; i < 24; ++i)
        positions[i] = *reinterpret_cast<const Vector3f*>(p.At(i % 8));
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetSubMeshCount(3);
    std::vector<uint32_t> triangles;
    cube->GetTriangles(triangles, 0);
    for (unsigned s = 0; s < 3; ++s)
        mesh->SetIndices32(triangles.data(), unsigned(triangles.size()), s, kTopologyTriangles);

    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    CurrentCamera registry;
    registry.camera = &camera;
    SetCameraRegistryInterface(&registry);
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world, view;
    // Both matrices differ from the identity and from the camera's view, so a matrix left behind
    // by a draw shows up in the final loop.
    world.SetTranslate(Vector3f(7, 0, 0));
    view.SetTranslate(Vector3f(0, 3, 0));
    // The view first: setting it resets the world matrix.
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    VertexChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);

    m_Device->ClearLog();
    // Sub-mesh -1 draws all three sub-meshes, under a view matrix that is set once. The camera at
    // z = -10 gives view z = -z - 10, hence the -1 and the -10 in the logged matrix.
    DrawMeshNowMatrix(bindings, *mesh, Matrix4x4f::identity, -1);
    EXPECT_EQ(Count(m_Device->GetLog(), "DrawVBO"), 3u);
    EXPECT_EQ(Count(m_Device->GetLog(), "SetViewMatrix 1 0 0 0 0 1 0 0 0 0 -1 0 0 0 -10 1"), 1u);
    m_Device->ClearLog();
    DrawMeshNowPositionRotation(bindings, *mesh, Vector3f::zero, Quaternionf::identity(), 5);
    EXPECT_EQ(Count(m_Device->GetLog(), "DrawVBO"), 1u);
    // Index 5 lands on the last of the three sub-meshes. Two sub-meshes of 36 indices at 2 bytes
    // each come before it: 2 x 36 x 2 = 144, so first is a byte offset.
    EXPECT_EQ(Count(m_Device->GetLog(), "first=144 count=36"), 1u);
    // Checked once after both draws: had the first left the camera's view behind, the second would
    // have restored that one, and the loop would still see it.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(device.GetWorldMatrix()[i], world.m_Data[i]);
        EXPECT_EQ(device.GetViewMatrix()[i], view.m_Data[i]);
    }
    SetCameraRegistryInterface(nullptr);
}

TEST_F(RendererTest, ProceduralDrawsNeedTheirCapabilities)
{
    gGraphicsCaps.hasInstancing = false;
    gGraphicsCaps.hasComputeShaders = false;
    m_Device->ClearLog();
    DrawProcedural(kTopologyTriangles, 3, 1);
    // The single instance above needs no instancing and logs nothing; this call with two is
    // refused, which gives one message for the pair.
    DrawProcedural(kTopologyTriangles, 3, 2);
    EXPECT_EQ(Logged("Can't do instanced Graphics.DrawProcedural"), 1u);
    DrawProceduralIndirect(kTopologyTriangles, true, 4, 0);
    EXPECT_EQ(Logged("Can't do indirect Graphics.DrawProcedural"), 1u);
    // With both capabilities on, the next call gets past the capability check and is refused for
    // its buffer instead.
    gGraphicsCaps.hasInstancing = true;
    gGraphicsCaps.hasComputeShaders = true;
    DrawProceduralIndirect(kTopologyTriangles, false, 0, 0);
    EXPECT_EQ(Logged("Graphics.DrawProcedural with invalid buffer"), 1u);
}

TEST(SmoothStep, HermiteBetweenTheEnds)
{
    EXPECT_EQ(SmoothStep(0, 10, 0.5f), 5.0f);
    // 3t² - 2t³ at t = 0.25 is 0.1875 - 0.03125 = 0.15625, times 10 is 1.5625. The values are
    // exact in binary, so EXPECT_EQ is enough.
    EXPECT_EQ(SmoothStep(0, 10, 0.25f), 1.5625f);
    // t is held to 0..1. Without that the cubic would give 50 for t = -1 and -40 for t = 2.
    EXPECT_EQ(SmoothStep(0, 10, -1.0f), 0.0f);
    EXPECT_EQ(SmoothStep(0, 10, 2.0f), 10.0f);
}
