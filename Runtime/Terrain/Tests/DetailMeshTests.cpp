// Patch meshes built from the detail counts against a generator written
// out here from its formulas: foot points, sizes, colours, rotations and
// the second texture coordinates of every instance, the billboard bounds,
// the vertex cap and the dithered density on a real mesh.

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/FloatFunctions.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/Tests/TerrainTestFixture.h"

namespace
{
using terraintest::TerrainTest;

// xorshift128 seeded as the patch builder seeds it for each texel.
struct HandGenerator
{
    uint32_t x, y, z, w;
    explicit HandGenerator(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    float Float()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return float(double(w & 0x7FFFFFu) * (1.0 / 8388608.0 + 1.0 / 70368744177664.0));
    }
};

class DetailMeshTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        m_Data = &NewTerrainData(33);
        Heightmap& heightmap = m_Data->GetHeightmap();
        heightmap.SetSize(Vector3f(32, 10, 32));
        // A flat ground half the height up: 16383 of 32766, 5 exactly.
        const std::vector<float> heights(33 * 33, 0.5f);
        heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
        m_Details = &m_Data->GetDetailDatabase();
        m_Details->SetDetailResolution(16, 8); // 2 x 2 patches of 8 x 8
    }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            Object::Delete(mesh);
        Object::Delete(m_Data);
        TerrainTest::TearDown();
    }
    Mesh* Build(int px, int pz, int mode, float density = 1.0f)
    {
        Mesh* mesh = m_Details->BuildMesh(px, pz, Vector3f(32, 10, 32), mode, density);
        if (mesh)
            m_Meshes.push_back(mesh);
        return mesh;
    }
    DetailPrototype& Grass()
    {
        DetailPrototype grass;
        grass.renderMode = 0;
        grass.minWidth = grass.maxWidth = 1.0f;
        grass.minHeight = grass.maxHeight = 2.0f;
        grass.healthyColor = grass.dryColor = ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f);
        DetailDatabase::SetBillboardQuad(grass);
        m_Details->GetDetailPrototypes().push_back(grass);
        return m_Details->GetDetailPrototypes().back();
    }
    TerrainData* m_Data = nullptr;
    DetailDatabase* m_Details = nullptr;
    std::vector<Mesh*> m_Meshes;
};

template <class T>
T At(const StridedData& channel, size_t i)
{
    T value;
    std::memcpy(&value, channel.At(i), sizeof(T));
    return value;
}

TEST_F(DetailMeshTest, GrassQuadsStandWhereTheReseededGeneratorPutsThem)
{
    Grass();
    const int one = 1, two = 2;
    m_Details->SetLayers(8, 0, 1, 1, 0, &one);  // patch (1, 0), texel (0, 0)
    m_Details->SetLayers(11, 5, 1, 1, 0, &two); // patch (1, 0), texel (3, 5)
    Mesh* mesh = Build(1, 0, 0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetVertexCount(), 3u * 4u);
    EXPECT_EQ(mesh->GetHideFlags(), 13);
    EXPECT_EQ(mesh->GetAvailableChannels(), 63u);

    // Texel (0, 0) of layer 0 is entry 0, texel (3, 5) entry 5 x 8 + 3 = 43;
    // the seed is (px x P + pz) x 1013 + entry = 2026 + entry.
    struct Texel
    {
        int x, z, count, entry;
    };
    const Texel texels[] = {{0, 0, 1, 0}, {3, 5, 2, 43}};
    std::vector<Vector2f> feet;
    for (const Texel& texel : texels)
    {
        HandGenerator random(2026u + uint32_t(texel.entry));
        for (int i = 0; i < texel.count; ++i)
        {
            const float u = (float(texel.x) / 16.0f + 0.5f) + random.Float() / 16.0f;
            const float w = float(texel.z) / 16.0f + random.Float() / 16.0f;
            feet.push_back(Vector2f(u, w));
        }
    }
    std::vector<ColorRGBA32> colours(mesh->GetVertexCount());
    mesh->GetColors32(colours.data());
    // Instance colour (51, 102, 153, 255); a vertex channel c becomes
    // ((instance + 1) x c) >> 8: (32, 64, 96, 0) at the foot (160, 160, 160,
    // 0) and (51, 102, 153, 255) at the top (255).
    const ColorRGBA32 foot(32, 64, 96, 0), top(51, 102, 153, 255);
    const Vector2f corners[4] = {Vector2f(-0.5f, 0.0f), Vector2f(-0.5f, 2.0f), Vector2f(0.5f, 2.0f),
                                 Vector2f(0.5f, 0.0f)};
    for (size_t q = 0; q < feet.size(); ++q)
        for (size_t c = 0; c < 4; ++c)
        {
            const size_t v = q * 4 + c;
            SCOPED_TRACE(testing::Message() << "quad " << q << " corner " << c);
            const Vector3f position = At<Vector3f>(mesh->GetVertexBegin(), v);
            EXPECT_NEAR(position.x, 32.0f * feet[q].x, 1e-4f);
            EXPECT_NEAR(position.y, 5.0f, 1e-4f);
            EXPECT_NEAR(position.z, 32.0f * feet[q].y, 1e-4f);
            const Vector2f uv2 = At<Vector2f>(mesh->GetUvBegin(1), v);
            EXPECT_NEAR(uv2.x, feet[q].x, 1e-6f);
            EXPECT_NEAR(uv2.y, feet[q].y, 1e-6f);
            const Vector4f tangent = At<Vector4f>(mesh->GetTangentBegin(), v);
            EXPECT_FLOAT_EQ(tangent.x, corners[c].x);
            EXPECT_FLOAT_EQ(tangent.y, corners[c].y);
            EXPECT_EQ(colours[v], (c == 0 || c == 3) ? foot : top);
            const Vector3f normal = At<Vector3f>(mesh->GetNormalBegin(), v);
            EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
        }
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles, 0);
    EXPECT_EQ(triangles, std::vector<uint32_t>({0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8}));

    // The feet's box grown by max(0.5, 2) sideways and by 1 in height, its
    // centre raised by 1.
    float minX = 1e9f, maxX = -1e9f;
    for (const Vector2f& f : feet)
    {
        minX = std::min(minX, 32.0f * f.x);
        maxX = std::max(maxX, 32.0f * f.x);
    }
    const AABB& bounds = mesh->GetBounds();
    EXPECT_NEAR(bounds.GetCenter().x, (minX + maxX) / 2.0f, 1e-4f);
    EXPECT_NEAR(bounds.GetExtent().x, (maxX - minX) / 2.0f + 2.0f, 1e-4f);
    EXPECT_NEAR(bounds.GetCenter().y, 6.0f, 1e-4f);
    EXPECT_NEAR(bounds.GetExtent().y, 1.0f, 1e-4f);

    // Same data, same mesh; no mesh of another render mode.
    Mesh* again = Build(1, 0, 0);
    ASSERT_NE(again, nullptr);
    for (size_t v = 0; v < 12; ++v)
        EXPECT_EQ(At<Vector3f>(again->GetVertexBegin(), v), At<Vector3f>(mesh->GetVertexBegin(), v));
    EXPECT_EQ(Build(1, 0, 2), nullptr);
    EXPECT_EQ(Build(0, 0, 0), nullptr);
}

// A mesh prototype: turned by the third number about the up axis and
// scaled by its width and height; mode 2 takes the ground's normal, mode 1
// its own normals turned.
TEST_F(DetailMeshTest, MeshInstancesAreTurnedAndScaledByTheGenerator)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        m_Details->GetDetailPrototypes().clear();
        m_Details->SetDetailResolution(16, 8);
        DetailPrototype rock;
        rock.renderMode = mode;
        rock.minWidth = rock.maxWidth = 2.0f;
        rock.minHeight = rock.maxHeight = 3.0f;
        rock.healthyColor = rock.dryColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        rock.vertices = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        rock.normals = {Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0)};
        rock.uvs = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
        rock.colors = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 128, 0, 255), ColorRGBA32(0, 0, 64, 255)};
        rock.triangles = {0, 1, 2};
        m_Details->GetDetailPrototypes().push_back(rock);
        const int one = 1;
        m_Details->SetLayers(2, 9, 1, 1, 0, &one); // patch (0, 1), texel (2, 1): entry 10
        Mesh* mesh = Build(0, 1, mode);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetVertexCount(), 3u);
        EXPECT_EQ(mesh->GetAvailableChannels(), 31u);

        HandGenerator random((0 * 2 + 1) * 1013u + 10u);
        const float u = 2.0f / 16.0f + random.Float() / 16.0f;
        const float w = (1.0f / 16.0f + 0.5f) + random.Float() / 16.0f;
        const float angle = random.Float() * 6.28318530718f;
        const Vector3f foot(32.0f * u, 5.0f, 32.0f * w);
        const float c = std::cos(angle), s = std::sin(angle);
        // A turn by `angle` about y takes (x, y, z) to (x c + z s, y, -x s + z c).
        const Vector3f expected[3] = {foot + Vector3f(2.0f * c, 0.0f, -2.0f * s), foot + Vector3f(0.0f, 3.0f, 0.0f),
                                      foot + Vector3f(2.0f * s, 0.0f, 2.0f * c)};
        std::vector<ColorRGBA32> colours(3);
        mesh->GetColors32(colours.data());
        for (size_t v = 0; v < 3; ++v)
        {
            const Vector3f p = At<Vector3f>(mesh->GetVertexBegin(), v);
            EXPECT_NEAR(p.x, expected[v].x, 1e-4f) << v;
            EXPECT_NEAR(p.y, expected[v].y, 1e-4f) << v;
            EXPECT_NEAR(p.z, expected[v].z, 1e-4f) << v;
            EXPECT_EQ(At<Vector2f>(mesh->GetUvBegin(0), v), rock.uvs[v]);
            const Vector3f n = At<Vector3f>(mesh->GetNormalBegin(), v);
            const Vector3f expectedNormal = mode == 2 ? Vector3f(0, 1, 0) : Vector3f(c, 0.0f, -s);
            EXPECT_NEAR(n.x, expectedNormal.x, 1e-5f);
            EXPECT_NEAR(n.y, expectedNormal.y, 1e-5f);
            EXPECT_NEAR(n.z, expectedNormal.z, 1e-5f);
        }
        // White instances: ((255 + 1) x c) >> 8 keeps every channel.
        EXPECT_EQ(colours[0], ColorRGBA32(255, 0, 0, 255));
        EXPECT_EQ(colours[1], ColorRGBA32(0, 128, 0, 255));
        EXPECT_EQ(colours[2], ColorRGBA32(0, 0, 64, 255));
    }
}

TEST_F(DetailMeshTest, HalfDensityKeepsTheDitheredHalfAndAFullPatchStopsAt50000Vertices)
{
    Grass();
    const std::vector<int> ones(8 * 8, 1);
    m_Details->SetLayers(0, 0, 8, 8, 0, ones.data());
    Mesh* half = Build(0, 0, 0, 0.5f);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetVertexCount(), 32u * 4u); // the 32 entries of 33 or more
    Mesh* full = Build(0, 0, 0, 1.0f);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetVertexCount(), 64u * 4u);

    m_Details->SetDetailResolution(64, 64); // one patch of 64 x 64
    const std::vector<int> many(64 * 64, 255);
    m_Details->SetLayers(0, 0, 64, 64, 0, many.data());
    Mesh* capped = Build(0, 0, 0);
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(capped->GetVertexCount(), 50000u);
    EXPECT_EQ(capped->GetIndexBufferSize(), 12500u * 6u);
}
} // namespace
