// Frames drawn by the generated fixed-function programs on llvmpipe (a
// 64 x 64 OpenGL ES surface), read back and checked against pixels worked
// out from the scene's numbers and the fixed-function formulas: an unlit
// vertex-coloured quad, a modulate combiner, a directional light's term,
// linear fog at a known depth and alpha-test discard. The programs get their
// values by uniform name, as the device's built-in tables would send them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GLESFixedFunction.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace gles_fixed_function_frame_tests
{

namespace
{
const int kSize = 64;
const uint32_t kModulateTexturePrevious = 0x01010100u;


struct Vertex
{
    float position[3];
    float color[4];
    float normal[3];
    float uv[2];
};

// A quad over the whole surface at clip depth z, corners in the order
// bottom-left, bottom-right, top-left, top-right, as a strip.
std::vector<Vertex> FullQuad(float z, const float (&colors)[4][4])
{
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    std::vector<Vertex> quad(4);
    for (int i = 0; i < 4; ++i)
    {
        quad[i] = {{corners[i][0], corners[i][1], z},
                   {colors[i][0], colors[i][1], colors[i][2], colors[i][3]},
                   {0, 0, 1},
                   {(corners[i][0] + 1) / 2, (corners[i][1] + 1) / 2}};
    }
    return quad;
}

class GLESFrameTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        BeginGLESContextTest();
        if (HasFatalFailure())
            return;
        InitGLES20Caps(gGraphicsCaps);
        SetFixedFunctionVersionGLES(GetParam());
        gGLES.Viewport(0, 0, kSize, kSize);
        gGLES.ClearColor(0, 0, 0, 0);
        gGLES.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override
    {
        if (m_Texture)
            gGLES.DeleteTextures(1, &m_Texture);
        EndGLESContextTest();
    }

    // Makes the key's program current with identity matrices.
    GLuint UseKey(const FixedFunctionStateGLES& key)
    {
        FixedFunctionProgramGLES* program = GetFixedFunctionProgramGLES(key);
        EXPECT_NE(program, nullptr);
        const GLuint name = program ? program->GetProgram() : 0;
        EXPECT_NE(name, 0u) << GfxLog::Plain();
        UseProgramGLES(name);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (const char* matrix : {"glstate_matrix_mvp", "glstate_matrix_modelview0", "glstate_matrix_texture0"})
        {
            const GLint location = gGLES.GetUniformLocation(name, matrix);
            if (location >= 0)
                gGLES.UniformMatrix4fv(location, 1, GL_FALSE, identity);
        }
        const GLint normalMatrix = gGLES.GetUniformLocation(name, "_glesNormalMatrix");
        if (normalMatrix >= 0)
            gGLES.UniformMatrix3fv(normalMatrix, 1, GL_FALSE, identity3);
        m_Program = name;
        return name;
    }
    void Set4(const char* uniform, float x, float y, float z, float w)
    {
        const GLint location = gGLES.GetUniformLocation(m_Program, uniform);
        ASSERT_GE(location, 0) << uniform;
        const float value[4] = {x, y, z, w};
        gGLES.Uniform4fv(location, 1, value);
    }
    void Set1(const char* uniform, float x)
    {
        const GLint location = gGLES.GetUniformLocation(m_Program, uniform);
        ASSERT_GE(location, 0) << uniform;
        gGLES.Uniform1fv(location, 1, &x);
    }
    void Draw(const std::vector<Vertex>& quad)
    {
        gGLES.BindBuffer(GL_ARRAY_BUFFER, 0);
        const GLsizei stride = sizeof(Vertex);
        gGLES.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, quad[0].position);
        gGLES.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, quad[0].color);
        gGLES.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, quad[0].normal);
        gGLES.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, quad[0].uv);
        for (GLuint i = 0; i < 4; ++i)
            gGLES.EnableVertexAttribArray(i);
        gGLES.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        for (GLuint i = 0; i < 4; ++i)
            gGLES.DisableVertexAttribArray(i);
        m_Pixels.assign(size_t(kSize) * kSize * 4, 0);
        gGLES.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels.data());
    }
    // The read pixel (x, y from the bottom) against a colour in 0..1. The
    // surface's config has no alpha bits (it reads back as 255), so the
    // alpha a pixel would have is only noted.
    void ExpectPixel(int x, int y, float r, float g, float b, float /*alpha*/, int tolerance)
    {
        const uint8_t* p = &m_Pixels[(size_t(y) * kSize + size_t(x)) * 4];
        const float expected[3] = {r, g, b};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(p[c]), std::lround(expected[c] * 255.0f), tolerance)
                << "pixel " << x << "," << y << " channel " << c;
    }
    void BindTexture(const uint8_t rgba[4])
    {
        gGLES.GenTextures(1, &m_Texture);
        gGLES.ActiveTexture(GL_TEXTURE0);
        gGLES.BindTexture(GL_TEXTURE_2D, m_Texture);
        gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gGLES.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }

    GLuint m_Program = 0;
    GLuint m_Texture = 0;
    std::vector<uint8_t> m_Pixels;
};

TEST_P(GLESFrameTest, AnUnlitQuadShowsItsInterpolatedVertexColours)
{
    UseKey(PlainFixedFunctionKey());
    // Red at the bottom, blue at the top.
    const float colors[4][4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    Draw(FullQuad(0, colors));
    for (int y : {0, 20, 40, 63})
    {
        const float t = (float(y) + 0.5f) / kSize; // the pixel centre's height
        ExpectPixel(32, y, 1 - t, 0, t, 1, 4);
    }
}

TEST_P(GLESFrameTest, AModulateStageMultipliesTextureAndVertexColour)
{
    FixedFunctionStateGLES key = PlainFixedFunctionKey();
    key.stageCount = 1;
    key.colorCombiner[0] = kModulateTexturePrevious;
    key.alphaCombiner[0] = kModulateTexturePrevious;
    const uint8_t texel[4] = {200, 100, 50, 255};
    BindTexture(texel);
    UseKey(key);
    const float colors[4][4] = {{0.5f, 1, 1, 0.6f}, {0.5f, 1, 1, 0.6f}, {0.5f, 1, 1, 0.6f}, {0.5f, 1, 1, 0.6f}};
    Draw(FullQuad(0, colors));
    ExpectPixel(10, 50, 0.5f * 200 / 255, 100.0f / 255, 50.0f / 255, 0.6f, 2);
}

// One directional light from (0, 0.6, 0.8) on normals (0, 0, 1): N.L = 0.8;
// colour = emission + ambient * model ambient + N.L * diffuse * light colour.
TEST_P(GLESFrameTest, ADirectionalLightGivesItsLambertTerm)
{
    FixedFunctionStateGLES key = PlainFixedFunctionKey();
    key.flags = kFFFlagLighting | kFFFlagAllDirectional;
    key.lightCount = 1;
    key.lightTypes = 0xFFFFFFF1u;
    UseKey(key);
    Set4("_glesFrontMaterial.emission", 0.1f, 0, 0, 0);
    Set4("_glesFrontMaterial.ambient", 0.5f, 0.5f, 0.5f, 1);
    Set4("_glesFrontMaterial.diffuse", 1, 1, 1, 0.75f);
    Set4("_glesLightModel.ambient", 0.2f, 0.2f, 0.2f, 1);
    Set4("kavio_LightColor0", 0.5f, 0.25f, 1, 1);
    Set4("kavio_LightPosition0", 0, 0.6f, 0.8f, 0);
    const float colors[4][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    Draw(FullQuad(0, colors));
    const float base = 0.5f * 0.2f;
    ExpectPixel(32, 32, 0.1f + base + 0.8f * 0.5f, base + 0.8f * 0.25f, base + 0.8f * 1.0f > 1 ? 1 : base + 0.8f,
                0.75f, 2);
}

// Linear fog from 0 to 1 in eye depth (the model-view matrix is the
// identity): params (z, w) = (-1/(end-start), end/(end-start)) = (-1, 1); at
// z = 0.5 the fog factor is 0.5, so the pixel is half the vertex colour and
// half the fog colour.
TEST_P(GLESFrameTest, LinearFogAtAKnownDepth)
{
    FixedFunctionStateGLES key = PlainFixedFunctionKey();
    key.fogMode = 1;
    UseKey(key);
    Set4("_glesFogParams", 0, 0, -1, 1);
    Set4("_glesFogColor", 0, 0, 1, 1);
    const float colors[4][4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    Draw(FullQuad(0.5f, colors));
    ExpectPixel(32, 32, 0.5f, 0, 0.5f, 1, 2);
}

// Alpha "greater" with reference 0.5 over a quad whose alpha runs from 0 at
// the left to 1 at the right: the left pixels are discarded (the clear
// colour stays), the right ones drawn; "never" discards everything.
TEST_P(GLESFrameTest, AlphaTestDiscardsWhatFailsTheReference)
{
    FixedFunctionStateGLES key = PlainFixedFunctionKey();
    key.alphaTest = 5;
    UseKey(key);
    Set1("_glesAlphaTestReference", 0.5f);
    const float colors[4][4] = {{0, 1, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 0}, {0, 1, 0, 1}};
    Draw(FullQuad(0, colors));
    ExpectPixel(5, 32, 0, 0, 0, 0, 0);
    ExpectPixel(30, 32, 0, 0, 0, 0, 0); // alpha 30.5 / 64 < 0.5
    ExpectPixel(33, 32, 0, 1, 0, 33.5f / 64, 4);
    ExpectPixel(60, 32, 0, 1, 0, 60.5f / 64, 4);

    FixedFunctionStateGLES never = PlainFixedFunctionKey();
    never.alphaTest = 1;
    UseKey(never);
    gGLES.Clear(GL_COLOR_BUFFER_BIT);
    Draw(FullQuad(0, colors));
    ExpectPixel(60, 32, 0, 0, 0, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, GLESFrameTest, ::testing::Values(200, 300));
} // namespace

} // namespace gles_fixed_function_frame_tests
