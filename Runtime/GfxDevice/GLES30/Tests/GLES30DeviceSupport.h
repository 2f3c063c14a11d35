#pragma once

// The OpenGL ES 3.0 device made the way the selection makes it (through its
// creator), the frames it draws read back at 64 x 64, and the scenes the
// frame tests draw: a quad over the whole surface in immediate mode, with
// the numbers the expected pixels are worked out from.

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/Tests/GLES30TestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

struct FrameGLES30
{
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[size_t(y * 64 + x) * 4]; }
};

inline FrameGLES30 CaptureFrameGLES30(GfxDevice& device)
{
    FrameGLES30 frame;
    frame.rgba.assign(64 * 64 * 4, 0);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, 64, 64, frame.rgba.data()));
    return frame;
}

// Within the tolerance of the expected colour (0..1 channels, 8-bit read-back).
inline ::testing::AssertionResult PixelNear(const FrameGLES30& frame, int x, int y, float r, float g, float b,
                                            int tolerance)
{
    const uint8_t* p = frame.At(x, y);
    const float expected[3] = {r, g, b};
    for (int c = 0; c < 3; ++c)
    {
        const int want = int(std::lround(std::fmin(std::fmax(expected[c], 0.0f), 1.0f) * 255.0f));
        if (std::abs(int(p[c]) - want) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is " << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2])
                   << "; expected " << std::lround(r * 255) << ", " << std::lround(g * 255) << ", "
                   << std::lround(b * 255);
    }
    return ::testing::AssertionSuccess();
}

// The scenes: identity world, view and projection, so vertex positions are
// clip positions and eye depth; an opaque blend, no depth test, no culling.
struct SceneGLES30
{
    enum Kind { kUnlit, kLit, kFogged };

    static void Prepare(GfxDevice& device)
    {
        device.SetViewport(0, 0, 64, 64);
        device.SetProjectionMatrix(Matrix4x4f::identity);
        device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        GfxBlendState blend;
        device.SetBlendState(device.CreateBlendState(blend), 0.0f);
        GfxDepthState depth;
        depth.depthFunc = kFuncAlways;
        depth.depthWrite = 0;
        device.SetDepthState(device.CreateDepthState(depth));
        GfxRasterState raster;
        raster.cullMode = CullMode::kCullOff;
        device.SetRasterState(device.CreateRasterState(raster));
        const float clear[4] = {0, 0, 0, 1};
        device.Clear(7, clear, 1.0f, 0);
    }

    // A quad at depth z with one colour and the normal (0, 0, 1).
    static void Quad(GfxDevice& device, float z, const float color[4])
    {
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateColor(color[0], color[1], color[2], color[3]);
        device.ImmediateNormal(0, 0, 1);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
            device.ImmediateVertex(c[0], c[1], z);
        device.ImmediateEnd();
    }

    // Unlit: the vertex colour (0.8, 0.4, 0.2).
    // Lit: one directional light from the direction (0, 0.6, 0.8) on the normal (0, 0, 1),
    // N.L = 0.8; colour = emission + ambient x model ambient
    // + N.L x diffuse x light colour, clamped.
    // Fogged: linear fog from 0 to 1 at depth 0.5 gives factor 0.5: half the
    // vertex colour (1, 0, 0) and half the fog colour (0, 0, 1).
    static void Draw(GfxDevice& device, Kind kind)
    {
        Prepare(device);
        device.DisableFog();
        if (kind == kLit)
        {
            device.SetFFLighting(true, false, 0);
            const float ambient[4] = {0.5f, 0.5f, 0.5f, 1}, diffuse[4] = {1, 1, 1, 1}, specular[4] = {0, 0, 0, 1},
                        emission[4] = {0.1f, 0, 0, 1};
            device.SetMaterial(ambient, diffuse, specular, emission, 0.0f);
            const float model[4] = {0.2f, 0.2f, 0.2f, 1};
            device.SetAmbient(model);
            GfxVertexLight light;
            light.type = kLightDirectional;
            light.position = Vector4f(0, -0.6f, -0.8f, 0); // travelling away from (0, 0.6, 0.8)
            light.color = Vector4f(0.5f, 0.25f, 1, 1);
            device.SetLight(0, light);
            device.DisableLights(1);
        }
        else
            device.SetFFLighting(false, false, 0);
        if (kind == kFogged)
        {
            GfxFogParams fog;
            fog.mode = FogMode::kFogLinear;
            fog.color = ColorRGBA(0, 0, 1, 1);
            fog.start = 0;
            fog.end = 1;
            device.EnableFog(fog);
        }
        const float unlit[4] = {0.8f, 0.4f, 0.2f, 1}, black[4] = {0, 0, 0, 1}, red[4] = {1, 0, 0, 1};
        Quad(device, kind == kFogged ? 0.5f : 0.0f, kind == kUnlit ? unlit : kind == kLit ? black : red);
        device.DisableFog();
        device.SetFFLighting(false, false, 0);
    }

    static void Expect(const FrameGLES30& frame, Kind kind)
    {
        for (const auto& at : {std::pair<int, int>(5, 5), std::pair<int, int>(32, 32), std::pair<int, int>(60, 58)})
        {
            if (kind == kUnlit)
                EXPECT_TRUE(PixelNear(frame, at.first, at.second, 0.8f, 0.4f, 0.2f, 2));
            else if (kind == kLit)
            {
                const float base = 0.5f * 0.2f;
                EXPECT_TRUE(PixelNear(frame, at.first, at.second, 0.1f + base + 0.8f * 0.5f, base + 0.8f * 0.25f,
                                      base + 0.8f * 1.0f, 2));
            }
            else
                EXPECT_TRUE(PixelNear(frame, at.first, at.second, 0.5f, 0.0f, 0.5f, 2));
        }
    }
};
