// The Direct3D 9 device behind the threaded recording client: the render
// thread creates it on the model and runs the commands; the calls the model
// records equal those of the same state sequence on the device alone (the
// per-draw step belongs to the draws the client replays, so it is left out).

#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

namespace
{
void DrawSequence(GfxDevice& device)
{
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = kBlendSrcAlpha;
    blend.dstBlend = blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    blend.alphaTest = kFuncGreater;
    GfxRasterState raster;
    raster.cullMode = CullMode::kCullFront;
    GfxFogParams fog;
    fog.mode = FogMode::kFogExp2;
    fog.density = 0.5f;
    fog.color = ColorRGBA(0, 0, 1, 1);
    const float color[4] = {0.25f, 0.5f, 1, 1};
    for (int i = 0; i < 3; ++i)
    {
        device.SetViewport(0, 0, 64 + i, 32);
        device.SetBlendState(device.CreateBlendState(blend), 0.25f * float(i));
        device.SetRasterState(device.CreateRasterState(raster));
        device.EnableFog(fog);
        device.SetColor(color);
        device.SetScissorRect(1, 2, 3, 4);
        device.DisableScissor();
    }
}
} // namespace

TEST_F(D3D9DeviceTest, OneJournalDirectAndBehindTheRenderThread)
{
    model.Install();
    RegisterGfxDeviceD3D9();
    InstallGfxDeviceClient();

    GfxDevice* direct = CreateGfxDeviceWithFlags(kGfxRendererD3D9, kGfxCreateDirect);
    ASSERT_NE(direct, nullptr);
    SetGfxDevice(direct);
    Take();
    DrawSequence(*direct);
    const std::vector<D3DCall> alone = Take();
    DestroyGfxDevice();
    ASSERT_FALSE(alone.empty());

    GfxDevice* client = CreateGfxDeviceClient(kGfxRendererD3D9, kGfxCreateThreaded);
    ASSERT_NE(client, nullptr);
    SetGfxDevice(client);
    // Borrowing the device waits for the render thread's pending work.
    client->AcquireContextOwnership();
    Take();
    client->ReleaseContextOwnership();
    DrawSequence(*client);
    client->AcquireContextOwnership();
    const std::vector<D3DCall> threaded = Take();
    DestroyGfxDevice();
    EXPECT_EQ(threaded, alone);
    RegisterGfxDeviceCreator(kGfxRendererD3D9, nullptr);
}
