// The tree renderer's cells: leaves of at most 500 trees split along the
// wider side, a tree injected into a leaf of 999 appended and into one of
// 1000 rebuilding every cell, and the billboard of a tree from its size,
// scale, colours and imposter strip.

#include <set>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/Tests/TerrainTestFixture.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace
{
using terraintest::TerrainTest;

// Sets up a terrain of 1000 x 100 x 1000 units with a single tree prototype, "Oak". Tree positions
// are fractions of that size, so a step of 0.02 in x is 20 units.
class TreeCellTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // The engine's reset deletes the device.
        SetGfxDevice(KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL));
        m_Data = &NewTerrainData(33);
        m_Data->GetHeightmap().SetSize(Vector3f(1000, 100, 1000));
        Kavio::GameObject& go = NewObject("Oak");
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, int(ClassID::MeshFilter)));
        Renderer* renderer = static_cast<Renderer*>(AddComponent(go, int(ClassID::MeshRenderer)));
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        // Bounds (-2, 0, -1)-(3, 10, 1): height 10, top 10, width 5.7.
        const Vector3f corners[3] = {Vector3f(-2, 0, -1), Vector3f(3, 10, 1), Vector3f(0, 5, 0)};
        mesh->SetVertices(corners, 3);
        const uint32_t triangle[3] = {0, 1, 2};
        mesh->SetIndices32(triangle, 3, 0, 0);
        // The prototype takes its dimensions from these bounds, so they must be up to date before
        // the prefab is handed to the tree database.
        mesh->RecalculateBounds();
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        shader->SetScript("Shader \"Tests/Bark\" { SubShader { Pass { } } }");
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(Material::CreateMaterial(shader, 0)), 0);
        TreePrototype oak;
        oak.prefab = PPtr<Kavio::GameObject>(&go);
        // This comes last because the database derives its render data from the prefab during the
        // call; the mesh and the material must already be in place.
        m_Data->GetTreeDatabase().SetTreePrototypes({oak});
    }
    void TearDown() override
    {
        // The terrain data goes while the engine is still up, since the base TearDown resets it.
        Object::Delete(m_Data);
        TerrainTest::TearDown();
    }
    // The foot is at height 0 and the other fields keep their defaults, which makes the tree one
    // of prototype 0.
    static TreeInstance Tree(float x, float z)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0.0f, z);
        return tree;
    }
    // Walks depth first, left before right. The pointers lead into the renderer's cells and hold
    // only until those are rebuilt or destroyed.
    static void Leaves(const TreeCell& cell, std::vector<const TreeCell*>& out)
    {
        if (cell.IsLeaf())
            out.push_back(&cell);
        if (cell.left)
            Leaves(*cell.left, out);
        if (cell.right)
            Leaves(*cell.right, out);
    }
    TerrainData* m_Data = nullptr;
};

TEST_F(TreeCellTest, LeavesHoldAtMost500TreesAndEveryTreeOnce)
{
    // The instances are written straight into the database, so the renderer has to be constructed
    // after them to build its cells from the full list.
    std::vector<TreeInstance>& instances = m_Data->GetTreeDatabase().GetInstances();
    // 40 x 30 trees over a terrain wider than deep.
    for (int z = 0; z < 30; ++z)
        for (int x = 0; x < 40; ++x)
            instances.push_back(Tree(0.01f + x * 0.02f, 0.2f + z * 0.01f));
    TreeRenderer renderer(m_Data->GetTreeDatabase(), Vector3f::zero, -1);
    ASSERT_TRUE(renderer.IsActive());
    ASSERT_NE(renderer.GetRoot(), nullptr);
    // The feet's box is 780 wide and 290 deep: the root splits along x.
    EXPECT_EQ(renderer.GetRoot()->planeNormal, Vector3f(1, 0, 0));
    // With 1200 trees and at most 500 in a leaf, there must be at least three leaves.
    std::vector<const TreeCell*> leaves;
    Leaves(*renderer.GetRoot(), leaves);
    // A failed insert reveals a tree held by two leaves, and the final size of 1200 reveals a
    // missing one; together they prove that each tree is in exactly one leaf.
    std::set<int> seen;
    for (const TreeCell* leaf : leaves)
    {
        EXPECT_LE(leaf->instances.size(), 500u);
        EXPECT_EQ(leaf->prototypes, std::vector<int>({0}));
        for (int i : leaf->instances)
        {
            EXPECT_TRUE(seen.insert(i).second) << i;
            // Every tree's box lies in its leaf's bounds.
            const AABB box = renderer.TreeBox(i);
            // The bounds must enclose the whole box of a tree and not just its foot, or a crown
            // reaching over the edge would lie outside its cell. The slack absorbs float rounding.
            EXPECT_GE(box.GetMin().x, leaf->bounds.GetMin().x - 1e-3f);
            EXPECT_LE(box.GetMax().x, leaf->bounds.GetMax().x + 1e-3f);
        }
    }
    EXPECT_EQ(seen.size(), 1200u);
}

TEST_F(TreeCellTest, ALeafOf999TakesATreeAndALeafOf1000IsRebuilt)
{
    // Trees on one spot cannot be split: one leaf.
    std::vector<TreeInstance>& instances = m_Data->GetTreeDatabase().GetInstances();
    // All feet coincide, so there is no wider side to split along, and the leaf may exceed the 500
    // that otherwise limits it.
    instances.assign(999, Tree(0.5f, 0.5f));
    TreeRenderer renderer(m_Data->GetTreeDatabase(), Vector3f::zero, -1);
    ASSERT_TRUE(renderer.GetRoot() && renderer.GetRoot()->IsLeaf());
    // GetRoot() gives read-only access; the cast is there only to leave the mark.
    TreeCell& leaf = const_cast<TreeCell&>(*renderer.GetRoot());
    leaf.zone = 7; // a mark the rebuilt cells do not carry
    // The tree must be in the database before InjectTree(), which takes no argument and works from
    // the instance list.
    instances.push_back(Tree(0.5f, 0.5f));
    renderer.InjectTree();
    // The mark survives, so the tree was appended to the existing cell.
    EXPECT_EQ(renderer.GetRoot()->zone, 7);
    EXPECT_EQ(renderer.GetRoot()->instances.size(), 1000u);
    // The leaf now holds 1000, so this tree triggers the rebuild. From then on the cells are read
    // through GetRoot() again, because the old reference may no longer point to a live cell.
    instances.push_back(Tree(0.5f, 0.5f));
    renderer.InjectTree();
    EXPECT_EQ(renderer.GetRoot()->zone, -1);
    EXPECT_EQ(renderer.GetRoot()->instances.size(), 1001u);
}

TEST_F(TreeCellTest, ABillboardSpansTheTreeFromItsStrip)
{
    std::vector<TreeInstance>& instances = m_Data->GetTreeDatabase().GetInstances();
    // Width and height get different scales, and both colours differ by channel, so a mix-up of
    // any two would show in the expected values.
    TreeInstance tree = Tree(0.25f, 0.5f);
    tree.position.y = 0.1f;
    tree.widthScale = 2.0f;
    tree.heightScale = 0.5f;
    tree.color = PackedColorRGBA(255, 128, 0, 255);
    tree.lightmapColor = PackedColorRGBA(128, 255, 255, 255);
    instances.push_back(tree);
    // The terrain stands at (10, 0, 20), which must be added to the scaled position: z is 20 + 0.5
    // x 1000 = 520.
    TreeRenderer renderer(m_Data->GetTreeDatabase(), Vector3f(10, 0, 20), -1);
    ASSERT_EQ(renderer.GetStrips().size(), 1u);
    const Rectf strip = renderer.GetStrips()[0];
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    renderer.BuildBillboardMesh(*mesh, {0}, true);
    ASSERT_EQ(mesh->GetVertexCount(), 4u);
    // Width 5.7, height 10, top 10: m = 10, e = 0; w = 5.7, h = 2.5,
    // q = 10, top = 5, bottom = 0.
    const Vector2f uv0[4] = {Vector2f(strip.x, -10), Vector2f(strip.x + strip.width, -10), Vector2f(strip.x, 10),
                             Vector2f(strip.x + strip.width, 10)};
    // All four corners share the position of the tree's foot, and the second UV set carries each
    // corner's offset from it: 5.7 to either side, and 0 or 5 upwards.
    const Vector2f uv1[4] = {Vector2f(-5.7f, 0), Vector2f(5.7f, 0), Vector2f(-5.7f, 5), Vector2f(5.7f, 5)};
    std::vector<ColorRGBA32> colours(4);
    mesh->GetColors32(colours.data());
    for (size_t c = 0; c < 4; ++c)
    {
        Vector3f p;
        Vector2f a, b;
        // The attributes are raw bytes inside the vertex buffer, so each is copied out by size.
        std::memcpy(&p, mesh->GetVertexBegin().At(c), sizeof p);
        std::memcpy(&a, mesh->GetUvBegin(0).At(c), sizeof a);
        std::memcpy(&b, mesh->GetUvBegin(1).At(c), sizeof b);
        EXPECT_NEAR(p.x, 260.0f, 1e-3f); // 10 + 0.25 x 1000
        EXPECT_NEAR(p.y, 10.0f, 1e-3f);  // 0.1 x 100
        EXPECT_NEAR(p.z, 520.0f, 1e-3f);
        EXPECT_NEAR(a.x, uv0[c].x, 1e-6f);
        EXPECT_NEAR(a.y, uv0[c].y, 1e-5f);
        EXPECT_NEAR(b.x, uv1[c].x, 1e-5f);
        EXPECT_NEAR(b.y, uv1[c].y, 1e-5f);
        // (255 x 128, 128 x 255, 0, 255) / 255^2 -> 128, 128, 0, 255.
        EXPECT_EQ(colours[c], ColorRGBA32(128, 128, 0, 255));
    }
    std::vector<uint32_t> triangles;
    // Two triangles share the diagonal between corners 1 and 2 and make up the quad.
    mesh->GetTriangles(triangles, 0);
    EXPECT_EQ(triangles, std::vector<uint32_t>({0, 1, 2, 2, 1, 3}));
    // Centre (260, 10 + 5 x 0.5, 520), extent (5.7, 2.5, 5.7).
    EXPECT_NEAR(mesh->GetBounds().GetCenter().y, 12.5f, 1e-4f);
    EXPECT_NEAR(mesh->GetBounds().GetExtent().x, 5.7f, 1e-4f);
    EXPECT_NEAR(mesh->GetBounds().GetExtent().y, 2.5f, 1e-4f);
    Object::Delete(mesh);
}
} // namespace
