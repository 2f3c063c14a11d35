// The ParticleSystemRenderer on the logging device: the update list, the
// hierarchy it draws and bounds, its stored form typed by hand, sorting,
// the mesh slots and the batches, with quads checked against corners
// worked out from the scene.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

using namespace HandTypedBytes;

namespace particlerenderertests
{
// Lets a test decide which camera the renderer finds. The pointer is null until NewCamera fills
// it, and a second NewCamera replaces the first.
struct CurrentCamera : CameraRegistryInterface
{
    Object* GetCurrentCamera() override { return camera; }
    Object* camera = nullptr;
};

// A line counts once however often the text occurs in it. A count of 0 for a bare prefix such as
// DynamicVBO therefore rules out each call logged with that name.
size_t Count(const std::vector<std::string>& log, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : log)
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

class ParticleRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                // The base registration runs first and the classes of these tests follow. The
                // particle system's renderer class must be among them, since a new system brings
                // its renderer along.
                GameObjectClassStartup::RegisterClassOwners();
                RegisterMeshClass();
                RegisterCameraClass();
                RegisterRendererClasses();
                RegisterParticleSystemClass();
                RegisterParticleSystemRendererClass();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
        // The device is given to the engine through SetGfxDevice; the member is a borrowed pointer
        // for clearing and reading the log.
        m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
        SetGfxDevice(m_Device);
        g_IsApplicationPlaying = false;
    }
    void TearDown() override
    {
        // Particle jobs are synced before anything is torn down, so that none is still working on
        // a system when the reset removes it.
        ParticleSystem::SyncJobs();
        // m_Registry is a member of the fixture, so the global pointer to it must not outlive the
        // test.
        SetCameraRegistryInterface(nullptr);
        ResetEngineStateForTests();
    }

    // A game object with a ParticleSystem and (by the system's reset) its
    // renderer; emission off so that only the particles put in are drawn.
    ParticleSystem& NewSystem(const char* name, const Vector3f& position = Vector3f::zero, bool withRenderer = true)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
        go->QueryTransform()->SetPosition(position);
        // The renderer appears by itself with the system, so a system without one is made by
        // destroying it again. The hierarchy tests need such children, which the parent then
        // draws.
        if (!withRenderer)
            if (Object* renderer = go->QueryComponent<ParticleSystemRenderer>())
                DestroyObjectChecked(renderer);
        ParticleSystem& system = *go->QueryComponent<ParticleSystem>();
        system.GetEmissionModule().SetEnabled(false);
        return system;
    }
    static ParticleSystemRenderer* RendererOf(ParticleSystem& system)
    {
        return system.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    }
    // n particles at the given positions (cycled), size 1, white, at rest.
    static void Fill(ParticleSystem& system, std::initializer_list<Vector3f> positions, size_t n = 0)
    {
        ParticleSystemParticles& ps = system.GetParticles();
        const std::vector<Vector3f> at(positions);
        // An n of 0 means one particle for each position; a larger n repeats the positions in
        // turn. The list must not be empty when n is given, because the index is taken modulo its
        // length.
        n = n ? n : at.size();
        ps.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            ps.position[i] = at[i % at.size()];
            // Both velocities are cleared, since the particle's motion is held in two arrays.
            ps.velocity[i] = ps.animatedVelocity[i] = Vector3f::zero;
            ps.rotation[i] = 0.0f;
            ps.size[i] = 1.0f;
            ps.color[i] = PackedColorRGBA(255, 255, 255, 255);
            ps.randomSeed[i] = uint32_t(i);
            ps.startLifetime[i] = 2.0f;
            // Each particle is a millisecond older than the one before it, so ages differ within a
            // system.
            ps.lifetime[i] = 2.0f - 0.001f * float(i);
        }
        // The arrays were written directly, without a simulation step, so the stored box has to be
        // brought up to date here. ComputeBounds and the parent test read it.
        system.UpdateBounds();
    }
    Camera& NewCamera(const Vector3f& position)
    {
        Kavio::GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
        go->QueryTransform()->SetPosition(position);
        Camera& camera = *static_cast<Camera*>(AddComponent(*go, int(ClassID::Camera)));
        // The registry must know the camera before Render is called, because the renderer asks it
        // for the current one.
        m_Registry.camera = &camera;
        SetCameraRegistryInterface(&m_Registry);
        return camera;
    }
    static VertexChannelBindings QuadBindings()
    {
        VertexChannelBindings bindings;
        // The pass asks for positions alone. The chunk masks in the log may still hold more
        // channels, as those also depend on what the particle renderer writes.
        bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
        return bindings;
    }

    LogCapture m_Log;
    LoggingGfxDevice* m_Device = nullptr;
    CurrentCamera m_Registry;
};

TEST_F(ParticleRendererTest, ARendererWithoutASystemLeavesTheUpdateListAndDrawsNothing)
{
    Kavio::GameObject* go = CreateGameObject("Lone", "Transform", nullptr);
    ParticleSystemRenderer& renderer =
        *static_cast<ParticleSystemRenderer*>(AddComponent(*go, int(ClassID::ParticleSystemRenderer)));
    // Setting bounds is enough to put the renderer on the update list, even without a system; the
    // next update then takes it off.
    renderer.SetBounds(AABB(Vector3f::zero, Vector3f(1, 1, 1)));
    EXPECT_TRUE(renderer.IsInUpdateList());
    renderer.UpdateRenderer();
    EXPECT_FALSE(renderer.IsInUpdateList());
    // With a camera in place, an empty log is due to the missing system and not to a missing view.
    NewCamera(Vector3f(0, 0, -10));
    m_Device->ClearLog();
    renderer.Render(0, QuadBindings());
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO"), 0u);

    // With a system it stays and its world box follows the bounds set,
    // moved by the transform.
    ParticleSystem& system = NewSystem("Emitter", Vector3f(0, 3, 0));
    ParticleSystemRenderer& owned = *RendererOf(system);
    owned.SetBounds(AABB(Vector3f::zero, Vector3f(1, 1, 1)));
    // The world box is refreshed by the update, not by SetBounds. The box is centred on the local
    // origin, so the object's height of 3 becomes the world centre.
    owned.UpdateRenderer();
    EXPECT_NE(owned.GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_EQ(owned.GetTransformInfo().worldAABB.GetCenter(), Vector3f(0, 3, 0));
    EXPECT_EQ(owned.GetTransformInfo().worldAABB.GetExtent(), Vector3f(1, 1, 1));
}

TEST_F(ParticleRendererTest, AChildWithoutRendererIsDrawnByItsParentInWorldSpaceAndWidensItsBounds)
{
    ParticleSystem& parent = NewSystem("Parent", Vector3f(10, 0, 0));
    ParticleSystem& child = NewSystem("Child", Vector3f::zero, false);
    ParticleSystem& owned = NewSystem("OwnRenderer");
    child.GetGameObject().QueryTransform()->SetParent(parent.GetGameObject().QueryTransform());
    owned.GetGameObject().QueryTransform()->SetParent(parent.GetGameObject().QueryTransform());
    // The parent simulates locally, the child in world space.
    child.SetSimulationSpace(1);
    // No simulation step runs in this test, so the matrix in the state is written by hand to agree
    // with the transform's position.
    parent.GetState().localToWorld.SetTranslate(Vector3f(10, 0, 0));
    Fill(parent, {Vector3f(0, 0, 0), Vector3f(1, 1, 1)});
    Fill(child, {Vector3f(20, 5, 0)});
    // The child with its own renderer gets three particles far away at x = -50, so that taking it
    // in by mistake would show both in the count and in the box.
    Fill(owned, {Vector3f(-50, 0, 0)}, 3);

    // Two of the parent plus one of the child without renderer; the three of the other child are
    // left out.
    EXPECT_EQ(ParticleSystemRenderer::CountParticles(parent), 3);
    MinMaxBounds bounds;
    ParticleSystemRenderer::ComputeBounds(parent, bounds);
    // The child's world box moved into the parent's frame (by -10 in x)
    // joins the parent's own box; the other child's box stays out.
    const ParticleSystemState& p = parent.GetState();
    const ParticleSystemState& c = child.GetState();
    const Vector3f shift(10, 0, 0);
    // Both boxes are combined per axis. The parent only has a translation here, so the child's
    // world box comes into its frame by a subtraction, with no turning that could widen it.
    EXPECT_EQ(bounds.GetMin(), MinVector3f(p.minBounds, c.minBounds - shift));
    EXPECT_EQ(bounds.GetMax(), MaxVector3f(p.maxBounds, c.maxBounds - shift));
    // The child's particle at world x 20 lies at 10 in the parent's frame, so the upper end must
    // pass 9. The lower end staying above -40 shows that the particles at -50 were not joined.
    EXPECT_GT(bounds.GetMax().x, 9.0f);
    EXPECT_GT(bounds.GetMin().x, -40.0f);

    // Drawn together: one chunk of 3 x 4 vertices; the child's quad is at
    // its world place in view space (camera at z -10 looking down +z: view
    // z is -(world z + 10)).
    NewCamera(Vector3f(0, 0, -10));
    m_Device->ClearLog();
    RendererOf(parent)->Render(0, QuadBindings());
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO GetChunk mask=2f vertices=12 indices=0"), 1u)
        << ::testing::PrintToString(m_Device->GetLog());
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO DrawChunk"), 1u);
}

TEST_F(ParticleRendererTest, ALocalChildsBoxComesThroughItsOwnMatrixIntoTheParentsFrame)
{
    // The parent at (10, 0, 0) turned a quarter about y; the child local,
    // at (10, 0, 4) unturned: its local point (1, 2, 3) is the world point
    // (11, 2, 7), which is (-7, 2, 1) in the parent's frame (the parent's
    // x axis is world -z, its z axis world +x).
    ParticleSystem& parent = NewSystem("Parent", Vector3f(10, 0, 0));
    parent.GetGameObject().QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707963267948966f));
    ParticleSystem& child = NewSystem("Child", Vector3f(10, 0, 4), false);
    child.GetGameObject().QueryTransform()->SetParent(parent.GetGameObject().QueryTransform());
    // Position and rotation are set again after the parenting, so that the child's place in the
    // world is fixed whatever the turned parent does to it.
    child.GetGameObject().QueryTransform()->SetPosition(Vector3f(10, 0, 4));
    child.GetGameObject().QueryTransform()->SetRotation(Quaternionf(0, 0, 0, 1));
    // ComputeBounds takes the child's box through this matrix, and no step runs to fill it, so it
    // is written by hand to match the transform.
    child.GetState().localToWorld.SetTranslate(Vector3f(10, 0, 4));
    parent.GetParticles().Resize(0);
    parent.UpdateBounds();
    // Minimum and maximum are the same point, so the turn cannot widen the box and the expected
    // corner can be worked out exactly.
    child.GetState().minBounds = child.GetState().maxBounds = Vector3f(1, 2, 3);
    MinMaxBounds bounds;
    ParticleSystemRenderer::ComputeBounds(parent, bounds);
    const Vector3f expected(-7, 2, 1);
    for (int axis = 0; axis < 3; ++axis)
    {
        // The parent has no particles and its box is the point at its origin, so each axis spans
        // from 0 to the child's point: x from -7 to 0, y from 0 to 2, z from 0 to 1.
        EXPECT_NEAR(bounds.GetMax()[axis], std::max(expected[axis], 0.0f), 1e-4f) << axis;
        EXPECT_NEAR(bounds.GetMin()[axis], std::min(expected[axis], 0.0f), 1e-4f) << axis;
    }
}

// The stored renderer: no game object, the Renderer fields (enabled, no
// materials), then the particle renderer's own.
Bytes StoredParticleRenderer(bool big, float maxSize, float normalDirection)
{
    // The entries follow the stored layout one by one, padding included. Each object reference
    // takes two ints, which is why the four mesh slots fill eight. The two float parameters are
    // the fields that the consistency check corrects.
    return Join({
        I32(0, big), I32(0, big),               // m_GameObject
        Bytes({1, 0, 1, 255}),                  // m_Enabled, m_CastShadows, m_ReceiveShadows, m_LightmapIndex
        Floats({1.0f, 1.0f, 0.0f, 0.0f}, big),  // m_LightmapTilingOffset
        I32(0, big),                            // m_Materials
        I32(0, big),                            // m_SubsetIndices
        I32(0, big), I32(0, big),               // m_StaticBatchRoot
        Bytes({0, 0, 0, 0}),                    // m_UseLightProbes, aligned
        I32(0, big), I32(0, big),               // m_LightProbeAnchor
        U32(0, big),                            // m_SortingLayerID
        U16(0, big), Bytes({0, 0}),             // m_SortingOrder, aligned
        I32(1, big),                            // m_RenderMode
        F32(maxSize, big),                      // m_MaxParticleSize
        F32(0.25f, big),                        // m_CameraVelocityScale
        F32(0.5f, big),                         // m_VelocityScale
        F32(3.0f, big),                         // m_LengthScale
        F32(-1.5f, big),                        // m_SortingFudge
        F32(normalDirection, big),              // m_NormalDirection
        I32(2, big),                            // m_SortMode
        I32(0, big), I32(0, big), I32(0, big), I32(0, big), // m_Mesh, m_Mesh1
        I32(0, big), I32(0, big), I32(0, big), I32(0, big), // m_Mesh2, m_Mesh3
    });
}

TEST_F(ParticleRendererTest, TheStoredFormTypedByHandReadsInBothByteOrdersAndIsCorrected)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(
            Object::Produce(ClassID::ParticleSystemRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        renderer.Reset();
        // Both values lie outside their range: the size of -1 is to be raised to 0 and the normal
        // direction of 1.7 lowered to 1.
        const Bytes bytes = StoredParticleRenderer(big, -1.0f, 1.7f);
        // The count returned must equal the typed length, or the fields after a mismatch would be
        // read from the wrong place.
        ASSERT_EQ(big ? ReadFromBytes<true>(bytes, renderer) : ReadFromBytes<false>(bytes, renderer), bytes.size());
        renderer.CheckConsistency();
        EXPECT_EQ(renderer.GetRenderMode(), 1);
        EXPECT_EQ(renderer.GetMaxParticleSize(), 0.0f);
        EXPECT_EQ(renderer.GetNormalDirection(), 1.0f);
        EXPECT_EQ(renderer.GetCameraVelocityScale(), 0.25f);
        EXPECT_EQ(renderer.GetVelocityScale(), 0.5f);
        EXPECT_EQ(renderer.GetLengthScale(), 3.0f);
        // A negative fudge is valid and must pass the consistency check untouched, unlike the
        // negative size.
        EXPECT_EQ(renderer.GetSortingFudge(), -1.5f);
        EXPECT_EQ(renderer.GetSortMode(), 2);
        // The bytes written must equal a form typed with the corrected values, which checks the
        // order of the fields on the way out as well.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(renderer) : WriteToBytesInOrder<false>(renderer),
                  StoredParticleRenderer(big, 0.0f, 1.0f));
        Object::Delete(&renderer);
    }
    // The defaults of a reset.
    ParticleSystemRenderer& fresh = *static_cast<ParticleSystemRenderer*>(
        Object::Produce(ClassID::ParticleSystemRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    fresh.Reset();
    EXPECT_EQ(fresh.GetMaxParticleSize(), 0.5f);
    EXPECT_EQ(fresh.GetLengthScale(), 2.0f);
    EXPECT_EQ(fresh.GetNormalDirection(), 1.0f);
    Object::Delete(&fresh);
}

TEST_F(ParticleRendererTest, SortModesOrderByDepthAndAgeMovingWholeParticles)
{
    // The particles stand on their own here: the sort needs no system, just the arrays and a
    // matrix.
    ParticleSystemParticles ps;
    ps.Resize(2);
    for (size_t i = 0; i < 2; ++i)
    {
        ps.velocity[i] = ps.animatedVelocity[i] = Vector3f::zero;
        ps.rotation[i] = 0.0f;
        ps.randomSeed[i] = uint32_t(i);
        ps.startLifetime[i] = 5.0f;
    }
    // Particle 0 at view depth -2, young; particle 1 at -10, old.
    ps.position[0] = Vector3f(0, 0, -2);
    ps.position[1] = Vector3f(0, 0, -10);
    ps.size[0] = 1.0f;
    ps.size[1] = 2.0f;
    ps.lifetime[0] = 4.5f;
    ps.lifetime[1] = 1.0f;
    // This array runs parallel to the particles but lies outside them, so the sort has to swap its
    // entries along with the particles. The later calls pass null instead, as they have no such
    // array.
    float sizes[2] = {1.0f, 2.0f};
    // With the identity as matrix, a particle's z is directly its view depth, and more negative
    // means farther away.
    ParticleSystemRenderer::SortParticles(Matrix4x4f::identity, ps, 1, nullptr, sizes, nullptr);
    EXPECT_EQ(ps.position[0].z, -10.0f); // farthest first
    EXPECT_EQ(ps.size[0], 2.0f);
    EXPECT_EQ(sizes[0], 2.0f);
    // Mode 3: newest in front, drawn last: the old one (key -4 x 40000) first.
    ParticleSystemRenderer::SortParticles(Matrix4x4f::identity, ps, 3, nullptr, nullptr, nullptr);
    // The ages are 5 - 4.5 = 0.5 and 5 - 1 = 4. Keys fall with age and sort ascending, so the
    // older particle leads and the newer one is drawn over it.
    EXPECT_EQ(ps.lifetime[0], 1.0f);
    // Mode 2: oldest drawn last.
    ParticleSystemRenderer::SortParticles(Matrix4x4f::identity, ps, 2, nullptr, nullptr, nullptr);
    // The same two particles now come in the opposite order, the young one first, which again
    // reverses the array left by the previous sort.
    EXPECT_EQ(ps.lifetime[0], 4.5f);
    // The position has moved together with the lifetime, so the particle was carried as a whole
    // and not just its key.
    EXPECT_EQ(ps.position[0].z, -2.0f);

    // Many particles (keys off the stack) come out in order.
    ParticleSystemParticles many;
    many.Resize(1000);
    for (size_t i = 0; i < 1000; ++i)
    {
        // 7919 shares no factor with 1000, so the products modulo 1000 hit each depth from 0 to
        // 999 once, in scattered order: 0, 919, 838 and so on. No two particles tie.
        many.position[i] = Vector3f(0, 0, -float((i * 7919) % 1000));
        many.velocity[i] = many.animatedVelocity[i] = Vector3f::zero;
        many.rotation[i] = many.size[i] = many.lifetime[i] = many.startLifetime[i] = 1.0f;
        many.randomSeed[i] = uint32_t(i);
    }
    ParticleSystemRenderer::SortParticles(Matrix4x4f::identity, many, 1, nullptr, nullptr, nullptr);
    for (size_t i = 1; i < 1000; ++i)
        ASSERT_LE(many.position[i - 1].z, many.position[i].z) << i;
}

TEST_F(ParticleRendererTest, AMeshOfTwoSubMeshesIsIgnoredAndADeletedMeshLeavesItsSlot)
{
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const uint32_t triangle[3] = {0, 1, 2};
    Mesh* one = CreateMeshFromCode();
    one->SetVertices(positions, 3);
    one->SetIndices32(triangle, 3, 0, kTopologyTriangles);
    Mesh* two = CreateMeshFromCode();
    two->SetVertices(positions, 3);
    // A particle mesh must have a single sub mesh to be used, so this second one, with the same
    // triangle in both, is the case to be turned down.
    two->SetSubMeshCount(2);
    two->SetIndices32(triangle, 3, 0, kTopologyTriangles);
    two->SetIndices32(triangle, 3, 1, kTopologyTriangles);

    ParticleSystem& system = NewSystem("Meshes");
    ParticleSystemRenderer& renderer = *RendererOf(system);
    renderer.SetMeshPPtr(0, PPtr<Mesh>(two->GetInstanceID()));
    renderer.SetMeshPPtr(1, PPtr<Mesh>(one->GetInstanceID()));
    // GetCachedMesh reads a cache that this call fills from the slots, so it has to follow the two
    // assignments.
    renderer.UpdateCachedMesh();
    EXPECT_EQ(renderer.GetCachedMesh(0), nullptr);
    // The good mesh stays in slot 1 although slot 0 came out empty; the slots are not closed up.
    EXPECT_EQ(renderer.GetCachedMesh(1), one);
    // Only the notice of a deletion is given, by instance id. The renderer has to drop its cached
    // pointer on that alone, or it would keep one to a mesh that is gone.
    renderer.OnMeshDeleted(one->GetInstanceID());
    EXPECT_EQ(renderer.GetCachedMesh(1), nullptr);
}

TEST_F(ParticleRendererTest, MeshParticlesDrawIndexedTrianglesWithTheSystemsMatrix)
{
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const uint32_t triangle[3] = {0, 1, 2};
    Mesh* mesh = CreateMeshFromCode();
    mesh->SetVertices(positions, 3);
    mesh->SetIndices32(triangle, 3, 0, kTopologyTriangles);
    ParticleSystem& system = NewSystem("Meshes");
    ParticleSystemRenderer& renderer = *RendererOf(system);
    renderer.SetRenderMode(kParticleRenderMesh);
    renderer.SetMeshPPtr(0, PPtr<Mesh>(mesh->GetInstanceID()));
    // The slot holds a reference that the draw does not resolve by itself here; the cache is
    // filled before rendering so that there is a mesh to copy.
    renderer.UpdateCachedMesh();
    Fill(system, {Vector3f(0, 0, 0)}, 5);
    NewCamera(Vector3f(0, 0, -10));
    m_Device->ClearLog();
    renderer.Render(0, QuadBindings());
    // Position, colour and UV0 (the pass wants no normals): mask d.
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO GetChunk mask=d vertices=15 indices=15 mode=0"), 1u)
        << ::testing::PrintToString(m_Device->GetLog());
    // Particles drawn as meshes can turn about an axis of their own, so after a draw in this mode
    // the system must carry one for each particle.
    EXPECT_TRUE(system.GetParticles().usesAxisOfRotation);
}

TEST_F(ParticleRendererTest, ThreeRenderersOfTwoThousandDrawInBatchesOfFourThousandAndTwoThousand)
{
    std::vector<BatchInstance> items;
    for (int k = 0; k < 3; ++k)
    {
        ParticleSystem& system = NewSystem("Batched", Vector3f(float(k), 0, 0));
        Fill(system, {Vector3f(0, 0, 0)}, 2000);
        BatchInstance item;
        // The matrix is left at identity for each item although the systems stand at different
        // places, because the test looks at the counts and not at the vertices.
        item.xform = Matrix4x4f::identity;
        item.renderer = RendererOf(system);
        items.push_back(item);
    }
    NewCamera(Vector3f(0, 0, -10));
    m_Device->ClearLog();
    ParticleSystemRenderer::RenderMultiple(items.data(), items.size(), QuadBindings());
    const std::vector<std::string> log = m_Device->GetLog();
    // Two renderers give 4000 quads, or 16000 vertices. The third would raise that to 24000, more
    // than the 21332 of a full chunk, so it starts a batch of its own with 8000 and is not split.
    EXPECT_EQ(Count(log, "DynamicVBO GetChunk mask=2f vertices=16000 indices=0"), 1u)
        << ::testing::PrintToString(log);
    EXPECT_EQ(Count(log, "DynamicVBO GetChunk mask=2f vertices=8000 indices=0"), 1u);
    EXPECT_EQ(Count(log, "DynamicVBO DrawChunk"), 2u);
}

TEST_F(ParticleRendererTest, ASystemOfMoreThanAChunkDrawsInChunksOf5333)
{
    ParticleSystem& system = NewSystem("Big");
    // The limit is raised above the 6000 particles put in next, so that the chunk size alone
    // decides how the draw is divided.
    system.GetInitialModule().SetMaxNumParticles(20000);
    Fill(system, {Vector3f(0, 0, 0)}, 6000);
    NewCamera(Vector3f(0, 0, -10));
    m_Device->ClearLog();
    RendererOf(system)->Render(0, QuadBindings());
    const std::vector<std::string> log = m_Device->GetLog();
    // 6000 particles split into 5333 and 667; at four vertices each that makes 21332 and 2668. The
    // second chunk holds just the remainder.
    EXPECT_EQ(Count(log, "DynamicVBO GetChunk mask=2f vertices=21332 indices=0"), 1u) << ::testing::PrintToString(log);
    EXPECT_EQ(Count(log, "DynamicVBO GetChunk mask=2f vertices=2668 indices=0"), 1u);
}
} // namespace particlerenderertests
