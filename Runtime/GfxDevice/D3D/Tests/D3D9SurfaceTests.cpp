// Render surfaces on the model device: what each kind of render texture is
// made of, the bind cache, cube faces, and destroying bound surfaces.

#include "Runtime/GfxDevice/D3D/D3D9Textures.h"
#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"
#include "Runtime/Textures/TextureFormat.h"

TEST_F(D3D9DeviceTest, RenderTexturesAreMadeOfTheRightDirect3DObjects)
{
    Create();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    for (bool& f : caps.supportsRenderTextureFormat)
        f = true;
    caps.d3d9.hasNULLRenderTarget = false;
    caps.d3d9.hasDepthTextureINTZ = true;
    struct Case
    {
        int id, dimension, format;
        uint32_t flags;
        D3DCall made;
    };
    const Case cases[] = {
        // Mip-mapped: the full chain of 16 x 8 (5 levels); a depth format
        // (R32F, format 1) one level; auto-generated mips one level.
        {801, 2, 0, 0x2, {D3DCallKind::CreateTexture, 16, 8, 5, D3DFMT_A8R8G8B8, {}, {D3DUSAGE_RENDERTARGET, 0}}},
        {802, 2, 1, 0x2, {D3DCallKind::CreateTexture, 16, 8, 1, D3DFMT_R32F, {}, {D3DUSAGE_RENDERTARGET, 0}}},
        {803, 2, 2, 0x82,
         {D3DCallKind::CreateTexture, 16, 8, 1, D3DFMT_A16B16G16R16F, {},
          {D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, 0}}},
        // A cube of any format is A8R8G8B8.
        {804, 4, 2, 0, {D3DCallKind::CreateCubeTexture, 16, 1, D3DFMT_A8R8G8B8, 0, {}, {D3DUSAGE_RENDERTARGET, 0}}},
        // Depth-only without NULL targets: an A8R8G8B8 plain target.
        {0, 2, 0, 0x40, {D3DCallKind::CreateRenderTarget, 16, 8, D3DFMT_A8R8G8B8, 0}},
    };
    for (const Case& c : cases)
    {
        Take();
        RenderSurfaceHandle h = device->CreateColorSurface(TextureID(c.id), 16, 8, 1, 1, c.dimension, c.format, c.flags);
        ASSERT_TRUE(h.IsValid()) << c.id;
        std::vector<D3DCall> made = TakeOnly({D3DCallKind::CreateTexture, D3DCallKind::CreateCubeTexture,
                                              D3DCallKind::CreateRenderTarget});
        ASSERT_EQ(made.size(), 1u) << c.id;
        EXPECT_EQ(made[0], c.made) << c.id;
        if (c.id)
            EXPECT_NE(device->GetNativeTexturePointer(TextureID(c.id)), nullptr) << c.id;
        device->DestroySurface(h);
        if (c.id)
            EXPECT_EQ(device->GetNativeTexturePointer(TextureID(c.id)), nullptr) << c.id;
    }
    // A 3D render texture is refused.
    EXPECT_FALSE(device->CreateColorSurface(TextureID(805), 4, 4, 1, 1, 3, 0, 0).IsValid());
    EXPECT_EQ(GfxLog::CountContaining("RenderTexture creation error: D3D9 only supports 2D or CUBE textures"), 1);
    // A depth texture is INTZ when it can be; a shadow map D16.
    Take();
    RenderSurfaceHandle depth = device->CreateDepthSurface(TextureID(806), 8, 8, 1, 2, 2, 0);
    RenderSurfaceHandle shadow = device->CreateDepthSurface(TextureID(807), 8, 8, 1, 2, 2, 0x8);
    EXPECT_EQ(TakeOnly({D3DCallKind::CreateTexture}),
              (std::vector<D3DCall>{
                  {D3DCallKind::CreateTexture, 8, 8, 1, D3DFMT_INTZ, {}, {D3DUSAGE_DEPTHSTENCIL, 0}},
                  {D3DCallKind::CreateTexture, 8, 8, 1, D3DFMT_D16, {}, {D3DUSAGE_DEPTHSTENCIL, 0}}}));
    device->DestroySurface(depth);
    device->DestroySurface(shadow);
}

TEST_F(D3D9DeviceTest, BindsAreCachedAndCubeFacesClamped)
{
    Create();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.supportsRenderTextureFormat[0] = true;
    RenderSurfaceHandle cube = device->CreateColorSurface(TextureID(811), 8, 8, 1, 1, 4, 0, 0);
    RenderSurfaceHandle depth = device->CreateDepthSurface(TextureID(0), 8, 8, 1, 2, 2, 0);
    ASSERT_TRUE(cube.IsValid() && depth.IsValid());
    auto* cubeTexture = static_cast<D3D9ModelCubeTexture*>(
        static_cast<IDirect3DCubeTexture9*>(static_cast<RenderSurfaceD3D9*>(cube.object)->texture));
    struct Case
    {
        int face;
        uint32_t boundFace;
    };
    for (const Case& c : {Case{7, 5}, Case{-1, 0}, Case{3, 3}})
    {
        Take();
        device->SetRenderTargets(1, &cube, depth, 0, c.face);
        std::vector<D3DCall> calls = TakeOnly({D3DCallKind::SetRenderTarget});
        ASSERT_EQ(calls.size(), 1u) << c.face;
        EXPECT_EQ(calls[0].b, cubeTexture->Find(c.boundFace, 0)->Id()) << c.face;
        // The same bind again sends nothing.
        device->SetRenderTargets(1, &cube, depth, 0, c.face);
        EXPECT_TRUE(Take().empty()) << c.face;
    }
    EXPECT_EQ(device->GetRenderTargetWidth(), 8);
    // A null depth record unbinds the depth surface.
    device->SetRenderTargets(1, &cube, RenderSurfaceHandle(), 0, 3);
    EXPECT_EQ(TakeOnly({D3DCallKind::SetDepthStencil}), (std::vector<D3DCall>{{D3DCallKind::SetDepthStencil, 0}}));
    const float color[4] = {1, 1, 1, 1};
    device->Clear(kGfxClearDepth, color, 1, 0);
    // Without a bound depth surface a depth clear clears nothing.
    EXPECT_EQ(TakeOnly({D3DCallKind::Clear}), (std::vector<D3DCall>{{D3DCallKind::Clear, 0, 0xFFFFFFFFu, 0, 0, {1}}}));
    // A surface bound as colour target 0 and as depth: destroying it warns
    // for each binding and leaves the back buffer bound.
    const char* warning = "RenderTexture warning: Destroying active render texture. Switching to main context.";
    RenderSurfaceHandle both = device->CreateColorSurface(TextureID(0), 8, 8, 1, 1, 2, 0, 0);
    ASSERT_TRUE(both.IsValid());
    static_cast<RenderSurfaceD3D9*>(both.object)->isColor = true;
    device->SetRenderTargets(1, &both, both, 0, 0);
    const int before = GfxLog::CountContaining(warning);
    device->DestroySurface(both);
    EXPECT_EQ(GfxLog::CountContaining(warning) - before, 2);
    EXPECT_EQ(device->GetBoundColorSurface(0).object, GetBackBufferColorSurface());
    EXPECT_EQ(device->GetBoundDepthSurface().object, GetBackBufferDepthSurface());
    // Destroying a surface that is not bound says nothing.
    device->DestroySurface(cube);
    device->DestroySurface(depth);
    EXPECT_EQ(GfxLog::CountContaining(warning) - before, 2);
}

TEST_F(D3D9DeviceTest, GrabCopiesTheTargetsRectangleIntoTheRenderTexture)
{
    Create();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.supportsRenderTextureFormat[0] = true;
    // The current target: 4 x 4 A8R8G8B8, its rows top first 0x10.. 0x40.
    IDirect3DSurface9* surface = nullptr;
    GetD3DDevice()->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, 0, 0, 0, &surface, nullptr);
    auto* target = dynamic_cast<D3D9ModelSurface*>(surface);
    for (uint32_t row = 0; row < 4; ++row)
        target->WriteRow(row, std::vector<uint32_t>(4, 0x10u * (row + 1)));
    GetD3DDevice()->SetRenderTarget(0, surface);
    RenderSurfaceHandle grab = device->CreateColorSurface(TextureID(821), 2, 2, 1, 1, 2, 0, 0);
    ASSERT_TRUE(grab.IsValid());
    Take();
    // (1, 0, 2, 2) counted from the bottom: rows 2 and 3, columns 1 and 2.
    device->GrabIntoRenderTexture(grab, RenderSurfaceHandle(), 1, 0, 2, 2);
    std::vector<D3DCall> calls = TakeOnly({D3DCallKind::StretchRect});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].words, (std::vector<uint32_t>{1, 2, 3, 4}));
    auto* level = dynamic_cast<D3D9ModelSurface*>(static_cast<RenderSurfaceD3D9*>(grab.object)->surface);
    ASSERT_NE(level, nullptr);
    std::vector<uint8_t> expected;
    for (uint32_t value : {0x30u, 0x30u, 0x40u, 0x40u})
        expected.insert(expected.end(), {uint8_t(value), 0, 0, 0});
    EXPECT_EQ(level->pixels, expected);
    device->DestroySurface(grab);
}

TEST_F(D3D9DeviceTest, DepthResolvesThroughThePointOfTheDriversExtension)
{
    Create();
    GetGraphicsCaps().hasRenderToTexture = true;
    GetGraphicsCaps().d3d9.hasDepthTextureINTZ = true;
    RenderSurfaceHandle depth = device->CreateDepthSurface(TextureID(831), 4, 4, 1, 2, 2, 0);
    ASSERT_TRUE(depth.IsValid());
    const uint32_t texture = ModelId(device->GetNativeTexturePointer(TextureID(831)));
    Take();
    device->ResolveDepthToTexture(RenderSurfaceHandle(), depth);
    EXPECT_EQ(TakeOnly({D3DCallKind::SetRenderState, D3DCallKind::SetTexture, D3DCallKind::DrawPrimitiveUP}),
              (std::vector<D3DCall>{RS(D3DRS_POINTSIZE, 0), {D3DCallKind::SetTexture, 0, texture},
                                    {D3DCallKind::DrawPrimitiveUP, D3DPT_POINTLIST, 1, 12, 1},
                                    RS(D3DRS_POINTSIZE, 0x7FA05000u)}));
    device->DestroySurface(depth);
}

TEST_F(D3D9DeviceTest, NativeTexturesGetRecordsWithTheDefaults)
{
    Create();
    D3D9ModelTexture* outside = model.state.Make<D3D9ModelTexture>();
    auto* record = reinterpret_cast<TextureRecordD3D9*>(device->RegisterNativeTexture(intptr_t(outside)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texture, outside);
    GetTextureRecordPool().Free(record);
    device->UpdateNativeTexture(TextureID(841), intptr_t(outside));
    EXPECT_EQ(device->GetNativeTexturePointer(TextureID(841)), outside);
    D3D9ModelTexture* other = model.state.Make<D3D9ModelTexture>();
    device->UpdateNativeTexture(TextureID(841), intptr_t(other));
    EXPECT_EQ(device->GetNativeTexturePointer(TextureID(841)), other);
    device->ReleaseTextureRecord(TextureID(841));
}
