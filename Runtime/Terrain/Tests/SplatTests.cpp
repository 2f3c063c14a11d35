// The splat database: resolutions kept in range, alphamap textures made and
// deleted with the prototype count, the base map against this file's own
// 16.16 computation of the formula (samplers with wrap masks, mip choice,
// weights from the stored alphamap bytes), white without prototypes; the
// pass materials: one pass for a shader that is no four-layer splat shader,
// and the engine's message when the terrain shaders are missing.

#include <cmath>

#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/Tests/TerrainTestFixture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
using namespace terraintest;

Texture2D& NewTexture(int width, int height, ColorRGBA32 (*color)(int x, int y))
{
    Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kDefault, kMemTexture);
    texture->InitTexture(width, height, kTexFormatRGBA32, 0);
    std::vector<ColorRGBA32> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(color(x, y));
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    return *texture;
}

SplatPrototype Prototype(Texture2D* texture, Vector2f tileSize, Vector2f tileOffset = Vector2f(0, 0))
{
    SplatPrototype p;
    p.texture = PPtr<Texture2D>(texture);
    p.tileSize = tileSize;
    p.tileOffset = tileOffset;
    return p;
}

TEST_F(TerrainTest, ResolutionsStayWithinSixteenAndTwoThousandFortyEight)
{
    TerrainData& data = NewTerrainData();
    SplatDatabase& splats = data.GetSplatDatabase();
    for (const auto& c : {std::pair<int, int> {5, 16}, {5000, 2048}, {64, 64}})
    {
        splats.SetAlphamapResolution(c.first);
        splats.SetBaseMapResolution(c.first);
        EXPECT_EQ(splats.GetAlphamapResolution(), c.second);
        EXPECT_EQ(splats.GetBaseMapResolution(), c.second);
    }
    Object::Delete(&data);
}

TEST_F(TerrainTest, FivePrototypesMakeTwoAlphamapsAndFourDeleteTheSecond)
{
    TerrainData& data = NewTerrainData();
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(16);
    splats.SetSplatPrototypes(std::vector<SplatPrototype>(5));
    ASSERT_EQ(splats.GetAlphaTextureCount(), 2);
    Texture2D* first = splats.GetAlphaTexture(0);
    Texture2D* second = splats.GetAlphaTexture(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(first->GetDataWidth(), 16);
    EXPECT_EQ(first->GetPixel(0, 3, 5), ColorRGBA(1, 0, 0, 0));
    EXPECT_EQ(second->GetPixel(0, 3, 5), ColorRGBA(0, 0, 0, 0));
    EXPECT_STREQ(first->GetName(), "SplatAlpha 0");
    EXPECT_STREQ(second->GetName(), "SplatAlpha 1");
    // Six layers read back: texture 0's four channels, then texture 1's red
    // and green.
    const int secondID = second->GetInstanceID();
    splats.SetSplatPrototypes(std::vector<SplatPrototype>(4));
    EXPECT_EQ(splats.GetAlphaTextureCount(), 1);
    EXPECT_EQ(PPtr<Texture2D>(secondID).Resolve(), nullptr);
    Object::Delete(&data);
}

// The base map as the formula reads, worked out here: per prototype a
// sampler over its texture in 16.16 fixed point, weighted by the alphamap
// byte of the base-map texel's alphamap texel, red, green and blue each
// (c x w) >> 8, summed; alpha 0.
std::vector<uint8_t> ExpectedBasemap(const std::vector<Texture2D*>& textures, const std::vector<SplatPrototype>& protos,
                                     const std::vector<ColorRGBA32>& alpha, int A, int R, Vector3f S)
{
    const int n = int(protos.size());
    struct S16
    {
        std::vector<ColorRGBA32> pixels;
        int64_t w, h, xStep, yStep, xStart, y;
    };
    std::vector<S16> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const Texture2D& t = *textures[size_t(i)];
        const float tx = S.x / protos[size_t(i)].tileSize.x, tz = S.z / protos[size_t(i)].tileSize.y;
        S16& q = s[size_t(i)];
        q.w = t.GetDataWidth();
        q.h = t.GetDataHeight();
        q.pixels.resize(size_t(q.w * q.h));
        t.GetPixels32(0, q.pixels.data());
        q.xStep = int64_t(float(q.w) * tx / float(R) * 65536.0f);
        q.yStep = int64_t(float(q.h) * tz / float(R) * 65536.0f);
        q.xStart = int64_t(float(q.w) * (tx * protos[size_t(i)].tileOffset.x / S.x) * 65536.0f);
        const int64_t y0 = int64_t(float(q.h) * (tz * protos[size_t(i)].tileOffset.y / S.z) * 65536.0f);
        q.y = (q.yStep / 2 + y0) % (q.h * 65536);
    }
    std::vector<uint8_t> out(size_t(R) * size_t(R) * 4);
    const int64_t a = int64_t(A) * 65536 / R;
    for (int r = 0; r < R; ++r)
    {
        const int64_t ya = (r * a) >> 16;
        std::vector<int64_t> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            x[size_t(i)] = (s[size_t(i)].xStep / 2 + s[size_t(i)].xStart) % (s[size_t(i)].w * 65536);
        for (int c = 0; c < R; ++c)
        {
            const int64_t xa = (c * a) >> 16;
            int sum[3] = {0, 0, 0};
            for (int i = 0; i < n; ++i)
            {
                const ColorRGBA32& w4 = alpha[size_t(ya * A + xa)];
                const uint8_t weights[4] = {w4.r, w4.g, w4.b, w4.a};
                const int w = weights[i];
                const S16& q = s[size_t(i)];
                const ColorRGBA32& texel = q.pixels[size_t((x[size_t(i)] >> 16) + (q.y >> 16) * q.w)];
                sum[0] += (texel.r * w) >> 8;
                sum[1] += (texel.g * w) >> 8;
                sum[2] += (texel.b * w) >> 8;
                x[size_t(i)] = (x[size_t(i)] + q.xStep) % (q.w * 65536);
            }
            uint8_t* p = &out[(size_t(r) * size_t(R) + size_t(c)) * 4];
            p[0] = uint8_t(sum[0]);
            p[1] = uint8_t(sum[1]);
            p[2] = uint8_t(sum[2]);
            p[3] = 0;
        }
        for (S16& q : s)
            q.y = (q.y + q.yStep) % (q.h * 65536);
    }
    return out;
}

TEST_F(TerrainTest, TheBaseMapEqualsTheFixedPointBlendOfTheAlphamaps)
{
    TerrainData& data = NewTerrainData(); // 32 x 32 units
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(32);
    Texture2D& checker = NewTexture(4, 4, [](int x, int y) { return ColorRGBA32(uint8_t(x * 60), uint8_t(y * 60), 100, 255); });
    Texture2D& stripes = NewTexture(8, 8, [](int x, int y) { return ColorRGBA32(uint8_t(200 - x * 20), 50, uint8_t(y * 30), 7); });
    const std::vector<SplatPrototype> protos = {Prototype(&checker, Vector2f(8, 16), Vector2f(1, 2)),
                                                Prototype(&stripes, Vector2f(32, 4))};
    splats.SetSplatPrototypes(protos);
    // Weights k and 255 - k: every texel's weights sum to 255.
    std::vector<float> weights;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
        {
            const float k = float((row * 16 + column) % 256) / 255.0f;
            weights.push_back(k);
            weights.push_back(1.0f - k);
        }
    splats.SetAlphamaps(0, 0, 16, 16, weights.data());
    EXPECT_TRUE(splats.IsBasemapDirty());
    ASSERT_TRUE(splats.RecalculateBasemapIfDirty());
    std::vector<ColorRGBA32> alpha(16 * 16);
    ASSERT_TRUE(splats.GetAlphaTexture(0)->GetPixels32(0, alpha.data()));
    const std::vector<uint8_t> expected =
        ExpectedBasemap({&checker, &stripes}, protos, alpha, 16, 32, data.GetHeightmap().GetSize());
    Texture2D* basemap = splats.GetBasemap();
    ASSERT_NE(basemap, nullptr);
    EXPECT_EQ(basemap->GetTextureFormat(), kTexFormatRGBA32);
    ASSERT_EQ(basemap->GetDataWidth(), 32);
    const uint8_t* got = basemap->GetRawImageData();
    int differing = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        differing += got[i] != expected[i];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(basemap->GetHideFlags(), 13);
    EXPECT_FALSE(splats.IsBasemapDirty());

    // Without prototypes the base map is opaque white.
    splats.SetSplatPrototypes({});
    got = splats.GetBasemap()->GetRawImageData();
    for (size_t i = 0; i < 32 * 32 * 4; ++i)
        ASSERT_EQ(got[i], 255) << i;
    Object::Delete(&data);
}

TEST_F(TerrainTest, AMissingSplatTextureIsReportedAndBlendsAsWhite)
{
    TerrainData& data = NewTerrainData();
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(16);
    splats.SetSplatPrototypes({Prototype(nullptr, Vector2f(4, 4))});
    EXPECT_EQ(m_Log.Count("Terrain splat 0 is null."), 1u);
    // Layer 0 weighs 255 everywhere: (255 x 255) >> 8 = 254.
    const uint8_t* got = splats.GetBasemap()->GetRawImageData();
    EXPECT_EQ(got[0], 254);
    EXPECT_EQ(got[2], 254);
    EXPECT_EQ(got[3], 0);
    // Left to the reset of every object: the asset takes its base map with
    // it, which the reset then does not destroy a second time.
}

TEST_F(TerrainTest, AShaderThatIsNoFourLayerSplatShaderDrawsOnePass)
{
    // Shaders parse for a device.
    LoggingGfxDevice device(kGfxRendererOpenGL);
    SetGfxDevice(&device);
    TerrainData& data = NewTerrainData();
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(16);
    splats.SetSplatPrototypes(std::vector<SplatPrototype>(6));
    auto make = [](const char* text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        EXPECT_TRUE(shader->SetScript(text));
        return Material::CreateMaterial(shader, 0);
    };
    Material* plain = make("Shader \"Tests/Plain\" { SubShader { Pass { } } }");
    Material* fourLayers =
        make("Shader \"Tests/Splat\" { Properties { _Control (\"C\", 2D) = \"black\" {} _Splat0 (\"S\", 2D) = \"white\" {} "
             "} SubShader { Tags { \"SplatCount\" = \"4\" } Pass { } } }");
    SplatMaterials materials{PPtr<TerrainData>(&data)};
    int passes = 0;
    materials.GetSplatMaterials(plain, passes);
    EXPECT_EQ(passes, 1);
    Material** table = materials.GetSplatMaterials(fourLayers, passes);
    EXPECT_EQ(passes, 2);
    ASSERT_NE(table[0], nullptr);
    ASSERT_NE(table[1], nullptr);
    EXPECT_EQ(table[0]->GetShader(), fourLayers->GetShader());
    EXPECT_EQ(table[0]->GetTexture(ShaderPropertyName("_Control")), splats.GetAlphaTexture(0));
    // The template names no add-pass shader and the terrain's own are not
    // loaded here: the second pass falls back, with the message, once for
    // each template the shaders were chosen for.
    EXPECT_EQ(m_Log.Count("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse "
                          "shader in Graphics settings."),
              2u);
    EXPECT_EQ(materials.GetAddPassShader(), nullptr);
    Object::Delete(&data);
    SetGfxDevice(nullptr);
}
} // namespace
