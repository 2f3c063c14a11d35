// A game object's world box: the renderer's when it draws, else the mesh's
// carried by the transform, else nothing (the zero box).

#include <gtest/gtest.h>

#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Particles/GameObjectWorldBounds.h"
#include "Runtime/Particles/Tests/ParticleTestFixture.h"

using namespace particletest;

namespace gameobjectboundstests
{
class GameObjectBoundsTest : public ParticleTest
{
protected:
    // The constructor runs before gtest calls SetUp, so the choice of classes is already made when
    // the fixture sets itself up.
    GameObjectBoundsTest() { m_RegisterTestClasses = RegisterRendererClasses; }
};

TEST_F(GameObjectBoundsTest, ADisabledRendererFallsBackToTheScaledMeshBoundsAndNothingGivesTheZeroBox)
{
    Kavio::GameObject* bare = CreateGameObject("Bare", "Transform", nullptr);
    // Starts as a box that is not zero, so the checks show that the call writes the zero box even
    // though it returns false.
    AABB box(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    EXPECT_FALSE(GetGameObjectWorldAABB(*bare, box));
    EXPECT_EQ(box.GetCenter(), Vector3f::zero);
    EXPECT_EQ(box.GetExtent(), Vector3f::zero);

    Kavio::GameObject* go = CreateGameObject("Box", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    Mesh& mesh = *static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh.Reset();
    // Corners (0, 0, 0) and (2, 4, 6): centre (1, 2, 3), extent (1, 2, 3).
    const Vector3f corners[2] = {Vector3f(0, 0, 0), Vector3f(2, 4, 6)};
    mesh.SetVertices(corners, 2);
    // The triangle has no area, but it refers to both corners, which is all the bounds need.
    const uint16_t indices[3] = {0, 1, 0};
    mesh.SetIndicesInternal(indices, 3, 0, kTopologyTriangles, kSetIndices16Bit);
    mesh.RecalculateBounds();
    go->QueryComponent<MeshFilter>()->SetSharedMesh(&mesh);
    go->QueryTransform()->SetPosition(Vector3f(10, 0, 0));
    go->QueryTransform()->SetLocalScale(Vector3f(2, 2, 2));
    go->QueryComponent<Renderer>()->SetEnabled(false);

    ASSERT_TRUE(GetGameObjectWorldAABB(*go, box));
    // Scale first, then move: 2 x (1, 2, 3) + (10, 0, 0) = (12, 4, 6). The extent is only scaled.
    EXPECT_EQ(box.GetCenter(), Vector3f(12, 4, 6));
    EXPECT_EQ(box.GetExtent(), Vector3f(2, 4, 6));
    // This form hands back the box alone, without the flag that tells whether the object had any
    // bounds.
    const AABB calculated = CalculateGameObjectWorldAABB(*go);
    EXPECT_EQ(calculated.GetCenter(), Vector3f(12, 4, 6));
}
} // namespace gameobjectboundstests
