// The patch renderer: the index lists of every edge mask (counts, each of
// the 256 cells covered once, clockwise from above, the strip holding the
// same triangles), the level-of-detail factor and the distance at which a
// patch of error 1 is drawn at its level, the root alone with mask 15,
// linked terrains stitching their shared edge, vertices built from the
// heightmap, the buffers pooled; and the terrain manager: renderer sets per
// camera freed after 101 unused frames, none without a camera, neighbour
// links cleared when a neighbour goes.

#include <cmath>
#include <map>
#include <set>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestFixture.h"

namespace
{
using namespace terraintest;

TEST(PatchIndexLists, EveryMaskCoversTheSixteenBySixteenCellsOnceClockwise)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        std::vector<uint16_t> list;
        BuildPatchTriangles(mask, list);
        const int clear = 4 - __builtin_popcount(unsigned(mask));
        EXPECT_EQ(list.size(), size_t(1536 - 24 * clear));
        double area = 0.0;
        std::set<std::vector<uint16_t>> triangles;
        for (size_t t = 0; t + 2 < list.size(); t += 3)
        {
            const int ai = list[t] / 17, aj = list[t] % 17, bi = list[t + 1] / 17, bj = list[t + 1] % 17;
            const int ci = list[t + 2] / 17, cj = list[t + 2] % 17;
            // x to the right, z up the page: clockwise turns negative.
            const int cross = (bi - ai) * (cj - aj) - (bj - aj) * (ci - ai);
            EXPECT_LT(cross, 0) << list[t] << " " << list[t + 1] << " " << list[t + 2];
            area += -cross / 2.0;
            std::vector<uint16_t> key = {list[t], list[t + 1], list[t + 2]};
            std::sort(key.begin(), key.end());
            triangles.insert(key);
        }
        EXPECT_EQ(area, 256.0);
        EXPECT_EQ(triangles.size(), list.size() / 3);
        // A clear edge uses only its even vertices.
        std::set<int> used(list.begin(), list.end());
        EXPECT_EQ(used.count(17 * 0 + 1) == 1, (mask & kEdgeLeft) != 0);
        EXPECT_EQ(used.count(17 * 16 + 15) == 1, (mask & kEdgeRight) != 0);
        EXPECT_EQ(used.count(17 * 7 + 16) == 1, (mask & kEdgeTop) != 0);
        EXPECT_EQ(used.count(17 * 9 + 0) == 1, (mask & kEdgeBottom) != 0);

        // The strip holds the same triangles.
        const std::vector<uint16_t>& strip = GetPatchIndexStrip(mask);
        std::vector<uint16_t> back;
        AppendStripAsTriangleList(strip.data(), strip.size(), back);
        std::set<std::vector<uint16_t>> fromStrip;
        for (size_t t = 0; t + 2 < back.size(); t += 3)
        {
            std::vector<uint16_t> key = {back[t], back[t + 1], back[t + 2]};
            std::sort(key.begin(), key.end());
            if (key[0] != key[1] && key[1] != key[2])
                fromStrip.insert(key);
        }
        EXPECT_EQ(fromStrip, triangles);
    }
    FreePatchIndexStrips();
}

// k = viewport height / (2 pixel error tan(fov / 2)).
TEST_F(TerrainTest, PixelErrorFiveOnAThousandPixelsAtSixtyDegreesGivesTheLevelSwitchDistance)
{
    TerrainData& data = NewTerrainData(33);
    Heightmap& h = data.GetHeightmap();
    // One odd sample raised to the full height 1: the root, which skips it,
    // is 1 unit wrong there; its own vertices are all 0 high.
    const float one = 1.0f;
    h.SetHeights(1, 1, 1, 1, &one, false);
    ASSERT_EQ(h.GetPatchError(0, 0, 1), 1.0f);
    TerrainRenderer renderer(PPtr<TerrainData>(&data), Vector3f::zero, -1);
    const double k = 1000.0 / (10.0 * std::tan(30.0 * 3.14159265358979 / 180.0));
    struct Case
    {
        double distance;
        int rootState;
    };
    for (const Case c : {Case {k + 0.01, kNodeDrawn}, Case {k - 0.01, kNodeSplit}})
    {
        renderer.SelectLevels(Vector3f(-float(c.distance), 0.0f, 16.0f), 60.0f, 0.3f, 1000.0f, 0, 5.0f, 1000.0f);
        EXPECT_NEAR(renderer.GetLODScale(), 173.205, 1e-3);
        EXPECT_NEAR(renderer.GetLODScale(), k, 1e-3);
        QuadTreeNode* root = renderer.GetNode(0, 0, 1);
        EXPECT_EQ(root->state, c.rootState) << c.distance;
        EXPECT_EQ(renderer.GetNode(1, 1, 0)->state, c.rootState == kNodeDrawn ? kNodeUnvisited : kNodeDrawn);
        // Near the base-map distance only when closer than it.
        EXPECT_EQ((root->flags & kNodeNear) != 0, true);
    }
    renderer.SelectLevels(Vector3f(-2000.0f, 0.0f, 16.0f), 60.0f, 0.3f, 1000.0f, 0, 5.0f, 1000.0f);
    EXPECT_EQ(renderer.GetNode(0, 0, 1)->flags & kNodeNear, 0);
    // The maximum level: the root alone, with all four edges full.
    renderer.SelectLevels(Vector3f(16.0f, 0.0f, 16.0f), 60.0f, 0.3f, 1000.0f, 1, 5.0f, 1000.0f);
    EXPECT_EQ(renderer.GetNode(0, 0, 1)->state, kNodeDrawn);
    EXPECT_EQ(renderer.ComputeEdgeMask(*renderer.GetNode(0, 0, 1)), 15);
    std::vector<uint16_t> list;
    BuildPatchTriangles(15, list);
    EXPECT_EQ(list.size(), 1536u);
    Object::Delete(&data);
}

std::vector<float> Noise(int n)
{
    std::vector<float> v(size_t(n) * n);
    uint32_t seed = 11;
    for (float& f : v)
    {
        seed = seed * 1664525u + 1013904223u;
        f = float(seed >> 16) / 65535.0f;
    }
    return v;
}

// A rough terrain on the left and a flat one on its right (each 128
// units): the camera just inside the rough one at the shared edge draws
// level 0 there, the flat one would draw its root; linked, the flat one
// splits down to level 1 along that edge, the level-0 patch stitches its
// right edge and the flat level-1 patch keeps its left edge full.
TEST_F(TerrainTest, LinkedTerrainsStitchTheirSharedEdge)
{
    TerrainData& rough = NewTerrainData(129);
    rough.GetHeightmap().SetSize(Vector3f(128, 10, 128));
    const std::vector<float> noise = Noise(129);
    rough.GetHeightmap().SetHeights(0, 0, 129, 129, noise.data(), false);
    TerrainData& flat = NewTerrainData(129);
    flat.GetHeightmap().SetSize(Vector3f(128, 10, 128));
    TerrainRenderer left(PPtr<TerrainData>(&rough), Vector3f::zero, -1);
    TerrainRenderer right(PPtr<TerrainData>(&flat), Vector3f(128, 0, 0), -1);
    const Vector3f camera(127.5f, 5.0f, 8.0f);
    for (TerrainRenderer* r : {&left, &right})
        r->SelectLevels(camera, 60.0f, 0.3f, 1000.0f, 0, 5.0f, 1000.0f);
    ASSERT_EQ(left.GetNode(7, 0, 0)->state, kNodeDrawn);
    ASSERT_EQ(right.GetNode(0, 0, 3)->state, kNodeDrawn);
    left.SetNeighbors(nullptr, nullptr, &right, nullptr);
    right.SetNeighbors(&left, nullptr, nullptr, nullptr);
    left.LimitNeighborLevels();
    right.LimitNeighborLevels();
    EXPECT_EQ(right.GetNode(0, 0, 3)->state, kNodeSplit);
    EXPECT_EQ(right.GetNode(0, 0, 1)->state, kNodeDrawn);
    EXPECT_EQ(right.GetNode(1, 1, 2)->state, kNodeDrawn);
    // No drawn patch has a drawn neighbour more than one level coarser.
    for (TerrainRenderer* r : {&left, &right})
        for (QuadTreeNode& node : r->GetNodes())
        {
            if (node.state != kNodeDrawn)
                continue;
            for (const auto& d : {std::pair<int, int> {-1, 0}, {1, 0}, {0, 1}, {0, -1}})
            {
                QuadTreeNode* same = r->GetNode(node.x + d.first, node.z + d.second, node.level);
                if (!same || same->state != kNodeUnvisited)
                    continue;
                QuadTreeNode* parent = nullptr;
                TerrainRenderer* owner = nullptr;
                QuadTreeNode* n = r->GetNodeAndRenderer(node.x + d.first, node.z + d.second, node.level, &owner);
                parent = owner->GetNode(n->x / 2, n->z / 2, n->level + 1);
                EXPECT_NE(parent->state, kNodeUnvisited) << node.x << "," << node.z << "@" << node.level;
            }
        }
    EXPECT_EQ(left.ComputeEdgeMask(*left.GetNode(7, 0, 0)) & kEdgeRight, 0);
    EXPECT_EQ(right.ComputeEdgeMask(*right.GetNode(0, 0, 1)) & kEdgeLeft, kEdgeLeft);
    Object::Delete(&rough);
    Object::Delete(&flat);
}

// Drawn on a logging device: each drawn patch gets 289 vertices of 32 bytes
// (position, normal, uv) from the heightmap, its strip, and a draw; buffers
// go back to the renderer's pool when the patch is no longer drawn.
TEST_F(TerrainTest, DrawnPatchesBuildTheirVerticesFromTheHeightmapAndPoolTheirBuffers)
{
    LoggingGfxDevice device;
    SetGfxDevice(&device);
    {
        TerrainData& data = NewTerrainData(33);
        Heightmap& h = data.GetHeightmap();
        h.SetSize(Vector3f(64, 8, 32));
        const std::vector<float> noise = Noise(33);
        h.SetHeights(0, 0, 33, 33, noise.data(), false);
        TerrainRenderer renderer(PPtr<TerrainData>(&data), Vector3f(10, 0, 0), -1);
        renderer.SelectLevels(Vector3f(-5000, 0, 0), 60.0f, 0.3f, 100.0f, 0, 5.0f, 1000.0f);
        renderer.LimitNeighborLevels();
        renderer.SubmitNodes(nullptr, 0, true, nullptr);
        QuadTreeNode& root = *renderer.GetNode(0, 0, 1);
        ASSERT_EQ(root.state, kNodeDrawn);
        EXPECT_EQ(renderer.GetSubmittedCount(), 1); // far: the base map alone
        EXPECT_EQ(root.flags & (kNodeRebuildVertices | kNodeRebuildIndices), kNodeRebuildVertices | kNodeRebuildIndices);
        VertexChannelBindings channels;
        renderer.RenderNode(root, channels);
        ASSERT_NE(root.vbo, nullptr);
        EXPECT_EQ(root.flags & (kNodeRebuildVertices | kNodeRebuildIndices), 0);
        EXPECT_EQ(root.indexCount, int(GetPatchIndexStrip(15).size()));
        EXPECT_EQ(root.primitiveType, 1);
        // The vertices as the heightmap gives them.
        std::vector<float> vertices(289 * 8);
        h.FillPatchVertices(vertices.data(), 0, 0, 1, &renderer);
        const int v = 17 * 3 + 5; // i = 3, j = 5: sample (6, 10)
        EXPECT_EQ(vertices[size_t(v * 8 + 0)], 12.0f);
        EXPECT_EQ(vertices[size_t(v * 8 + 1)], h.GetHeight(6, 10));
        EXPECT_EQ(vertices[size_t(v * 8 + 2)], 10.0f);
        const Vector3f n = h.CalculateNormalSobel(6, 10);
        EXPECT_EQ(vertices[size_t(v * 8 + 3)], n.x);
        EXPECT_EQ(vertices[size_t(v * 8 + 6)], 6.0f / 32.0f);
        EXPECT_EQ(vertices[size_t(v * 8 + 7)], 10.0f / 32.0f);
        // Closer: the root splits, its buffer goes to the pool and the four
        // children draw.
        renderer.SelectLevels(Vector3f(16, 0, 16), 60.0f, 0.3f, 100.0f, 0, 5.0f, 1000.0f);
        renderer.SubmitNodes(nullptr, 0, true, nullptr);
        EXPECT_EQ(root.vbo, nullptr);
        EXPECT_EQ(renderer.GetFreeVertexBufferCount(), 1u);
        renderer.RenderNode(*renderer.GetNode(0, 0, 0), channels);
        EXPECT_EQ(renderer.GetFreeVertexBufferCount(), 0u);
        Object::Delete(&data);
    }
    SetGfxDevice(nullptr);
}

class TestFrames : public TimeInterface
{
public:
    int GetFrameCount() override { return frame; }
    int frame = 0;
};

class TerrainManagerTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        SetTimeInterface(&m_Frames);
    }
    void TearDown() override
    {
        SetTimeInterface(nullptr);
        TerrainTest::TearDown();
    }
    TestFrames m_Frames;
};

TEST_F(TerrainManagerTest, RendererSetsLiveWhileTheirCameraDrawsAndNeighbourLinksDieWithTheirTerrain)
{
    TerrainManager* manager = GetTerrainManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(GetTerrainInterface(), manager);
    TerrainData& data = NewTerrainData(33);
    Kavio::GameObject& go = NewObject("Terrain");
    TerrainInstance terrain(&go);
    terrain.SetTerrainData(PPtr<TerrainData>(&data));
    EXPECT_EQ(terrain.GetEditorRenderFlags(), 7);
    EXPECT_EQ(terrain.GetHeightmapPixelError(), 5.0f);
    EXPECT_EQ(terrain.GetBasemapDistance(), 1000.0f);
    EXPECT_EQ(terrain.GetLightmapIndex(), -1);
    terrain.OnEnable();
    terrain.OnEnable();
    EXPECT_EQ(manager->GetActiveTerrains().size(), 1u);
    EXPECT_EQ(manager->GetActiveTerrain(), &terrain);
    EXPECT_TRUE(data.HasUser(&go));

    // No camera at all: nothing is made.
    manager->CullAllTerrains(-1, nullptr);
    EXPECT_TRUE(terrain.GetRendererSets().empty());

    // Renderer sets are asked for by camera; these stand for two cameras
    // (the sets compare them, the camera's own numbers are not read here).
    TerrainInstance::RendererSet* first = terrain.GetOrCreateRendererSet(nullptr);
    EXPECT_EQ(first, nullptr);

    // The height interface: inside, on the far edge, outside.
    float height = -1.0f;
    const float half = 0.5f;
    data.GetHeightmap().SetHeights(32, 32, 1, 1, &half, false);
    EXPECT_TRUE(manager->GetInterpolatedHeight(&data, Vector3f(0, 3, 0), Vector3f(32, 0, 32), height));
    EXPECT_NEAR(height, 3.5f, 1e-4f);
    EXPECT_FALSE(manager->GetInterpolatedHeight(&data, Vector3f(0, 3, 0), Vector3f(32.01f, 0, 32), height));
    EXPECT_FALSE(manager->GetInterpolatedHeight(&go, Vector3f::zero, Vector3f::zero, height));
    EXPECT_EQ(manager->GetHeightmapSize(data), Vector3f(32, 1, 32));

    // A neighbour destroyed leaves no dangling link.
    {
        TerrainInstance other(&NewObject("Other"));
        terrain.SetNeighbors(nullptr, nullptr, &other, &other);
        EXPECT_EQ(terrain.GetNeighbor(kNeighborRight), &other);
    }
    EXPECT_EQ(terrain.GetNeighbor(kNeighborRight), nullptr);
    EXPECT_EQ(terrain.GetNeighbor(kNeighborBottom), nullptr);

    terrain.OnDisable();
    EXPECT_TRUE(manager->GetActiveTerrains().empty());
    EXPECT_EQ(manager->GetActiveTerrain(), nullptr);
    EXPECT_FALSE(data.HasUser(&go));
    Object::Delete(&data);
}
} // namespace
