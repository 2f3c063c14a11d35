// The built-in textures on the recording device: what is made, in which
// order, with which sizes, formats, settings and texels (worked by hand: the
// attenuation curve, the halo, the first random rotations, the dither
// slices), the neutral texture table, the device's built-in environments
// with their texel sizes, the device without volume textures or 16-bit
// alpha-luminance, and the second call.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureCreation.h"

namespace
{
// Gives each test a recording device that has volume textures and 16-bit alpha-luminance. A test
// that wants less changes the capabilities before it calls InitializeBuiltinTextures, since that
// call chooses what to make by them.
class BuiltinTexturesTest : public TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTextures = true;
        caps.supportsTextureFormat[kTexFormatAlphaLum16] = true;
        caps.npot = 2;
    }
    // The environments are users of the textures: unbound before the
    // textures and the device go.
    void TearDown() override
    {
        if (IsGfxDevice())
            for (int i = 0; i < kShaderTexEnvCount; ++i)
                DetachTexEnvFromTexture(GetGfxDevice().GetBuiltinParamValues().GetWritableTexEnvParam(i));
        TextureObjectTest::TearDown();
    }
    // The cast is unchecked, so the kind must name a 2D texture; the cube map and the two volumes
    // are fetched with casts of their own.
    static const Texture2D& Get2D(BuiltinTextureKind kind)
    {
        const Texture* texture = GetBuiltinTexture(kind);
        EXPECT_NE(texture, nullptr) << kind;
        return *static_cast<const Texture2D*>(texture);
    }
    static const TexEnv& Env(int index) { return GetGfxDevice().GetBuiltinParamValues().GetTexEnvParam(index); }
    static Vector4f Vector(int index) { return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(index); }
};

// Reads the first level as tightly packed rows, for formats with whole bytes per texel. In a 3 x 2
// RGB24 texture, texel (2, 1) starts at byte (1 x 3 + 2) x 3 = 15.
std::vector<uint8_t> Texel(const Texture2D& texture, int x, int y)
{
    const int bytes = GetBytesPerPixel(texture.GetTextureFormat());
    const uint8_t* data = texture.GetRawImageData() + (size_t(y) * size_t(texture.GetDataWidth()) + size_t(x)) * bytes;
    return std::vector<uint8_t>(data, data + bytes);
}

TEST_F(BuiltinTexturesTest, EveryTextureWithItsSizeFormatSettingsAndTexels)
{
    InitializeBuiltinTextures();
    // The length of texel00 follows the format: four bytes for RGBA32, two for AlphaLum16 and one
    // for Alpha8. A texture made in another format therefore fails the texel comparison as well.
    struct Case
    {
        BuiltinTextureKind kind;
        int width, height;
        TextureFormat format;
        bool mipMaps;
        int wrap;
        std::vector<uint8_t> texel00;
    } cases[] = {
        {kBuiltinFlatNormal, 4, 4, kTexFormatRGBA32, false, 0, {127, 127, 255, 127}},
        {kBuiltinWhite, 4, 4, kTexFormatRGBA32, false, 0, {255, 255, 255, 255}},
        {kBuiltinBlack, 4, 4, kTexFormatRGBA32, false, 0, {0, 0, 0, 0}},
        // The first word of the generator seeded with 0 is 0x714AC516: an
        // angle of 3.670258 radians.
        {kBuiltinRandomRotations, 16, 16, kTexFormatRGBA32, false, 0, {17, 192, 63, 17}},
        {kBuiltinRed, 4, 4, kTexFormatRGBA32, true, 0, {255, 0, 0, 0}},
        {kBuiltinGrey, 4, 4, kTexFormatRGBA32, false, 0, {127, 127, 127, 127}},
        {kBuiltinGrayscaleRamp, 256, 2, kTexFormatRGBA32, false, 1, {0, 0, 0, 0}},
        {kBuiltinHaloFalloff, 64, 64, kTexFormatAlpha8, false, 1, {0}},
        // 65535 as a little-endian word.
        {kBuiltinAttenuation, 1024, 1, kTexFormatAlphaLum16, false, 1, {0xFF, 0xFF}},
        {kBuiltinNeutral2D, 16, 16, kTexFormatRGBA32, false, 0, {128, 128, 128, 128}},
    };
    // Zero stands for "no texture yet", so the first entry is not compared. The order of the cases
    // above matters, because each id must be lower than the one before.
    int previousID = 0;
    for (const Case& c : cases)
    {
        const Texture2D& texture = Get2D(c.kind);
        EXPECT_EQ(texture.GetClassID(), int(ClassID::Texture2D));
        EXPECT_EQ(texture.GetHideFlags(), 13) << c.kind;
        EXPECT_EQ(texture.GetDataWidth(), c.width) << c.kind;
        EXPECT_EQ(texture.GetDataHeight(), c.height) << c.kind;
        EXPECT_EQ(texture.GetTextureFormat(), c.format) << c.kind;
        EXPECT_EQ(texture.HasMipMap(), c.mipMaps) << c.kind;
        EXPECT_EQ(texture.GetSettings().m_Aniso, 0) << c.kind;
        EXPECT_EQ(texture.GetSettings().m_WrapMode, c.wrap) << c.kind;
        EXPECT_TRUE(texture.IsTextureUploaded()) << c.kind;
        EXPECT_EQ(Texel(texture, 0, 0), c.texel00) << c.kind;
        // Made in the order of the table: run-time ids count down.
        if (previousID != 0)
        {
            EXPECT_LT(texture.GetInstanceID(), previousID) << c.kind;
        }
        previousID = texture.GetInstanceID();
    }

    // The second rotation (word 0x714AC336) and a later one (0x215638C0).
    EXPECT_EQ(Texel(Get2D(kBuiltinRandomRotations), 1, 0), (std::vector<uint8_t>{17, 192, 63, 17}));
    // The expected values fit an angle taken from the low 23 bits of the word: 0x5638C0 / 0x7FFFFF
    // = 0.6736 of a turn, or 4.2324 radians. The bytes then fit cos, -sin, sin and cos, mapped
    // from -1..1 to 0..255 and rounded: the cosine -0.4618 gives 68.6, the sine -0.8870 gives
    // 240.6 and 14.4, hence 69, 241, 14, 69. The second word differs from the first by 480 in
    // those bits, too little to change a byte.
    EXPECT_EQ(Texel(Get2D(kBuiltinRandomRotations), 2, 0), (std::vector<uint8_t>{69, 241, 14, 69}));
    // The ramp's byte equals the column, and the upper of the two rows holds the same values as
    // the lower.
    EXPECT_EQ(Texel(Get2D(kBuiltinGrayscaleRamp), 200, 1), (std::vector<uint8_t>{200, 200, 200, 200}));
    // The red one's levels were rebuilt before the upload.
    const Texture2D& red = Get2D(kBuiltinRed);
    // Level 0 takes 4 x 4 texels of 4 bytes, so byte 64 is the first texel of the 2 x 2 level.
    EXPECT_EQ(std::vector<uint8_t>(red.GetRawImageData() + 64, red.GetRawImageData() + 68),
              (std::vector<uint8_t>{255, 0, 0, 0}));
    // Halo: full at the centre, (1 - 0.25) x 255 + 0.5 half-way out, none
    // at the corner.
    EXPECT_EQ(Texel(Get2D(kBuiltinHaloFalloff), 32, 32), std::vector<uint8_t>{255});
    // Texel 48 lies (48 - 32) / 32 = 0.5 from the centre; its square is the 0.25 above, and 191.75
    // is cut to 191.
    EXPECT_EQ(Texel(Get2D(kBuiltinHaloFalloff), 48, 32), std::vector<uint8_t>{191});
    // The squared distance here is 2 x (31 / 32)^2 = 1.88, beyond 1, so the falloff has to be held
    // at 0 and must not wrap around in the byte.
    EXPECT_EQ(Texel(Get2D(kBuiltinHaloFalloff), 63, 63), std::vector<uint8_t>{0});
    // Attenuation 512: 1 / 13.5 x 65535 = 4854.4; 1023: 7.3.
    EXPECT_EQ(Texel(Get2D(kBuiltinAttenuation), 512, 0), (std::vector<uint8_t>{0xF6, 0x12}));
    // Words are stored low byte first: 4854 is 0x12F6, read above as F6 12, and 7 is read as 07
    // 00.
    EXPECT_EQ(Texel(Get2D(kBuiltinAttenuation), 1023, 0), (std::vector<uint8_t>{7, 0}));

    const Cubemap* cube = static_cast<const Cubemap*>(GetBuiltinTexture(kBuiltinNeutralCube));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetClassID(), int(ClassID::Cubemap));
    EXPECT_EQ(cube->GetHideFlags(), 13);
    EXPECT_EQ(cube->GetDataWidth(), 1);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(std::vector<uint8_t>(cube->GetRawImageData(face), cube->GetRawImageData(face) + 4),
                  std::vector<uint8_t>(4, 128));
    // One call for the whole cube map, not one for each face.
    EXPECT_EQ(Device().Calls("uploadcube").size(), 1u);

    const Texture3D* volume = static_cast<const Texture3D*>(GetBuiltinTexture(kBuiltinNeutralVolume));
    ASSERT_NE(volume, nullptr);
    // The sizes are positive, so a product of 1 means that each side is 1.
    EXPECT_EQ(volume->GetDataWidth() * volume->GetDataHeight() * volume->GetDepth(), 1);
    EXPECT_EQ(std::vector<uint8_t>(volume->GetData(), volume->GetData() + 4), std::vector<uint8_t>(4, 128));
    EXPECT_TRUE(volume->IsUploaded());

    // Addresses are compared: the named getters must return the very objects of the table, not
    // equal copies.
    EXPECT_EQ(GetBuiltinWhiteTexture(), &Get2D(kBuiltinWhite));
    EXPECT_EQ(GetBuiltinBlackTexture(), &Get2D(kBuiltinBlack));
    EXPECT_EQ(GetBuiltinHaloTexture(), &Get2D(kBuiltinHaloFalloff));
    EXPECT_EQ(GetBuiltinAttenuationTexture(), &Get2D(kBuiltinAttenuation));
    EXPECT_EQ(GetBuiltinBlackTextureID(), Get2D(kBuiltinBlack).GetTextureID());
}

// Slice i lights the texels whose pattern value is below i, slice 15 - i
// those at least i (pattern rows 0 9 3 9 / 9 4 9 7 / 2 9 1 9 / 9 6 9 5).
TEST_F(BuiltinTexturesTest, DitherMaskSlices)
{
    // The pattern holds each of the values 0 to 7 once and the value 9 eight times; the expected
    // slices and counts below follow from that.
    InitializeBuiltinTextures();
    const Texture3D* dither = static_cast<const Texture3D*>(GetBuiltinTexture(kBuiltinDitherMask));
    ASSERT_NE(dither, nullptr);
    EXPECT_EQ(dither->GetHideFlags(), 13);
    EXPECT_EQ(dither->GetDataWidth(), 4);
    EXPECT_EQ(dither->GetDataHeight(), 4);
    EXPECT_EQ(dither->GetDepth(), 16);
    EXPECT_EQ(dither->GetFormat(), kTexFormatAlpha8);
    EXPECT_EQ(dither->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(dither->GetSettings().m_Aniso, 0);
    const uint8_t* data = dither->GetData();
    // A slice is 4 x 4 texels of one byte, so slice z starts at byte z x 16.
    const auto slice = [data](int z) { return std::vector<uint8_t>(data + z * 16, data + z * 16 + 16); };
    const uint8_t X = 255;
    EXPECT_EQ(slice(0), std::vector<uint8_t>(16, 0));
    // Values 0, 2 and 1 are below 3; they stand at texels 0, 8 and 10 of the pattern.
    EXPECT_EQ(slice(3), (std::vector<uint8_t>{X, 0, 0, 0, 0, 0, 0, 0, X, 0, X, 0, 0, 0, 0, 0}));
    // Slice 8 is 15 - 7, so it lights the values of at least 7: the single 7 and the eight 9s,
    // nine texels in all.
    EXPECT_EQ(slice(8), (std::vector<uint8_t>{0, X, 0, X, X, 0, X, X, 0, X, 0, X, X, 0, X, 0}));
    EXPECT_EQ(slice(15), std::vector<uint8_t>(16, X));
    for (int z = 0; z < 16; ++z)
    {
        int lit = 0;
        for (uint8_t texel : slice(z))
            lit += texel == X;
        // Below slice 8, the values 0 to z - 1 are lit, which makes z texels. From slice 8 on, the
        // values below 15 - z stay dark, which leaves 16 - (15 - z) = z + 1. The count thus steps
        // from 7 to 9 and no slice has eight lit texels.
        EXPECT_EQ(lit, z < 8 ? z : z + 1) << z;
    }
}

TEST_F(BuiltinTexturesTest, NeutralTableAndTheDeviceEnvironments)
{
    // The table names no texture before the first initialization; callers get an invalid id, not a
    // stale one.
    EXPECT_FALSE(GetBuiltinTextureIDForDimension(kTexDim2D).IsValid());
    InitializeBuiltinTextures();
    const TextureID neutral2D = GetBuiltinTexture(kBuiltinNeutral2D)->GetTextureID();
    EXPECT_EQ(GetBuiltinTextureIDForDimension(kTexDim2D), neutral2D);
    EXPECT_EQ(GetBuiltinTextureIDForDimension(kTexDim3D), GetBuiltinTexture(kBuiltinNeutralVolume)->GetTextureID());
    EXPECT_EQ(GetBuiltinTextureIDForDimension(kTexDimCube), GetBuiltinTexture(kBuiltinNeutralCube)->GetTextureID());
    // The "any" dimension is answered with the 2D texture, while dimensions without a neutral
    // texture give an invalid id.
    EXPECT_EQ(GetBuiltinTextureIDForDimension(kTexDimAny), neutral2D);
    EXPECT_FALSE(GetBuiltinTextureIDForDimension(kTexDim1D).IsValid());
    EXPECT_FALSE(GetBuiltinTextureIDForDimension(6).IsValid());

    // Ties an environment to its texture and to the vector parameter with the texel size. The
    // vectors run in step with the environments from 85 to 96, then go on at 99, so the index
    // cannot be worked out as 85 plus the environment throughout.
    struct Case
    {
        int environment;
        BuiltinTextureKind texture;
        int vector;
    } cases[] = {
        {0, kBuiltinWhite, 85},          {1, kBuiltinBlack, 86},        {2, kBuiltinRed, 87},
        {3, kBuiltinGrey, 88},           {4, kBuiltinGrey, 89},         {5, kBuiltinGrayscaleRamp, 90},
        {6, kBuiltinGrayscaleRamp, 91},  {7, kBuiltinFlatNormal, 92},   {8, kBuiltinBlack, 93},
        {9, kBuiltinBlack, 94},          {10, kBuiltinBlack, 95},       {11, kBuiltinBlack, 96},
        {12, kBuiltinDitherMask, 99},    {13, kBuiltinRandomRotations, 100},
    };
    for (const Case& c : cases)
    {
        Texture* texture = GetBuiltinTexture(c.texture);
        EXPECT_EQ(Env(c.environment).m_Texture, texture) << c.environment;
        EXPECT_EQ(Env(c.environment).m_EffectiveTextureID, texture->GetTextureID()) << c.environment;
        // The vector holds 1 / width, 1 / height, width and height.
        const Vector4f texelSize = Vector(c.vector);
        EXPECT_EQ(texelSize.x, 1.0f / float(texture->GetDataWidth())) << c.environment;
        EXPECT_EQ(texelSize.z, float(texture->GetDataWidth())) << c.environment;
        EXPECT_EQ(texelSize.w, float(texture->GetDataHeight())) << c.environment;
    }
    // Vector 90 belongs to the 256 x 2 ramp, so y is 1 / 2. The loop leaves y out, and this
    // non-square texture would show width and height exchanged.
    EXPECT_EQ(Vector(90).y, 0.5f);
    EXPECT_EQ(Env(kShaderTexEnvDitherMaskLOD).m_TextureDimension, kTexDim3D);
    // Each environment joined its texture's user list.
    EXPECT_EQ(GetBuiltinTexture(kBuiltinBlack)->GetTexEnvUserCount(), 5);
}

TEST_F(BuiltinTexturesTest, ASecondCallMakesNothing)
{
    InitializeBuiltinTextures();
    const size_t uploads = Device().Calls("upload2d").size();
    const int white = GetBuiltinWhiteTexture()->GetInstanceID();
    // Asking for the base class counts the 2D, cube and volume textures together; the null list
    // means that the count alone is wanted.
    const int textures = Object::FindInstanceIDsOfType(int(ClassID::Texture), nullptr, false);
    InitializeBuiltinTextures();
    EXPECT_EQ(Device().Calls("upload2d").size(), uploads);
    EXPECT_EQ(Object::FindInstanceIDsOfType(int(ClassID::Texture), nullptr, false), textures);
    EXPECT_EQ(GetBuiltinWhiteTexture()->GetInstanceID(), white);
    // Ten 2D textures, the neutral cube map, the neutral volume and the dither mask.
    EXPECT_EQ(textures, 13);
}

// Without volume textures neither volume is made and the dither
// environment shows nothing; without 16-bit alpha-luminance the curve is
// 8-bit: 255, 19 and 0 at texels 0, 512 and 1023.
TEST_F(BuiltinTexturesTest, DeviceWithoutVolumesOrSixteenBitAlpha)
{
    // Both capabilities must be off before the initialization, which decides by them what to make.
    GetGraphicsCaps().has3DTextures = false;
    GetGraphicsCaps().supportsTextureFormat[kTexFormatAlphaLum16] = false;
    InitializeBuiltinTextures();
    EXPECT_EQ(GetBuiltinTexture(kBuiltinNeutralVolume), nullptr);
    EXPECT_EQ(GetBuiltinTexture(kBuiltinDitherMask), nullptr);
    // Counting live objects also catches a volume that was made but never entered in the table.
    EXPECT_EQ(Object::FindInstanceIDsOfType(int(ClassID::Texture3D), nullptr, false), 0);
    EXPECT_FALSE(GetBuiltinTextureIDForDimension(kTexDim3D).IsValid());
    EXPECT_EQ(Env(kShaderTexEnvDitherMaskLOD).m_Texture, nullptr);
    EXPECT_FALSE(Env(kShaderTexEnvDitherMaskLOD).m_EffectiveTextureID.IsValid());
    // This environment comes after the dither mask's, so the missing volume must not end the
    // binding early.
    EXPECT_NE(Env(kShaderTexEnvRandomRotation16).m_Texture, nullptr);

    const Texture2D& attenuation = Get2D(kBuiltinAttenuation);
    EXPECT_EQ(attenuation.GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(Texel(attenuation, 0, 0), std::vector<uint8_t>{255});
    // 255 / 13.5 = 18.9, rounded to 19. At texel 1023 the share 7.3 / 65535 of 255 is about 0.03,
    // which leaves 0.
    EXPECT_EQ(Texel(attenuation, 512, 0), std::vector<uint8_t>{19});
    EXPECT_EQ(Texel(attenuation, 1023, 0), std::vector<uint8_t>{0});
}

// Built-in textures destroyed with every other object (the shut-down) are
// made anew by the next start, with a table naming the new ones.
TEST_F(BuiltinTexturesTest, DestroyedTexturesAreMadeAnew)
{
    InitializeBuiltinTextures();
    // The environments are taken off the textures' user lists before the textures are destroyed,
    // as in TearDown.
    for (int i = 0; i < kShaderTexEnvCount; ++i)
        DetachTexEnvFromTexture(GetGfxDevice().GetBuiltinParamValues().GetWritableTexEnvParam(i));
    std::vector<int> ids;
    // The ids are gathered first, so destroying objects does not disturb the search that finds
    // them.
    Object::FindInstanceIDsOfType(int(ClassID::Texture), &ids, false);
    for (int id : ids)
        Object::DestroyByInstanceID(id);
    // The getter must notice that its texture is gone; a remembered pointer would still be
    // non-null here.
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr);

    // Unlike a second call while the textures live, this one has to make them again and bind the
    // environments to the new objects.
    InitializeBuiltinTextures();
    ASSERT_NE(GetBuiltinWhiteTexture(), nullptr);
    EXPECT_EQ(GetBuiltinTextureIDForDimension(kTexDim2D), GetBuiltinTexture(kBuiltinNeutral2D)->GetTextureID());
    EXPECT_EQ(Env(kShaderTexEnvWhite).m_Texture, GetBuiltinWhiteTexture());
}

// The fill routines walk the first level row by row from the bottom, and a
// cube map face by face with the direction through each texel.
TEST_F(BuiltinTexturesTest, FillRoutinesVisitEveryTexelInOrder)
{
    Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
    // The sides differ, so a fill that exchanged x with y or width with height would give other
    // bytes. The third byte is 3 x 10 + 2 = 32.
    ASSERT_TRUE(texture->InitTexture(3, 2, kTexFormatRGB24, 0));
    FillTexturePixels(*texture, [](Texture2D*, uint8_t* texel, int x, int y, int width, int height) {
        texel[0] = uint8_t(x);
        texel[1] = uint8_t(y);
        texel[2] = uint8_t(width * 10 + height);
    });
    EXPECT_EQ(Texel(*texture, 2, 1), (std::vector<uint8_t>{2, 1, 32}));
    EXPECT_EQ(Texel(*texture, 1, 0), (std::vector<uint8_t>{1, 0, 32}));
    EXPECT_TRUE(Device().Calls("upload2d").empty()) << "a new texture without data uploads nothing";

    Cubemap* cube = NewCubemap(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGB24, 0));
    // The scale and offset bring a unit direction's components from -1..1 to 28..228, so both
    // signs fit into a byte.
    FillTexturePixels(*cube, [](Cubemap*, uint8_t* texel, const Vector3f& d) {
        texel[0] = uint8_t(d.x * 100.0f + 128.0f);
        texel[1] = uint8_t(d.y * 100.0f + 128.0f);
        texel[2] = uint8_t(d.z * 100.0f + 128.0f);
    });
    // Each face's texels point through that face: +X, -X, +Y, -Y, +Z, -Z.
    for (int face = 0; face < 6; ++face)
        for (int texel = 0; texel < 4; ++texel)
        {
            // Texels are 3 bytes each, one for each axis, and faces come in pairs: face 3 has axis
            // 1 and sign -1, which is -Y.
            const uint8_t* t = cube->GetRawImageData(face) + texel * 3;
            const int axis = face / 2;
            const int sign = face % 2 == 0 ? 1 : -1;
            // On a 2 x 2 face the texel centres lie 0.5 off the middle both ways, so the direction
            // (1, 0.5, 0.5) has length sqrt(1.5), the same for all four texels. The main component
            // is 1 / 1.2247 = 0.8165, giving 209 on a positive face and 46 on a negative one after
            // the cut to a byte.
            EXPECT_EQ(int(t[axis]), int(uint8_t(float(sign) * 100.0f / std::sqrt(1.5f) + 128.0f))) << face;
        }
}
} // namespace
