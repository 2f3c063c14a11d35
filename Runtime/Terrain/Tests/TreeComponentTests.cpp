// The Tree component: the wind of the scene's wind zones handed to its
// renderer as "_Wind" in the tree's own frame, on "OnWillRenderObject".

#include <gtest/gtest.h>

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/Tests/TerrainTestFixture.h"
#include "Runtime/Terrain/Tree.h"

namespace
{
using terraintest::TerrainTest;

Vector4f WindOf(const Renderer& renderer)
{
    Vector4f wind(-9, -9, -9, -9);
    if (renderer.GetCustomProperties())
        renderer.GetCustomProperties()->GetVector(ShaderPropertyName("_Wind"), wind);
    return wind;
}

void SendWillRender(Kavio::GameObject& go)
{
    MessageData data;
    go.SendMessageToComponents(kWillRenderObject, data);
}

TEST_F(TerrainTest, ATreeHandsTheWindInItsOwnFrameToItsRenderer)
{
    Kavio::GameObject& bare = NewObject("Bare");
    Tree* lone = static_cast<Tree*>(AddComponent(bare, int(ClassID::Tree)));
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->GetMessageMask(), 16u);
    SendWillRender(bare); // no renderer: nothing happens

    Kavio::GameObject& go = NewObject("Oak", Vector3f(3, 0, 4));
    Renderer* renderer = static_cast<Renderer*>(AddComponent(go, int(ClassID::MeshRenderer)));
    AddComponent(go, int(ClassID::Tree));
    renderer->GetPropertyBlockRW().AddFloat(ShaderPropertyName("_Other"), 2.0f);
    SendWillRender(go);
    EXPECT_EQ(WindOf(*renderer), Vector4f(0, 0, 0, 0)); // no wind zones
    float other = 0.0f;
    EXPECT_FALSE(renderer->GetCustomProperties()->GetFloat(ShaderPropertyName("_Other"), other));
    const uint32_t calm = renderer->GetCustomPropertiesHash();

    // A directional zone blowing along +z, 2 strong with turbulence 3, no
    // pulse: (0, 0, 2, 3) everywhere. The tree turned 90 degrees about y
    // has its local -x along world +z: it receives (-2, 0, 0, 3).
    Kavio::GameObject& gust = NewObject("Gust");
    WindZone* zone = static_cast<WindZone*>(AddComponent(gust, int(ClassID::WindZone)));
    zone->SetWindMain(2.0f);
    zone->SetWindTurbulence(3.0f);
    zone->SetWindPulseMagnitude(0.0f);
    go.QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 2.0f));
    SendWillRender(go);
    const Vector4f wind = WindOf(*renderer);
    EXPECT_NEAR(wind.x, -2.0f, 1e-5f);
    EXPECT_NEAR(wind.y, 0.0f, 1e-5f);
    EXPECT_NEAR(wind.z, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(wind.w, 3.0f);
    EXPECT_NE(renderer->GetCustomPropertiesHash(), calm);
}
} // namespace
