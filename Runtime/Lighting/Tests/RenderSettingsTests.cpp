// RenderSettings: its stored form typed by hand, the fog constants it
// pushes, the ambient colour; and the skybox drawn around a camera.

#include "Runtime/Camera/Skybox.h"
#include "Runtime/Lighting/Tests/LightingTestFixture.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPass.h"

using namespace lightingtest;
using namespace HandTypedBytes;

namespace
{
// The 88 bytes stand in the order the fields are transferred. The flag's four bytes are the same
// in both byte orders, so only the later values take big. Each pair of zero ints is one null
// reference.
Bytes StoredSettings(bool big)
{
    return Join({
        Bytes({1, 0, 0, 0}),                      // m_Fog, aligned
        Floats({0.25f, 0.5f, 0.75f, 1.0f}, big),  // m_FogColor
        I32(1, big),                              // m_FogMode: linear
        F32(0.125f, big),                         // m_FogDensity
        F32(5.0f, big), F32(50.0f, big),          // m_LinearFogStart, m_LinearFogEnd
        Floats({0.5f, 0.25f, 0.125f, 1.0f}, big), // m_AmbientLight
        I32(0, big), I32(0, big),                 // m_SkyboxMaterial
        F32(0.75f, big), F32(2.0f, big), F32(4.0f, big), // m_HaloStrength, m_FlareStrength, m_FlareFadeSpeed
        I32(0, big), I32(0, big),                 // m_HaloTexture
        I32(0, big), I32(0, big),                 // m_SpotCookie
    });
}

// The numbers repeat those in StoredSettings and have to change with them. All are exact binary
// fractions, so plain equality works without a tolerance.
void ExpectStoredValues(const RenderSettings& settings)
{
    EXPECT_TRUE(settings.GetUseFog());
    EXPECT_EQ(settings.GetFogColor(), ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(settings.GetFogMode(), 1);
    EXPECT_EQ(settings.GetFogDensity(), 0.125f);
    EXPECT_EQ(settings.GetLinearFogStart(), 5.0f);
    EXPECT_EQ(settings.GetLinearFogEnd(), 50.0f);
    EXPECT_EQ(settings.GetAmbientLight(), ColorRGBA(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(settings.GetHaloStrength(), 0.75f);
    EXPECT_EQ(settings.GetFlareStrength(), 2.0f);
    EXPECT_EQ(settings.GetFlareFadeSpeed(), 4.0f);
}

// Each call makes a new object, so a value left by an earlier read cannot satisfy a later check.
// The cast is unchecked, so the class ID has to match the return type.
RenderSettings& ProduceSettings()
{
    return *static_cast<RenderSettings*>(
        Object::Produce(ClassID::RenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

TEST_F(LightingTest, RenderSettingsStoredFormAndTheAmbientRename)
{
    for (bool big : {false, true})
    {
        const Bytes bytes = StoredSettings(big);
        RenderSettings& settings = ProduceSettings();
        // The returned count has to equal the whole size, so a field read too short or too long
        // fails even if its value looks right.
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, settings) : ReadFromBytes<false>(bytes, settings), bytes.size());
        ExpectStoredValues(settings);
        // Writing back has to reproduce the input byte for byte, including the zero padding after
        // the flag.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(settings) : WriteToBytesInOrder<false>(settings), bytes);
    }
    RenderSettings& settings = ProduceSettings();
    TypeTree tree;
    BuildTypeTree(settings, tree);
    const std::vector<const TypeTree*> children = [&] {
        std::vector<const TypeTree*> list;
        for (const TypeTree& child : tree.m_Children)
            list.push_back(&child);
        return list;
    }();
    // Thirteen is the number of fields in StoredSettings, with a reference counted as one. This is
    // an assertion because the lines below index up to 8.
    ASSERT_EQ(children.size(), 13u);
    EXPECT_EQ(children[0]->m_Name, "m_Fog");
    EXPECT_EQ(children[7]->m_Name, "m_SkyboxMaterial");
    EXPECT_EQ(children[7]->m_Type, "PPtr<Material>");
    EXPECT_TRUE(children[7]->m_MetaFlag & 0x800);
    EXPECT_FALSE(children[8]->m_MetaFlag & 0x800);
    // Only the name in the tree changes; the bytes carry no names and stay as they are. The read
    // by tree has to bring m_Ambient into the ambient colour, or the check of GetAmbientLight
    // fails.
    for (TypeTree& child : tree.m_Children)
        if (child.m_Name == "m_AmbientLight")
            child.m_Name = "m_Ambient";
    const Bytes bytes = StoredSettings(false);
    RenderSettings& renamed = ProduceSettings();
    EXPECT_EQ(SafeReadFromBytes(bytes, tree, renamed), bytes.size());
    ExpectStoredValues(renamed);
}

TEST_F(LightingTest, FogConstantsFollowTheSettings)
{
    struct Case
    {
        bool fog;
        // mode is the value set and sceneMode the one expected in gSceneFogMode: the second row
        // sets mode 1 with fog off and expects 0.
        int mode;
        int sceneMode;
        float start, end, density;
    } cases[] = {
        {true, 0, 0, 10000.0f, 20000.0f, 0.0f}, // on with mode 0 acts as off
        {false, 1, 0, 10000.0f, 20000.0f, 0.0f},
        {true, 1, 1, 5.0f, 50.0f, 0.25f},
        {true, 3, 3, 5.0f, 50.0f, 0.25f},
    };
    // These are set once, before the loop, so only the mode and the switch vary. The rows with fog
    // off come first, so the later rows also show that 5, 50 and 0.25 were kept while other
    // constants were pushed.
    m_Settings->SetLinearFogStart(5.0f);
    m_Settings->SetLinearFogEnd(50.0f);
    m_Settings->SetFogDensity(0.25f);
    m_Settings->SetFogColor(ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f));
    for (const Case& c : cases)
    {
        m_Settings->SetFogMode(c.mode);
        m_Settings->SetUseFog(c.fog);
        // Checked only after both setters, since between them the new mode is paired with the
        // previous row's switch.
        EXPECT_EQ(gSceneFogMode, c.sceneMode) << c.fog << c.mode;
        ExpectVectorNear(BuiltinVector("kavio_FogStart"), Vector4f(c.start, c.start, c.start, c.start));
        ExpectVectorNear(BuiltinVector("kavio_FogEnd"), Vector4f(c.end, c.end, c.end, c.end));
        ExpectVectorNear(BuiltinVector("kavio_FogDensity"), Vector4f(c.density, c.density, c.density, c.density));
        // Unlike the distances and the density, the colour is expected unchanged with fog off.
        ExpectVectorNear(BuiltinVector("kavio_FogColor"), Vector4f(0.25f, 0.5f, 0.75f, 0.5f));
    }
    // A setter stores the density as given; validation clamps it.
    m_Settings->SetFogDensity(2.0f);
    EXPECT_EQ(m_Settings->GetFogDensity(), 2.0f);
    m_Settings->CheckConsistency();
    EXPECT_EQ(m_Settings->GetFogDensity(), 1.0f);
    // The flares' factor is the squared exponential whatever the mode.
    m_Settings->SetFogMode(1);
    m_Settings->SetFogDensity(0.5f);
    // Density 0.5 at distance 2 gives (0.5 * 2)^2 = 1, hence 1 - e^-1, about 0.632. A linear
    // factor would be 0 here, as the distance lies before the start at 5, so the two formulas
    // cannot be confused.
    EXPECT_FLOAT_EQ(m_Settings->CalcFogFactor(2.0f), 1.0f - std::exp(-1.0f));
    m_Settings->SetUseFog(false);
    EXPECT_EQ(m_Settings->CalcFogFactor(2.0f), 0.0f);
}

TEST_F(LightingTest, AmbientReappliesFogAndSetsTheFixedFunctionAmbientOnRequest)
{
    // Clearing first means the empty log below speaks for SetAmbientLight alone.
    m_Device->ClearLog();
    m_Settings->SetAmbientLight(ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_TRUE(DeviceLog("SetAmbient").empty());
    m_Settings->SetupAmbient();
    // Each component arrives halved, alpha included: 0.5, 0.25, 1, 1 become 0.25, 0.125, 0.5, 0.5.
    EXPECT_EQ(DeviceLog("SetAmbient"), (std::vector<std::string> {"SetAmbient 0.25 0.125 0.5 0.5"}));
}

TEST_F(LightingTest, SixPassSkyboxDrawsSixFacesAndOnePassTheWholeCube)
{
    // The position is off the origin so that the world matrix check below can tell whether the
    // cube follows the camera.
    Camera& camera = NewCamera(Vector3f(1.0f, 2.0f, 3.0f));
    std::string passes;
    for (int i = 0; i < 6; ++i)
        passes += "Pass { } ";
    Material* six = Material::CreateWithShaderText("Shader \"Tests/Sky6\" { SubShader { " + passes + "} }", 0);
    Material* one = Material::CreateWithShaderText("Shader \"Tests/Sky1\" { SubShader { Pass { } } }", 0);
    ASSERT_NE(six, nullptr);
    ASSERT_EQ(six->GetPassCount(), 6);
    ASSERT_EQ(one->GetPassCount(), 1);

    m_Device->ClearLog();
    RenderSkybox(six, camera);
    EXPECT_EQ(DeviceLog("DynamicVBO GetChunk").size(), 6u);
    EXPECT_EQ(DeviceLog("DynamicVBO DrawChunk").size(), 6u);
    EXPECT_TRUE(DeviceLog("ImmediateBegin").empty());

    m_Device->ClearLog();
    RenderSkybox(one, camera);
    EXPECT_EQ(DeviceLog("ImmediateBegin").size(), 1u);
    // Six faces of four vertices each, all within the single immediate batch.
    EXPECT_EQ(DeviceLog("ImmediateVertex").size(), 24u);
    EXPECT_TRUE(DeviceLog("DynamicVBO").empty());

    // The matrices: a 10 x far cube on the camera, the far plane at infinity.
    Matrix4x4f world, projection;
    CalculateSkyboxMatrices(camera, false, world, projection);
    EXPECT_EQ(world.Get(0, 0), 10.0f * camera.GetFar());
    EXPECT_EQ(world.GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    // With -1 here the clip w is -z, so the projection stays a perspective one.
    EXPECT_EQ(projection.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(projection.Get(2, 3), camera.GetNear() * 0.01f * -1.999999f);
    uint32_t bits;
    std::memcpy(&bits, &projection.Get(2, 2), 4);
    // This is the float nearest -0.999999, 17 steps from -1 (0xBF800000). Comparing bits demands
    // that exact value, where EXPECT_FLOAT_EQ would accept a few steps either side. Depth after
    // the divide then tends to 0.999999, just short of 1, as distance grows.
    EXPECT_EQ(bits, 0xBF7FFFEFu);

    // The camera's enabled skybox comes before the settings'.
    m_Settings->SetSkyboxMaterial(one);
    // The camera has no Skybox component of its own yet, so the settings' material is the
    // fallback.
    EXPECT_EQ(GetCameraSkyboxMaterial(camera), one);
    Skybox& own = *static_cast<Skybox*>(AddComponent(camera.GetGameObject(), int(ClassID::Skybox)));
    own.SetMaterial(six);
    EXPECT_EQ(GetCameraSkyboxMaterial(camera), six);
    own.SetEnabled(false);
    // Disabling the component is enough to return to the fallback, though it still holds its
    // material.
    EXPECT_EQ(GetCameraSkyboxMaterial(camera), one);
}
