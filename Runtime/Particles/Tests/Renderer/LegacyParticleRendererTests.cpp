// The older particle renderer on the logging device: its stored form typed
// by hand, the tile table, renderability and bounds from the emitter, and
// draws whose vertices are checked against quads worked out by hand from
// the scene (camera at z -10 looking down +z, so a world point (x, y, z) is
// (x, y, -(z + 10)) in view space).

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Particles/Legacy/LegacyEmitters.h"
#include "Runtime/Particles/Legacy/LegacyParticleGeometry.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace HandTypedBytes;

namespace legacyparticlerenderertests
{
// Stands in for the engine's camera registry. It answers with the camera NewCamera stored last, or
// null before that, and does not own it.
struct CurrentCamera : CameraRegistryInterface
{
    Object* GetCurrentCamera() override { return camera; }
    // A 640 x 480 window.
    void GetWindowRect(float& x, float& y, float& width, float& height) override
    {
        x = y = 0.0f;
        width = 640.0f;
        height = 480.0f;
    }
    Object* camera = nullptr;
};

// Counts lines that contain the text, not occurrences, so a line counts once at most. The tests
// pass fragments of log lines and compare with the exact number of device calls they expect.
size_t Count(const std::vector<std::string>& log, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : log)
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// The checksum the logging device reports for the vertices released.
std::string ReleasedData(const std::vector<LegacyParticleVertex>& vertices)
{
    char text[64];
    // The checksum runs over the raw bytes of the vertices, so the expected corners must match bit
    // for bit: another rounding, a -0 for a 0 or the same corners in another order all change the
    // text.
    snprintf(text, sizeof(text), "data=%08x",
             LoggingChecksum(vertices.data(), vertices.size() * sizeof(LegacyParticleVertex)));
    return text;
}

LegacyParticleVertex Corner(float x, float y, float z, PackedColorRGBA color, float u, float v)
{
    // The normal (0, 0, 1) points back at the viewer, since view space looks down -z.
    return LegacyParticleVertex {Vector3f(x, y, z), Vector3f(0.0f, 0.0f, 1.0f), color, Vector2f(u, v)};
}

// A square billboard of half side h about view point (x, y, z), full texture.
void Billboard(std::vector<LegacyParticleVertex>& out, float x, float y, float z, float h, PackedColorRGBA color,
               Rectf r = Rectf(0.0f, 0.0f, 1.0f, 1.0f))
{
    // The corners go top left, top right, bottom right, bottom left, and v grows upwards, so the
    // top corners take r.y + r.height. The sequence is part of what the checksum compares.
    out.push_back(Corner(x - h, y + h, z, color, r.x, r.y + r.height));
    out.push_back(Corner(x + h, y + h, z, color, r.x + r.width, r.y + r.height));
    out.push_back(Corner(x + h, y - h, z, color, r.x + r.width, r.y));
    out.push_back(Corner(x - h, y - h, z, color, r.x, r.y));
}

class LegacyParticleRendererTest : public ::testing::Test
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
                // The game object classes come first, then the ones these tests add.
                // CreateGameObject looks components up by class name, so a class left out of this
                // list could not be created by the tests.
                GameObjectClassStartup::RegisterClassOwners();
                RegisterMeshClass();
                RegisterCameraClass();
                RegisterRendererClasses();
                RegisterParticleSystemClass();
                RegisterLegacyParticleClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
        // The fixture keeps a plain pointer to read the log and set the view matrix; the device is
        // handed over with SetGfxDevice and is not deleted here.
        m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
        SetGfxDevice(m_Device);
        g_IsApplicationPlaying = false;
    }
    void TearDown() override
    {
        // The capabilities are global and the billboard test changes this one, so it is put back
        // here even if a test ends early.
        GetGraphicsCaps().needsToSwizzleVertexColors = false;
        // The registry points at a member of the fixture, which is destroyed after this method, so
        // the global pointer has to be cleared first.
        SetCameraRegistryInterface(nullptr);
        ResetEngineStateForTests();
    }

    // An ellipsoid emitter with a particle renderer; no emission of its own.
    ParticleRenderer& NewRenderer(const Vector3f& position = Vector3f::zero)
    {
        Kavio::GameObject* go =
            CreateGameObject("Legacy", "Transform", "EllipsoidParticleEmitter", "ParticleRenderer", nullptr);
        go->QueryTransform()->SetPosition(position);
        // With emission off, the particles a test puts in with Fill are the ones the renderer
        // sees, and the vertex counts can be exact.
        go->QueryComponent<ParticleEmitter>()->SetEmit(false);
        return *go->QueryComponent<ParticleRenderer>();
    }
    static ParticleEmitter& EmitterOf(ParticleRenderer& renderer)
    {
        // The emitter is found through the game object the two components share and is
        // dereferenced unchecked, so this suits renderers made by NewRenderer but not one that
        // stands alone.
        return *renderer.GetGameObject().QueryComponent<ParticleEmitter>();
    }
    // Still particles of size 1 and full life at the given places.
    static void Fill(ParticleRenderer& renderer, std::initializer_list<Vector3f> positions, float maxSize = 1.0f)
    {
        ParticleEmitter& emitter = EmitterOf(renderer);
        PrivateParticleInfo& info = emitter.GetPrivateInfo();
        // The box is emptied first and then grown by each position, so nothing of an earlier Fill
        // remains. It encloses the particle centres only; widening it by the size is the
        // renderer's part.
        info.aabb.Reset();
        // The largest size is stored beside the particles and not derived from them: the bounds
        // test passes 2 while each particle keeps size 1.
        info.maxParticleSize = maxSize;
        emitter.GetParticles().clear();
        uint8_t shade = 10;
        for (const Vector3f& position : positions)
        {
            // The empty braces zero the fields not set below, the velocity among them, so the
            // particles are at rest.
            LegacyParticle p {};
            p.position = position;
            p.size = 1.0f;
            p.energy = p.startEnergy = 2.0f;
            // Red runs 10, 20, 30 and so on, which tells the particles apart: two that are drawn
            // in swapped order give another checksum.
            p.color = PackedColorRGBA(shade, 100, 200, 255);
            shade = uint8_t(shade + 10);
            emitter.GetParticles().push_back(p);
            info.aabb.Encapsulate(position);
        }
    }
    // The camera at (0, 0, -10) looking down +z, as the render loop would
    // have it on the device.
    Camera& NewCamera(float farClip = 100.0f)
    {
        Kavio::GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
        go->QueryTransform()->SetPosition(Vector3f(0, 0, -10));
        Camera& camera = *static_cast<Camera*>(AddComponent(*go, int(ClassID::Camera)));
        camera.SetFar(farClip);
        m_Registry.camera = &camera;
        SetCameraRegistryInterface(&m_Registry);
        // The matrix is read from the camera only after its transform has been placed. The draw
        // starts from the view on the device, so a camera made without this step would not move
        // the vertices.
        m_Device->SetViewMatrix(camera.GetWorldToCameraMatrix().GetPtr());
        return camera;
    }
    static VertexChannelBindings Bindings()
    {
        VertexChannelBindings bindings;
        bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
        return bindings;
    }
    std::vector<std::string> Draw(ParticleRenderer& renderer)
    {
        // Clearing first limits the returned log to this one draw, so counts do not add up over
        // several calls in a test.
        m_Device->ClearLog();
        renderer.Render(0, Bindings());
        return m_Device->GetLog();
    }

    LogCapture m_Log;
    LoggingGfxDevice* m_Device = nullptr;
    CurrentCamera m_Registry;
};

// The stored renderer: no game object, the Renderer fields (enabled, no
// materials), then the particle renderer's own.
Bytes StoredRenderer(bool big, float maxSize, int xTile, int yTile, float cycles)
{
    // The order of the entries is the stored layout, and the little padding runs are part of it.
    // The last twelve bytes are the two tile counts and the cycles, which the version 1 case below
    // relies on when it cuts the tail.
    return Join({
        I32(0, big), I32(0, big),              // m_GameObject
        Bytes({1, 0, 1, 255}),                 // m_Enabled, m_CastShadows, m_ReceiveShadows, m_LightmapIndex
        Floats({1.0f, 1.0f, 0.0f, 0.0f}, big), // m_LightmapTilingOffset
        I32(0, big),                           // m_Materials
        I32(0, big),                           // m_SubsetIndices
        I32(0, big), I32(0, big),              // m_StaticBatchRoot
        Bytes({0, 0, 0, 0}),                   // m_UseLightProbes, aligned
        I32(0, big), I32(0, big),              // m_LightProbeAnchor
        U32(0, big),                           // m_SortingLayerID
        U16(0, big), Bytes({0, 0}),            // m_SortingOrder, aligned
        F32(0.25f, big),                       // m_CameraVelocityScale
        I32(3, big),                           // m_StretchParticles
        F32(1.5f, big),                        // m_LengthScale
        F32(0.75f, big),                       // m_VelocityScale
        F32(maxSize, big),                     // m_MaxParticleSize
        I32(xTile, big), I32(yTile, big),      // "UV Animation": "x Tile", "y Tile"
        F32(cycles, big),                      // "cycles"
    });
}

TEST_F(LegacyParticleRendererTest, TheStoredFormTypedByHandReadsInBothByteOrdersWithItsFlagsAndOldTileCount)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ParticleRenderer& renderer = *static_cast<ParticleRenderer*>(
            Object::Produce(ClassID::ParticleRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        renderer.Reset();
        // Three values are out of range on purpose of the correction: size -1 becomes 0, x tile 0
        // becomes 1 and cycles -3 becomes 0. The y tile of 2 is valid and must stay.
        const Bytes bytes = StoredRenderer(big, -1.0f, 0, 2, -3.0f);
        // Reading must use up exactly the typed bytes; one field too many or too few would shift
        // all that follow, so the test stops here.
        ASSERT_EQ(big ? ReadFromBytes<true>(bytes, renderer) : ReadFromBytes<false>(bytes, renderer), bytes.size());
        renderer.CheckConsistency();
        EXPECT_EQ(renderer.GetCameraVelocityScale(), 0.25f);
        EXPECT_EQ(renderer.GetRenderMode(), 3);
        EXPECT_EQ(renderer.GetLengthScale(), 1.5f);
        EXPECT_EQ(renderer.GetVelocityScale(), 0.75f);
        EXPECT_EQ(renderer.GetMaxParticleSize(), 0.0f);
        EXPECT_EQ(renderer.GetUVAnimationXTile(), 1);
        EXPECT_EQ(renderer.GetUVAnimationYTile(), 2);
        EXPECT_EQ(renderer.GetUVAnimationCycles(), 0.0f);
        // Writing gives back the same layout with the corrected values, so the other fields have
        // survived the round trip unchanged.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(renderer) : WriteToBytesInOrder<false>(renderer),
                  StoredRenderer(big, 0.0f, 1, 2, 0.0f));

        TypeTree tree;
        BuildTypeTree(renderer, tree);
        EXPECT_EQ(tree.m_Version, 2);
        for (auto [path, flags] : {std::pair {"m_CameraVelocityScale", 0u}, {"m_StretchParticles", 0x800u},
                                   {"m_LengthScale", 0x800u}, {"m_VelocityScale", 0u}, {"m_MaxParticleSize", 0u},
                                   {"UV Animation", 0u}, {"UV Animation.x Tile", 0x800u},
                                   {"UV Animation.y Tile", 0x800u}, {"UV Animation.cycles", 0x800u}})
        {
            const TypeTree* node = FindNodeByPath(tree, path);
            ASSERT_NE(node, nullptr) << path;
            // Only the 0x800 bit is compared; a node may carry other flags without failing here.
            EXPECT_EQ(node->m_MetaFlag & 0x800u, flags) << path;
        }
        EXPECT_EQ(FindNodeByPath(tree, "UV Animation")->m_Type, "UVAnimation");

        // Version 1: one int, "m_AnimatedTextureCount", read as "x Tile".
        TypeTree versionOne = tree;
        versionOne.m_Version = 1;
        // UV Animation is the last child, so changing it leaves the description of the earlier
        // fields alone. The cast is allowed because versionOne itself is not const, and the copy
        // keeps the current tree intact.
        TypeTree& uv = const_cast<TypeTree&>(*versionOne.GetLastChild());
        ASSERT_EQ(uv.m_Name, "UV Animation");
        uv.m_Children.clear();
        uv.m_Name = "m_AnimatedTextureCount";
        uv.m_Type = "int";
        uv.m_ByteSize = 4;
        uv.m_MetaFlag = 0;
        Bytes old = StoredRenderer(big, 0.5f, 4, 0, 0.0f);
        // The old form holds one int where the new one holds x tile, y tile and cycles. Dropping
        // the last 8 bytes removes y tile and cycles and leaves the 4 as the final int.
        old.resize(old.size() - 8);
        // This read is guided by the old tree instead of the current layout. The byte order is
        // passed as a flag here, not as a template argument.
        EXPECT_EQ(SafeReadFromBytes(old, versionOne, renderer, big ? kTransferSwapEndian : 0), old.size());
        EXPECT_EQ(renderer.GetUVAnimationXTile(), 4);
        EXPECT_EQ(renderer.GetMaxParticleSize(), 0.5f);
        // The object was produced without a game object to own it, so each turn of the loop
        // deletes its own.
        Object::Delete(&renderer);
    }
    ParticleRenderer& fresh = *static_cast<ParticleRenderer*>(
        Object::Produce(ClassID::ParticleRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    fresh.Reset();
    EXPECT_EQ(fresh.GetRendererType(), kRendererParticle);
    EXPECT_FALSE(fresh.GetRenderable());
    EXPECT_EQ(fresh.GetMaxParticleSize(), 0.25f);
    EXPECT_EQ(fresh.GetLengthScale(), 2.0f);
    EXPECT_EQ(fresh.GetUVAnimationCycles(), 1.0f);
    Object::Delete(&fresh);
}

TEST_F(LegacyParticleRendererTest, TileCountsRebuildTheTableAndSetTilesCopiesUntilTheNextRebuild)
{
    ParticleRenderer& renderer = NewRenderer();
    renderer.SetUVAnimationXTile(4);
    renderer.SetUVAnimationYTile(2);
    ASSERT_EQ(renderer.GetUVTiles().size(), 8u);
    // Left to right, top row first.
    const Rectf expected[8] = {{0, 0.5f, 0.25f, 0.5f},  {0.25f, 0.5f, 0.25f, 0.5f}, {0.5f, 0.5f, 0.25f, 0.5f},
                               {0.75f, 0.5f, 0.25f, 0.5f}, {0, 0, 0.25f, 0.5f},       {0.25f, 0, 0.25f, 0.5f},
                               {0.5f, 0, 0.25f, 0.5f},    {0.75f, 0, 0.25f, 0.5f}};
    // Tile i sits in column i mod 4 and row i / 4, with rows counted from the top while v grows
    // upwards. Tile 5 is column 1, row 1: x = 0.25, y = 1 - 2 x 0.5 = 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(renderer.GetUVTiles()[size_t(i)], expected[i]) << i;

    const Rectf mine[2] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
    // Tiles set by hand replace the table but leave the counts at 4 x 2, which is why setting x to
    // 4 again is no change and keeps them.
    renderer.SetUVTiles(mine, 2);
    ASSERT_EQ(renderer.GetUVTiles().size(), 2u);
    // The same counts do not rebuild; a change does.
    renderer.SetUVAnimationXTile(4);
    EXPECT_EQ(renderer.GetUVTiles().size(), 2u);
    renderer.SetUVAnimationCycles(-2.0f);
    EXPECT_EQ(renderer.GetUVAnimationCycles(), 0.0f);
    EXPECT_EQ(renderer.GetUVTiles().size(), 2u);
    // The count is clamped to 1 before it is used. From 4 to 1 is a change, so the table is built
    // anew from 1 x 2.
    renderer.SetUVAnimationXTile(-5);
    EXPECT_EQ(renderer.GetUVAnimationXTile(), 1);
    EXPECT_EQ(renderer.GetUVTiles().size(), 2u); // 1 x 2 tiles
    renderer.SetUVAnimationYTile(1);
    EXPECT_TRUE(renderer.GetUVTiles().empty()); // one tile: the full texture
    // A count whose bytes overflow gives an empty table.
    renderer.SetUVTiles(mine, 2);
    // INT_MAX rectangles of 16 bytes come to about 34 GB, more than a 32-bit size can hold. The
    // call has to give up before it reads beyond the two rectangles in mine, and the table set
    // just before is not kept.
    renderer.SetUVTiles(mine, INT_MAX);
    EXPECT_TRUE(renderer.GetUVTiles().empty());
}

TEST_F(LegacyParticleRendererTest, TheRendererIsRenderableWhileTheEmitterHasParticlesAndBoundsWidenByTheLargest)
{
    ParticleRenderer& renderer = NewRenderer(Vector3f(5, 0, 0));
    renderer.UpdateRenderer();
    EXPECT_FALSE(renderer.GetRenderable());
    EXPECT_EQ(renderer.GetSceneHandle(), kInvalidSceneHandle);

    // World space: the emitter's box is the world box, widened by
    // maxParticleSize x 0.70710677 on every side.
    Fill(renderer, {Vector3f(1, 2, 3), Vector3f(3, 2, 7)}, 2.0f);
    renderer.UpdateRenderer();
    EXPECT_TRUE(renderer.GetRenderable());
    EXPECT_NE(renderer.GetSceneHandle(), kInvalidSceneHandle);
    // 0.7071 times the size is half the diagonal of a square particle, the farthest a corner can
    // reach from the centre however the quad is turned. Size 2 gives about 1.414.
    const float grow = 2.0f * 0.70710677f;
    const TransformInfo& info = renderer.GetTransformInfo();
    EXPECT_EQ(info.worldAABB.GetCenter(), Vector3f(2, 2, 5));
    EXPECT_EQ(info.worldAABB.GetExtent(), Vector3f(1 + grow, grow, 2 + grow));
    // The particles are in world space, so the local box is the world box taken back by the
    // object's position: 2 - 5 = -3 in x.
    EXPECT_EQ(info.localAABB.GetCenter(), Vector3f(-3, 2, 5));

    // Local space: the box is local, the world box moved by the transform.
    EmitterOf(renderer).useWorldSpace = false;
    EmitterOf(renderer).GetPrivateInfo().useWorldSpace = false;
    // The transform info keeps the earlier boxes until it is told of a change, so this call has to
    // come before they are read again.
    renderer.BoundsChanged();
    EXPECT_EQ(renderer.GetTransformInfo().localAABB.GetCenter(), Vector3f(2, 2, 5));
    EXPECT_EQ(renderer.GetTransformInfo().worldAABB.GetCenter(), Vector3f(7, 2, 5));

    // Mode 3 grows by the tails: a particle at (1, 2, 3) with velocity
    // (2, 0, 0): tail = position - v (2 x 1 / 2 + 0.75) = (-2.5, 2, 3).
    renderer.SetRenderMode(3);
    renderer.SetVelocityScale(0.75f);
    // The length scale in the formula is the reset default of 2. The second particle is at rest,
    // so its tail adds nothing and the upper end of the box stays at x = 3 plus the growth.
    EmitterOf(renderer).GetParticles()[0].velocity = Vector3f(2, 0, 0);
    const AABB tails = renderer.ComputeParticleBounds();
    EXPECT_FLOAT_EQ(tails.GetMin().x, -2.5f - grow);
    EXPECT_FLOAT_EQ(tails.GetMax().x, 3.0f + grow);

    // Emptied: not renderable and not drawn.
    EmitterOf(renderer).ClearParticles();
    renderer.UpdateRenderer();
    EXPECT_FALSE(renderer.GetRenderable());
    EXPECT_EQ(renderer.GetSceneHandle(), kInvalidSceneHandle);
    // A camera is present so that the missing draw is due to the empty emitter and not to a
    // missing camera.
    NewCamera();
    EXPECT_EQ(Count(Draw(renderer), "DynamicVBO"), 0u);

    // Without an emitter the renderer leaves the update list with a zero box.
    Kavio::GameObject* lone = CreateGameObject("Lone", "Transform", "ParticleRenderer", nullptr);
    ParticleRenderer& alone = *lone->QueryComponent<ParticleRenderer>();
    // Membership is set by hand so that the update has something to undo; the renderer is expected
    // to take itself out of the list.
    alone.SetUpdateListMembership(true);
    alone.UpdateRenderer();
    EXPECT_FALSE(alone.IsInUpdateList());
    EXPECT_EQ(alone.ComputeParticleBounds().GetExtent(), Vector3f::zero);
}

TEST_F(LegacyParticleRendererTest, BillboardsAreDrawnInViewSpaceWithAnIdentityViewThatIsRestoredAfterwards)
{
    ParticleRenderer& renderer = NewRenderer();
    Fill(renderer, {Vector3f(1, 2, 0), Vector3f(-3, 0, 10)});
    Camera& camera = NewCamera();
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    const std::vector<std::string> log = Draw(renderer);

    std::vector<LegacyParticleVertex> expected;
    // The camera stands at z = -10, so world z 0 becomes view z -10 and world z 10 becomes -20.
    // Size 1 gives a half side of 0.5.
    Billboard(expected, 1, 2, -10, 0.5f, PackedColorRGBA(10, 100, 200, 255));
    Billboard(expected, -3, 0, -20, 0.5f, PackedColorRGBA(20, 100, 200, 255));
    EXPECT_EQ(Count(log, "DynamicVBO GetChunk mask=f vertices=8 indices=0"), 1u) << ::testing::PrintToString(log);
    EXPECT_EQ(Count(log, "DynamicVBO ReleaseChunk vertices=8 indices=0 " + ReleasedData(expected)), 1u)
        << ::testing::PrintToString(log);
    EXPECT_EQ(Count(log, "DynamicVBO DrawChunk"), 1u);
    // All 16 floats of the view matrix are compared as bytes, so the original has to be set again
    // exactly and not computed back.
    EXPECT_EQ(std::memcmp(m_Device->GetViewMatrix(), view.GetPtr(), 64), 0);

    // On a device that asks for it red and blue trade places.
    GetGraphicsCaps().needsToSwizzleVertexColors = true;
    expected.clear();
    Billboard(expected, 1, 2, -10, 0.5f, PackedColorRGBA(200, 100, 10, 255));
    Billboard(expected, -3, 0, -20, 0.5f, PackedColorRGBA(200, 100, 20, 255));
    EXPECT_EQ(Count(Draw(renderer), ReleasedData(expected)), 1u);
    GetGraphicsCaps().needsToSwizzleVertexColors = false;

    // A local-space emitter at (0, 1, 0): its particle at local (1, 2, 0)
    // is drawn at world (1, 3, 0).
    EmitterOf(renderer).useWorldSpace = false;
    EmitterOf(renderer).GetPrivateInfo().useWorldSpace = false;
    renderer.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 1, 0));
    Fill(renderer, {Vector3f(1, 2, 0)});
    EmitterOf(renderer).GetPrivateInfo().useWorldSpace = false;
    expected.clear();
    Billboard(expected, 1, 3, -10, 0.5f, PackedColorRGBA(10, 100, 200, 255));
    EXPECT_EQ(Count(Draw(renderer), ReleasedData(expected)), 1u);
}

TEST_F(LegacyParticleRendererTest, ModeTwoLeavesTheParticlesBackToFrontAndSheetsPickTheTileOfTheRemainingLife)
{
    ParticleRenderer& renderer = NewRenderer();
    renderer.SetRenderMode(2);
    Fill(renderer, {Vector3f(0, 0, 1), Vector3f(0, 0, 30), Vector3f(0, 0, 5)});
    NewCamera();
    // The returned log is not needed. What counts is the side effect: the sort moves the particles
    // in the emitter's own array, which is read next.
    Draw(renderer);
    // View depths -11, -40, -15: farthest first.
    const LegacyParticleArray& particles = EmitterOf(renderer).GetParticles();
    ASSERT_EQ(particles.size(), 3u);
    EXPECT_EQ(particles[0].position.z, 30.0f);
    EXPECT_EQ(particles[1].position.z, 5.0f);
    EXPECT_EQ(particles[2].position.z, 1.0f);

    // 4 x 2 tiles, two cycles: frames = 16; at half life the frame is
    // 8, tile 8 mod 8 = 0, (0, 0.5, 0.25, 0.5); at a quarter of its life
    // spent, frame 4: tile 4, (0, 0, 0.25, 0.5).
    renderer.SetRenderMode(0);
    renderer.SetUVAnimationXTile(4);
    renderer.SetUVAnimationYTile(2);
    renderer.SetUVAnimationCycles(2.0f);
    Fill(renderer, {Vector3f(0, 0, 0), Vector3f(2, 0, 0)});
    // The frame follows the share of life spent, 1 - energy / startEnergy. With a start energy of
    // 2, an energy of 1 gives 0.5 x 16 = 8 and 1.5 gives 0.25 x 16 = 4.
    EmitterOf(renderer).GetParticles()[0].energy = 1.0f;
    EmitterOf(renderer).GetParticles()[1].energy = 1.5f;
    std::vector<LegacyParticleVertex> expected;
    Billboard(expected, 0, 0, -10, 0.5f, PackedColorRGBA(10, 100, 200, 255), Rectf(0, 0.5f, 0.25f, 0.5f));
    Billboard(expected, 2, 0, -10, 0.5f, PackedColorRGBA(20, 100, 200, 255), Rectf(0, 0, 0.25f, 0.5f));
    EXPECT_EQ(Count(Draw(renderer), ReleasedData(expected)), 1u);
}

TEST_F(LegacyParticleRendererTest, AHugeParticleIsNoWiderThanItsShareOfTheViewAtItsDepth)
{
    ParticleRenderer& renderer = NewRenderer();
    Fill(renderer, {Vector3f(0, 0, 0)});
    EmitterOf(renderer).GetParticles()[0].size = 100.0f;
    Camera& camera = NewCamera();
    // The view's width at depth 10 is the far plane's width x 10 / far; a
    // quarter of it bounds the quad.
    const float width = camera.GetFarPlaneWidth();
    // The quarter is the renderer's default maximum size of 0.25. The checksum compares exact
    // bits, so multiplying before dividing matters: another order may round differently.
    const float side = 10.0f * width * 0.25f / camera.GetFar();
    // These two limits make sure the case tests the clamp: the side must be well below the
    // particle's own size of 100, yet larger than an ordinary particle.
    ASSERT_GT(side, 1.0f);
    ASSERT_LT(side, 100.0f);
    std::vector<LegacyParticleVertex> expected;
    Billboard(expected, 0, 0, -10, side * 0.5f, PackedColorRGBA(10, 100, 200, 255));
    EXPECT_EQ(Count(Draw(renderer), ReleasedData(expected)), 1u);
}
} // namespace legacyparticlerenderertests
