// Texture uploads on llvmpipe, read back from the driver: a DXT5 texture
// goes compressed where S3TC is offered and as RGBA32 where it is masked;
// the memory budget shrinks what does not fit, logging each step; data
// shorter than its levels is refused; cube, 3D, sub-rectangle and sparse
// uploads; deletion; and the read-back of the bound surface into images.

#include "Runtime/GfxDevice/OpenGL/TextureUploadSteps.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"
#include "Runtime/Textures/Images/Image.h"

namespace
{
// One DXT5 block: alpha 255 or 0 by column pair (alpha endpoints 255 and 0,
// index 0 or 1), red left and blue right (colour endpoints red and blue,
// index 0 or 1). Decoded: columns 0-1 (255, 0, 0, 255), columns 2-3
// (0, 0, 255, 0).
std::vector<uint8_t> DXT5Block()
{
    std::vector<uint8_t> block = {255, 0};
    // Sixteen 3-bit alpha indices, row by row, column 0 first: 0 0 1 1.
    uint64_t alphaBits = 0;
    for (int pixel = 0; pixel < 16; ++pixel)
        alphaBits |= uint64_t((pixel % 4) >= 2 ? 1 : 0) << (3 * pixel);
    for (int byte = 0; byte < 6; ++byte)
        block.push_back(uint8_t(alphaBits >> (8 * byte)));
    // Colour endpoints: red 0xF800, blue 0x001F (little-endian); red > blue,
    // so the four-colour mode.
    block.insert(block.end(), {0x00, 0xF8, 0x1F, 0x00});
    // Two-bit colour indices per pixel, each row 0 0 1 1.
    for (int row = 0; row < 4; ++row)
        block.push_back(uint8_t(0 | (0 << 2) | (1 << 4) | (1 << 6)));
    return block;
}

void ExpectDXT5BlockPixels(const std::vector<uint8_t>& rgba, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = &rgba[size_t(y * width + x) * 4];
            const bool left = (x % 4) < 2;
            const int want[4] = {left ? 255 : 0, 0, left ? 0 : 255, left ? 255 : 0};
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(int(p[c]), want[c]) << "pixel " << x << ", " << y << " channel " << c;
        }
}

class GLTextureTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        m_Caps = gGraphicsCaps;
    }
    void TearDown() override
    {
        gGraphicsCaps = m_Caps;
        GLDeviceTest::TearDown();
    }
    static TextureID NewTextureID()
    {
        static int s_Next = 9000;
        return TextureID(++s_Next);
    }
    static GLint LevelParameter(GLenum target, int level, GLenum name)
    {
        GLint value = -1;
        gGL.GetTexLevelParameteriv(target, level, name, &value);
        return value;
    }
    static std::vector<uint8_t> TexturePixels(GLenum target, int level, int width, int height, int depth = 1)
    {
        std::vector<uint8_t> rgba(size_t(width) * height * depth * 4, 0);
        gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gGL.GetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    static std::vector<uint8_t> SolidRGBA(int pixels, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        std::vector<uint8_t> data;
        for (int i = 0; i < pixels; ++i)
            data.insert(data.end(), {r, g, b, a});
        return data;
    }
    // A quad over the whole window with texture coordinates 0..1.
    void DrawTexturedQuad(TextureID texture)
    {
        Device().SetProjectionMatrix(Matrix4x4f::identity);
        Device().SetViewMatrix(Matrix4x4f::identity.GetPtr());
        Device().SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        SetOpaqueState(Device());
        Device().SetFFLighting(false, false, kColorMatDisabled);
        Device().SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, 0);
        Device().SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0);
        Device().ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
        {
            Device().ImmediateColor(1, 1, 1, 1);
            Device().ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2, 0);
            Device().ImmediateVertex(corner[0], corner[1], 0);
        }
        Device().ImmediateEnd();
    }

    GraphicsCaps m_Caps;
};

// An 8 x 8 DXT5 texture of four equal blocks, one level.
std::vector<uint8_t> DXT5Texture8x8()
{
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<uint8_t> block = DXT5Block();
        data.insert(data.end(), block.begin(), block.end());
    }
    return data;
}
} // namespace

TEST_F(GLTextureTest, ADXT5TextureGoesCompressedWhereS3TCIsOffered)
{
    ASSERT_TRUE(gGraphicsCaps.hasS3TCCompression);
    const TextureID texture = NewTextureID();
    const std::vector<uint8_t> data = DXT5Texture8x8();
    Device().UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 8, 8, kTexFormatDXT5, 1, 1, 0, 0, 0);
    EXPECT_EQ(GLCalls(kGLEntry_CompressedTexImage2D), 1);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    ExpectDXT5BlockPixels(TexturePixels(GL_TEXTURE_2D, 0, 8, 8), 8, 8);
    EXPECT_EQ(Device().GetTextureMemoryBytes(), 64u);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextureTest, ADXT5TextureWithS3TCMaskedUploadsAsRGBA32AndDraws)
{
    gGraphicsCaps.hasS3TCCompression = false;
    const TextureID texture = NewTextureID();
    const std::vector<uint8_t> data = DXT5Texture8x8();
    Device().UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 8, 8, kTexFormatDXT5, 1, 1, 0, 0, 0);
    EXPECT_EQ(GLCalls(kGLEntry_CompressedTexImage2D), 0);
    EXPECT_EQ(GLCalls(kGLEntry_TexImage2D), 1);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    ExpectDXT5BlockPixels(TexturePixels(GL_TEXTURE_2D, 0, 8, 8), 8, 8);
    // Counted in the format sent.
    EXPECT_EQ(Device().GetTextureMemoryBytes(), 8u * 8u * 4u);

    // Point-sampled over the window, texel (u, v) lands on pixels 8u..8u+7:
    // the colour columns repeat every 32 pixels (the alpha is not blended).
    ClearTo(0, 0, 0, 1);
    DrawTexturedQuad(texture);
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    for (int x = 0; x < kSize; x += 4)
    {
        const bool left = ((x / 8) % 4) < 2;
        // The window's alpha is what its surface keeps: not checked.
        EXPECT_TRUE(PixelNear(frame, x + 2, 20, left ? 255 : 0, 0, left ? 0 : 255, frame.At(x + 2, 20)[3], 0));
    }
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextureTest, AMipChainGoesLevelByLevelAndUpdatingANewTextureCreatesIt)
{
    // 4 x 4, 2 x 2 and 1 x 1 levels, each a colour of its own.
    std::vector<uint8_t> data = SolidRGBA(16, 255, 0, 0, 255);
    const std::vector<uint8_t> two = SolidRGBA(4, 0, 255, 0, 255), one = SolidRGBA(1, 0, 0, 255, 255);
    data.insert(data.end(), two.begin(), two.end());
    data.insert(data.end(), one.begin(), one.end());
    const TextureID texture = NewTextureID();
    // Upload flag bit 0 clear: the texture is new, so its levels are made.
    Device().UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 4, 4, kTexFormatRGBA32, 3, 0, 0, 0,
                             0);
    EXPECT_EQ(GLCalls(kGLEntry_TexImage2D), 3);
    EXPECT_EQ(GLCalls(kGLEntry_TexSubImage2D), 0);
    EXPECT_EQ(TexturePixels(GL_TEXTURE_2D, 1, 2, 2), two);
    EXPECT_EQ(TexturePixels(GL_TEXTURE_2D, 2, 1, 1), one);
    EXPECT_EQ(Device().GetTextureMemoryBytes(), size_t(data.size()));

    // Now it exists: an update sends sub-images.
    ResetGLCallCounts();
    Device().UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 4, 4, kTexFormatRGBA32, 3, 0, 0, 0,
                             0);
    EXPECT_EQ(GLCalls(kGLEntry_TexImage2D), 0);
    EXPECT_EQ(GLCalls(kGLEntry_TexSubImage2D), 3);
    // One skipped level: the 2 x 2 level becomes the base.
    ResetGLCallCounts();
    Device().UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 4, 4, kTexFormatRGBA32, 3, 1, 1, 0,
                             0);
    EXPECT_EQ(GLCalls(kGLEntry_TexImage2D), 2);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(TexturePixels(GL_TEXTURE_2D, 0, 2, 2), two);
    EXPECT_EQ(Device().GetTextureMemoryBytes(), size_t(4 * 4 + 4));

    Device().UploadTexture2D(texture, kTexDim3D, data.data(), int(data.size()), 4, 4, kTexFormatRGBA32, 3, 1, 0, 0, 0);
    EXPECT_EQ(GfxLog::CountContaining("Incorrect texture dimension!"), 1);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextureTest, RGBMLightmapsAreDecodedOnTheWay)
{
    // (100, 50, 20) with multiplier 128: min(255, c x 128 x 8 / 510).
    const std::vector<uint8_t> data = SolidRGBA(4, 100, 50, 20, 128);
    const TextureID texture = NewTextureID();
    Device().UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 2, 2, kTexFormatRGBA32, 1, 1, 0, 2,
                             0);
    EXPECT_EQ(TexturePixels(GL_TEXTURE_2D, 0, 2, 2), SolidRGBA(4, 200, 100, 40, 255));
}

TEST_F(GLTextureTest, TheBudgetExampleReducesOnceWithItsNumbersLogged)
{
    // A 4096 x 4096 RGBA32 texture with mips on a 256 MB card with 200 MB of
    // textures in use: free 57344 KB, allowed 22937 KB, needed 87381 KB.
    gGraphicsCaps.videoMemoryMB = 256;
    gGraphicsCaps.maxTextureSize = 8192;
    GfxLog::Plain();
    GfxLog::Listen();
    std::vector<uint8_t> data(size_t(CalculateImageMipMapSize(4096, 4096, kTexFormatRGBA32)));
    const uint8_t* cursor = data.data();
    int width = 4096, height = 4096;
    const TextureFit fit =
        FitTextureToMemory(0, kTexFormatRGBA32, kTexFormatRGBA32, 13, false, cursor, width, height, 200 * 1024);
    const std::string log = GfxLog::Plain();
    EXPECT_EQ(log, "Texture2D 4096x4096 won't fit, reducing size (needed mem=87381 used mem=204800 "
                   "allowedmem=22937)\n");
    EXPECT_TRUE(fit.reduced);
    EXPECT_EQ(fit.baseLevel, 1);
    EXPECT_EQ(fit.lastLevel, 12);
    EXPECT_EQ(fit.uploadWidth, 2048);
    EXPECT_EQ(fit.uploadHeight, 2048);
    EXPECT_EQ(width, 2048);
    EXPECT_EQ(cursor - data.data(), 4096 * 4096 * 4);
    // 64 MB + a third for the mips, a quarter of it after the reduction.
    EXPECT_EQ(fit.totalBytes, (4096 * 4096 * 4 + 4096 * 4096 * 4 / 3) / 4);
}

TEST_F(GLTextureTest, ATextureThatDoesNotFitIsShrunkOnTheDevice)
{
    // 1 MB of video memory: 409 KB allowed; a 512 x 512 RGBA32 level needs
    // 1024 KB, so it goes as 256 x 256 (scaled, one colour stays one colour).
    gGraphicsCaps.videoMemoryMB = 1;
    GfxLog::Plain();
    GfxLog::Listen();
    // The registry holds the device's buffers too.
    const size_t tracked = GetRegisteredAllocationTotal();
    const std::vector<uint8_t> data = SolidRGBA(512 * 512, 10, 200, 30, 255);
    const TextureID texture = NewTextureID();
    Device().UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 512, 512, kTexFormatRGBA32, 1, 1, 0,
                             0, 0);
    EXPECT_EQ(GfxLog::Plain(),
              "Texture2D 512x512 won't fit, reducing size (needed mem=1024 used mem=0 allowedmem=409)\n");
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 256);
    EXPECT_EQ(TexturePixels(GL_TEXTURE_2D, 0, 256, 256), SolidRGBA(256 * 256, 10, 200, 30, 255));
    EXPECT_EQ(Device().GetTextureMemoryBytes(), size_t(256 * 256 * 4));
    EXPECT_EQ(GetRegisteredAllocationTotal() - tracked, size_t(256 * 256 * 4));

    // Alpha8 within the size limit is never reduced.
    GfxLog::Listen();
    const std::vector<uint8_t> alpha(1024 * 1024, 7);
    const TextureID alphaTexture = NewTextureID();
    Device().UploadTexture2D(alphaTexture, kTexDim2D, alpha.data(), int(alpha.size()), 1024, 1024, kTexFormatAlpha8,
                             1, 1, 0, 0, 0);
    EXPECT_EQ(GfxLog::Plain(), "");
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 1024);

    Device().DeleteTexture(texture);
    Device().DeleteTexture(alphaTexture);
    EXPECT_EQ(Device().GetTextureMemoryBytes(), 0u);
    EXPECT_EQ(GetRegisteredAllocationTotal(), tracked);
}

TEST_F(GLTextureTest, DataShorterThanItsLevelsIsRefusedAndNeverRead)
{
    // A 4 x 4 RGBA32 chain of three levels needs 84 bytes; 83 are given, in
    // a buffer of exactly that size (a read past it would be reported).
    std::vector<uint8_t> data(83, 1);
    const TextureID texture = NewTextureID();
    Device().UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 4, 4, kTexFormatRGBA32, 3, 1, 0, 0,
                             0);
    EXPECT_EQ(GfxLog::CountContaining("Texture data is too short for its levels: 83 bytes given, 84 needed"), 1);
    Device().UploadTexture2D(texture, kTexDim2D, nullptr, 0, 4, 4, kTexFormatRGBA32, 1, 1, 0, 0, 0);
    EXPECT_EQ(TextureIdMap::Query(texture), 0);

    // Six 4 x 4 faces need 5 x 64 + 64 bytes.
    std::vector<uint8_t> faces(6 * 64 - 1, 1);
    Device().UploadTextureCube(texture, faces.data(), int(faces.size()), 64, 4, kTexFormatRGBA32, 1, 1, 0);
    // Two 4 x 4 slices need 128 bytes.
    std::vector<uint8_t> volume(127, 1);
    Device().UploadTexture3D(texture, volume.data(), int(volume.size()), 4, 4, 2, kTexFormatRGBA32, 1, 1);
    EXPECT_EQ(GfxLog::CountContaining("Texture data is too short for its levels"), 4);
    EXPECT_EQ(GLCalls(kGLEntry_TexImage2D) + GLCalls(kGLEntry_TexImage3D) + GLCalls(kGLEntry_GenTextures), 0);

    // A rectangle of an existing texture: 2 x 2 needs 16 bytes.
    const std::vector<uint8_t> level = SolidRGBA(16, 0, 0, 0, 255);
    Device().UploadTexture2D(texture, kTexDim2D, level.data(), int(level.size()), 4, 4, kTexFormatRGBA32, 1, 1, 0, 0,
                             0);
    ResetGLCallCounts();
    std::vector<uint8_t> rectangle(15, 1);
    Device().UploadTextureSubData2D(texture, rectangle.data(), int(rectangle.size()), 0, 1, 1, 2, 2, kTexFormatRGBA32,
                                    0);
    EXPECT_EQ(GLCalls(kGLEntry_TexSubImage2D), 0);
    EXPECT_EQ(GfxLog::CountContaining("Texture data is too short for its levels"), 5);
}

TEST_F(GLTextureTest, ARectangleUpdatesInPlace)
{
    const TextureID texture = NewTextureID();
    const std::vector<uint8_t> level = SolidRGBA(16, 0, 0, 0, 255);
    // Nothing without a texture.
    Device().UploadTextureSubData2D(texture, level.data(), 16, 0, 1, 1, 2, 2, kTexFormatRGBA32, 0);
    EXPECT_EQ(TotalGLCalls(), 0);
    Device().UploadTexture2D(texture, kTexDim2D, level.data(), int(level.size()), 4, 4, kTexFormatRGBA32, 1, 1, 0, 0,
                             0);
    const std::vector<uint8_t> white = SolidRGBA(4, 255, 255, 255, 255);
    Device().UploadTextureSubData2D(texture, white.data(), int(white.size()), 0, 1, 2, 2, 2, kTexFormatRGBA32, 0);
    const std::vector<uint8_t> pixels = TexturePixels(GL_TEXTURE_2D, 0, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixels[size_t(y * 4 + x) * 4], (x >= 1 && x <= 2 && y >= 2) ? 255 : 0) << x << ", " << y;
}

TEST_F(GLTextureTest, CubeFacesAndVolumeSlicesReadBack)
{
    const uint8_t colors[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    std::vector<uint8_t> faces;
    for (const auto& color : colors)
    {
        const std::vector<uint8_t> face = SolidRGBA(16, color[0], color[1], color[2], 255);
        faces.insert(faces.end(), face.begin(), face.end());
    }
    const TextureID cube = NewTextureID();
    Device().UploadTextureCube(cube, faces.data(), int(faces.size()), 64, 4, kTexFormatRGBA32, 1, 1, 0);
    const GLenum targets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(TexturePixels(targets[face], 0, 4, 4), SolidRGBA(16, colors[face][0], colors[face][1],
                                                                   colors[face][2], 255))
            << "face " << face;
    EXPECT_EQ(Device().GetTextureMemoryBytes(), faces.size());

    ASSERT_TRUE(gGraphicsCaps.has3DTextures);
    std::vector<uint8_t> volume = SolidRGBA(16, 255, 0, 0, 255);
    const std::vector<uint8_t> back = SolidRGBA(16, 0, 0, 255, 255);
    volume.insert(volume.end(), back.begin(), back.end());
    const TextureID texture3D = NewTextureID();
    Device().UploadTexture3D(texture3D, volume.data(), int(volume.size()), 4, 4, 2, kTexFormatRGBA32, 1, 1);
    EXPECT_EQ(TexturePixels(GL_TEXTURE_3D, 0, 4, 4, 2), volume);
    EXPECT_EQ(Device().GetTextureMemoryBytes(), faces.size() + volume.size());
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTextureTest, DeletingATextureBoundOnTwoUnitsResetsBoth)
{
    const TextureID texture = NewTextureID();
    const std::vector<uint8_t> level = SolidRGBA(16, 0, 0, 0, 255);
    Device().UploadTexture2D(texture, kTexDim2D, level.data(), int(level.size()), 4, 4, kTexFormatRGBA32, 1, 1, 0, 0,
                             0);
    Device().SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0);
    Device().SetTexture(kShaderFragment, 1, 1, texture, kTexDim2D, 0);
    ResetGLCallCounts();
    Device().DeleteTexture(texture);
    EXPECT_EQ(TextureIdMap::Query(texture), 0);
    EXPECT_EQ(GLCalls(kGLEntry_DeleteTextures), 1);
    for (int unit = 0; unit < 2; ++unit)
    {
        EXPECT_EQ(Device().GetState().textures[unit].texture, kGLCacheUnset) << unit;
        EXPECT_EQ(Device().GetState().textures[unit].texDim, kGLCacheUnset) << unit;
    }
    // A second deletion does nothing.
    ResetGLCallCounts();
    Device().DeleteTexture(texture);
    EXPECT_EQ(TotalGLCalls(), 0);
}

namespace
{
std::vector<std::vector<int>> s_Commitments;
void RecordCommitment(GLenum, GLint level, GLint x, GLint y, GLint, GLsizei width, GLsizei height, GLsizei,
                      GLboolean commit)
{
    s_Commitments.push_back({level, x, y, width, height, commit});
}
void AnswerPageSize(GLenum, GLenum, GLenum pname, GLsizei, GLint* params)
{
    *params = pname == GL_VIRTUAL_PAGE_SIZE_X_ARB || pname == GL_VIRTUAL_PAGE_SIZE_Y_ARB ? 128 : 0;
}
void (*s_RealGetTexParameteriv)(GLenum, GLenum, GLint*) = nullptr;
void AnswerTwoSparseLevels(GLenum target, GLenum pname, GLint* params)
{
    if (pname == GL_NUM_SPARSE_LEVELS_ARB)
        *params = 2;
    else
        s_RealGetTexParameteriv(target, pname, params);
}
} // namespace

// llvmpipe has no sparse textures: the driver's answers and commitments are
// stood in for, the storage and the tile data are real.
TEST_F(GLTextureTest, SparseTexturesCommitTheirTilesAndRefuseSizesOffTheTileGrid)
{
    GLEntryPoints saved = gGL;
    s_Commitments.clear();
    gGL.TexPageCommitmentARB = &RecordCommitment;
    gGL.GetInternalformativ = &AnswerPageSize;
    s_RealGetTexParameteriv = gGL.GetTexParameteriv;
    gGL.GetTexParameteriv = &AnswerTwoSparseLevels;

    int tileWidth = 0, tileHeight = 0;
    Device().CreateSparseTexture(NewTextureID(), 256, 256, kTexFormatAlpha8, 1, 0, &tileWidth, &tileHeight);
    EXPECT_EQ(GfxLog::CountContaining("Sparse textures on OpenGL can't use Alpha8 format"), 1);
    EXPECT_EQ(tileWidth * tileHeight, 1);
    Device().CreateSparseTexture(NewTextureID(), 1000, 1000, kTexFormatRGBA32, 1, 0, &tileWidth, &tileHeight);
    EXPECT_EQ(GfxLog::CountContaining("Sparse textures on OpenGL must be multiple of tile size. Tile size for this "
                                      "format is 128x128; trying to create texture of size 1000x1000"),
              1);
    EXPECT_EQ(tileWidth * tileHeight, 1);

    // 256 x 256 with 9 levels, 2 of them sparse: the tail from level 2 on
    // (64 x 64) is committed at once.
    const TextureID texture = NewTextureID();
    Device().CreateSparseTexture(texture, 256, 256, kTexFormatRGBA32, 9, 0, &tileWidth, &tileHeight);
    EXPECT_EQ(tileWidth, 128);
    EXPECT_EQ(tileHeight, 128);
    ASSERT_EQ(s_Commitments.size(), 1u);
    EXPECT_EQ(s_Commitments[0], (std::vector<int>{2, 0, 0, 64, 64, GL_TRUE}));

    // A tile of level 0 is committed and written; one of level 1 written
    // smaller than a tile; no data decommits.
    const std::vector<uint8_t> tile = SolidRGBA(128 * 128, 9, 99, 199, 255);
    Device().UploadSparseTextureTile(texture, 1, 0, 0, tile.data(), int(tile.size()), 128 * 4);
    Device().UploadSparseTextureTile(texture, 0, 0, 1, tile.data(), int(tile.size()), 128 * 4);
    Device().UploadSparseTextureTile(texture, 1, 1, 0, nullptr, 0, 0);
    ASSERT_EQ(s_Commitments.size(), 4u);
    EXPECT_EQ(s_Commitments[1], (std::vector<int>{0, 128, 0, 128, 128, GL_TRUE}));
    EXPECT_EQ(s_Commitments[2], (std::vector<int>{1, 0, 0, 128, 128, GL_TRUE}));
    EXPECT_EQ(s_Commitments[3], (std::vector<int>{0, 128, 128, 128, 128, GL_FALSE}));
    const std::vector<uint8_t> levelZero = TexturePixels(GL_TEXTURE_2D, 0, 256, 256);
    EXPECT_EQ(levelZero[(10 * 256 + 200) * 4 + 1], 99);
    EXPECT_EQ(TexturePixels(GL_TEXTURE_2D, 1, 128, 128), tile);
    // A tile level past the sparse ones commits nothing.
    const std::vector<uint8_t> small = SolidRGBA(64 * 64, 1, 2, 3, 4);
    Device().UploadSparseTextureTile(texture, 0, 0, 2, small.data(), int(small.size()), 64 * 4);
    EXPECT_EQ(s_Commitments.size(), 4u);
    EXPECT_EQ(TexturePixels(GL_TEXTURE_2D, 2, 64, 64), small);

    Device().DeleteTexture(texture);
    Device().UploadSparseTextureTile(texture, 0, 0, 2, small.data(), int(small.size()), 64 * 4);
    EXPECT_EQ(s_Commitments.size(), 4u);
    gGL = saved;
    // The sparse flag is unknown to the driver.
    while (gGL.GetError() != GL_NO_ERROR)
        ;
}

TEST_F(GLTextureTest, ReadbackWritesTheRectangleIntoTheImageInItsFormat)
{
    ClearTo(1.0f, 0.5f, 0.0f, 1.0f);
    Image rgb(8, 8, kTexFormatRGB24);
    rgb.ClearImage(ColorRGBA32(0, 0, 0, 0));
    ASSERT_TRUE(Device().ReadbackImage(rgb, 10, 10, 4, 2, 3, 5));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* p = rgb.GetRowPtr(y) + x * 3;
            const bool inside = x >= 3 && x < 7 && y >= 5 && y < 7;
            EXPECT_EQ(p[0], inside ? 255 : 0) << x << ", " << y;
            EXPECT_NEAR(p[1], inside ? 128 : 0, 1) << x << ", " << y;
        }

    // ARGB32 holds bytes A, R, G, B.
    Image argb(2, 2, kTexFormatARGB32);
    ASSERT_TRUE(Device().ReadbackImage(argb, 0, 0, 2, 2, 0, 0));
    EXPECT_EQ(argb.GetImageData()[0], 255);
    EXPECT_EQ(argb.GetImageData()[1], 255);
    EXPECT_NEAR(argb.GetImageData()[2], 128, 1);
    EXPECT_EQ(argb.GetImageData()[3], 0);

    // RGBA32 is not read; a rectangle outside the image is refused.
    ResetGLCallCounts();
    Image rgba(2, 2, kTexFormatRGBA32);
    EXPECT_FALSE(Device().ReadbackImage(rgba, 0, 0, 2, 2, 0, 0));
    EXPECT_FALSE(Device().ReadbackImage(argb, 0, 0, 2, 2, 1, 0));
    EXPECT_EQ(GLCalls(kGLEntry_ReadPixels), 0);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}
