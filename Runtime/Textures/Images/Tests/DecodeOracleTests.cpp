// The software decoders against Mesa's: blocks are uploaded with
// glCompressedTexImage2D to a desktop OpenGL context of the Windows layer
// (EGL, no display) and read back with glGetTexImage as RGBA bytes.
//
// The three ETC2 formats must agree bit for bit on random blocks and on
// hand-picked ones that hit every mode.
//
// DXT is compared where the two definitions meet. Mesa's software rasterizer
// interpolates DXT colours approximately: it differs by 1 from
// (2 c0 + c1) / 3 and (c0 + 2 c1) / 3 on some texels (either way) and rounds
// the 3-colour mean up, where the engine truncates both; it decodes DXT3 and
// DXT5 colour blocks with four colours always, where the engine keeps the
// 3-colour case; and its DXT5 interpolated alphas are approximate too, where
// the engine rounds exactly ((7 - k) a0 + k a1 + 3) / 7 (Mesa's are up to 2
// away). So: endpoint colours, DXT1's transparent black and every alpha but
// DXT5's interpolated ones agree exactly; interpolated colours within 1,
// interpolated alphas within 2 (DXT3 and DXT5 colour blocks are given
// color0 > color1).

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WGL.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageDecompression.h"

namespace
{
enum : unsigned
{
    kGLTexture2D = 0x0DE1,
    kGLRGBA = 0x1908,
    kGLUnsignedByte = 0x1401,
    kGLPackAlignment = 0x0D05,
    kGLUnpackAlignment = 0x0CF5,
    kGLCompressedRGBA_DXT1 = 0x83F1,
    kGLCompressedRGBA_DXT3 = 0x83F2,
    kGLCompressedRGBA_DXT5 = 0x83F3,
    kGLCompressedRGB8_ETC2 = 0x9274,
    kGLCompressedRGB8_PunchThroughAlpha1_ETC2 = 0x9276,
    kGLCompressedRGBA8_ETC2_EAC = 0x9278
};

struct GLFunctions
{
    void (*genTextures)(int, unsigned*) = nullptr;
    void (*deleteTextures)(int, const unsigned*) = nullptr;
    void (*bindTexture)(unsigned, unsigned) = nullptr;
    void (*pixelStorei)(unsigned, int) = nullptr;
    void (*compressedTexImage2D)(unsigned, int, unsigned, int, int, int, int, const void*) = nullptr;
    void (*getTexImage)(unsigned, int, unsigned, unsigned, void*) = nullptr;
    unsigned (*getError)() = nullptr;
};

template <typename T>
void Resolve(T& function, const char* name)
{
    function = reinterpret_cast<T>(wglGetProcAddress(name));
}

class DecodeOracleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ResetWindowsLayerForTests();
        ResetOpenGLContextsForTests();
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = L"DecodeOracleWindow";
        RegisterClassExW(&windowClass);
        s_Window = CreateWindowExW(0, L"DecodeOracleWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16, nullptr, nullptr,
                                   nullptr, nullptr);
        HDC dc = GetDC(s_Window);
        PIXELFORMATDESCRIPTOR descriptor = {};
        descriptor.nSize = sizeof(descriptor);
        descriptor.nVersion = 1;
        descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        descriptor.cColorBits = 32;
        descriptor.cDepthBits = 24;
        SetPixelFormat(dc, ChoosePixelFormat(dc, &descriptor), &descriptor);
        s_Context = wglCreateContext(dc);
        if (s_Context)
            wglMakeCurrent(dc, s_Context);
        Resolve(s_GL.genTextures, "glGenTextures");
        Resolve(s_GL.deleteTextures, "glDeleteTextures");
        Resolve(s_GL.bindTexture, "glBindTexture");
        Resolve(s_GL.pixelStorei, "glPixelStorei");
        Resolve(s_GL.compressedTexImage2D, "glCompressedTexImage2D");
        Resolve(s_GL.getTexImage, "glGetTexImage");
        Resolve(s_GL.getError, "glGetError");
    }
    // The context stays to the end of the process: closing the display
    // unloads Mesa's driver, whose few blocks kept from its shader compiles
    // the leak checker would then report without a name to suppress.
    static void TearDownTestSuite() { wglMakeCurrent(nullptr, nullptr); }
    void SetUp() override
    {
        ASSERT_NE(s_Context, nullptr) << "no OpenGL context";
        ASSERT_TRUE(s_GL.genTextures && s_GL.compressedTexImage2D && s_GL.getTexImage && s_GL.getError);
    }

    // Mesa's decoding of a width x height image in the format.
    static std::vector<uint8_t> MesaDecode(unsigned glFormat, int width, int height, const std::vector<uint8_t>& data)
    {
        unsigned texture = 0;
        s_GL.genTextures(1, &texture);
        s_GL.bindTexture(kGLTexture2D, texture);
        s_GL.pixelStorei(kGLUnpackAlignment, 1);
        s_GL.pixelStorei(kGLPackAlignment, 1);
        s_GL.compressedTexImage2D(kGLTexture2D, 0, glFormat, width, height, 0, int(data.size()), data.data());
        EXPECT_EQ(s_GL.getError(), 0u) << "upload of format 0x" << std::hex << glFormat;
        std::vector<uint8_t> pixels(size_t(width * height * 4), 0);
        s_GL.getTexImage(kGLTexture2D, 0, kGLRGBA, kGLUnsignedByte, pixels.data());
        EXPECT_EQ(s_GL.getError(), 0u);
        s_GL.deleteTextures(1, &texture);
        return pixels;
    }
    static std::vector<uint8_t> OurDecode(int format, int width, int height, const std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> pixels(size_t(width * height * 4), 0);
        EXPECT_TRUE(DecompressNativeTextureFormat(format, width, height, data.data(), width, height, pixels.data()));
        return pixels;
    }

    static HWND s_Window;
    static HGLRC s_Context;
    static GLFunctions s_GL;
};
HWND DecodeOracleTest::s_Window = nullptr;
HGLRC DecodeOracleTest::s_Context = nullptr;
GLFunctions DecodeOracleTest::s_GL;

std::vector<uint8_t> RandomBlocks(int blocks, int blockBytes, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size_t(blocks * blockBytes));
    for (uint8_t& b : data)
        b = uint8_t(random());
    return data;
}

std::vector<uint8_t> Bytes64(uint32_t high, uint32_t low)
{
    return {uint8_t(high >> 24), uint8_t(high >> 16), uint8_t(high >> 8), uint8_t(high),
            uint8_t(low >> 24),  uint8_t(low >> 16),  uint8_t(low >> 8),  uint8_t(low)};
}

// The hand-picked ETC2 colour blocks of the unit tests (individual,
// differential, T, H, planar, each with transparent and opaque variants)
// and blocks at the mode boundaries (sums of exactly 0 and 31, and -1, 32).
std::vector<uint8_t> HandPickedETC2Blocks()
{
    const uint32_t highs[] = {0xA53C0F54u, 0xA53C0F55u, 0x52A5281Fu, 0x52A5281Du, 0x0E93C48Bu, 0x0E93C489u,
                              0x1AF9BD0Eu, 0x1AF9BD0Cu, 0x4000F97Fu, 0x4000F97Du, 0xFB000002u, 0x04000002u,
                              0x00FB0002u, 0x0004FF02u, 0x0000FB02u, 0x000004FEu, 0xFFFFFFFFu, 0x00000002u};
    const uint32_t lows[] = {0x0000FFFFu, 0xFFFF0000u, 0xCCCCAAAAu, 0x12345678u};
    std::vector<uint8_t> data;
    for (uint32_t high : highs)
        for (uint32_t low : lows)
        {
            const std::vector<uint8_t> block = Bytes64(high, low);
            data.insert(data.end(), block.begin(), block.end());
        }
    return data; // 72 blocks
}

::testing::AssertionResult SamePixels(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& mesa, int width)
{
    for (size_t i = 0; i < ours.size(); i += 4)
        if (std::memcmp(&ours[i], &mesa[i], 4) != 0)
        {
            const int pixel = int(i / 4);
            return ::testing::AssertionFailure()
                   << "pixel (" << pixel % width << ", " << pixel / width << "): ours (" << int(ours[i]) << ", "
                   << int(ours[i + 1]) << ", " << int(ours[i + 2]) << ", " << int(ours[i + 3]) << "), Mesa's ("
                   << int(mesa[i]) << ", " << int(mesa[i + 1]) << ", " << int(mesa[i + 2]) << ", " << int(mesa[i + 3])
                   << ")";
        }
    return ::testing::AssertionSuccess();
}
} // namespace

namespace
{
// The colour index of pixel (x, y) of a DXT image and whether its block is in
// the 3-colour mode.
struct ColorIndex
{
    int index;
    bool threeColor;
};
ColorIndex ColorIndexAt(const std::vector<uint8_t>& data, int blockBytes, int width, int x, int y)
{
    const uint8_t* block = &data[size_t((y / 4) * (width / 4) + x / 4) * size_t(blockBytes) + size_t(blockBytes - 8)];
    const int c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    return {(block[4 + y % 4] >> (2 * (x % 4))) & 3, c1 >= c0};
}
int AlphaIndexAt(const std::vector<uint8_t>& data, int width, int x, int y)
{
    const uint8_t* block = &data[size_t((y / 4) * (width / 4) + x / 4) * 16];
    const int i = (y % 4) * 4 + x % 4;
    const uint8_t* group = block + 2 + (i / 8) * 3;
    const uint32_t bits = uint32_t(group[0]) | uint32_t(group[1]) << 8 | uint32_t(group[2]) << 16;
    return int(bits >> (3 * (i % 8))) & 7;
}

// Colours of every pixel by the rules above; counts the interpolated texels
// where Mesa differs.
::testing::AssertionResult DXTColorsAgree(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& mesa,
                                          const std::vector<uint8_t>& data, int blockBytes, int width,
                                          int* interpolatedDifferences)
{
    for (size_t i = 0; i < ours.size(); i += 4)
    {
        const int x = int(i / 4) % width, y = int(i / 4) / width;
        const ColorIndex c = ColorIndexAt(data, blockBytes, width, x, y);
        const bool exact = c.index < 2 || (c.threeColor && c.index == 3);
        for (int channel = 0; channel < 3; ++channel)
        {
            const int d = int(ours[i + size_t(channel)]) - int(mesa[i + size_t(channel)]);
            if (exact ? d != 0 : (d < -1 || d > 1))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") channel " << channel
                                                     << " index " << c.index << ": ours " << int(ours[i + size_t(channel)])
                                                     << ", Mesa's " << int(mesa[i + size_t(channel)]);
            *interpolatedDifferences += d != 0;
        }
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(DecodeOracleTest, DXT1AgreesWhereTheDefinitionsMeet)
{
    // Random blocks, and ones with color0 = color1 and color0 < color1.
    std::vector<uint8_t> data = RandomBlocks(16 * 16, 8, 1);
    for (int b = 0; b < 32; ++b)
    {
        data[size_t(b * 8 + 2)] = data[size_t(b * 8)];
        data[size_t(b * 8 + 3)] = data[size_t(b * 8 + 1)];
    }
    const std::vector<uint8_t> ours = OurDecode(kTexFormatDXT1, 64, 64, data);
    const std::vector<uint8_t> mesa = MesaDecode(kGLCompressedRGBA_DXT1, 64, 64, data);
    int differences = 0;
    EXPECT_TRUE(DXTColorsAgree(ours, mesa, data, 8, 64, &differences));
    for (size_t i = 3; i < ours.size(); i += 4)
        ASSERT_EQ(ours[i], mesa[i]) << "alpha of pixel " << i / 4;
    // Well below the texels with an interpolated colour (about half).
    EXPECT_LT(differences, 64 * 64 * 3 / 4);
}

TEST_F(DecodeOracleTest, ETC2FormatsAgreeBitForBit)
{
    struct Case
    {
        int format;
        unsigned glFormat;
        int blockBytes;
    } cases[] = {{kTexFormatETC2_RGB, kGLCompressedRGB8_ETC2, 8},
                 {kTexFormatETC2_RGBA1, kGLCompressedRGB8_PunchThroughAlpha1_ETC2, 8},
                 {kTexFormatETC2_RGBA8, kGLCompressedRGBA8_ETC2_EAC, 16}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> random = RandomBlocks(32 * 32, c.blockBytes, uint32_t(c.format));
        EXPECT_TRUE(SamePixels(OurDecode(c.format, 128, 128, random), MesaDecode(c.glFormat, 128, 128, random), 128))
            << "random blocks, format " << c.format;

        std::vector<uint8_t> picked;
        const std::vector<uint8_t> colors = HandPickedETC2Blocks();
        std::mt19937 alphas(99);
        for (size_t b = 0; b < colors.size() / 8; ++b)
        {
            if (c.blockBytes == 16)
            {
                // Every alpha table and multiplier, multiplier 0 included.
                const uint8_t alpha[8] = {uint8_t(alphas()), uint8_t(b % 16 | (b / 4 % 16) << 4), uint8_t(alphas()),
                                          uint8_t(alphas()), uint8_t(alphas()), uint8_t(alphas()), uint8_t(alphas()),
                                          uint8_t(alphas())};
                picked.insert(picked.end(), alpha, alpha + 8);
            }
            picked.insert(picked.end(), colors.begin() + long(b * 8), colors.begin() + long(b * 8 + 8));
        }
        // 72 blocks: 288 x 4.
        EXPECT_TRUE(SamePixels(OurDecode(c.format, 288, 4, picked), MesaDecode(c.glFormat, 288, 4, picked), 288))
            << "hand-picked blocks, format " << c.format;
    }
}

TEST_F(DecodeOracleTest, DXT3AndDXT5AgreeWhereTheDefinitionsMeet)
{
    for (const bool dxt5 : {false, true})
    {
        std::vector<uint8_t> data = RandomBlocks(16 * 16, 16, dxt5 ? 5 : 3);
        for (size_t b = 0; b < data.size(); b += 16)
        {
            uint8_t* color = &data[b + 8];
            uint16_t c0 = uint16_t(color[0] | color[1] << 8), c1 = uint16_t(color[2] | color[3] << 8);
            if (c0 < c1)
                std::swap(c0, c1);
            if (c0 == c1)
                c0 == 0xFFFF ? --c1 : ++c0;
            color[0] = uint8_t(c0);
            color[1] = uint8_t(c0 >> 8);
            color[2] = uint8_t(c1);
            color[3] = uint8_t(c1 >> 8);
        }
        const int format = dxt5 ? kTexFormatDXT5 : kTexFormatDXT3;
        const std::vector<uint8_t> ours = OurDecode(format, 64, 64, data);
        const std::vector<uint8_t> mesa =
            MesaDecode(dxt5 ? kGLCompressedRGBA_DXT5 : kGLCompressedRGBA_DXT3, 64, 64, data);
        int differences = 0;
        EXPECT_TRUE(DXTColorsAgree(ours, mesa, data, 16, 64, &differences)) << (dxt5 ? "DXT5" : "DXT3");
        for (size_t i = 0; i < ours.size(); i += 4)
        {
            const int difference = int(ours[i + 3]) - int(mesa[i + 3]);
            const int x = int(i / 4) % 64, y = int(i / 4) / 64;
            const uint8_t* block = &data[size_t((y / 4) * 16 + x / 4) * 16];
            const int index = dxt5 ? AlphaIndexAt(data, 64, x, y) : 0;
            const bool interpolated = dxt5 && index >= 2 && (block[1] < block[0] || index < 6);
            if (!interpolated)
                ASSERT_EQ(difference, 0) << "alpha of pixel " << i / 4;
            else
                ASSERT_TRUE(difference >= -2 && difference <= 2)
                    << "alpha of pixel " << i / 4 << ": ours " << int(ours[i + 3]) << ", Mesa's " << int(mesa[i + 3])
                    << ", alpha0 " << int(block[0]) << ", alpha1 " << int(block[1]) << ", index " << index;
        }
    }
}
