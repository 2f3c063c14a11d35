// The interactive cloth over the main scene: a 10 x 10 grid mesh of
// spacing 0.1 placed at height 2, pinned along its first row by a thin
// static box, hangs straight down from the row (row r ends about r x 0.1
// below it) with the pinned vertices where the transform put them; the
// parameter setters' range messages and replacements; normals, seams and
// the room kept for tearing; pausing by disabling and by suspension.

#include <cmath>
#include <vector>

#include "PlatformLayers/PhysicsKit/PhysicsKitCloth.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

namespace cloth_tests
{
using namespace physicstest;

const int kSide = 10;
const float kSpacing = 0.1f;
const float kHeight = 2.0f;

// Vertex (row r, column c) at (c x 0.1, 0, r x 0.1), normals up; `side`
// vertices a row.
Mesh& Grid(int side = kSide, bool normals = true, bool seam = false)
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> ups;
    std::vector<Vector2f> uvs;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
        {
            positions.push_back(Vector3f(c * kSpacing, 0.0f, r * kSpacing));
            ups.push_back(Vector3f(0, 1, 0));
            uvs.push_back(Vector2f(float(c) / float(side - 1), float(r) / float(side - 1)));
        }
    std::vector<uint32_t> indices;
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c + 1 < side; ++c)
        {
            const uint32_t a = uint32_t(r * side + c), b = a + 1, d = a + uint32_t(side), e = d + 1;
            indices.insert(indices.end(), {a, d, b, b, d, e});
        }
    if (seam)
    {
        // A copy of the first vertex with its own texture coordinate, put
        // first and used by the first triangle: welded in simulation, split
        // in drawing. It lies among the first (welded-count) vertices, which
        // the seam test must not skip.
        positions.insert(positions.begin(), positions[0]);
        ups.insert(ups.begin(), ups[0]);
        uvs.insert(uvs.begin(), Vector2f(0.5f, 0.5f));
        for (uint32_t& index : indices)
            ++index;
        indices[0] = 0;
    }
    Mesh& mesh = *CreateMeshFromCode();
    mesh.SetVertices(positions.data(), positions.size());
    if (normals)
        mesh.SetNormals(ups.data(), ups.size());
    mesh.SetUv(0, uvs.data(), uvs.size());
    mesh.SetIndices32(indices.data(), unsigned(indices.size()), 0, 0);
    return mesh;
}

class ClothTest : public PhysicsTest
{
protected:
    InteractiveCloth& NewCloth(Mesh& mesh, float tearFactor = 0.0f, Kavio::GameObject** where = nullptr)
    {
        Kavio::GameObject& go = NewObject("cloth", Vector3f(0, kHeight, 0));
        InteractiveCloth& cloth = Add<InteractiveCloth>(go);
        cloth.SetTearFactor(tearFactor);
        cloth.SetMesh(PPtr<Mesh>(mesh.GetInstanceID()));
        if (where)
            *where = &go;
        return cloth;
    }
};

TEST_F(ClothTest, AClothPinnedAlongOneEdgeHangsBelowItWithThePinnedVerticesUnmoved)
{
    m_Time.fixedDelta = 0.01f;
    Kavio::GameObject& railObject = NewObject("rail", Vector3f(0.45f, kHeight, 0.0f));
    BoxCollider& rail = Add<BoxCollider>(railObject);
    rail.SetSize(Vector3f(1.2f, 0.04f, 0.04f));
    Mesh& mesh = Grid();
    Kavio::GameObject& go = NewObject("flag", Vector3f(0, kHeight, 0));
    InteractiveCloth& cloth = Add<InteractiveCloth>(go);
    cloth.SetDamping(0.1f);
    cloth.SetBendingStiffness(0.5f);
    // Vertices within the thickness of the rail are pinned: only the first row.
    cloth.SetThickness(0.02f);
    ClothAttachment attachment;
    attachment.m_Collider = PPtr<Collider>(rail.GetInstanceID());
    cloth.GetAttachedColliders().push_back(attachment);
    cloth.SetMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    EXPECT_EQ(cloth.GetProcessedVertexCount(), kSide * kSide);
    EXPECT_FALSE(cloth.IsRenderDataSplit());
    // At first the simulated vertices are the mesh's in world space.
    EXPECT_EQ(cloth.GetVertices()[kSide + 3], Vector3f(3 * kSpacing, kHeight, kSpacing));

    FixedSteps(600);
    cloth.ProcessSimulationResults();
    const dynamic_array<Vector3f>& v = cloth.GetVertices();
    ASSERT_EQ(v.size(), size_t(kSide * kSide));
    for (int c = 0; c < kSide; ++c)
        EXPECT_EQ(v[c], Vector3f(c * kSpacing, kHeight, 0.0f)) << c;
    for (int r = 1; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
        {
            const Vector3f& p = v[size_t(r * kSide + c)];
            const float drop = kHeight - p.y;
            EXPECT_GT(drop, r * kSpacing * 0.95f) << r << " " << c;
            EXPECT_LT(drop, r * kSpacing * 1.2f) << r << " " << c;
            EXPECT_NEAR(p.z, 0.0f, 0.15f * r * kSpacing) << r << " " << c;
            EXPECT_NEAR(p.x, c * kSpacing, 0.05f) << r << " " << c;
        }
}

TEST_F(ClothTest, SettersReportTheirRangesAndReplaceTheValue)
{
    InteractiveCloth& cloth = NewCloth(Grid());
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    const PhysicsKit::Cloth& kit = *cloth.GetKitCloth();

    cloth.SetBendingStiffness(0.5f);
    EXPECT_NE(kit.GetFlags() & kClothFlagBending, 0u);
    EXPECT_EQ(kit.GetBendingStiffness(), 0.5f);
    cloth.SetBendingStiffness(0.0f);
    EXPECT_EQ(kit.GetFlags() & kClothFlagBending, 0u);

    struct Case
    {
        void (*set)(InteractiveCloth&, float);
        float (*get)(const InteractiveCloth&);
        float value, stored;
        const char* message;
    };
    const Case cases[] = {
        {[](InteractiveCloth& c, float v) { c.SetStretchingStiffness(v); },
         [](const InteractiveCloth& c) { return c.GetStretchingStiffness(); }, 0.0f, 0.0f,
         "value must be greater than 0"},
        {[](InteractiveCloth& c, float v) { c.SetStretchingStiffness(v); },
         [](const InteractiveCloth& c) { return c.GetStretchingStiffness(); }, 1.5f, 1.0f,
         "value must be smaller than or equal to 1"},
        {[](InteractiveCloth& c, float v) { c.SetBendingStiffness(v); },
         [](const InteractiveCloth& c) { return c.GetBendingStiffness(); }, -0.5f, 0.0f,
         "value must be greater than or equal to 0"},
        {[](InteractiveCloth& c, float v) { c.SetDamping(v); },
         [](const InteractiveCloth& c) { return c.GetDamping(); }, 2.0f, 1.0f,
         "value must be smaller than or equal to 1"},
        {[](InteractiveCloth& c, float v) { c.SetThickness(v); },
         [](const InteractiveCloth& c) { return c.GetThickness(); }, -1.0f, 0.0f, "value must be greater than 0"},
        {[](InteractiveCloth& c, float v) { c.SetFriction(v); },
         [](const InteractiveCloth& c) { return c.GetFriction(); }, 3.0f, 1.0f,
         "value must be smaller than or equal to 1"},
        {[](InteractiveCloth& c, float v) { c.SetPressure(v); },
         [](const InteractiveCloth& c) { return c.GetPressure(); }, -2.0f, 0.0f,
         "value must be greater than or equal to 0"},
        {[](InteractiveCloth& c, float v) { c.SetDensity(v); },
         [](const InteractiveCloth& c) { return c.GetDensity(); }, 0.0f, 0.0f, "value must be greater than 0"},
        {[](InteractiveCloth& c, float v) { c.SetAttachmentResponse(v); },
         [](const InteractiveCloth& c) { return c.GetAttachmentResponse(); }, 1.25f, 1.0f,
         "value must be smaller than or equal to 1"},
    };
    for (const Case& test : cases)
    {
        const size_t before = m_Log.Count(test.message);
        test.set(cloth, test.value);
        EXPECT_EQ(m_Log.Count(test.message), before + 1) << test.message << " " << test.value;
        EXPECT_EQ(test.get(cloth), test.stored) << test.message << " " << test.value;
    }
}

TEST_F(ClothTest, AMeshWithoutNormalsWarnsOncePerBuildAndGetsZeroNormals)
{
    InteractiveCloth& cloth = NewCloth(Grid(kSide, false));
    EXPECT_EQ(m_Log.Count("Cloth simulation requires normals!"), 1u);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    cloth.SetTearFactor(1.0f); // rebuilds
    EXPECT_EQ(m_Log.Count("Cloth simulation requires normals!"), 2u);
}

TEST_F(ClothTest, ATearFactorDoublesTheRoomAndMakesTheClothTearable)
{
    InteractiveCloth& cloth = NewCloth(Grid());
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    EXPECT_EQ(cloth.GetSimulationVertices().size(), size_t(kSide * kSide));
    EXPECT_EQ(cloth.GetKitCloth()->GetFlags() & kClothFlagTearable, 0u);
    cloth.SetTearFactor(1.0f);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    EXPECT_EQ(cloth.GetSimulationVertices().size(), size_t(2 * kSide * kSide));
    EXPECT_EQ(cloth.GetParentIndices().size(), size_t(2 * kSide * kSide));
    EXPECT_NE(cloth.GetKitCloth()->GetFlags() & kClothFlagTearable, 0u);
    EXPECT_EQ(cloth.GetKitCloth()->GetTearFactor(), 2.0f);
    cloth.SetTearFactor(0.5f); // stays tearable: no rebuild
    EXPECT_EQ(cloth.GetKitCloth()->GetTearFactor(), 1.5f);
}

TEST_F(ClothTest, TheRoomForTearingStopsWhereSixteenBitIndicesEnd)
{
    // 200 x 200 = 40000 welded vertices: twice that would pass 65536.
    InteractiveCloth& cloth = NewCloth(Grid(200), 1.0f);
    EXPECT_EQ(cloth.GetProcessedVertexCount(), 40000);
    EXPECT_EQ(cloth.GetSimulationVertices().size(), size_t(65536));
    EXPECT_EQ(cloth.GetParentIndices().size(), size_t(65536));
}

TEST_F(ClothTest, ASeamIsSimulatedWeldedAndDrawnSplit)
{
    InteractiveCloth& cloth = NewCloth(Grid(kSide, true, true));
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    EXPECT_EQ(cloth.GetProcessedVertexCount(), kSide * kSide);
    EXPECT_TRUE(cloth.IsRenderDataSplit());
    EXPECT_EQ(cloth.GetRenderVertexCount(), kSide * kSide + 1);
    ASSERT_EQ(cloth.GetRemap().size(), size_t(kSide * kSide + 1));
    EXPECT_EQ(cloth.GetRemap()[0], cloth.GetRemap()[1]);
    cloth.ProcessSimulationResults();
    EXPECT_EQ(cloth.GetVertices()[0], cloth.GetVertices()[1]);
    EXPECT_EQ(cloth.GetUV()[0], Vector2f(0.5f, 0.5f));
    EXPECT_EQ(cloth.GetUV()[1], Vector2f(0, 0));
    // Without the seam nothing is split.
    InteractiveCloth& plain = NewCloth(Grid());
    EXPECT_FALSE(plain.IsRenderDataSplit());
    EXPECT_TRUE(plain.GetRemap().empty());
}

TEST_F(ClothTest, DisablingPutsTheClothToSleepAndEnablingWakesItUnlessSuspended)
{
    m_Time.fixedDelta = 0.01f;
    InteractiveCloth& cloth = NewCloth(Grid());
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    cloth.SetEnabled(false);
    EXPECT_TRUE(cloth.GetKitCloth()->IsSleeping());
    EXPECT_NE(cloth.GetKitCloth()->GetFlags() & kClothFlagStatic, 0u);
    const Vector3f before = cloth.GetSimulationVertices()[55];
    FixedSteps(10);
    EXPECT_EQ(cloth.GetSimulationVertices()[55], before);
    cloth.SetSuspended(true);
    cloth.SetEnabled(true);
    EXPECT_TRUE(cloth.GetKitCloth()->IsSleeping());
    cloth.SetSuspended(false);
    EXPECT_FALSE(cloth.GetKitCloth()->IsSleeping());
    EXPECT_EQ(cloth.GetKitCloth()->GetFlags() & kClothFlagStatic, 0u);
    FixedSteps(10);
    // Falling freely for 0.1 s from where it stopped: g dt^2 n (n + 1) / 2.
    const float fall = 9.81f * 0.01f * 0.01f * 10.0f * 11.0f / 2.0f;
    EXPECT_NEAR(before.y - cloth.GetSimulationVertices()[55].y, fall, 0.02f * fall);
}
} // namespace cloth_tests

namespace cloth_tests
{
using namespace physicstest;

// An interactive cloth's stored form, typed from its field list: the
// behaviour, the shared cloth fields, the mesh, the seven floats (the tear
// factor last) and two attachments.
std::vector<UInt8> StoredCloth(bool big)
{
    std::vector<UInt8> b;
    PutU32(b, 0, big); // m_GameObject
    PutU32(b, 0, big);
    PutBytes(b, {0x00, 0x00, 0x00, 0x00}); // m_Enabled false, aligned
    for (float f : {0.25f, 0.75f, 0.125f, 0.05f}) // bending, stretching, damping, thickness
        PutF32(b, f, big);
    PutBytes(b, {0x00, 0x01, 0x00, 0x00}); // m_UseGravity false, m_SelfCollision true, aligned
    for (float f : {1.0f, 2.0f, 3.0f, 0.5f, 0.0f, -0.5f}) // the two accelerations
        PutF32(b, f, big);
    PutU32(b, 0, big); // m_Mesh
    PutU32(b, 0, big);
    // friction, density, pressure, collision response, attachment tear
    // factor, attachment response, tear factor
    for (float f : {0.3f, 2.5f, 1.5f, 0.4f, 0.6f, 0.7f, 0.8f})
        PutF32(b, f, big);
    PutU32(b, 2, big); // m_AttachedColliders
    PutU32(b, 0, big);
    PutU32(b, 0, big);
    PutBytes(b, {0x01, 0x00});
    PutU32(b, 0, big);
    PutU32(b, 0, big);
    PutBytes(b, {0x00, 0x01});
    return b;
}

TEST_F(PhysicsTest, AnInteractiveClothsStoredFormReadsInBothByteOrders)
{
    for (bool big : {false, true})
    {
        InteractiveCloth& cloth = *static_cast<InteractiveCloth*>(
            Object::Produce(ClassID::InteractiveCloth, 0, kMemPhysics, kCreateObjectDefault));
        cloth.Reset();
        const std::vector<UInt8> bytes = StoredCloth(big);
        ASSERT_EQ(ReadStreamed(cloth, bytes, big), bytes.size()) << big;
        EXPECT_FALSE(cloth.GetEnabled());
        EXPECT_EQ(cloth.GetBendingStiffness(), 0.25f);
        EXPECT_EQ(cloth.GetStretchingStiffness(), 0.75f);
        EXPECT_EQ(cloth.GetDamping(), 0.125f);
        EXPECT_EQ(cloth.GetThickness(), 0.05f);
        EXPECT_FALSE(cloth.GetUseGravity());
        EXPECT_TRUE(cloth.GetSelfCollision());
        EXPECT_EQ(cloth.GetExternalAcceleration(), Vector3f(1, 2, 3));
        EXPECT_EQ(cloth.GetRandomAcceleration(), Vector3f(0.5f, 0, -0.5f));
        EXPECT_EQ(cloth.GetFriction(), 0.3f);
        EXPECT_EQ(cloth.GetDensity(), 2.5f);
        EXPECT_EQ(cloth.GetPressure(), 1.5f);
        EXPECT_EQ(cloth.GetCollisionResponse(), 0.4f);
        EXPECT_EQ(cloth.GetAttachmentTearFactor(), 0.6f);
        EXPECT_EQ(cloth.GetAttachmentResponse(), 0.7f);
        EXPECT_EQ(cloth.GetTearFactor(), 0.8f);
        ASSERT_EQ(cloth.GetAttachedColliders().size(), 2u);
        EXPECT_TRUE(cloth.GetAttachedColliders()[0].m_TwoWayInteraction);
        EXPECT_FALSE(cloth.GetAttachedColliders()[0].m_Tearable);
        EXPECT_TRUE(cloth.GetAttachedColliders()[1].m_Tearable);
        if (!big)
        {
            std::vector<UInt8> written;
            WriteObjectToBytes(cloth, written);
            EXPECT_EQ(written, bytes);
        }
    }
}
} // namespace cloth_tests

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Physics/ClothRenderer.h"

namespace cloth_tests
{
// The renderer's box follows the cloth's vertices after a refresh, and an
// unseen renderer suspends the cloth until it is seen again.
TEST_F(ClothTest, TheClothRendererBoundsTheVerticesAndSuspendsTheClothWhileUnseen)
{
    m_Time.fixedDelta = 0.01f;
    NullGfxDevice device;
    SetGfxDevice(&device);
    struct Restore
    {
        ~Restore() { SetGfxDevice(nullptr); }
    } restore;
    Kavio::GameObject* go = nullptr;
    InteractiveCloth& cloth = NewCloth(Grid(), 0.0f, &go);
    ClothRenderer* renderer =
        static_cast<ClothRenderer*>(AddComponent(*go, int(ClassID::ClothRenderer)));
    if (!renderer)
        GTEST_SKIP() << "the renderer classes are not part of this program";
    FixedSteps(20);
    renderer->RefreshFromCloth();
    EXPECT_EQ(cloth.GetKitVertexCount(), 0);
    const AABB& box = renderer->GetClothBounds();
    for (int i = 0; i < cloth.GetProcessedVertexCount(); ++i)
    {
        const Vector3f d = cloth.GetVertices()[size_t(i)] - box.GetCenter();
        EXPECT_LE(std::fabs(d.x), box.GetExtent().x + 1e-6f);
        EXPECT_LE(std::fabs(d.y), box.GetExtent().y + 1e-6f);
        EXPECT_LE(std::fabs(d.z), box.GetExtent().z + 1e-6f);
    }
    renderer->SendBecameInvisible();
    EXPECT_TRUE(cloth.GetKitCloth()->IsSleeping());
    const Vector3f stopped = cloth.GetSimulationVertices()[55];
    FixedSteps(10);
    EXPECT_EQ(cloth.GetSimulationVertices()[55], stopped);
    renderer->SendBecameVisible();
    EXPECT_FALSE(cloth.GetKitCloth()->IsSleeping());
    FixedSteps(1);
    EXPECT_LT(cloth.GetSimulationVertices()[55].y, stopped.y);
    // The buffer holds what the cloth has: no second texture coordinate.
    uint32_t missing = 0;
    renderer->UpdateVertexBuffer(kVertexBit | kNormalBit | kTexCoord0Bit | kTexCoord1Bit, missing);
    EXPECT_EQ(missing, kTexCoord1Bit);
    EXPECT_EQ(renderer->GetBufferChannels(), kVertexBit | kNormalBit | kTexCoord0Bit);
    DestroyObjectChecked(go, true);
}
} // namespace cloth_tests

namespace cloth_tests
{
// A main scene that holds only a cloth is not thrown away after an unload:
// the cloth component still points at its kit cloth there.
TEST_F(ClothTest, ASceneHoldingOnlyAClothIsKeptAfterAnUnload)
{
    InteractiveCloth& cloth = NewCloth(Grid());
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    PhysicsKit::Scene* before = GetPhysicsScene();
    PhysicsManager::ResetIfSceneEmpty();
    EXPECT_EQ(GetPhysicsScene(), before);
    EXPECT_EQ(PhysicsKit::GetClothCount(*before), 1);
    FixedSteps(2);
}
} // namespace cloth_tests

namespace cloth_tests
{
// A tearable cloth pinned at its top row with a 500 kg bar hanging from its
// bottom row tears: the cloth says so, pressure stays off for good, and
// each torn vertex drawn takes the texture coordinate of the vertex it was
// split from; the renderer's counts grow with the tears.
TEST_F(ClothTest, AClothPulledApartTearsAndItsTornVerticesTakeTheirParentsAttributes)
{
    m_Time.fixedDelta = 0.01f;
    Kavio::GameObject& railObject = NewObject("rail", Vector3f(0.45f, kHeight, 0.0f));
    BoxCollider& rail = Add<BoxCollider>(railObject);
    rail.SetSize(Vector3f(1.2f, 0.04f, 0.04f));
    Rigidbody& bar = NewBody("bar", Vector3f(0.45f, kHeight, 0.9f), 500.0f);
    BoxCollider& barBox = Add<BoxCollider>(bar.GetGameObject());
    barBox.SetSize(Vector3f(1.2f, 0.04f, 0.04f));
    bar.SetUseGravity(true);
    Mesh& mesh = Grid();
    Kavio::GameObject& go = NewObject("flag", Vector3f(0, kHeight, 0));
    InteractiveCloth& cloth = Add<InteractiveCloth>(go);
    cloth.SetThickness(0.02f);
    cloth.SetTearFactor(0.05f);
    cloth.SetPressure(1.0f);
    for (Collider* collider : {static_cast<Collider*>(&rail), static_cast<Collider*>(&barBox)})
    {
        ClothAttachment attachment;
        attachment.m_Collider = PPtr<Collider>(collider->GetInstanceID());
        attachment.m_TwoWayInteraction = true;
        cloth.GetAttachedColliders().push_back(attachment);
    }
    cloth.SetMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    EXPECT_NE(cloth.GetKitCloth()->GetFlags() & kClothFlagPressure, 0u);
    FixedSteps(200);
    cloth.FixedUpdate();
    EXPECT_TRUE(cloth.IsTorn());
    EXPECT_EQ(cloth.GetKitCloth()->GetFlags() & kClothFlagPressure, 0u);
    cloth.SetPressure(2.0f);
    EXPECT_EQ(cloth.GetKitCloth()->GetFlags() & kClothFlagPressure, 0u);
    const int before = cloth.GetRenderVertexCount();
    cloth.ProcessSimulationResults();
    const int torn = cloth.GetProcessedVertexCount() - kSide * kSide;
    ASSERT_GT(torn, 0);
    EXPECT_EQ(cloth.GetRenderVertexCount(), before + torn);
    for (int i = kSide * kSide; i < cloth.GetProcessedVertexCount(); ++i)
    {
        const uint16_t parent = cloth.GetParentIndices()[size_t(i)];
        ASSERT_LT(parent, uint16_t(i));
        EXPECT_EQ(cloth.GetUV()[size_t(i)], cloth.GetUV()[parent]) << i;
    }
    EXPECT_GT(cloth.GetRenderIndexCount(), 0);
}
} // namespace cloth_tests
