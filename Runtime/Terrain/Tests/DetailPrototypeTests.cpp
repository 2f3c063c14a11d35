// Detail prototypes reduced to cached meshes: a texture's billboard quad
// moved into its atlas rectangle, a prefab's mesh with its defaults, and
// the prototypes that end with nothing to draw.

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/Tests/TerrainTestFixture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"

namespace
{
using terraintest::TerrainTest;

// Each test fills a vector of prototypes, hands it to SetDetailPrototypes and reads the results
// back from the database's own list, since the cached vertices, colours and uvs are written there.
// The helpers build the smallest inputs for this: an empty texture of a given size, or a
// one-triangle prefab whose material count and uvs can be varied.
class DetailPrototypeTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // The engine's reset deletes the device.
        SetGfxDevice(KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL));
        m_Data = &NewTerrainData(33);
    }
    void TearDown() override
    {
        // Teardown mirrors SetUp: the terrain data goes while the base fixture is still up.
        Object::Delete(m_Data);
        TerrainTest::TearDown();
    }
    static Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kDefault, kMemTexture);
        texture->InitTexture(width, height, kTexFormatARGB32, 0);
        return texture;
    }
    // A prefab of a mesh (a triangle with first uvs) and `materials`
    // materials.
    Kavio::GameObject& Prefab(int materials, bool uvs = true)
    {
        Kavio::GameObject& go = NewObject("Rock");
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, int(ClassID::MeshFilter)));
        Renderer* renderer = static_cast<Renderer*>(AddComponent(go, int(ClassID::MeshRenderer)));
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        // Only positions, uvs and indices are set on this mesh, so colours or normals found in a
        // prototype later were filled in by the database.
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 3);
        if (uvs)
        {
            const Vector2f uv[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
            mesh->SetUv(0, uv, 3);
        }
        const uint32_t triangle[3] = {0, 1, 2};
        mesh->SetIndices32(triangle, 3, 0, 0);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->SetScript("Shader \"Tests/Detail\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} } "
                          "SubShader { Pass { } } }");
        // The slots are sized first because the loop below fills them by index.
        renderer->SetMaterialCount(materials);
        for (int i = 0; i < materials; ++i)
            renderer->SetMaterial(PPtr<Material>(Material::CreateMaterial(shader, 0)), i);
        return go;
    }
    TerrainData* m_Data = nullptr;
};

TEST_F(DetailPrototypeTest, ATexturePrototypeIsAQuadInItsAtlasRectangle)
{
    DetailDatabase& details = m_Data->GetDetailDatabase();
    std::vector<DetailPrototype> prototypes(2);
    prototypes[0].prototypeTexture = PPtr<Texture2D>(NewTexture(16, 16));
    prototypes[1].prototypeTexture = PPtr<Texture2D>(NewTexture(8, 8));
    // One normal against a quad's four vertices: a quad step that wrote normals would change this
    // list and fail the last check.
    prototypes[1].normals = {Vector3f(0, 0, 1)};
    details.SetDetailPrototypes(prototypes);
    // A clear flag here means SetDetailPrototypes has already refreshed the prototypes, so atlas
    // and quads can be read without another call.
    EXPECT_FALSE(details.ArePrototypesDirty());
    ASSERT_NE(details.GetAtlasTexture(), nullptr);
    EXPECT_EQ(details.GetAtlasTexture()->GetHideFlags(), 13);
    // Rectangles and prototypes are paired by index in the loop, so their count has to match
    // first.
    ASSERT_EQ(details.GetAtlasRects().size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        const DetailPrototype& grass = details.GetDetailPrototypes()[size_t(i)];
        const Rectf& r = details.GetAtlasRects()[size_t(i)];
        SCOPED_TRACE(i);
        ASSERT_EQ(grass.vertices.size(), 4u);
        EXPECT_EQ(grass.triangles.size(), 6u);
        // Corner 0 is at the foot of the quad and corner 1 at its top, so alpha rises from 0 to
        // 255 with height.
        EXPECT_EQ(grass.colors[0], ColorRGBA32(160, 160, 160, 0));
        EXPECT_EQ(grass.colors[1], ColorRGBA32(255, 255, 255, 255));
        // With a zero width the left and right corners would coincide and the uv checks below
        // would still pass.
        EXPECT_GT(r.width, 0.0f);
        // Corners (0, 0), (0, 1), (1, 1), (1, 0) of the rectangle.
        EXPECT_EQ(grass.uvs[0], Vector2f(r.x, r.y));
        // A corner (u, v) becomes (x + u * width, y + v * height): in a rectangle at (0.5, 0) of
        // size 0.25 x 1, corner (0, 1) lands on (0.5, 1).
        EXPECT_EQ(grass.uvs[1], Vector2f(r.x, r.y + r.height));
        EXPECT_EQ(grass.uvs[2], Vector2f(r.x + r.width, r.y + r.height));
        EXPECT_EQ(grass.uvs[3], Vector2f(r.x + r.width, r.y));
    }
    // The quad leaves the normals as they were.
    EXPECT_EQ(details.GetDetailPrototypes()[1].normals, std::vector<Vector3f>({Vector3f(0, 0, 1)}));
}

TEST_F(DetailPrototypeTest, APrefabGivesItsMeshWithWhiteColoursAndUpNormals)
{
    DetailDatabase& details = m_Data->GetDetailDatabase();
    std::vector<DetailPrototype> prototypes(4);
    prototypes[0].usePrototypeMesh = 1;
    prototypes[0].prototype = PPtr<Kavio::GameObject>(&Prefab(1));
    prototypes[1].usePrototypeMesh = 1;
    prototypes[1].prototype = PPtr<Kavio::GameObject>(&Prefab(2)); // two materials
    prototypes[2].usePrototypeMesh = 1;
    prototypes[2].prototype = PPtr<Kavio::GameObject>(&Prefab(1, false)); // no uvs
    // The vertex is stale on purpose: the list must come back empty, which shows that old cached
    // geometry is cleared and not merely left unset.
    prototypes[3].vertices = {Vector3f(1, 1, 1)}; // no texture
    details.SetDetailPrototypes(prototypes);

    const DetailPrototype& rock = details.GetDetailPrototypes()[0];
    ASSERT_EQ(rock.vertices.size(), 3u);
    EXPECT_EQ(rock.vertices[1], Vector3f(1, 0, 0));
    EXPECT_EQ(rock.colors, std::vector<ColorRGBA32>(3, ColorRGBA32(255, 255, 255, 255)));
    // The triangle lies in the xy plane, so a normal computed from its face would point along z;
    // (0, 1, 0) is a fixed default.
    EXPECT_EQ(rock.normals, std::vector<Vector3f>(3, Vector3f(0, 1, 0)));
    EXPECT_EQ(rock.triangles, std::vector<uint16_t>({0, 1, 2}));
    // Prototypes with nothing to draw stay in the list at their own index, with empty arrays, so
    // the indices of the others do not shift.
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_TRUE(details.GetDetailPrototypes()[i].vertices.empty()) << i;
        EXPECT_TRUE(details.GetDetailPrototypes()[i].triangles.empty()) << i;
    }
}
} // namespace
