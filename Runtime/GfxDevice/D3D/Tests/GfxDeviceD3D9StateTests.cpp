// The device's redundant-call filter against hand-typed journals: blending
// with and without the adapter's blend operations, the alpha reference, the
// colour mask on a surface without colour storage, the cull and stencil
// faces under a flipped projection, fog after invalidation, sampler bias;
// and the constant caches' upload ranges.

#include "Runtime/GfxDevice/D3D/D3D9GpuPrograms.h"
#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"

namespace
{
// Colour and alpha get the same factors and operation, so separate alpha blending comes into play
// only when a test changes one of the alpha fields afterwards. The write mask and the alpha test
// keep their GfxBlendState defaults, and the expected mask 15 and ALPHATESTENABLE 0 in these tests
// rest on that.
GfxBlendState Blend(int src, int dst, int op = kBlendOpAdd)
{
    GfxBlendState s;
    s.srcBlend = s.srcBlendAlpha = src;
    s.dstBlend = s.dstBlendAlpha = dst;
    s.blendOp = s.blendOpAlpha = op;
    return s;
}
} // namespace

TEST_F(D3D9DeviceTest, OpaqueBlendWithMaxSendsOnlyTheEnableOff)
{
    Create();
    // Source One with destination Zero counts as opaque even with Max as the operation, so neither
    // the factors nor the operation appear in the journal. The journals are compared whole and in
    // order, so an extra or reordered call fails the test as well.
    const DeviceBlendState* opaque = device->CreateBlendState(Blend(kBlendOne, kBlendZero, kBlendOpMax));
    device->SetBlendState(opaque, 0);
    // Mask 0xF (all channels), blending off; the test function 0 switches
    // alpha testing off.
    EXPECT_EQ(Take(), (std::vector<D3DCall>{RS(D3DRS_COLORWRITEENABLE, 15), RS(D3DRS_ALPHABLENDENABLE, 0),
                                           RS(D3DRS_ALPHATESTENABLE, 0)}));
    // Equal descriptions give the same object; setting it again sends nothing.
    EXPECT_EQ(device->CreateBlendState(Blend(kBlendOne, kBlendZero, kBlendOpMax)), opaque);
    device->SetBlendState(opaque, 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(D3D9DeviceTest, SubtractWithoutTheCapIsNotCachedAndIsTriedAgain)
{
    Create();
    gGraphicsCaps.hasBlendSub = false;
    gGraphicsCaps.hasBlendMinMax = true;
    // Without separate alpha blending, none of the alpha factor and operation states may appear in
    // the two journals below.
    gGraphicsCaps.hasSeparateAlphaBlend = false;
    const DeviceBlendState* sub = device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOpSub));
    // Despite its name this state subtracts too and differs from the first in its destination
    // factor. It is created while the capability is still off, yet sends SUBTRACT below, so the
    // capability is looked up when a state is set and not when it is created.
    const DeviceBlendState* add = device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOne, kBlendOpSub));
    device->SetBlendState(sub, 0);
    // The operation is left out, but blending with the two factors is still switched on.
    EXPECT_EQ(Take(), (std::vector<D3DCall>{RS(D3DRS_COLORWRITEENABLE, 15), RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
                                           RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), RS(D3DRS_ALPHABLENDENABLE, 1),
                                           RS(D3DRS_ALPHATESTENABLE, 0)}));
    // With the cap the next change sends the operation it could not before.
    gGraphicsCaps.hasBlendSub = true;
    device->SetBlendState(add, 0);
    // SRCBLEND goes out again although its value has not changed: the factors and the operation
    // are compared and sent as one group. The mask, the blend enable and the alpha test are
    // unchanged and stay silent.
    EXPECT_EQ(Take(), (std::vector<D3DCall>{RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), RS(D3DRS_DESTBLEND, D3DBLEND_ONE),
                                           RS(D3DRS_BLENDOP, D3DBLENDOP_SUBTRACT)}));
}

TEST_F(D3D9DeviceTest, AlphaReferenceHalfIs127AndSeparateAlphaIsSent)
{
    Create();
    gGraphicsCaps.hasSeparateAlphaBlend = true;
    GfxBlendState desc = Blend(kBlendOne, kBlendOne);
    // One alpha field that differs from its colour counterpart is enough to bring out the whole
    // alpha group: the separate enable, both alpha factors and the alpha operation.
    desc.srcBlendAlpha = kBlendZero;
    desc.alphaTest = kFuncGreater;
    // The reference is scaled and cut off, not rounded: 0.5 x 255 = 127.5 gives 127. SetColor
    // turns the same 0.5 into 128.
    device->SetBlendState(device->CreateBlendState(desc), 0.5f);
    EXPECT_EQ(Take(), (std::vector<D3DCall>{RS(D3DRS_COLORWRITEENABLE, 15), RS(D3DRS_SRCBLEND, D3DBLEND_ONE),
                                           RS(D3DRS_DESTBLEND, D3DBLEND_ONE), RS(D3DRS_BLENDOP, D3DBLENDOP_ADD),
                                           RS(D3DRS_SEPARATEALPHABLENDENABLE, 1),
                                           RS(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO),
                                           RS(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE),
                                           RS(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD), RS(D3DRS_ALPHABLENDENABLE, 1),
                                           RS(D3DRS_ALPHATESTENABLE, 1), RS(D3DRS_ALPHAFUNC, D3DCMP_GREATER),
                                           RS(D3DRS_ALPHAREF, 127)}));
}

TEST_F(D3D9DeviceTest, DepthOnlyTargetMasksColourUntilTheBackBufferIsBound)
{
    Create();
    GfxBlendState desc = Blend(kBlendOne, kBlendZero);
    // The channel bits run the other way in Direct3D, so 8 | 1 here becomes 1 | 8 there, which is
    // 9 on both sides.
    desc.renderTargetWriteMask = 8 | 1; // red and alpha
    const DeviceBlendState* state = device->CreateBlendState(desc);
    RenderSurfaceHandle depthOnly = device->CreateColorSurface(TextureID(5), 64, 64, 1, 1, 2, 0, 0x40);
    RenderSurfaceHandle depth = device->CreateDepthSurface(TextureID(5), 64, 64, 1, 2, 1, 0);
    device->SetRenderTargets(1, &depthOnly, depth, 0, -1);
    Take();
    // The state asks for red and alpha, but the mask sent also depends on the target bound at this
    // moment, so it is 0. The first call alone is checked, because the mask leads the journal.
    device->SetBlendState(state, 0);
    std::vector<D3DCall> calls = Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], RS(D3DRS_COLORWRITEENABLE, 0));
    RenderSurfaceHandle screen = device->GetScreenColorSurface();
    device->SetRenderTargets(1, &screen, device->GetScreenDepthSurface(), 0, -1);
    Take();
    // The same state object is set again and is not filtered out, because the mask worked out for
    // the new target is 9 while the last one sent was 0. Nothing else in the state differs, so the
    // mask is the single call.
    device->SetBlendState(state, 0);
    // Red is Direct3D bit 1, alpha bit 8.
    EXPECT_EQ(Take(), (std::vector<D3DCall>{RS(D3DRS_COLORWRITEENABLE, 9)}));
    // Both surfaces are destroyed after the screen surfaces have been bound in their place, so
    // neither is a current target any more.
    device->DestroySurface(depthOnly);
    device->DestroySurface(depth);
}

TEST_F(D3D9DeviceTest, FlippedProjectionSwapsCullWindingAndStencilFaces)
{
    Create();
    GfxRasterState front;
    front.cullMode = CullMode::kCullFront;
    GfxRasterState back;
    back.cullMode = CullMode::kCullBack;
    // The first raster state also sends both depth biases, since no earlier value is known. Later
    // cull changes in this test leave the biases out because they stay at 0.
    device->SetRasterState(device->CreateRasterState(back));
    EXPECT_EQ(Take(), (std::vector<D3DCall>{RS(D3DRS_CULLMODE, D3DCULL_CCW), RS(D3DRS_DEPTHBIAS, 0),
                                           RS(D3DRS_SLOPESCALEDEPTHBIAS, 0)}));
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.stencilFuncFront = kFuncEqual;
    stencil.stencilPassOpFront = kStencilOpIncrSat;
    stencil.stencilFuncBack = kFuncNotEqual;
    stencil.stencilFailOpBack = kStencilOpInvert;
    device->SetStencilState(device->CreateStencilState(stencil), 3);
    const std::vector<D3DCall> header = {RS(D3DRS_STENCILENABLE, 1), RS(D3DRS_TWOSIDEDSTENCILMODE, 1),
                                         RS(D3DRS_STENCILMASK, 255), RS(D3DRS_STENCILWRITEMASK, 255),
                                         RS(D3DRS_STENCILREF, 3)};
    // The state number 0 in these entries is a placeholder: the lambda below reads the value in b
    // alone and supplies the real state by position. The order must therefore stay function, fail,
    // depth fail, pass, as in its two arrays.
    const std::vector<D3DCall> frontSet = {RS(0, D3DCMP_EQUAL), RS(0, D3DSTENCILOP_KEEP), RS(0, D3DSTENCILOP_KEEP),
                                           RS(0, D3DSTENCILOP_INCRSAT)};
    const std::vector<D3DCall> backSet = {RS(0, D3DCMP_NOTEQUAL), RS(0, D3DSTENCILOP_INVERT), RS(0, D3DSTENCILOP_KEEP),
                                          RS(0, D3DSTENCILOP_KEEP)};
    auto faces = [&](const std::vector<D3DCall>& cw, const std::vector<D3DCall>& ccw) {
        const uint32_t cwStates[] = {D3DRS_STENCILFUNC, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS};
        const uint32_t ccwStates[] = {D3DRS_CCW_STENCILFUNC, D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL,
                                      D3DRS_CCW_STENCILPASS};
        std::vector<D3DCall> calls;
        for (int i = 0; i < 4; ++i)
            calls.push_back(RS(cwStates[i], cw[i].b));
        for (int i = 0; i < 4; ++i)
            calls.push_back(RS(ccwStates[i], ccw[i].b));
        return calls;
    };
    std::vector<D3DCall> expected = header;
    // Unflipped, the front face uses the plain stencil states, which Direct3D applies to clockwise
    // triangles in two-sided mode, and the back face uses the CCW ones.
    for (const D3DCall& c : faces(frontSet, backSet))
        expected.push_back(c);
    EXPECT_EQ(Take(), expected);

    // Flipping mirrors the winding of the triangles on screen. The device sends the cull mode and
    // both stencil faces again from the states it remembers, without a new SetRasterState or
    // SetStencilState. The enables, masks and reference do not depend on the face, so the header
    // is not repeated.
    device->SetProjectionFlipped(true);
    std::vector<D3DCall> flipped = {RS(D3DRS_CULLMODE, D3DCULL_CW)};
    for (const D3DCall& c : faces(backSet, frontSet))
        flipped.push_back(c);
    std::vector<D3DCall> calls = Take();
    // The extra call is the projection transform, which comes last. Its kind is checked and it is
    // then removed, so that the rest can be compared exactly; this assertion also keeps back()
    // from being used on an empty list.
    ASSERT_EQ(calls.size(), flipped.size() + 1);
    EXPECT_EQ(calls.back().kind, D3DCallKind::SetTransform);
    calls.pop_back();
    EXPECT_EQ(calls, flipped);
    // Flipped, Front culls counter-clockwise triangles.
    device->SetRasterState(device->CreateRasterState(front));
    EXPECT_EQ(Take(), (std::vector<D3DCall>{RS(D3DRS_CULLMODE, D3DCULL_CCW)}));
}

TEST_F(D3D9DeviceTest, FogIsSentAgainAfterInvalidateState)
{
    Create();
    GfxFogParams fog;
    fog.mode = FogMode::kFogLinear;
    fog.color = ColorRGBA(1, 0.5f, 0, 1);
    fog.start = 2;
    fog.end = 10;
    fog.density = 0.25f;
    // Direct3D takes float render states as the bit pattern of the float, hence FloatBits. The
    // colour is packed as alpha, red, green, blue: 1, 1, 0.5 and 0 give FF, FF, 80 and 00. Density
    // is sent although linear fog does not use it.
    const std::vector<D3DCall> all = {RS(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR), RS(D3DRS_FOGENABLE, 1),
                                      RS(D3DRS_FOGSTART, FloatBits(2)),      RS(D3DRS_FOGEND, FloatBits(10)),
                                      RS(D3DRS_FOGDENSITY, FloatBits(0.25f)), RS(D3DRS_FOGCOLOR, 0xFFFF8000u)};
    device->EnableFog(fog);
    EXPECT_EQ(Take(), all);
    device->EnableFog(fog);
    EXPECT_TRUE(Take().empty());
    // Invalidation makes the remembered fog values unknown, so the same parameters must go out in
    // full. The Take that follows drops whatever the invalidation itself sends.
    device->InvalidateState();
    Take();
    device->EnableFog(fog);
    EXPECT_EQ(Take(), all);
    device->DisableFog();
    device->DisableFog();
    EXPECT_EQ(Take(), (std::vector<D3DCall>{RS(D3DRS_FOGENABLE, 0)}));
}

TEST_F(D3D9DeviceTest, InfiniteMipBiasBindsTheTextureButLeavesTheBias)
{
    Create();
    gGraphicsCaps.hasMipLevelBias = true;
    D3D9ModelTexture* texture = model.state.Make<D3D9ModelTexture>();
    device->AddTexture(TextureID(7), texture);
    // An infinite bias means that the sampler's bias is to be left alone.
    device->SetTexture(kShaderFragment, 2, 0, TextureID(7), 2, INFINITY);
    EXPECT_EQ(TakeOnly({D3DCallKind::SetTexture}), (std::vector<D3DCall>{{D3DCallKind::SetTexture, 2, texture->Id()}}));
    // The texture is already bound to unit 2, so the bias is the one thing to send, and the
    // repeated call sends nothing.
    device->SetTexture(kShaderFragment, 2, 0, TextureID(7), 2, -0.5f);
    device->SetTexture(kShaderFragment, 2, 0, TextureID(7), 2, -0.5f);
    EXPECT_EQ(Take(), (std::vector<D3DCall>{{D3DCallKind::SetSamplerState, 2, D3DSAMP_MIPMAPLODBIAS, FloatBits(-0.5f)}}));
    // An unknown texture is not remembered: the next call tries again.
    device->SetTexture(kShaderFragment, 3, 0, TextureID(8), 2, INFINITY);
    // Had the failed call been remembered as a binding, the call after this one would be filtered
    // as a repeat and the journal would stay empty.
    device->AddTexture(TextureID(8), texture);
    device->SetTexture(kShaderFragment, 3, 0, TextureID(8), 2, INFINITY);
    EXPECT_EQ(TakeOnly({D3DCallKind::SetTexture}), (std::vector<D3DCall>{{D3DCallKind::SetTexture, 3, texture->Id()}}));
    // Changing the texture's parameters forgets its bindings.
    device->SetTextureParams(TextureID(7), 2, 1, 0, 1, true, 0);
    // Unit 2 was last given this same texture, so the call reaches Direct3D only because its
    // binding was forgotten.
    device->SetTexture(kShaderFragment, 2, 0, TextureID(7), 2, INFINITY);
    EXPECT_EQ(TakeOnly({D3DCallKind::SetTexture}), (std::vector<D3DCall>{{D3DCallKind::SetTexture, 2, texture->Id()}}));
    // Releasing the records does not lower the unit count in the key, which is read afterwards.
    device->ReleaseTextureRecord(TextureID(7));
    device->ReleaseTextureRecord(TextureID(8));
    // Unit 3 is the highest in use: four units in the key.
    EXPECT_EQ((device->GetFixedFunctionKey() >> 43) & 15, 4u);
}

TEST_F(D3D9DeviceTest, ColorWritesTheTextureFactorAndPixelRegisterFour)
{
    Create();
    // The alpha of 2 is out of range on purpose: the packed texture factor clamps it to FF, while
    // the pixel register receives 2 unchanged.
    const float color[4] = {1, 0.5f, 0.25f, 2};
    device->SetColor(color);
    device->PrepareForDraw(false);
    // 0.5 x 255 = 127.5 rounds to 128 (0x80); 0.25 x 255 = 63.75 to 64.
    EXPECT_EQ(TakeOnly({D3DCallKind::SetRenderState, D3DCallKind::SetPixelConstantF}), (std::vector<D3DCall>{RS(D3DRS_TEXTUREFACTOR, 0xFFFF8040u),
                                           {D3DCallKind::SetPixelConstantF, 4, 1, 0, 0, {1, 0.5f, 0.25f, 2}}}));
}

TEST_F(D3D9DeviceTest, ScissorAndViewportReachTheDevice)
{
    Create();
    device->SetViewport(1, 2, 30, 40);
    // Position and size become the edges Direct3D expects: right 5 + 10 = 15, bottom 6 + 20 = 26.
    // The second rectangle moves the right edge to 16 without enabling the test again, and the
    // second DisableScissor sends nothing.
    device->SetScissorRect(5, 6, 10, 20);
    device->SetScissorRect(5, 6, 11, 20);
    device->DisableScissor();
    device->DisableScissor();
    EXPECT_EQ(Take(), (std::vector<D3DCall>{{D3DCallKind::SetViewport, 1, 2, 30, 40},
                                           RS(D3DRS_SCISSORTESTENABLE, 1),
                                           {D3DCallKind::SetScissorRect, 5, 6, 15, 26},
                                           {D3DCallKind::SetScissorRect, 5, 6, 16, 26},
                                           RS(D3DRS_SCISSORTESTENABLE, 0)}));
    EXPECT_FALSE(device->IsScissorEnabled());
}

TEST_F(D3D9DeviceTest, ProjectionIsSentInDirect3DClipSpaceWithTheThirdColumnNegated)
{
    Create();
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.Get(2, 2) = -2;
    projection.Get(2, 3) = -3;
    projection.Get(3, 2) = -1;
    projection.Get(3, 3) = 0;
    device->SetProjectionMatrix(projection);
    // Row 2 becomes 0.5 x row 2 + 0.5 x row 3: (0, 0, -1.5, -1.5).
    // Column-major: column 2 is elements 8-11 = (0, 0, -1.5, -1), negated.
    const std::vector<float> sent = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0};
    EXPECT_EQ(Take(), (std::vector<D3DCall>{{D3DCallKind::SetTransform, D3DTS_PROJECTION, 0, 0, 0, sent}}));
    // Three forms of element 10 are kept apart: -2 as the caller set it, -1.5 after the clip space
    // conversion, and 1.5 in the transform sent. The negated column exists in the sent copy alone.
    EXPECT_EQ(device->GetProjectionMatrix()[10], -2);
    EXPECT_EQ(device->GetApiProjectionMatrix()[10], -1.5f);
}

// The constant caches.

TEST(D3D9ConstantCacheTest, UploadsChangedRangesOnce)
{
    D3D9Model model;
    model.Install();
    IDirect3DDevice9* d = nullptr;
    D3DPRESENT_PARAMETERS p = {};
    ASSERT_EQ(model.d3d.CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &d), D3D_OK);
    // The calls made while creating the device are dropped, so that the uploads can be counted
    // from zero.
    model.Take();
    ShaderConstantCache cache;
    const float v[4] = {1, 2, 3, 4};
    float block[16];
    for (int i = 0; i < 16; ++i)
        block[i] = float(i);
    // The same vector twice to a clean register: one upload.
    cache.SetConstants(0, v, 1);
    cache.FlushVertex(d);
    cache.SetConstants(0, v, 1);
    cache.FlushVertex(d);
    // Registers 4-7 then 8-11: one range [4, 12).
    cache.SetConstants(4, block, 4);
    cache.SetConstants(8, block, 4);
    // The flush also empties the dirty ranges, so the next one uploads registers 8 to 11 and not
    // the joined range again.
    cache.FlushVertex(d);
    // An unchanged matrix is uploaded again.
    cache.SetConstants(8, block, 4);
    cache.FlushVertex(d);
    std::vector<D3DCall> calls = model.Take();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (D3DCall{D3DCallKind::SetVertexConstantF, 0, 1, 0, 0, {1, 2, 3, 4}}));
    EXPECT_EQ(calls[1], (D3DCall{D3DCallKind::SetVertexConstantF, 4, 8}));
    EXPECT_EQ(calls[2], (D3DCall{D3DCallKind::SetVertexConstantF, 8, 4}));
    // After invalidation an equal value is uploaded.
    cache.Invalidate();
    cache.SetConstants(0, v, 1);
    cache.FlushVertex(d);
    EXPECT_EQ(model.Take().size(), 1u);
}

TEST(D3D9ConstantCacheTest, RefusesWritesOutsideTheRegisterFile)
{
    ShaderConstantCache cache;
    float values[8] = {};
    // Register 255 exists, but 255 + 2 = 257 passes the 256 registers. The write is refused as a
    // whole and marks nothing dirty, not even the register that would fit.
    EXPECT_FALSE(cache.SetConstants(255, values, 2));
    EXPECT_FALSE(cache.SetConstants(256, values, 1));
    EXPECT_FALSE(cache.SetConstants(-1, values, 1));
    EXPECT_TRUE(cache.DirtyRanges().empty());
    EXPECT_TRUE(cache.SetConstants(255, values, 1));
    ASSERT_EQ(cache.DirtyRanges().size(), 1u);
    // The end of a range is exclusive, so a write to the last register ends at 256.
    EXPECT_EQ(cache.DirtyRanges()[0].end, 256);
}

TEST_F(D3D9DeviceTest, MvpRegistersHoldTheProductInDirect3DClipSpace)
{
    Create();
    // A vertex program reading "glstate_matrix_mvp" at c0; no pixel program.
    D3D9VertexProgram program("vs_2_0\ndcl_position v0\ndp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\n"
                              "dp4 oPos.z, v0, c2\ndp4 oPos.w, v0, c3\n");
    ASSERT_FALSE(program.IsFailed());
    GpuProgramParameters params;
    // The matrix takes four registers from c0 on, matching the four dp4 instructions of the
    // program.
    params.AddMatrixParam(0, "glstate_matrix_mvp", 4, 4, -1, nullptr);
    BindPrograms(&program, &params, nullptr, nullptr);
    // Perspective n = 1, f = 3 (OpenGL form), world moved by (1, 2, -5).
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.Get(2, 2) = -2; // -(f + n) / (f - n)
    projection.Get(2, 3) = -3; // -2fn / (f - n)
    projection.Get(3, 2) = -1;
    projection.Get(3, 3) = 0;
    device->SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetViewMatrix(identity.GetPtr());
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 1;
    world.Get(1, 3) = 2;
    world.Get(2, 3) = -5;
    device->SetWorldMatrix(world.GetPtr());
    // The matrix setters send transforms of their own. Dropping them leaves just what
    // PrepareForDraw uploads.
    Take();
    device->PrepareForDraw(false);
    // Direct3D clip space: z' = 0.5 z + 0.5 w. P x W by hand, as rows:
    // row 0 (1, 0, 0, 1); row 1 (0, 1, 0, 2); OpenGL row 2 (0, 0, -2, 7),
    // row 3 (0, 0, -1, 5); so z' row = (0, 0, -1.5, 6).
    const std::vector<float> rows = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, -1.5f, 6, 0, 0, -1, 5};
    // Each register holds one row, since dp4 multiplies the position by a row, whereas
    // SetTransform above gets its matrix by columns. The z row is 0.5 x -2 + 0.5 x -1 = -1.5 and
    // 0.5 x 7 + 0.5 x 5 = 6, without the negated column of the fixed-function projection.
    EXPECT_EQ(Take(), (std::vector<D3DCall>{{D3DCallKind::SetVertexConstantF, 0, 4, 0, 0, rows}}));
    // The program and its parameters are locals of this test, so they are unbound while they still
    // exist.
    BindPrograms(nullptr, nullptr, nullptr, nullptr);
}
