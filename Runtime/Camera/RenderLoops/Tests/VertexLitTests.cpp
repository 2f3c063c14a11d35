// The vertex-lit loop over the logging device: the fixed-function lights of
// an object (at most eight), the passes of lightmapped and unlit objects
// (each pass marked by its alpha-test reference, which the device logs with
// the blend state), and which draws share a batch.

#include <algorithm>

#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

namespace renderlooptest
{
namespace
{
// Pass 0 "Vertex" (alpha reference 0.25), pass 1 "VertexLM" (0.75); with
// `second`, a second "Vertex" pass (0.5).
std::string VertexLitShader(bool second = false, bool lightmapPass = false)
{
    std::string text = "Shader \"Tests/VertexLit\" { SubShader { "
                       "Pass { Tags { \"LightMode\" = \"Vertex\" } AlphaTest Greater 0.25 } ";
    if (lightmapPass)
        text += "Pass { Tags { \"LightMode\" = \"VertexLM\" } AlphaTest Greater 0.75 } ";
    if (second)
        text += "Pass { Tags { \"LightMode\" = \"Vertex\" } AlphaTest Greater 0.5 } ";
    return text + "} }";
}


class VertexLitTest : public RenderLoopTest
{
protected:
    Camera& NewVertexLitCamera()
    {
        Camera& camera = NewCamera();
        camera.SetRenderingPath(kRenderPathVertex);
        camera.SetClearFlags(kCameraClearSolidColor);
        return camera;
    }
    Light& NewPointLight(const Vector3f& position)
    {
        Kavio::GameObject& go = NewObject("Light", position);
        Light& light = *static_cast<Light*>(AddComponent(go, int(ClassID::Light)));
        light.SetType(kLightTypePoint);
        light.SetRange(50.0f);
        return light;
    }
    void RenderFrame()
    {
        UpdateAllRenderers();
        m_Device->ClearLog();
        GetCameraRegistry().RenderCameras();
    }
    size_t CountLines(const std::string& prefix) const
    {
        const std::vector<std::string>& log = m_Device->GetLog();
        return size_t(std::count_if(log.begin(), log.end(),
                                    [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    void DrawTwoCubes(bool twoPasses)
    {
        Material* material = NewMaterial(VertexLitShader(twoPasses));
        NewCube("A", Vector3f(-1, 0, 5), {material});
        NewCube("B", Vector3f(1, 0, 5), {material});
        NewPointLight(Vector3f(0, 2, 5));
        NewVertexLitCamera();
        RenderFrame();
    }
    size_t CountContaining(const std::string& text) const
    {
        const std::vector<std::string>& log = m_Device->GetLog();
        return size_t(std::count_if(log.begin(), log.end(),
                                    [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
};
} // namespace

TEST_F(VertexLitTest, TenLightsGiveEightFixedFunctionLights)
{
    NewCube("Cube", Vector3f(0, 0, 5), {NewMaterial(VertexLitShader())});
    for (int i = 0; i < 10; ++i)
        NewPointLight(Vector3f(float(i) - 4.5f, 1.0f, 4.0f));
    NewVertexLitCamera();
    RenderFrame();
    EXPECT_EQ(CountLines("SetLight "), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CountLines("SetLight " + std::to_string(i) + " "), 1u) << i;
    EXPECT_EQ(CountLines("DisableLights 8"), 1u);
}

TEST_F(VertexLitTest, ALightmappedObjectDrawsItsLightmapPassNeverTheUnlitOne)
{
    // The scene's lightmap settings with one lightmap.
    LightmapSettings& lightmaps = *static_cast<LightmapSettings*>(
        Object::Produce(ClassID::LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
    LightmapData data;
    data.m_Lightmap = PPtr<Texture2D>(
        static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault)));
    lightmaps.SetLightmaps({data});
    SetGameManagerAt(kLightmapSettingsSlot, &lightmaps);
    Material* material = NewMaterial(VertexLitShader(false, true));
    MeshRenderer& lightmapped = NewCube("Lightmapped", Vector3f(0, 0, 5), {material});
    lightmapped.SetLightmapIndexInt(0);
    NewVertexLitCamera();
    RenderFrame();
    EXPECT_EQ(CountContaining(" 0.75"), 1u);
    EXPECT_EQ(CountContaining(" 0.25"), 0u);

    // The same cube without a lightmap draws the unlit pass only.
    lightmapped.SetLightmapIndexInt(-1);
    RenderFrame();
    EXPECT_EQ(CountContaining(" 0.75"), 0u);
    EXPECT_EQ(CountContaining(" 0.25"), 1u);
    // A lightmap index past the scene's lightmaps is no lightmap.
    lightmapped.SetLightmapIndexInt(3);
    RenderFrame();
    EXPECT_EQ(CountContaining(" 0.75"), 0u);
}

// Two cubes of one material under one light: with one pass each they form
// one run (one pass set-up, both handed to one batch); with two passes each
// every draw is a run of its own, each pass set up again.
TEST_F(VertexLitTest, SinglePassObjectsBatch)
{
    DrawTwoCubes(false);
    EXPECT_EQ(CountContaining(" 0.25"), 1u);
    EXPECT_EQ(DrawnXs().size(), 2u);
}

TEST_F(VertexLitTest, TwoPassObjectsDoNotBatch)
{
    DrawTwoCubes(true);
    EXPECT_EQ(CountContaining(" 0.25"), 2u);
    EXPECT_EQ(CountContaining(" 0.5"), 2u);
    EXPECT_EQ(DrawnXs().size(), 4u);
}
} // namespace renderlooptest
