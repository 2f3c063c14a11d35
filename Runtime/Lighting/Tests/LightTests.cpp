// Light: its stored form typed by hand, the setters' clamps and the values
// derived from the description.

#include "Runtime/Lighting/Tests/LightingTestFixture.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"

using namespace lightingtest;
using namespace HandTypedBytes;

namespace
{
Bytes U8s(std::initializer_list<uint8_t> values)
{
    // Single bytes take no order flag, since they are the same in both byte orders.
    return Bytes(values);
}

// A spot light as stored (version 3): no game object, enabled, then the
// fields in order. Without the cookie size for version-2 data.
Bytes StoredLight(bool big, bool withCookieSize = true)
{
    // Each object reference is two 32-bit zeros, and each run of bools is padded to four bytes so
    // that the next field starts aligned. The whole comes to 104 bytes, or 100 without the cookie
    // size. A field added to Light's stored form needs its bytes here in the same place.
    return Join({
        I32(0, big), I32(0, big),                      // m_GameObject
        U8s({1, 0, 0, 0}),                             // m_Enabled, aligned
        I32(0, big),                                   // m_Type: spot
        Floats({1.0f, 0.5f, 0.25f, 1.0f}, big),        // m_Color
        F32(2.0f, big), F32(12.0f, big), F32(40.0f, big), // m_Intensity, m_Range, m_SpotAngle
        withCookieSize ? F32(7.0f, big) : Bytes(),     // m_CookieSize
        I32(2, big), I32(512, big),                    // m_Shadows: m_Type, m_Resolution
        Floats({0.75f, 0.1f, 3.0f, 2.0f}, big),        // m_Strength, m_Bias, m_Softness, m_SoftnessFade
        I32(0, big), I32(0, big),                      // m_Cookie
        U8s({1, 1, 0, 0}),                             // m_DrawHalo, m_ActuallyLightmapped, aligned
        I32(0, big), I32(0, big),                      // m_Flare
        I32(1, big),                                   // m_RenderMode
        U32(0x0000FF0Fu, big),                         // m_CullingMask.m_Bits
        I32(2, big),                                   // m_Lightmapping
    });
}

void ExpectStoredValues(const Light& light, float cookieSize)
{
    // The floats are compared exactly, as reading must bring back the very values that were typed.
    // Only the cookie size is a parameter, because it is the one value that differs between the
    // two stored versions.
    EXPECT_TRUE(light.GetEnabled());
    EXPECT_EQ(light.GetType(), kLightTypeSpot);
    EXPECT_EQ(light.GetColor(), ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_EQ(light.GetIntensity(), 2.0f);
    EXPECT_EQ(light.GetRange(), 12.0f);
    EXPECT_EQ(light.GetSpotAngle(), 40.0f);
    EXPECT_EQ(light.GetCookieSize(), cookieSize);
    const ShadowSettings& shadows = light.GetShadowSettings();
    EXPECT_EQ(shadows.m_Type, 2);
    EXPECT_EQ(shadows.m_Resolution, 512);
    EXPECT_EQ(shadows.m_Strength, 0.75f);
    EXPECT_EQ(shadows.m_Bias, 0.1f);
    EXPECT_EQ(shadows.m_Softness, 3.0f);
    EXPECT_EQ(shadows.m_SoftnessFade, 2.0f);
    EXPECT_TRUE(light.GetDrawHalo());
    EXPECT_TRUE(light.GetActuallyLightmapped());
    EXPECT_EQ(light.GetRenderMode(), 1);
    EXPECT_EQ(light.GetCullingMask(), 0x0000FF0Fu);
    EXPECT_EQ(light.GetLightmappingMode(), 2);
}

Light& ProduceLight()
{
    // The light stands alone, which fits the zero m_GameObject in the stored bytes; NewLight in
    // the fixture is the one that attaches a light to an object. The cast relies on the class ID
    // matching the type.
    return *static_cast<Light*>(Object::Produce(ClassID::Light, 0, kMemBaseObject, kCreateObjectDefault));
}

const TypeTree* Child(const TypeTree& tree, const char* name)
{
    // Only direct children are searched, so a field inside m_Shadows is not found from the root.
    // The pointer returned points into the tree and lives no longer than it does.
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}
} // namespace

TEST_F(LightingTest, LightStoredFormInBothByteOrders)
{
    for (bool big : {false, true})
    {
        const Bytes bytes = StoredLight(big);
        Light& light = ProduceLight();
        // The read has to consume every byte; a field skipped or read twice would change the count
        // even where the values happen to agree.
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, light) : ReadFromBytes<false>(bytes, light), bytes.size());
        ExpectStoredValues(light, 7.0f);
        // Writing in the same order has to reproduce the input byte for byte, padding included, so
        // this also covers fields that have no check in ExpectStoredValues, such as the
        // references.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(light) : WriteToBytesInOrder<false>(light), bytes);
    }
}

TEST_F(LightingTest, LightTypeTreeAndVersionTwoCookieSize)
{
    Light& light = ProduceLight();
    TypeTree tree;
    BuildTypeTree(light, tree);
    EXPECT_EQ(tree.m_Version, 3);
    for (const char* name : {"m_Type", "m_Color", "m_Range", "m_SpotAngle", "m_DrawHalo"})
    {
        // ASSERT ends the test here when the field is absent, before the next check dereferences
        // the pointer.
        ASSERT_NE(Child(tree, name), nullptr) << name;
        EXPECT_TRUE(Child(tree, name)->m_MetaFlag & 0x800) << name;
    }
    EXPECT_TRUE(Child(tree, "m_ActuallyLightmapped")->m_MetaFlag & 0x800000);
    EXPECT_EQ(Child(tree, "m_Shadows")->m_Type, "ShadowSettings");
    // The six children match the six shadow values typed in StoredLight: type, resolution,
    // strength, bias, softness and softness fade.
    EXPECT_EQ(Child(tree, "m_Shadows")->m_Children.size(), 6u);
    EXPECT_EQ(Child(tree, "m_Cookie")->m_Type, "PPtr<Texture>");
    EXPECT_EQ(Child(tree, "m_Flare")->m_Type, "PPtr<Flare>");
    EXPECT_EQ(Child(tree, "m_CullingMask")->m_Type, "BitField");

    // Version-2 data has no cookie size: it becomes twice the spot angle.
    TypeTree old = tree;
    // The version-2 tree is the current one with the version lowered and one child removed. The
    // tree describes the bytes that are read through it, so it has to lose the field just as
    // StoredLight(false, false) does.
    old.m_Version = 2;
    std::erase_if(old.m_Children, [](const TypeTree& child) { return child.m_Name == "m_CookieSize"; });
    const Bytes bytes = StoredLight(false, false);
    Light& loaded = ProduceLight();
    EXPECT_EQ(SafeReadFromBytes(bytes, old, loaded), bytes.size());
    // The stored spot angle is 40, so the cookie size becomes 2 x 40 = 80 and not the 7 of the
    // version-3 form. All other values must come through unchanged.
    ExpectStoredValues(loaded, 80.0f);
}

TEST_F(LightingTest, SettersClampAsScriptsSeeThem)
{
    Light& light = NewLight(kLightTypeSpot);
    light.SetIntensity(9.0f);
    // Intensity stops at 8. The spot angle is held between 1 and 179 degrees, and a negative range
    // becomes 0.
    EXPECT_EQ(light.GetIntensity(), 8.0f);
    light.SetSpotAngle(0.0f);
    EXPECT_EQ(light.GetSpotAngle(), 1.0f);
    light.SetSpotAngle(180.0f);
    EXPECT_EQ(light.GetSpotAngle(), 179.0f);
    light.SetRange(-3.0f);
    EXPECT_EQ(light.GetRange(), 0.0f);
    // A render mode out of range is not clamped like the numbers above: the call returns false and
    // the old mode stays.
    EXPECT_FALSE(light.SetRenderMode(3));
    EXPECT_EQ(light.GetRenderMode(), 0);
    // The bias is stored unclamped until the next validation.
    light.SetShadowBias(20.0f);
    EXPECT_EQ(light.GetShadowSettings().m_Bias, 20.0f);
    light.CheckConsistency();
    EXPECT_EQ(light.GetShadowSettings().m_Bias, 10.0f);

    light.SetIntensity(0.0f);
    light.SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    // The final colour is m_Color times intensity in all four components, so alpha becomes 0 as
    // well here, and 2 once the intensity is 2. Either setter has to bring it up to date.
    EXPECT_EQ(light.GetFinalColor(), ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    light.SetIntensity(2.0f);
    EXPECT_EQ(light.GetFinalColor(), ColorRGBA(2.0f, 1.0f, 0.5f, 2.0f));
}

TEST_F(LightingTest, LightTextureModeKeywordAndMatrix)
{
    // A point light with a 2D cookie loses it and takes the attenuation texture.
    Light& point = NewLight(kLightTypePoint);
    Texture2D* flat = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
    // The texture gets its size and format before it is offered as a cookie, since the light
    // judges the cookie by the texture's shape and dimensions.
    flat->InitTexture(4, 4, kTexFormatRGBA32, 0);
    point.SetCookie(flat);
    EXPECT_FALSE(point.HasCookie());
    EXPECT_EQ(point.GetKeywordIndex(), kLightKeywordPoint);
    ASSERT_NE(GetBuiltinAttenuationTexture(), nullptr);
    EXPECT_EQ(point.GetAttenuationTextureID(), GetBuiltinAttenuationTexture()->GetInstanceID());

    // A non-square spot cookie is refused with the engine's message.
    Light& spot = NewLight(kLightTypeSpot);
    Texture2D* wide = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
    wide->InitTexture(8, 4, kTexFormatRGBA32, 0);
    spot.SetCookie(wide);
    EXPECT_FALSE(spot.HasCookie());
    // The count of exactly one also shows that the point light's flat cookie above was dropped
    // without this message.
    EXPECT_EQ(Logged("Spotlight cookies must be square (width and height must be equal)"), 1u);

    // A directional light without cookie: mode 3, the matrix left alone.
    Light& sun = NewLight(kLightTypeDirectional);
    EXPECT_EQ(sun.GetLightTextureMode(), kLightTextureDirectional);
    EXPECT_EQ(sun.GetKeywordIndex(), kLightKeywordDirectional);
    Matrix4x4f untouched;
    // A scale of 3 serves as a mark: had the call written even an identity matrix, the comparison
    // below would fail.
    untouched.SetScale(Vector3f(3.0f, 3.0f, 3.0f));
    Matrix4x4f out = untouched;
    sun.GetLightTextureMatrix(Matrix4x4f::identity, out);
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(out, untouched));
    // All eight low bits are set first. Afterwards bits 5 to 7 must survive, while of bits 0 to 4
    // the light's own keyword alone remains: 0xE0 plus one bit.
    GetGlobalShaderKeywordSet().SetMask(0xFF);
    sun.SetLightKeyword();
    EXPECT_EQ(GetGlobalShaderKeywordSet().GetMask(), 0xE0u | (1u << kLightKeywordDirectional));

    // Spot: range 10, angle 90 (cot 1): local (1, 2, 5) -> (0.1, 0.2, 0.5, w = 2 x 0.5 / 1).
    spot.SetSpotAngle(90.0f);
    spot.SetRange(10.0f);
    spot.GetLightTextureMatrix(Matrix4x4f::identity, out);
    // After the divide by w the cone's edge lies at 0.5: at depth 5 with a 90 degree angle the
    // edge is x = 5, which maps to 0.5 / 1.
    ExpectVectorNear(out.MultiplyVector4(Vector4f(1.0f, 2.0f, 5.0f, 1.0f)), Vector4f(0.1f, 0.2f, 0.5f, 1.0f));
}

TEST_F(LightingTest, VertexLightsPackNonNullLightsAndDisableTheRest)
{
    m_Settings->SetAmbientLight(ColorRGBA(0.5f, 0.25f, 0.75f, 1.0f));
    Light& a = NewLight(kLightTypePoint, Vector3f(1.0f, 2.0f, 3.0f));
    a.SetRange(5.0f);
    Light& b = NewLight(kLightTypeDirectional);
    b.SetColor(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    Light* list[] = {nullptr, &a, nullptr, &b};
    // Creating the lights may already have reached the device, so the log is cleared to hold just
    // what SetupVertexLights sends.
    m_Device->ClearLog();
    SetupVertexLights(list, 4);
    const std::vector<std::string> log = m_Device->GetLog();
    ASSERT_EQ(log.size(), 4u);
    // rfind with position 0 tests for a prefix, so the rest of the line is left open. The ambient
    // colour reaches the device halved, 0.5 to 0.25, with alpha kept at 1.
    EXPECT_EQ(log[0].rfind("SetAmbient 0.25 0.125 0.375 1", 0), 0u) << log[0];
    // Slot 0: the point light at (1, 2, 3, 1), attenuation 25 / 25, no spot.
    EXPECT_EQ(log[1].rfind("SetLight 0 1 2 3 1", 0), 0u) << log[1];
    // The null entries take up no slot: the directional light stands at list index 3 but goes to
    // slot 1, and slots from 2 on are switched off.
    EXPECT_EQ(log[2].rfind("SetLight 1 ", 0), 0u) << log[2];
    EXPECT_EQ(log[3], "DisableLights 2");
}
