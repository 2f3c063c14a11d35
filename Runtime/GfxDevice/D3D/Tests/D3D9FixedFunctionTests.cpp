// The generated vertex shaders of the fixed-function state: the fragment
// lists keys call for, the linked text, and the constants a draw writes for
// lights, material and matrices, against values worked out by hand.

#include <cmath>

#include "Runtime/GfxDevice/D3D/D3D9FixedFunction.h"
#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"

namespace
{
using namespace FixedFunctionKeyBits;
// A spot angle of -1 degree (not a spot light) in radians.
constexpr float kPiOver180 = 3.14159265358979323846f / 180.0f;

uint64_t Units(int count)
{
    return uint64_t(count) << kUnitCountShift;
}
uint64_t Source(int unit, int source)
{
    return uint64_t(source) << (kTexSourceShift + 3 * unit);
}
uint64_t Matrix(int unit, int mode)
{
    return uint64_t(mode) << (kTexMatrixShift + 2 * unit);
}
uint64_t Kinds(int kinds)
{
    return uint64_t(kinds) << kLightKindShift;
}
std::vector<int> Fragments(uint64_t key)
{
    std::vector<int> out;
    for (const FragmentUse& use : BuildFixedFunctionFragments(key))
        out.push_back(use.fragment);
    return out;
}

GfxVertexLight Light(int type, Vector4f position, Vector4f color, float spotAngle = -1)
{
    GfxVertexLight light;
    light.type = type;
    light.position = position;
    light.spotDirection = Vector4f(0, 0, 1, 0);
    light.color = color;
    light.range = 10;
    light.quadAtten = 0.25f;
    light.spotAngle = spotAngle;
    return light;
}
} // namespace

TEST(D3D9FixedFunctionTest, UnlitFirstUVLinksToTheTextByHand)
{
    const uint64_t key = Units(1);
    EXPECT_EQ(Fragments(key), (std::vector<int>{kFragTransform, kFragWhiteOut, kFragFirstUV, kFragTexCoordOut}));
    const LinkedShader linked = LinkFragments(BuildFixedFunctionFragments(key));
    ASSERT_TRUE(linked.ok);
    EXPECT_EQ(linked.text, "vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\n\n"
                           "dp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\ndp4 oPos.z, v0, c2\ndp4 oPos.w, v0, c3\n"
                           "mov oD0, c45.z\nmov r0, v1\nmov oT0, r0");
    EXPECT_EQ(linked.constants, 0u);
}

TEST(D3D9FixedFunctionTest, SphereMapChainIsAddedOnceAfterTheNormalisedNormal)
{
    // Two units both generating sphere-map coordinates, with normalise.
    const uint64_t key = Units(2) | Source(0, 2) | Source(1, 2) | kNormalize;
    EXPECT_EQ(Fragments(key),
              (std::vector<int>{kFragTransform, kFragWhiteOut, kFragObjectNormal, kFragNormalize, kFragCameraNormal,
                                kFragCameraPosition, kFragViewVector, kFragReflection, kFragSphereMap,
                                kFragTexCoordOut, kFragTexCoordOut}));
    const LinkedShader linked = LinkFragments(BuildFixedFunctionFragments(key));
    ASSERT_TRUE(linked.ok);
    // The camera normal needs the normal matrix; both units read one value.
    EXPECT_EQ(linked.constants, uint32_t(kFFConstNormalMatrix));
    EXPECT_NE(linked.text.find("dcl_position v0\ndcl_normal v1\n"), std::string::npos);
    const size_t out0 = linked.text.find("mov oT0, r");
    const size_t out1 = linked.text.find("mov oT1, r");
    ASSERT_NE(out0, std::string::npos);
    ASSERT_NE(out1, std::string::npos);
    EXPECT_EQ(linked.text.substr(out0 + 9, 2), linked.text.substr(out1 + 9, 2));
    // Two units on the same source share the producer.
    EXPECT_EQ(Fragments(Units(2)), (std::vector<int>{kFragTransform, kFragWhiteOut, kFragFirstUV, kFragTexCoordOut,
                                                     kFragTexCoordOut}));
}

TEST(D3D9FixedFunctionTest, MatrixFragmentsReadTheUnitsRegisters)
{
    // Unit 1 from the second UV set through a 2D texture matrix: c16-c19.
    const LinkedShader linked = LinkFragments(BuildFixedFunctionFragments(Units(2) | Source(1, 1) | Matrix(1, 1)));
    ASSERT_TRUE(linked.ok);
    EXPECT_NE(linked.text.find("dcl_texcoord0 v1\ndcl_texcoord1 v2\n"), std::string::npos) << linked.text;
    // UV0 (r0) ends at unit 0's output, so the matrix's temporary reuses r0.
    EXPECT_NE(linked.text.find("mov r0, v1\nmov r1, v2\nmov oT0, r0\nmul r0, r1.y, c17\nmad r0, c16, r1.x, r0\n"
                               "add oT1, c19, r0"),
              std::string::npos)
        << linked.text;
}

TEST_F(D3D9DeviceTest, EveryGeneratedTextAssemblesAndIsAccepted)
{
    Create();
    std::vector<uint64_t> keys;
    for (int kinds = 0; kinds < 8; ++kinds)
        for (uint64_t specular : {uint64_t(0), uint64_t(kSpecular)})
            for (int colorMaterial = 0; colorMaterial < 3; ++colorMaterial)
                keys.push_back(kLighting | Kinds(kinds) | specular | kVertexColors | kNormalize |
                               (uint64_t(colorMaterial) << kColorMaterialShift) | Units(1));
    for (int source = 0; source < 7; ++source)
        for (int mode = 0; mode < 4; ++mode)
            keys.push_back(Units(3) | Source(0, source) | Source(1, 6 - source) | Source(2, 2) | Matrix(0, mode) |
                           Matrix(2, 3 - mode) | (source & 1 ? kNormalize : 0));
    keys.push_back(kLighting | Kinds(7) | kSpecular | Units(8) | Source(3, 5) | Source(7, 2) | Matrix(5, 2));
    for (uint64_t key : keys)
    {
        const GfxDeviceD3D9::FixedFunctionShader& shader = device->GetFixedFunctionVertexShader(key);
        EXPECT_NE(shader.shader, nullptr) << std::hex << key << "\n" << shader.text;
    }
    EXPECT_EQ(model.state.shadersRefused, 0);
}

TEST_F(D3D9DeviceTest, LightsFillTheirRegistersInSpotDirectionalPointOrder)
{
    Create();
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetViewMatrix(identity.GetPtr());
    device->SetFFLighting(true, false, 0);
    device->SetLight(0, Light(2, Vector4f(1, 2, 3, 1), Vector4f(1, 0, 0, 1)));
    device->SetLight(1, Light(0, Vector4f(4, 5, 6, 1), Vector4f(0, 1, 0, 1), 60.0f));
    device->SetLight(2, Light(2, Vector4f(7, 8, 9, 1), Vector4f(0, 0, 1, 1)));
    device->DisableLights(3);
    Take();
    device->PrepareForDraw(false);
    const std::vector<D3DCall> ints = TakeOnly({D3DCallKind::SetVertexConstantI});
    ASSERT_EQ(ints.size(), 1u);
    // i0 one spot light, i1 no directional one, i2 two point lights.
    EXPECT_EQ(ints[0].words, (std::vector<uint32_t>{1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    const float(*c)[4] = model.state.vertexConstants;
    EXPECT_EQ(std::vector<float>(c[48], c[48] + 4), (std::vector<float>{0, 4, 4, 12}));
    // The spot light first: view position, negated direction, colour, and
    // (1 / (cos 15 - cos 30), cos 30, range squared, attenuation).
    EXPECT_EQ(std::vector<float>(c[60], c[60] + 4), (std::vector<float>{4, 5, 6, 1}));
    EXPECT_EQ(std::vector<float>(c[61], c[61] + 4), (std::vector<float>{0, 0, -1, 0}));
    EXPECT_EQ(std::vector<float>(c[62], c[62] + 4), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_NEAR(c[63][0], 1.0 / (0.96592583 - 0.86602540), 1e-3);
    EXPECT_NEAR(c[63][1], 0.86602540, 1e-6);
    EXPECT_EQ(c[63][2], 100.0f);
    EXPECT_EQ(c[63][3], 0.25f);
    // Then the two point lights in their order.
    EXPECT_EQ(std::vector<float>(c[64], c[64] + 4), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(std::vector<float>(c[68], c[68] + 4), (std::vector<float>{7, 8, 9, 1}));
    EXPECT_EQ(std::vector<float>(c[45], c[45] + 4), (std::vector<float>{0, 4, 1, 0.5f}));
    // The key names the kinds present: spot and point.
    EXPECT_EQ((device->GetFixedFunctionKey() >> kLightKindShift) & 7, 5u);
}

TEST_F(D3D9DeviceTest, EightDirectionalLightsUseC60ToC91AndAZeroSpotAngleScalesByZero)
{
    Create();
    device->SetFFLighting(true, false, 0);
    for (int i = 0; i < 8; ++i)
        device->SetLight(i, Light(1, Vector4f(0, 0, 1, 0), Vector4f(float(i), 0, 0, 1)));
    device->DisableLights(8);
    Take();
    device->PrepareForDraw(false);
    int highest = -1;
    for (const D3DCall& call : TakeOnly({D3DCallKind::SetVertexConstantF}))
        highest = std::max(highest, int(call.a + call.b) - 1);
    EXPECT_EQ(highest, 91);
    EXPECT_EQ(model.state.vertexConstants[90][0], 7.0f);
    EXPECT_EQ(model.state.vertexConstants[48][1], 0.0f);
    // A spot light of angle 0.
    device->SetLight(0, Light(0, Vector4f(0, 0, 0, 1), Vector4f(1, 1, 1, 1), 0.0f));
    device->DisableLights(1);
    device->PrepareForDraw(false);
    EXPECT_EQ(model.state.vertexConstants[63][0], 0.0f);
    EXPECT_EQ(model.state.vertexConstants[63][1], 1.0f);
}

TEST_F(D3D9DeviceTest, BufferDrawWithoutProgramsSendsTheGeneratedShaderAndTheMvp)
{
    Create();
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.Get(2, 2) = -2;
    projection.Get(2, 3) = -3;
    projection.Get(3, 2) = -1;
    projection.Get(3, 3) = 0;
    device->SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetViewMatrix(identity.GetPtr());
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 1;
    world.Get(1, 3) = 2;
    world.Get(2, 3) = -5;
    device->SetWorldMatrix(world.GetPtr());
    Take();
    device->PrepareForDraw(false);
    std::vector<D3DCall> calls = TakeOnly({D3DCallKind::CreateVertexShader, D3DCallKind::SetVertexShader});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (D3DCall{D3DCallKind::SetVertexShader, calls[0].a}));
    // c0-c3 as the program test works them out; c4-c7 world times view.
    const float(*c)[4] = model.state.vertexConstants;
    const std::vector<float> rows = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, -1.5f, 6, 0, 0, -1, 5};
    EXPECT_EQ(std::vector<float>(&c[0][0], &c[0][0] + 16), rows);
    EXPECT_EQ(std::vector<float>(c[7], c[7] + 4), (std::vector<float>{1, 2, -5, 1}));
    // A second draw with the same state sends only the matrices (a write of
    // four registers is never compared): no shader, world, loop counts,
    // stage states or single constants.
    device->PrepareForDraw(false);
    const std::vector<D3DCall> again = Take();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], (D3DCall{D3DCallKind::SetVertexConstantF, 0, 8}));
    // A new world goes out as the world transform and in c0-c7.
    world.Get(0, 3) = 2;
    device->SetWorldMatrix(world.GetPtr());
    device->PrepareForDraw(false);
    EXPECT_EQ(TakeOnly({D3DCallKind::SetTransform, D3DCallKind::SetVertexShader, D3DCallKind::SetTextureStageState})
                  .size(),
              1u);
}

TEST_F(D3D9DeviceTest, ImmediateDrawsUseTheHardwarePipelineAndSendOnlyChanges)
{
    Create();
    device->SetFFLighting(true, true, 2);
    device->SetLight(0, Light(2, Vector4f(1, 2, 3, 1), Vector4f(1, 0.5f, 0, 1)));
    device->DisableLights(1);
    const float ambient[4] = {0.5f, 0.5f, 0.5f, 1};
    device->SetAmbient(ambient);
    auto draw = [&] {
        device->ImmediateBegin(0);
        for (int i = 0; i < 3; ++i)
            device->ImmediateVertex(float(i), 0, 0);
        device->ImmediateEnd();
    };
    Take();
    draw();
    const auto kinds = {D3DCallKind::SetRenderState, D3DCallKind::SetMaterial, D3DCallKind::SetLight,
                        D3DCallKind::LightEnable};
    std::vector<D3DCall> expected = {RS(D3DRS_COLORVERTEX, 0)};
    for (uint32_t i = 0; i < 8; ++i)
        expected.push_back({D3DCallKind::LightEnable, i, 0});
    const std::vector<D3DCall> rest = {
        RS(D3DRS_AMBIENT, 0), RS(D3DRS_LIGHTING, 0), RS(D3DRS_SPECULARENABLE, 0),
        // Ambient and diffuse from the vertex colour.
        RS(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1), RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1),
        RS(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL), RS(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL),
        RS(D3DRS_COLORVERTEX, 1), {D3DCallKind::SetMaterial},
        {D3DCallKind::SetLight, 0, D3DLIGHT_POINT, 0, 0, {1, 0.5f, 0, 1, 1, 2, 3, 0, 0, 1, 10, 0.25f, -kPiOver180 / 2, -kPiOver180}},
        {D3DCallKind::LightEnable, 0, 1},
        // 0.5 x 255 rounds to 0x80.
        RS(D3DRS_AMBIENT, 0xFF808080u), RS(D3DRS_LIGHTING, 1), RS(D3DRS_SPECULARENABLE, 1)};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(TakeOnly(kinds), expected);
    // The same state again: the material and the light, nothing else.
    draw();
    EXPECT_EQ(TakeOnly(kinds), (std::vector<D3DCall>{{D3DCallKind::SetMaterial}, {D3DCallKind::SetLight, 0, D3DLIGHT_POINT}}));
}
