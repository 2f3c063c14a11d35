// Replacement-shader rendering over the logging device: which replacement
// sub-shader a material's tag picks (or none), the default material for an
// empty slot, and the drawing order of the items.

#include "Runtime/Camera/RenderLoops/ReplacementRendering.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace renderlooptest
{
namespace
{
std::string TaggedShader(const std::string& name, const std::string& renderType)
{
    const std::string tags = renderType.empty() ? "" : "Tags { \"RenderType\" = \"" + renderType + "\" } ";
    return "Shader \"" + name + "\" { SubShader { " + tags + "Pass { } } }";
}

// Sub-shader 0 for "Opaque", 1 for "Transparent", 2 for "Opaque" again.
const char* const kReplacement =
    "Shader \"Tests/Replacement\" { "
    "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } "
    "SubShader { Tags { \"RenderType\" = \"Transparent\" } Pass { } } "
    "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }";
} // namespace

TEST_F(RenderLoopTest, ReplacementSubShadersAreChosenByTag)
{
    Shader* replacement = NewShader(kReplacement);
    const int renderType = GetShaderTagID("RenderType");
    VisibleRendererNode node;
    struct Case
    {
        const char* what;
        std::string renderType; // of the material's shader; empty: none
        int subShader;          // -1: skipped
    } cases[] = {
        {"opaque takes the first opaque sub-shader", "Opaque", 0},
        {"transparent", "Transparent", 1},
        {"a value no sub-shader carries", "Background", -1},
        {"no value at all", "", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Material* material = NewMaterial(TaggedShader("Tests/Tagged", c.renderType));
        ReplacementRenderItems items;
        AddReplacementItem(renderType, material, items, replacement, false, node, -1.0f, 0, 0);
        ASSERT_EQ(items.size(), c.subShader < 0 ? 0u : 1u);
        if (c.subShader >= 0)
        {
            EXPECT_EQ(items[0].subShaderIndex, c.subShader);
            EXPECT_EQ(items[0].material, material);
            EXPECT_EQ(items[0].shader, replacement);
        }
    }
    // Without a tag every material draws with sub-shader 0; an empty slot
    // with the default material.
    ReplacementRenderItems items;
    AddReplacementItem(0, NewMaterial(TaggedShader("Tests/Untagged", "")), items, replacement, true, node, 0, 0, 0);
    AddReplacementItem(0, nullptr, items, replacement, true, node, 0, 1, 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].subShaderIndex, 0);
    EXPECT_EQ(items[1].material, Material::GetDefaultMaterial());
    EXPECT_EQ(items[1].materialIndex, 1);
}

// Culled nodes drawn with the replacement: the opaque sub-shader's items
// first, nearest first, then the transparent ones; untagged materials not
// at all.
TEST_F(RenderLoopTest, ReplacementDrawsBySubShaderThenNearestFirst)
{
    Shader* replacement = NewShader(kReplacement);
    Material* opaque = NewMaterial(TaggedShader("Tests/Opaque", "Opaque"));
    Material* transparent = NewMaterial(TaggedShader("Tests/Transparent", "Transparent"));
    Material* untagged = NewMaterial(TaggedShader("Tests/Untagged", ""));
    NewCube("far opaque", Vector3f(1, 0, 9), {opaque});
    NewCube("near transparent", Vector3f(2, 0, 3), {transparent});
    NewCube("near opaque", Vector3f(3, 0, 4), {opaque});
    NewCube("untagged", Vector3f(4, 0, 2), {untagged});
    Camera& camera = NewCamera();
    UpdateAllRenderers();
    CullingOutput output;
    ASSERT_TRUE(camera.CullForFrame(output));
    GetCameraRegistry().SetCurrentCamera(&camera);
    m_Device->ClearLog();
    RenderNodesWithReplacementShader(output, replacement, "RenderType");
    EXPECT_EQ(DrawnXs(), (std::vector<float> {3.0f, 1.0f, 2.0f}));
    GetCameraRegistry().SetCurrentCamera(nullptr);
}
} // namespace renderlooptest
