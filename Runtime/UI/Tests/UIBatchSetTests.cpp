// Canvas batching over hand-made items: grouping without breaking overlap
// order, placeholders, the tint and colour formula, the device's colour
// order, whole quads, the 16-bit bound and the optional channels.

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>

#include "Runtime/Core/Math/Quaternion.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/UI/Tests/UITestFixture.h"

using namespace uitest;

namespace
{
class UIBatchSetTest : public UITest
{
protected:
    void TearDown() override
    {
        m_Set.Clear();
        UITest::TearDown();
    }
    // An item of one quad from (x, y) with the size, its own vertices kept
    // by the test.
    UIDrawItem& AddQuad(int material, float x, float y, float size = 10.0f,
                        ColorRGBA32 vertexColor = ColorRGBA32(255, 255, 255, 255),
                        ColorRGBA32 itemColor = ColorRGBA32(255, 255, 255, 255), int texture = 0)
    {
        m_Vertices.push_back(Quad(x, y, x + size, y + size, vertexColor));
        UIDrawItem item;
        item.material = material;
        item.texture = texture;
        item.color = itemColor;
        item.vertices = m_Vertices.back().data();
        item.vertexCount = 4;
        item.boundsMin = Vector3f(x, y, 0);
        item.boundsMax = Vector3f(x + size, y + size, 0);
        item.rect = Rectf(x, y, size, size);
        m_Items.push_back(item);
        return m_Items.back();
    }
    void AddPlaceholder(float x, float y, float size = 10.0f)
    {
        UIDrawItem item;
        item.isCanvas = 1;
        item.rect = Rectf(x, y, size, size);
        m_Items.push_back(item);
    }
    void Build(float alpha = 1.0f, bool normals = false, bool positionUVs = false)
    {
        m_Set.Build(m_Items.data(), int(m_Items.size()), alpha, normals, positionUVs);
    }
    // "material:vertices" per batch, "canvas" for a placeholder.
    std::vector<std::string> Batches() const
    {
        std::vector<std::string> out;
        for (int b = 0; b < m_Set.GetBatchCount(); ++b)
            out.push_back(m_Set.IsCanvasBatch(b) ? std::string("canvas")
                                                 : std::to_string(m_Set.GetMaterial(b)) + ":" +
                                                       std::to_string(m_Set.GetBatchVertexCount(b)));
        return out;
    }
    ColorRGBA32 VertexColor(int vertex, int mesh = 0) const
    {
        const Mesh* m = m_Set.GetMeshAt(mesh);
        ColorRGBA32 c;
        std::memcpy(&c, m->GetColorBegin().At(size_t(vertex)), 4);
        return c;
    }

    std::vector<std::vector<UIVertex>> m_Vertices;
    std::vector<UIDrawItem> m_Items;
    UIBatchSet m_Set;
};
} // namespace

TEST_F(UIBatchSetTest, EqualMaterialsApartShareABatch)
{
    m_Vertices.reserve(8);
    AddQuad(5, 0, 0);
    AddQuad(9, 20, 0);
    AddQuad(5, 40, 0);
    Build();
    EXPECT_EQ(Batches(), (std::vector<std::string> {"5:8", "9:4"}));
    Mesh* mesh = m_Set.GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "BatchedMesh");
    EXPECT_EQ(mesh->GetHideFlags(), 13);
    EXPECT_EQ(mesh->GetSubMeshCount(), 2);
    EXPECT_EQ(mesh->GetVertexCount(), 12u);
    // Each sub-mesh's triangles name its own vertices in the whole mesh: the
    // first holds quads 0 and 1 (the first and third items), the second quad 2.
    std::vector<uint32_t> first, second;
    mesh->GetTriangles(first, 0);
    mesh->GetTriangles(second, 1);
    EXPECT_EQ(first, (std::vector<uint32_t> {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(second, (std::vector<uint32_t> {8, 9, 10, 10, 11, 8}));
    // The third item's vertices follow the first's.
    float x;
    std::memcpy(&x, mesh->GetVertexBegin().At(4), sizeof(x));
    EXPECT_EQ(x, 40.0f);
}

TEST_F(UIBatchSetTest, OverlapKeepsOrderAndTouchingCounts)
{
    m_Vertices.reserve(8);
    AddQuad(9, 0, 0);
    AddQuad(5, 5, 5); // overlaps the first: stays after it
    AddQuad(5, 30, 0); // apart from both: layer 0, ahead of the first
    Build();
    EXPECT_EQ(Batches(), (std::vector<std::string> {"5:4", "9:4", "5:4"}));

    // Apart, the lower material goes first.
    m_Items.clear();
    m_Vertices.clear();
    AddQuad(9, 0, 0);
    AddQuad(5, 30, 30);
    Build();
    EXPECT_EQ(Batches(), (std::vector<std::string> {"5:4", "9:4"}));

    // Touching edges count as overlapping.
    m_Items.clear();
    m_Vertices.clear();
    AddQuad(9, 0, 0);
    AddQuad(5, 10, 0);
    Build();
    EXPECT_EQ(Batches(), (std::vector<std::string> {"9:4", "5:4"}));
}

TEST_F(UIBatchSetTest, APlaceholderEndsABatch)
{
    m_Vertices.reserve(8);
    // Without the placeholder the two quads of material 5 (layers 0 and 1)
    // follow each other and share a batch.
    AddQuad(5, 0, 0);
    AddQuad(5, 5, 5);
    Build();
    EXPECT_EQ(Batches(), (std::vector<std::string> {"5:8"}));

    m_Items.clear();
    m_Vertices.clear();
    AddQuad(5, 0, 0);
    AddPlaceholder(12, 12); // apart from the first quad: layer 0
    AddQuad(5, 5, 5);       // over both: layer 1
    AddPlaceholder(-20, -20, 5);
    Build();
    // Sorted: placeholder (layer 0, material 0), placeholder, quad, then the
    // layer-1 quad; the placeholders stand alone and the quads are apart.
    // Sorted: the two layer-0 placeholders (material 0), the layer-0 quad,
    // then the layer-1 quad, which joins the quad's batch.
    EXPECT_EQ(Batches(), (std::vector<std::string> {"canvas", "canvas", "5:8"}));
    int canvasBatches = 0;
    for (int b = 0; b < m_Set.GetBatchCount(); ++b)
        if (m_Set.IsCanvasBatch(b))
        {
            ++canvasBatches;
            EXPECT_EQ(m_Set.GetBatchVertexCount(b), 0);
            int subMesh = 0;
            EXPECT_EQ(m_Set.GetBatchMesh(b, subMesh), nullptr);
        }
    EXPECT_EQ(canvasBatches, 2);

    // Between two quads of one material in the sorted order, a placeholder
    // splits them: quad (layer 0), placeholder over it (layer 1), a quad
    // over the first but apart from the placeholder (layer 1).
    m_Items.clear();
    m_Vertices.clear();
    AddQuad(5, 0, 0);
    AddPlaceholder(8, 8);
    AddQuad(5, -5, -5);
    Build();
    EXPECT_EQ(Batches(), (std::vector<std::string> {"5:4", "canvas", "5:4"}));
    EXPECT_EQ(m_Set.GetBatchFirstItem(1), 1);
}

TEST_F(UIBatchSetTest, AlphaTintsAndTheColourProductFollowsTheIntegerFormula)
{
    // Per channel: k = item x (tint + 1) / 256, then vertex x (k + 1) / 256,
    // in integers. The values are worked by hand.
    struct Case
    {
        uint8_t vertex, item;
        float alpha;
        uint8_t expectedColor;  // r, g and b (tint 255)
        uint8_t expectedAlpha;  // the alpha channel (tint from the alpha)
    } cases[] = {
        {255, 255, 1.0f, 255, 255}, // k = 255, 255 x 256 / 256
        {200, 100, 1.0f, 78, 78},   // k = 100, 200 x 101 / 256 = 78.9
        {128, 128, 1.0f, 64, 64},   // k = 128, 128 x 129 / 256 = 64.5
        {255, 255, 0.5f, 255, 128}, // tint 128: k = 128, 255 x 129 / 256 = 128.5
        {10, 255, 0.5f, 10, 5},     // k = 128, 10 x 129 / 256 = 5.04
        {0, 255, 1.0f, 0, 0},
        {255, 0, 1.0f, 0, 0},       // k = 0: 255 x 1 / 256
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.vertex) << " x " << int(c.item) << " alpha " << c.alpha);
        m_Items.clear();
        m_Vertices.clear();
        AddQuad(5, 0, 0, 10, ColorRGBA32(c.vertex, c.vertex, c.vertex, c.vertex),
                ColorRGBA32(c.item, c.item, c.item, c.item));
        Build(c.alpha);
        EXPECT_EQ(m_Set.GetAlpha(), c.alpha);
        for (int v = 0; v < 4; ++v)
        {
            const ColorRGBA32 out = VertexColor(v);
            EXPECT_EQ(int(out.r), c.expectedColor);
            EXPECT_EQ(int(out.g), c.expectedColor);
            EXPECT_EQ(int(out.b), c.expectedColor);
            EXPECT_EQ(int(out.a), c.expectedAlpha);
        }
    }
}

TEST_F(UIBatchSetTest, RedAndBlueAreExchangedWhenTheDeviceAsks)
{
    AddQuad(5, 0, 0, 10, ColorRGBA32(10, 20, 30, 255));
    Build();
    EXPECT_EQ(VertexColor(0).GetUInt32(), ColorRGBA32(10, 20, 30, 255).GetUInt32());
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    Build();
    EXPECT_EQ(VertexColor(0).GetUInt32(), ColorRGBA32(30, 20, 10, 255).GetUInt32());
    EXPECT_TRUE(m_Set.GetMesh()->GetVertexColorsSwizzled());
}

TEST_F(UIBatchSetTest, PositionsMoveByTheItemMatrixAndVertexCountsAreCutToWholeQuads)
{
    std::vector<UIVertex> six = Quad(0, 0, 10, 10);
    six.push_back(six[0]);
    six.push_back(six[1]);
    m_Vertices.push_back(six);
    UIDrawItem item;
    item.material = 3;
    item.vertices = m_Vertices.back().data();
    item.vertexCount = 6;
    item.matrix.SetTranslate(Vector3f(100, 200, 0));
    item.rect = Rectf(100, 200, 10, 10);
    m_Items.push_back(item);
    Build();
    EXPECT_EQ(Batches(), (std::vector<std::string> {"3:4"}));
    const Mesh* mesh = m_Set.GetMesh();
    ASSERT_EQ(mesh->GetVertexCount(), 4u);
    float p[3];
    std::memcpy(p, mesh->GetVertexBegin().At(2), sizeof(p));
    EXPECT_EQ(Vector3f(p[0], p[1], p[2]), Vector3f(110, 210, 0));
    float uv[2];
    std::memcpy(uv, mesh->GetUvBegin(0).At(2), sizeof(uv));
    EXPECT_EQ(Vector2f(uv[0], uv[1]), Vector2f(1, 1));
}

TEST_F(UIBatchSetTest, NormalsTangentsAndPositionUVs)
{
    m_Vertices.push_back(Quad(1, 2, 11, 12));
    UIDrawItem item;
    item.material = 3;
    item.vertices = m_Vertices.back().data();
    item.vertexCount = 4;
    // Scaled by 2 and turned a quarter about z: not normalised.
    item.matrix.SetIdentity();
    item.matrix.Get(0, 0) = 0;
    item.matrix.Get(1, 1) = 0;
    item.matrix.Get(0, 1) = -2;
    item.matrix.Get(1, 0) = 2;
    item.matrix.Get(2, 2) = 2;
    m_Items.push_back(item);
    Build(1.0f, true, true);
    const Mesh* mesh = m_Set.GetMesh();
    const uint32_t channels = mesh->GetAvailableChannels();
    EXPECT_EQ(channels, kVertexBit | kNormalBit | kColorBit | kTexCoord0Bit | kTexCoord1Bit | kTangentBit);
    float n[3], t[4], uv1[2];
    std::memcpy(n, mesh->GetNormalBegin().At(3), sizeof(n));
    std::memcpy(t, mesh->GetTangentBegin().At(3), sizeof(t));
    std::memcpy(uv1, mesh->GetUvBegin(1).At(3), sizeof(uv1));
    EXPECT_EQ(Vector3f(n[0], n[1], n[2]), Vector3f(0, 0, -2));
    EXPECT_EQ(Vector4f(t[0], t[1], t[2], t[3]), Vector4f(0, 2, 0, -1));
    // The untransformed position (11, 2) of the fourth vertex.
    EXPECT_EQ(Vector2f(uv1[0], uv1[1]), Vector2f(11, 2));

    Build(1.0f, false, false);
    EXPECT_EQ(m_Set.GetMesh()->GetAvailableChannels(), kVertexBit | kColorBit | kTexCoord0Bit);
}

TEST_F(UIBatchSetTest, TwentyThousandQuadsStayWithinSixteenBitMeshes)
{
    const int quads = 20000;
    m_Vertices.push_back({});
    for (int q = 0; q < quads; ++q)
    {
        const std::vector<UIVertex> quad = Quad(float(q % 200), float(q / 200), float(q % 200) + 1, float(q / 200) + 1);
        m_Vertices[0].insert(m_Vertices[0].end(), quad.begin(), quad.end());
    }
    UIDrawItem item;
    item.material = 4;
    item.vertices = m_Vertices[0].data();
    item.vertexCount = quads * 4;
    item.rect = Rectf(0, 0, 200, 100);
    m_Items.push_back(item);
    AddQuad(6, 500, 500); // apart: its own batch after the bound
    Build();

    ASSERT_EQ(m_Set.GetMeshCount(), 2);
    int vertices = 0;
    std::set<int> meshesUsed;
    for (int b = 0; b < m_Set.GetBatchCount(); ++b)
    {
        int subMesh = -1;
        Mesh* mesh = m_Set.GetBatchMesh(b, subMesh);
        ASSERT_NE(mesh, nullptr);
        meshesUsed.insert(mesh->GetInstanceID());
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles, unsigned(subMesh));
        EXPECT_EQ(int(triangles.size()), m_Set.GetBatchVertexCount(b) / 4 * 6);
        for (uint32_t index : triangles)
            ASSERT_LT(index, mesh->GetVertexCount());
        vertices += m_Set.GetBatchVertexCount(b);
    }
    EXPECT_EQ(vertices, quads * 4 + 4);
    EXPECT_EQ(meshesUsed.size(), 2u);
    // The 20,000 quads of material 4 fill the first mesh and continue in a
    // batch of the same material in the second; material 6 follows there.
    EXPECT_EQ(Batches(), (std::vector<std::string> {"4:65536", "4:14464", "6:4"}));
    EXPECT_EQ(m_Set.GetMeshAt(0)->GetVertexCount(), 65536u);
    EXPECT_EQ(m_Set.GetMeshAt(1)->GetVertexCount(), 14468u);
    // The last vertex of the first mesh is the 16,384th quad's.
    float p[3];
    std::memcpy(p, m_Set.GetMeshAt(0)->GetVertexBegin().At(65535), sizeof(p));
    EXPECT_EQ(p[0], float(16383 % 200 + 1)); // its lower right corner

    // A smaller build uses one mesh again.
    m_Items.erase(m_Items.begin());
    Build();
    EXPECT_EQ(m_Set.GetMeshCount(), 1);
}

TEST_F(UIBatchSetTest, ATextureBecomesTheBatchsMainTexture)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    AddQuad(5, 0, 0, 10, ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), texture->GetInstanceID());
    AddQuad(5, 20, 0);
    AddQuad(5, 40, 0, 10, ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), 123456);
    Build();
    // Three textures, three batches: only the real texture gets a block.
    ASSERT_EQ(m_Set.GetBatchCount(), 3);
    int blocks = 0;
    for (int b = 0; b < 3; ++b)
        if (const MaterialPropertyBlock* block = m_Set.GetPropertyBlock(b))
        {
            ++blocks;
            EXPECT_EQ(block->GetTexture(ShaderPropertyName("_MainTex")).m_ID, texture->GetTextureID().m_ID);
        }
    EXPECT_EQ(blocks, 1);
    m_Set.Clear();
    EXPECT_EQ(m_Set.GetBatchCount(), 0);
    EXPECT_EQ(m_Set.GetMesh(), nullptr);
}

// Many items (the grid's path) against layers, order and batches worked
// out here pairwise: random rects, some of them huge or empty, four
// materials, two textures.
TEST_F(UIBatchSetTest, ManyItemsBatchAsThePairwiseOrderSays)
{
    const int count = 400;
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(range));
    };
    m_Vertices.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        const float size = next(10) == 0 ? 300.0f : float(2 + next(30));
        UIDrawItem& item = AddQuad(1 + next(4), float(next(500)), float(next(300)), size);
        item.texture = next(2);
        if (next(25) == 0)
            item.rect = Rectf(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0, 0);
    }
    Build();

    std::vector<int> layers(count, 0);
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < i; ++j)
        {
            const Rectf &a = m_Items[size_t(i)].rect, &b = m_Items[size_t(j)].rect;
            const bool apart = a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y ||
                               b.y + b.height < a.y;
            if (!apart)
                layers[size_t(i)] = std::max(layers[size_t(i)], layers[size_t(j)] + 1);
        }
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const UIDrawItem &x = m_Items[size_t(a)], &y = m_Items[size_t(b)];
        return std::tie(layers[size_t(a)], x.material, x.texture, a) < std::tie(layers[size_t(b)], y.material, y.texture, b);
    });
    std::vector<std::string> expected;
    int material = -1, texture = -1, vertices = 0;
    for (int i : order)
    {
        const UIDrawItem& item = m_Items[size_t(i)];
        if (item.material != material || item.texture != texture)
        {
            if (material >= 0)
                expected.push_back(std::to_string(material) + ":" + std::to_string(vertices));
            material = item.material;
            texture = item.texture;
            vertices = 0;
        }
        vertices += 4;
    }
    expected.push_back(std::to_string(material) + ":" + std::to_string(vertices));
    EXPECT_EQ(Batches(), expected);
    EXPECT_GT(expected.size(), 20u);
}

// A white item under an opaque canvas takes the fast path; a tinted one the
// general one: both place the vertices on the same bits.
TEST_F(UIBatchSetTest, TintedAndPlainItemsMoveTheirVerticesAlike)
{
    for (ColorRGBA32 itemColor : {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 254)})
    {
        m_Items.clear();
        m_Vertices.clear();
        UIDrawItem& item = AddQuad(5, 0.1f, 0.2f, 3.3f, ColorRGBA32(255, 255, 255, 255), itemColor);
        item.matrix.SetTRS(Vector3f(1.25f, -7.5f, 0.3f), AxisAngleToQuaternion(Vector3f(0.3f, 0.4f, 0.866f), 0.7f),
                           Vector3f(1.5f, 0.75f, 2.0f));
        Build();
        const Mesh* mesh = m_Set.GetMesh();
        for (int v = 0; v < 4; ++v)
        {
            float p[3];
            std::memcpy(p, mesh->GetVertexBegin().At(size_t(v)), sizeof(p));
            const Vector3f expected = item.matrix.MultiplyPoint3(m_Vertices.back()[size_t(v)].position);
            EXPECT_EQ(Vector3f(p[0], p[1], p[2]), expected) << v;
        }
        const AABB bounds = mesh->GetBounds();
        EXPECT_NEAR(bounds.GetMin().x, std::min({item.matrix.MultiplyPoint3(m_Vertices.back()[0].position).x,
                                                 item.matrix.MultiplyPoint3(m_Vertices.back()[1].position).x,
                                                 item.matrix.MultiplyPoint3(m_Vertices.back()[2].position).x,
                                                 item.matrix.MultiplyPoint3(m_Vertices.back()[3].position).x}),
                    1e-5f);
    }
}
