// A frame of a small scene driven through the device interface the way the
// render loop drives it (camera matrices, a directional light, linear fog,
// a mesh in a vertex buffer, a clear), direct and behind the threaded
// client: the draw's c0-c3 hold the product the test computes from the
// camera and the transform, the light and fog carry the scene's values and
// the clear colour reads back.

#include <cmath>

#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

namespace
{
// The scene's numbers.
const float kFov = 60, kAspect = 4.0f / 3.0f, kNear = 0.3f, kFar = 100;
const float kMeshPosition[3] = {1, 2, 6};
const float kClear[4] = {1, 0.5f, 0.25f, 1};
const float kLightColor[4] = {0.8f, 0.7f, 0.6f, 1};

struct Rows
{
    double m[4][4];
};
Rows Multiply(const Rows& a, const Rows& b)
{
    Rows r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// P (Direct3D depth 0..1) x V (camera at the origin looking down +z, the
// view negating z) x W (the mesh moved to its position), as rows.
Rows ExpectedMvp()
{
    const double f = 1.0 / std::tan(kFov * 0.5 * 3.14159265358979 / 180.0);
    Rows p{{{f / kAspect, 0, 0, 0},
            {0, f, 0, 0},
            {0, 0, (kFar + kNear) / (kNear - kFar), 2.0 * kFar * kNear / (kNear - kFar)},
            {0, 0, -1, 0}}};
    for (int c = 0; c < 4; ++c)
        p.m[2][c] = 0.5 * p.m[2][c] + 0.5 * p.m[3][c];
    const Rows v{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
    const Rows w{{{1, 0, 0, kMeshPosition[0]}, {0, 1, 0, kMeshPosition[1]}, {0, 0, 1, kMeshPosition[2]}, {0, 0, 0, 1}}};
    return Multiply(Multiply(p, v), w);
}

struct SceneMesh
{
    std::vector<uint8_t> bytes;
    VertexBufferData data;
    std::vector<uint16_t> indices{0, 1, 2, 2, 1, 3};
    SceneMesh()
    {
        const float positions[12] = {-1, -1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0};
        const float normals[12] = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
        bytes.resize(96);
        std::memcpy(bytes.data(), positions, 48);
        std::memcpy(bytes.data() + 48, normals, 48);
        data.vertexCount = 4;
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelNormal] = {1, 0, kChannelFormatFloat, 3};
        data.streams[0] = {kShaderChannelsVertex, 0, 12};
        data.streams[1] = {kShaderChannelsNormal, 48, 12};
        data.buffer = bytes.data();
        data.bufferSize = int(bytes.size());
    }
};

void RenderFrame(GfxDevice& device, VBO* vbo)
{
    device.BeginFrame();
    RenderSurfaceHandle back = device.GetScreenColorSurface();
    device.SetRenderTargets(1, &back, device.GetScreenDepthSurface(), 0, -1);
    device.Clear(kGfxClearColor | kGfxClearDepth, kClear, 1, 0);
    Matrix4x4f projection;
    projection.SetPerspective(kFov, kAspect, kNear, kFar);
    device.SetProjectionMatrix(projection);
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(2, 2) = -1;
    device.SetViewMatrix(view.GetPtr());
    device.SetFFLighting(true, false, 0);
    GfxVertexLight light;
    light.type = kLightDirectional;
    light.position = Vector4f(0, 0, 1, 0); // shining down +z
    light.color = Vector4f(kLightColor[0], kLightColor[1], kLightColor[2], kLightColor[3]);
    device.SetLight(0, light);
    device.DisableLights(1);
    GfxFogParams fog;
    fog.mode = FogMode::kFogLinear;
    fog.start = 10;
    fog.end = 50;
    fog.density = 0.01f;
    fog.color = ColorRGBA(0.2f, 0.4f, 0.6f, 1);
    device.EnableFog(fog);
    Matrix4x4f world;
    world.SetIdentity();
    world.SetPosition(Vector3f(kMeshPosition[0], kMeshPosition[1], kMeshPosition[2]));
    device.SetWorldMatrix(world.GetPtr());
    VertexChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    vbo->DrawVBO(channels, 0, 6, 0, 0, 4);
    device.EndFrame();
}

void CheckFrame(const D3D9ModelState& m, const std::vector<D3DCall>& journal)
{
    const Rows mvp = ExpectedMvp();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.vertexConstants[r][c], mvp.m[r][c], 1e-5) << r << c;
    // The light's view-space direction negated (towards the light), its colour.
    EXPECT_EQ(std::vector<float>(m.vertexConstants[61], m.vertexConstants[61] + 4), (std::vector<float>{0, 0, 1, 0}));
    EXPECT_EQ(std::vector<float>(m.vertexConstants[62], m.vertexConstants[62] + 3),
              std::vector<float>(kLightColor, kLightColor + 3));
    // Fog: linear from 10 to 50 in (0.2, 0.4, 0.6) = 0xFF336699.
    EXPECT_EQ(m.renderStates[D3DRS_FOGTABLEMODE], uint32_t(D3DFOG_LINEAR));
    EXPECT_EQ(m.renderStates[D3DRS_FOGSTART], FloatBits(10));
    EXPECT_EQ(m.renderStates[D3DRS_FOGEND], FloatBits(50));
    EXPECT_EQ(m.renderStates[D3DRS_FOGCOLOR], 0xFF336699u);
    int draws = 0;
    for (const D3DCall& call : journal)
        draws += call.kind == D3DCallKind::DrawIndexedPrimitive;
    EXPECT_EQ(draws, 1);
}
} // namespace

TEST_F(D3D9DeviceTest, ASceneFrameCarriesTheScenesNumbersDirectAndThreaded)
{
    model.Install();
    RegisterGfxDeviceD3D9();
    InstallGfxDeviceClient();
    SceneMesh mesh;
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        GfxDevice* gfx = threaded ? CreateGfxDeviceClient(kGfxRendererD3D9, kGfxCreateThreaded)
                                  : CreateGfxDeviceWithFlags(kGfxRendererD3D9, kGfxCreateDirect);
        ASSERT_NE(gfx, nullptr);
        SetGfxDevice(gfx);
        gfx->AcquireContextOwnership();
        Take();
        gfx->ReleaseContextOwnership();
        VBO* vbo = gfx->CreateVBO();
        vbo->UpdateVertexData(mesh.data);
        vbo->UpdateIndexData({mesh.indices.data(), 6, 1});
        RenderFrame(*gfx, vbo);
        uint8_t pixel[4] = {};
        EXPECT_TRUE(gfx->CaptureScreenshot(0, 0, 1, 1, pixel)) << threaded;
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{255, 128, 64, 255})) << threaded;
        gfx->AcquireContextOwnership();
        CheckFrame(model.state, Take());
        gfx->ReleaseContextOwnership();
        gfx->DeleteVBO(vbo);
        DestroyGfxDevice();
        std::memset(model.state.vertexConstants, 0, sizeof(model.state.vertexConstants));
    }
    RegisterGfxDeviceCreator(kGfxRendererD3D9, nullptr);
}
