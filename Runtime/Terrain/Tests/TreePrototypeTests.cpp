// A tree prototype's render data from its prefab: the mesh's size, copies
// of the materials with their colours and inverse cut-offs, billboard
// copies on the shader's billboard dependency, and the warnings of prefabs
// that cannot be trees.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/Tests/TerrainTestFixture.h"

namespace
{
using terraintest::TerrainTest;

// Adds a script mapper that knows a billboard shader by name, so that a tree shader's
// "BillboardShader" dependency can be resolved when the prototypes are set.
class TreePrototypeTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // The engine's reset deletes the device.
        SetGfxDevice(KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL));
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        // The mapper takes its manager slot before any prototype is set, since the lookup of
        // shaders by name goes through it.
        SetGameManagerAt(kScriptMapperSlot, m_Mapper);
        m_Billboard = NewShader("Shader \"Tests/TreeBillboard\" { SubShader { Pass { } } }");
        // The name must match the dependency text in the bark shader exactly, or the billboard
        // copy would not get this shader.
        m_Mapper->AddShader(m_Billboard, "Tests/TreeBillboard");
        m_Data = &NewTerrainData(33);
    }
    void TearDown() override
    {
        Object::Delete(m_Data);
        TerrainTest::TearDown();
    }
    // A script that fails to parse is reported here as a test failure, but the shader is still
    // returned and the test goes on.
    static Shader* NewShader(const char* text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(text));
        return shader;
    }
    // A prefab whose mesh spans (-2, 0, -1)-(3, 10, 1), with these materials
    // (null leaves a slot empty).
    Kavio::GameObject& Prefab(const char* name, const std::vector<Material*>& materials)
    {
        Kavio::GameObject& go = NewObject(name);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, int(ClassID::MeshFilter)));
        Renderer* renderer = static_cast<Renderer*>(AddComponent(go, int(ClassID::MeshRenderer)));
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        const Vector3f corners[3] = {Vector3f(-2, 0, -1), Vector3f(3, 10, 1), Vector3f(0, 5, 0)};
        mesh->SetVertices(corners, 3);
        const uint32_t triangle[3] = {0, 1, 2};
        mesh->SetIndices32(triangle, 3, 0, 0);
        // Must follow the vertices and precede SetTreePrototypes(), which reads the prefab's size
        // from these bounds.
        mesh->RecalculateBounds();
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        // The count includes null entries, so {leaves, nullptr} makes two slots with the second
        // one empty.
        renderer->SetMaterialCount(int(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(PPtr<Material>(materials[i]), int(i));
        return go;
    }
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Billboard = nullptr;
    TerrainData* m_Data = nullptr;
};

TEST_F(TreePrototypeTest, APrefabGivesItsSizeMaterialCopiesColoursAndCutoffs)
{
    // Bark has a colour, a cut-off and a billboard dependency, while the leaves below have none of
    // them. One prefab thus covers both the values read from a material and the fallbacks.
    Material* bark = Material::CreateMaterial(
        NewShader("Shader \"Tests/Bark\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _Cutoff (\"A\", Float) = 0.5 "
                  "} SubShader { Pass { } } Dependency \"BillboardShader\" = \"Tests/TreeBillboard\" }"),
        0);
    // Both values differ from the shader's defaults, white and 0.5, so the expectations can only
    // be met by reading the material itself.
    bark->SetColor(ShaderPropertyName("_Color"), ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    bark->SetFloat(ShaderPropertyName("_Cutoff"), 0.25f);
    Material* leaves = Material::CreateMaterial(NewShader("Shader \"Tests/Leaves\" { SubShader { Pass { } } }"), 0);
    TreeDatabase& trees = m_Data->GetTreeDatabase();
    TreePrototype oak;
    oak.prefab = PPtr<Kavio::GameObject>(&Prefab("Oak", {bark, leaves}));
    oak.bendFactor = 0.7f;
    trees.SetTreePrototypes({oak});

    ASSERT_EQ(trees.GetPrototypes().size(), 1u);
    // Refers to the database's own entry, so it is good only until the prototypes are set again.
    const TreeDatabase::Prototype& p = trees.GetPrototypes()[0];
    EXPECT_FLOAT_EQ(p.dimensions.treeHeight, 10.0f);
    EXPECT_FLOAT_EQ(p.dimensions.treeTop, 10.0f);
    EXPECT_FLOAT_EQ(p.dimensions.treeWidth, 5.7f);
    EXPECT_FLOAT_EQ(p.dimensions.widthToHeightRatio, 0.57f);
    EXPECT_FLOAT_EQ(p.bendFactor, 0.7f);
    ASSERT_EQ(p.materials.size(), 2u);
    // The prototype must hold a copy, so that changes made for drawing trees do not reach the
    // prefab's own material.
    EXPECT_NE(p.materials[0], bark);
    EXPECT_EQ(p.materials[0]->GetHideFlags(), 13);
    EXPECT_EQ(p.materials[0]->GetShader(), bark->GetShader());
    EXPECT_EQ(p.originalMaterialColors[0], ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    // The leaves have no _Color, and white stands in for it.
    EXPECT_EQ(p.originalMaterialColors[1], ColorRGBA(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(p.inverseAlphaCutoff[0], 2.0f); // 0.5 / 0.25
    EXPECT_FLOAT_EQ(p.inverseAlphaCutoff[1], 1.0f); // no cut-off
    EXPECT_EQ(p.imposterMaterials[0]->GetShader(), m_Billboard);
    // Without a billboard dependency, the billboard copy keeps the shader of its source material.
    EXPECT_EQ(p.imposterMaterials[1]->GetShader(), leaves->GetShader());
    // The prefab has two materials, yet the warning appears once for the tree.
    EXPECT_EQ(m_Log.Count("The tree Oak must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting "
                          "will not work correctly."),
              1u);
}

// Covers three ways to fail in one call: a prefab without a mesh or renderer, one with an empty
// material slot, and no prefab at all. Each must give its own message and must not stop the others
// from being examined.
TEST_F(TreePrototypeTest, PrefabsThatCannotBeTreesAreReported)
{
    Material* leaves = Material::CreateMaterial(NewShader("Shader \"Tests/Leaves\" { SubShader { Pass { } } }"), 0);
    Kavio::GameObject& bare = NewObject("Bare");
    // The third entry keeps its null prefab.
    std::vector<TreePrototype> prototypes(3);
    prototypes[0].prefab = PPtr<Kavio::GameObject>(&bare);
    prototypes[1].prefab = PPtr<Kavio::GameObject>(&Prefab("Stump", {leaves, nullptr}));
    // With no prefab there is no tree name to report, so the third message names the terrain asset
    // instead.
    m_Data->SetName("Forest");
    m_Data->GetTreeDatabase().SetTreePrototypes(prototypes);
    EXPECT_EQ(m_Log.Count("The tree Bare couldn't be instanced because the prefab contains no valid mesh renderer"), 1u);
    EXPECT_EQ(m_Log.Count("The tree Stump couldn't be instanced because one of the materials is missing"), 1u);
    EXPECT_EQ(m_Log.Count("A tree couldn't be loaded because the prefab is missing.\nPlease select any instance of the "
                          "Forest asset in a scene and make it reference only tree prefabs that exist."),
              1u);
    // Not even Stump keeps a material, although its first slot was valid: one missing material
    // rules out the whole prefab.
    for (const TreeDatabase::Prototype& p : m_Data->GetTreeDatabase().GetPrototypes())
        EXPECT_TRUE(p.materials.empty());
}
} // namespace
