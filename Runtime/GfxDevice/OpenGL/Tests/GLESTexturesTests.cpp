// The OpenGL ES 2.0 texture uploads: the format table and the compressed
// sizes typed from the format description, the fallback choice, and on
// Mesa's context the uploads themselves (calls recorded, texels read back
// through a framebuffer).

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESTextures.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"

namespace
{
// Formats are the engine's plain numbers and the GL values are typed as hex, so a changed table
// entry can't change its own expectation.
TEST(GLESTextureFormats, TheTableAndTheCompressedFamilies)
{
    struct Case
    {
        int format;
        GLenum gl, srgb, type;
        int fallback;
    };
    // A zero in gl means the format can't be sent as it is, and fallback names the format to
    // convert to: 5 goes to 4, 9 to 1. Format 6 has both a GL form and a fallback, while 20 and 37
    // have neither. Compressed rows have type 0 because glCompressedTexImage2D takes no type.
    const Case cases[] = {
        {1, 0x1906, 0x1906, 0x1401, 0},  // Alpha8
        {3, 0x1907, 0x8C40, 0x1401, 0},  // RGB24
        {4, 0x1908, 0x8C42, 0x1401, 0},  // RGBA32
        {5, 0, 0, 0, 4},                 // ARGB32: only as RGBA32
        {6, 0x1908, 0x8C42, 0x8D61, 4},  // four half floats
        {7, 0x1907, 0x1907, 0x8363, 0},  // RGB565
        {8, 0, 0, 0, 3},                 // BGR24
        {9, 0, 0, 0, 1},
        {10, 0x83F0, 0x8C4C, 0, 0},      // DXT1
        {12, 0x83F3, 0x8C4F, 0, 0},      // DXT5
        {13, 0x1908, 0x1908, 0x8033, 0}, // RGBA4444
        {14, 0x80E1, 0x80E1, 0x1401, 0}, // BGRA32
        {20, 0, 0, 0, 0},
        {30, 0x8C01, 0, 0, 0},           // PVRTC RGB 2 bpp
        {33, 0x8C02, 0, 0, 0},           // PVRTC RGBA 4 bpp
        {34, 0x8D64, 0, 0, 0},           // ETC1
        {36, 0x87EE, 0, 0, 0},           // ATC RGBA
        {37, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const TextureFormatGLES& e = GetTextureFormatGLES(c.format);
        EXPECT_EQ(e.format, c.gl) << c.format;
        EXPECT_EQ(e.srgbFormat, c.srgb) << c.format;
        EXPECT_EQ(e.type, c.type) << c.format;
        EXPECT_EQ(e.fallback, c.fallback) << c.format;
    }
    // The numbers sit on the edges of the compressed ranges: 10 to 12, 30 to 36 and 38 to 59. The
    // uncompressed list below holds their neighbours, with 37 as the gap between two ranges.
    for (int format : {10, 11, 12, 30, 36, 38, 59})
        EXPECT_TRUE(IsCompressedFormatGLES(format)) << format;
    for (int format : {4, 9, 13, 29, 37, 60})
        EXPECT_FALSE(IsCompressedFormatGLES(format)) << format;
}

TEST(GLESTextureFormats, CompressedLevelSizes)
{
    struct Case
    {
        int format, width, height, bytes;
    };
    // Block formats round each side up to whole 4 x 4 blocks, so 5 x 5 takes 2 x 2 blocks and 1 x
    // 1 still takes a full one. PVRTC raises small sides to a minimum instead: 8 x 4 at 2 bpp
    // counts as 16 x 8, which is 32 bytes.
    const Case cases[] = {
        {10, 5, 5, 4 * 8},   // DXT1: 2 x 2 blocks of 8
        {12, 4, 4, 16},      // DXT5: one block of 16
        {11, 1, 1, 16},
        {35, 8, 4, 2 * 8},   // ATC RGB: as DXT1
        {36, 8, 8, 4 * 16},  // ATC RGBA: as DXT5
        {34, 8, 8, 4 * 8},   // ETC1
        {30, 8, 4, 16 * 8 * 2 / 8}, // PVRTC 2 bpp: at least 16 x 8
        {31, 32, 16, 32 * 16 * 2 / 8},
        {32, 4, 4, 8 * 8 * 4 / 8},  // PVRTC 4 bpp: at least 8 x 8
    };
    for (const Case& c : cases)
    {
        GLenum internalFormat = 0;
        int size = 0;
        CompressedImageSizeGLES(false, c.width, c.height, c.format, internalFormat, size);
        EXPECT_EQ(size, c.bytes) << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(internalFormat, GetTextureFormatGLES(c.format).format);
    }
    GLenum srgb = 0;
    int size = 0;
    // With the first argument true the format comes from the table's sRGB column.
    CompressedImageSizeGLES(true, 4, 4, 12, srgb, size);
    EXPECT_EQ(srgb, 0x8C4Fu);
}

struct UploadCall
{
    bool compressed;
    GLint level;
    // The pixel format for a plain upload, but the internal format for a compressed one, which has
    // no pixel format.
    GLenum format;
    GLsizei width, height;
    GLenum type;
};
// Global because the recorders stand in for GL entry points and so must be plain functions without
// an object.
std::vector<UploadCall> g_Uploads;
void (*g_RealTexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
void (*g_RealCompressed)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*) = nullptr;
void RecordTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                      GLenum format, GLenum type, const void* data)
{
    // Recorded first, then forwarded unchanged, so the texture really gets its texels and
    // ReadLevel0 can check them.
    g_Uploads.push_back({false, level, format, width, height, type});
    g_RealTexImage2D(target, level, internalFormat, width, height, border, format, type, data);
}
void RecordCompressed(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLint border,
                      GLsizei size, const void* data)
{
    g_Uploads.push_back({true, level, internalFormat, width, height, 0});
    g_RealCompressed(target, level, internalFormat, width, height, border, size, data);
}

class GLESTextureUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginGLESContextTest();
        // A failed ASSERT in the helper returns only from the helper. Without this check the GL
        // calls below would run with no context.
        if (HasFatalFailure())
            return;
        InitGLES20Caps(gGraphicsCaps);
        g_Uploads.clear();
        // The real pointers are saved after the table is filled and before the recorders go in; in
        // the other order the recorders would call themselves.
        g_RealTexImage2D = gGLES.TexImage2D;
        g_RealCompressed = gGLES.CompressedTexImage2D;
        gGLES.TexImage2D = &RecordTexImage2D;
        gGLES.CompressedTexImage2D = &RecordCompressed;
        gGLES.GenTextures(1, &m_Texture);
        // The texture stays bound for the whole test, since the upload and sampler functions are
        // given only the target.
        gGLES.BindTexture(GL_TEXTURE_2D, m_Texture);
        // The test data is tightly packed. With GL's default alignment of 4, the second row of a 2
        // x 2 Alpha8 level would be read from byte 4, past its four bytes.
        gGLES.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    void TearDown() override
    {
        // The texture must go while the context still exists. The name is still 0 when SetUp
        // returned early.
        if (m_Texture)
            gGLES.DeleteTextures(1, &m_Texture);
        EndGLESContextTest();
    }
    // Level 0 of the bound texture read back through a framebuffer.
    std::vector<uint8_t> ReadLevel0(int width, int height)
    {
        // OpenGL ES 2.0 has no glGetTexImage, so the texture is attached to a temporary
        // framebuffer and read from there as RGBA bytes.
        GLuint framebuffer = 0;
        gGLES.GenFramebuffers(1, &framebuffer);
        gGLES.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gGLES.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Texture, 0);
        // ASSERT can't be used in a function that returns a value, so a failure here is noted and
        // the read goes on.
        EXPECT_EQ(gGLES.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        gGLES.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gGLES.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gGLES.DeleteFramebuffers(1, &framebuffer);
        return pixels;
    }
    GLuint m_Texture = 0;
};

// One DXT5 block: alpha endpoints 255 and 0 with every index 0 (alpha 255),
// colour endpoints both pure red in 5:6:5 (0xF800) with every index 0; it
// decodes to sixteen (255, 0, 0, 255) texels.
TEST_F(GLESTextureUploadTest, DXT5WithoutS3TCUploadsDecompressedRGBA32)
{
    // Cleared by hand so that the decompressing path runs even where the driver supports DXT5.
    gGraphicsCaps.supportsTextureFormat[12] = false;
    const uint8_t block[16] = {255, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    const int bytes = UploadTextureLevelsGLES(GL_TEXTURE_2D, block, 4, 4, 12, 1, 0, 0, true);
    // The result counts source bytes: one block of 16, not the 64 bytes of the decompressed 4 x 4
    // image.
    EXPECT_EQ(bytes, 16);
    EXPECT_NE(GfxLog::Plain().find("WARNING: DXT texture format is not supported, decompressing texture\n"),
              std::string::npos);
    ASSERT_EQ(g_Uploads.size(), 1u);
    EXPECT_FALSE(g_Uploads[0].compressed);
    EXPECT_EQ(g_Uploads[0].format, GLenum(GL_RGBA));
    EXPECT_EQ(g_Uploads[0].type, GLenum(GL_UNSIGNED_BYTE));
    EXPECT_EQ(g_Uploads[0].width, 4);
    const std::vector<uint8_t> pixels = ReadLevel0(4, 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        EXPECT_EQ(pixels[i], 255);
        EXPECT_EQ(pixels[i + 1], 0);
        EXPECT_EQ(pixels[i + 2], 0);
        EXPECT_EQ(pixels[i + 3], 255);
    }
}

// ARGB32 has no GL form: it is blitted to RGBA32 without a message.
TEST_F(GLESTextureUploadTest, ARGB32IsConvertedToRGBA32Silently)
{
    // Four different values, so that any swapped pair of channels shows up.
    const uint8_t argb[4] = {40, 10, 20, 30}; // A, R, G, B
    UploadTextureLevelsGLES(GL_TEXTURE_2D, argb, 1, 1, 5, 1, 0, 0, true);
    EXPECT_EQ(GfxLog::Plain().find("WARNING"), std::string::npos);
    ASSERT_EQ(g_Uploads.size(), 1u);
    EXPECT_EQ(g_Uploads[0].format, GLenum(GL_RGBA));
    const std::vector<uint8_t> pixels = ReadLevel0(1, 1);
    EXPECT_EQ(pixels[0], 10);
    EXPECT_EQ(pixels[1], 20);
    EXPECT_EQ(pixels[2], 30);
    EXPECT_EQ(pixels[3], 40);
}

// 4096 x 4096 with 13 levels under a 2048 limit: source level 1 is GL
// level 0 and the twelve levels from it are sent.
TEST_F(GLESTextureUploadTest, LevelsAboveTheSizeLimitAreDropped)
{
    gGraphicsCaps.maxTextureSize = 2048;
    int total = 0;
    for (int size = 4096; size >= 1; size /= 2)
        total += size * size;
    std::vector<uint8_t> alpha(size_t(total), 128);
    // The dropped 4096 level still counts in the result, so it equals the size of the whole source
    // chain, 22369621 bytes.
    EXPECT_EQ(UploadTextureLevelsGLES(GL_TEXTURE_2D, alpha.data(), 4096, 4096, 1, 13, 0, 0, true), total);
    ASSERT_EQ(g_Uploads.size(), 12u);
    for (size_t i = 0; i < g_Uploads.size(); ++i)
    {
        EXPECT_EQ(g_Uploads[i].level, GLint(i));
        // Widths run from 2048 at level 0 down to 1 at level 11.
        EXPECT_EQ(g_Uploads[i].width, 2048 >> i);
        EXPECT_EQ(g_Uploads[i].format, GLenum(GL_ALPHA));
    }
}

TEST_F(GLESTextureUploadTest, SkippedLevelsStartTheUploadLower)
{
    std::vector<uint8_t> rgba(size_t(32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1) * 4, 7);
    // Six levels with two skipped: 32 and 16 are passed over, and 8, 4, 2 and 1 go up as GL levels
    // 0 to 3.
    UploadTextureLevelsGLES(GL_TEXTURE_2D, rgba.data(), 32, 32, 4, 6, 2, 0, true);
    ASSERT_EQ(g_Uploads.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(g_Uploads[i].level, GLint(i));
        EXPECT_EQ(g_Uploads[i].width, 8 >> i);
    }
}

TEST_F(GLESTextureUploadTest, TrilinearWithoutMipmapsIsBilinear)
{
    typedef void (*GetTexParameterivFunction)(GLenum, GLenum, GLint*);
    const auto getParameter = reinterpret_cast<GetTexParameterivFunction>(GetGLESEntryPoint("glGetTexParameteriv"));
    ASSERT_NE(getParameter, nullptr);
    struct Case
    {
        int filter;
        bool mips;
        GLint min, mag;
    };
    // Without mipmaps the minifying filter must not name a mipmap mode, because GL treats a
    // texture lacking its levels as incomplete under such a filter. Filter 2 then gives plain
    // GL_LINEAR.
    const Case cases[] = {{2, false, GL_LINEAR, GL_LINEAR},
                          {2, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
                          {1, true, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
                          {0, true, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
                          {0, false, GL_NEAREST, GL_NEAREST}};
    for (const Case& c : cases)
    {
        SetSamplerParametersGLES(GL_TEXTURE_2D, c.filter, 1, 1, c.mips);
        // Zero is none of the expected values, so a query that writes nothing fails the checks.
        GLint min = 0, mag = 0, wrap = 0;
        getParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        getParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        getParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(min, c.min) << c.filter << c.mips;
        EXPECT_EQ(mag, c.mag) << c.filter << c.mips;
        EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    }
}
} // namespace
