/*
 * Drives rendering through Direct3D 11. Many setters only record state or skip values already
 * cached; PrepareForDraw later picks shader variants, binds state objects and uploads constants,
 * and the immediate-mode, quad and procedural draws here pass through it. When the vertex or
 * fragment program is missing, m_FFState becomes the key of a generated shader pair, so setters
 * for lighting, textures and vertex channels also decide which pair runs. The caches must mirror
 * what the context holds, so code that binds something directly has to update or forget the
 * matching entry. Uploads, target changes, readbacks and compute calls reach the context at once
 * instead of waiting for a draw.
 */
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/D3D11Context.h"
#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"
#include "Runtime/GfxDevice/D3D11/ShadersD3D11.h"
#include "Runtime/GfxDevice/D3D11/ComputeBuffersD3D11.h"
#include "Runtime/GfxDevice/D3D11/GraphicsCapsD3D11.h"
#include "Runtime/GfxDevice/D3D11/ReadbackD3D11.h"
#include "Runtime/GfxDevice/D3D11/TextureFormatsD3D11.h"
#include "Runtime/GfxDevice/D3D11/TextureUploadD3D11.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

namespace
{
// Built-in material vectors: emission, ambient, diffuse, specular.
constexpr int kMatEmission = kShaderVecFFMatEmission;
// These offsets hold only while the four material vectors stay consecutive and in this order in
// the built-in parameter enumeration. Reordering the enumeration would make SetMaterial write,
// say, the diffuse colour into the specular slot with no error.
constexpr int kMatAmbient = kShaderVecFFMatEmission + 1;
constexpr int kMatDiffuse = kShaderVecFFMatEmission + 2;
constexpr int kMatSpecular = kShaderVecFFMatEmission + 3;

// What a combiner handle points to. The texEnvs array is borrowed, not copied, and is read again
// whenever the combiners are set, so it has to outlive the handle. Deleting the combiners frees
// this record and leaves the array alone.
struct TextureCombinersD3D11
{
    const ShaderLabTexEnv* texEnvs;
    int count;
};

bool g_FirstDevice = true;
// The device constructed last. The destructor clears it only if it still points to the dying
// object, so destroying an older device does not drop a newer one.
GfxDeviceD3D11* g_Device = nullptr;
} // namespace

// Returns null before a device has been constructed and after the current one is destroyed, so
// callers outside a device's lifetime must test the result.
GfxDeviceD3D11* GetRealGfxDeviceD3D11()
{
    return g_Device;
}

// The helper members receive the device and context pointers in the initializer list, before the
// body runs. A null hasArgument is allowed: the stereo modes that need a command-line argument are
// then never chosen.
GfxDeviceD3D11::GfxDeviceD3D11(bool (*hasArgument)(const char*))
    : m_ConstantBuffers(GetD3D11Device(), GetD3D11Context()), m_StateObjects(GetD3D11Device(), GetD3D11Context()),
      m_Textures(GetD3D11Device(), GetD3D11Context()), m_StagingDevice(GetD3D11Device(), GetD3D11Context()),
      m_Staging(m_StagingDevice), m_TilePools(m_StagingDevice)
{
    (void)g_FirstDevice;
    g_Device = this;
    // This is the engine's own level index, not a D3D_FEATURE_LEVEL value. In this code values
    // below 3 are treated as the 9.x levels, and compute shaders and indirect draws ask for at
    // least 5.
    const int fl = gGraphicsCaps.d3d11.featureLevel;
    m_StateObjects.SetCaps(fl, gGraphicsCaps.hasBlendLogicOps);
    m_Textures.SetFeatureLevelIndex(fl);
    std::memset(m_BoundTextures, 0, sizeof(m_BoundTextures));
    std::memset(m_BoundSamplers, 0, sizeof(m_BoundSamplers));
    InvalidateState();
    ResetBaseState();
    m_Renderer = kGfxRendererD3D11;
    m_UsesOpenGLConventions = false;
    // Direct3D 10 and later put pixel centres at half coordinates, so texels and pixels line up
    // without the half-texel shift that Direct3D 9 needed.
    m_UsesHalfTexelOffset = false;
    m_IsThreadable = true;
    m_ProjectionFlipped = false;
    // The fog patches' constants: the built-in "KavioFogPatchCB" of 32 bytes.
    const int fogName = ShaderPropertyName("KavioFogPatchCB").GetID();
    // The 32 bytes are two float4 values: PrepareForDraw writes the fog colour at offset 0 and the
    // fog parameters at offset 16. A further value would need a larger size both here and in the
    // SetBinding call there.
    m_ConstantBuffers.Create(fogName, 32);
    m_FogConstantBuffer = fogName;
    // The screen handles point at the back buffer's own surface objects. This device does not own
    // them, and DestroySurface returns early for surfaces marked as back buffer.
    m_ScreenColorSurface = RenderSurfaceHandle(&GetBackBufferColorSurfaceD3D11());
    m_ScreenDepthSurface = RenderSurfaceHandle(&GetBackBufferDepthSurfaceD3D11());
    // Stereo: later tests override earlier ones.
    const int stereo = gGraphicsCaps.d3d11.stereoSupport;
    // Starts at 0 and takes the last test that succeeds. With support bits 3 and no argument the
    // result is 1; with "sideBySideStereo" it becomes 2. With bits 15 and both "topBottomStereo"
    // and "framePackStereo" given, 8 wins. EndFrame composes the two eyes for the nonzero modes.
    m_StereoMode = 0;
    if (stereo & 1)
        m_StereoMode = 1;
    if ((stereo & 2) && hasArgument && hasArgument("sideBySideStereo"))
        m_StereoMode = 2;
    if ((stereo & 4) && hasArgument && hasArgument("topBottomStereo"))
        m_StereoMode = 4;
    if ((stereo & 8) && hasArgument && hasArgument("framePackStereo"))
        m_StereoMode = 8;
}

// The helpers are cleared by hand because member destructors run after this body, and by then
// DestroyD3D11Device has already been called. Anything new that holds Direct3D objects should be
// released above that call too.
GfxDeviceD3D11::~GfxDeviceD3D11()
{
    if (m_DynamicVBO)
        KAVIO_DELETE(m_DynamicVBO, kMemGfxDevice);
    // These three buffers are created on first use, so any of them can still be null here.
    for (ID3D11Buffer* b : {m_ImmediateBuffer, m_DefaultColors, m_SharedIndices})
        if (b != nullptr)
            b->Release();
    m_InputLayouts.Clear();
    // The map owns its programs; FindFixedFunctionShaders hands out bare pointers that become
    // invalid here.
    for (auto& e : m_FFPrograms)
        delete e.second;
    m_FFPrograms.clear();
    m_TilePools.ReleaseAllTilePools();
    m_Textures.ClearAll();
    m_Staging.Clear();
    for (auto* table : {&m_ComputeBuffers, &m_ComputeConstantBuffers})
    {
        for (auto& entry : *table)
            if (entry.second != nullptr)
                entry.second->Release();
        table->clear();
    }
    m_ConstantBuffers.Clear();
    DestroyD3D11Device();
    if (g_Device == this)
        g_Device = nullptr;
}

// Puts the caches back to "nothing known", so that the next setters and the next draw send their
// state again. It is used at construction, and fits whenever the context may have been changed
// behind the device's back. It does not touch the viewport, scissor rectangle, wireframe or render
// targets.
void GfxDeviceD3D11::InvalidateState()
{
    m_World.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatView).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProj).SetIdentity();
    // Bit 1 is the world matrix, 2 the view and 4 the projection, so 7 marks the three together.
    // SetViewMatrix raises 3 because it also resets the world matrix.
    m_MatrixDirty = 7;
    // Mode -1 is no real fog mode: it means that fog has not been set since the reset.
    // PrepareForDraw reads a negative mode as 0, so drawing in this state has no fog.
    m_FogParams.mode = FogMode(-1);
    m_FogParams.color = ColorRGBA(-1, -1, -1, -1);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1;
    m_FFState.Reset();
    m_CurrentBlend = nullptr;
    m_CurrentRaster = nullptr;
    m_CurrentDepth = nullptr;
    m_CurrentStencil = nullptr;
    m_StateObjects.SetDepthState(nullptr);
    m_StateObjects.SetStencilState(nullptr, 0);
    m_StateObjects.SetRasterState(nullptr);
    m_StateObjects.ForgetApplied();
    // Shader types run from 1 to 5 and index 0 is a spare, which lets a type be used as the index
    // directly. The value -1 marks a slot as unknown; 0 would not do, since it can be compared
    // equal to an empty texture id and make SetTexture skip a needed bind.
    for (int t = 0; t < 6; ++t)
    {
        m_Programs[t] = nullptr;
        m_ProgramParams[t] = nullptr;
        m_BoundShaders[t] = nullptr;
        for (int u = 0; u < 16; ++u)
            m_BoundTextures[t][u] = m_BoundSamplers[t][u] = -1;
    }
    m_Textures.ClearSamplerCaches();
    m_ConstantBuffers.ClearBindingCache();
    m_CurrentLayout = nullptr;
    // Zero is Direct3D's undefined topology. SetTopology rejects 0 as a result, so the first valid
    // topology after a reset always differs from this value and is sent.
    m_CurrentTopology = 0;
    m_CurrentInputSignature = 0;
    m_ImmediateVertices.clear();
    m_ImmediateVertex = ImmediateVertexD3D11();
    m_ImmediateColorSet = false;
    // Clearing m_BoundShaders is not enough by itself. PrepareForDraw skips a stage whose chosen
    // shader equals the cached one, so a stage that needs no shader would compare null with null
    // and leave, for example, an old geometry shader active on the context.
    if (ID3D11DeviceContext* context = GetD3D11Context())
    {
        context->VSSetShader(nullptr, nullptr, 0);
        context->PSSetShader(nullptr, nullptr, 0);
        context->GSSetShader(nullptr, nullptr, 0);
        context->HSSetShader(nullptr, nullptr, 0);
        context->DSSetShader(nullptr, nullptr, 0);
    }
}

// Bit 1 of clearFlags is colour, 2 is depth and 4 is stencil. Colour clearing reaches render
// target 0 alone, even when several targets are bound. Parts without a bound view are skipped.
void GfxDeviceD3D11::Clear(int clearFlags, const float color[4], float depth, int stencil)
{
    // A pending sRGB change rebinds the render targets, so it comes before the views are fetched;
    // otherwise the clear would go to the views of the old setting.
    ApplyPendingSRGBWrite();
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    if ((clearFlags & 1) && context->GetRenderTarget(0) != nullptr)
        context->ClearRenderTargetView(context->GetRenderTarget(0), color);
    // Shifting right by one turns the engine's bits into Direct3D's, where depth is 1 and stencil
    // is 2. Flags 7 give 3, which clears both; flags 5 give 2, which clears the stencil and keeps
    // the depth.
    if ((clearFlags & 6) && context->GetDepthStencilView() != nullptr)
        context->ClearDepthStencilView(context->GetDepthStencilView(), uint32_t(clearFlags >> 1) & 3, depth,
                                       uint8_t(stencil));
}

// Sends the five rasterizer modifiers as one set. Direct3D 11 keeps such settings inside immutable
// rasterizer objects, so a setter that changes one of these members must call this, or later draws
// keep an object built from the old values.
void GfxDeviceD3D11::UpdateRasterFlags()
{
    RasterFlagsD3D11 f;
    f.wireframe = m_Wireframe;
    f.scissor = m_Scissor;
    f.normalizationFlip = m_NormalizationFlip;
    f.revertBackfacing = m_RevertBackfacing ? 1 : 0;
    f.projectionFlipped = m_ProjectionFlipped;
    // Each change of these forgets the applied rasterizer object.
    m_StateObjects.SetRasterFlags(f);
}

// The base call comes first because UpdateRasterFlags reads m_ProjectionFlipped, which this body
// does not assign itself. SetProjectionMatrix reads the same flag when it converts a matrix, so
// the flip belongs before the matrix it is meant for. The rasterizer is involved because mirroring
// the image in y reverses the winding of triangles.
void GfxDeviceD3D11::SetProjectionFlipped(bool flipped)
{
    if (flipped == m_ProjectionFlipped)
        return;
    GfxDevice::SetProjectionFlipped(flipped);
    m_MatrixDirty |= 4;
    UpdateRasterFlags();
}

const DeviceBlendState* GfxDeviceD3D11::CreateBlendState(const GfxBlendState& state)
{
    return m_StateObjects.CreateBlendState(state);
}
const DeviceDepthState* GfxDeviceD3D11::CreateDepthState(const GfxDepthState& state)
{
    return m_StateObjects.CreateDepthState(state);
}
const DeviceStencilState* GfxDeviceD3D11::CreateStencilState(const GfxStencilState& state)
{
    return m_StateObjects.CreateStencilState(state);
}
const DeviceRasterState* GfxDeviceD3D11::CreateRasterState(const GfxRasterState& state)
{
    return m_StateObjects.CreateRasterState(state);
}

// States are compared by address, and the pointer is cast to BlendStateD3D11, so it must come from
// CreateBlendState. A null state selects Direct3D's default blending and turns the alpha test off.
void GfxDeviceD3D11::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    const auto* record = static_cast<const BlendStateD3D11*>(state);
    if (record != m_CurrentBlend)
    {
        if (ID3D11DeviceContext* context = GetD3D11Context())
            context->OMSetBlendState(record ? record->object : nullptr, nullptr, 0xFFFFFFFFu);
        m_CurrentBlend = record;
    }
    // Updated even when the blend object is unchanged, because alphaRef can change alone. Direct3D
    // 11 has no fixed alpha test: the comparison is part of the generated shader's key, while the
    // reference is a constant and so needs no new shader.
    m_FFState.alphaTest = record ? record->sourceState.alphaTest : 0;
    m_BuiltinParamValues.SetVectorParam(kShaderVecFFAlphaTestRef, Vector4f(alphaRef, alphaRef, alphaRef, alphaRef));
}

// Nothing is bound yet. The rasterizer object is applied in PrepareForDraw, because wireframe,
// scissor or a flip may still change before the draw and select another object for the same state.
void GfxDeviceD3D11::SetRasterState(const DeviceRasterState* state)
{
    if (state == m_CurrentRaster)
        return;
    m_CurrentRaster = state;
    m_StateObjects.SetRasterState(state);
}

void GfxDeviceD3D11::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrentDepth)
        return;
    m_CurrentDepth = state;
    m_StateObjects.SetDepthState(state);
}

void GfxDeviceD3D11::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The reference is always stored; the object is forgotten only when the
    // state changes.
    if (state != m_CurrentStencil)
        m_CurrentStencil = state;
    m_StateObjects.SetStencilState(state, stencilRef);
}

void GfxDeviceD3D11::SetRevertBackfacing(bool enable)
{
    if (enable == m_RevertBackfacing)
        return;
    m_RevertBackfacing = enable;
    UpdateRasterFlags();
}

void GfxDeviceD3D11::SetWireframe(bool wire)
{
    if (wire == m_Wireframe)
        return;
    m_Wireframe = wire;
    UpdateRasterFlags();
}

void GfxDeviceD3D11::SetWorldMatrix(const float matrix[16])
{
    m_World = Matrix4x4f(matrix);
    m_MatrixDirty |= 1;
}

// Setting the view resets the world matrix to identity, so a world matrix has to be set after the
// view it goes with. The view-projection product is built from the projection stored at this
// moment; SetProjectionMatrix does not rebuild it.
void GfxDeviceD3D11::SetViewMatrix(const float matrix[16])
{
    const Matrix4x4f view(matrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, view);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_BuiltinParamValues.GetMatrixParam(kShaderMatProj) * view);
    m_World.SetIdentity();
    m_MatrixDirty |= 3;
}

void GfxDeviceD3D11::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    // The matrix is kept as it was passed in, next to the converted one. DrawTexturedQuad saves
    // and restores this copy through the same setter; restoring the converted matrix would convert
    // it twice.
    m_DeviceProjection = matrix;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, ToDeviceProjectionMatrix(matrix, false, m_ProjectionFlipped));
    m_MatrixDirty |= 4;
}

// The product is computed on every call, because the device stores view and world separately. The
// output must have room for 16 floats.
void GfxDeviceD3D11::GetModelViewMatrix(float outMatrix[16]) const
{
    const Matrix4x4f worldView = m_BuiltinParamValues.GetMatrixParam(kShaderMatView) * m_World;
    std::memcpy(outMatrix, worldView.GetPtr(), 16 * sizeof(float));
}

const float* GfxDeviceD3D11::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView).GetPtr();
}

// This is the matrix after conversion to Direct3D's conventions, including a flip, and not the one
// given to SetProjectionMatrix.
const float* GfxDeviceD3D11::GetApiProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj).GetPtr();
}

void GfxDeviceD3D11::SetNormalizationAndFlip(int, bool flip)
{
    // Normalization needs no state here: generated programs normalize.
    const uint8_t value = flip ? 1 : 0;
    if (value == m_NormalizationFlip)
        return;
    m_NormalizationFlip = value;
    UpdateRasterFlags();
}

void GfxDeviceD3D11::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    m_FFState.lighting = on ? 1 : 0;
    // Separate specular counts only while lighting is on. An unlit state therefore has the same
    // key whether or not the caller asked for specular, which avoids generating two equal
    // programs.
    m_FFState.separateSpecular = on && separateSpecular ? 1 : 0;
    m_FFState.colorMaterial = colorMaterial;
}

void GfxDeviceD3D11::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                 const float emissive[4], float shininess)
{
    // Shininess is clamped to the range 0 to 1 and then scaled into an exponent of 0 to 128, which
    // travels in the w of the specular vector. For example 0.5 becomes 64, 1.7 becomes 128 and -1
    // becomes 0. Specular alpha is therefore not available to the shader.
    const float s = shininess < 0 ? 0 : (shininess > 1 ? 1 : shininess);
    BuiltinShaderParamValues& v = m_BuiltinParamValues;
    v.SetVectorParam(kMatAmbient, Vector4f(ambient[0], ambient[1], ambient[2], 1.0f));
    v.SetVectorParam(kMatDiffuse, Vector4f(diffuse[0], diffuse[1], diffuse[2], diffuse[3]));
    v.SetVectorParam(kMatSpecular, Vector4f(specular[0], specular[1], specular[2], s * 128.0f));
    v.SetVectorParam(kMatEmission, Vector4f(emissive[0], emissive[1], emissive[2], 1.0f));
}

void GfxDeviceD3D11::SetColor(const float color[4])
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecFFColor, Vector4f(color[0], color[1], color[2], color[3]));
}

// The rectangle is stored even when there is no context, so GetViewport returns the last request.
void GfxDeviceD3D11::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    if (ID3D11DeviceContext* context = GetD3D11Context())
    {
        // The depth range is fixed at 0 to 1. The y value is passed on unchanged and so counts
        // from the top of the target, as Direct3D defines it.
        const D3D11_VIEWPORT v = {float(x), float(y), float(width), float(height), 0.0f, 1.0f};
        context->RSSetViewports(1, &v);
    }
}

void GfxDeviceD3D11::GetViewport(int outRect[4]) const
{
    std::memcpy(outRect, m_Viewport, sizeof(m_Viewport));
}

// Setting a rectangle also turns the scissor test on. In Direct3D 11 the switch is part of the
// rasterizer state and the rectangle is not, so the switch goes through UpdateRasterFlags and the
// rectangle straight to the context.
void GfxDeviceD3D11::SetScissorRect(int x, int y, int width, int height)
{
    if (!m_Scissor)
    {
        m_Scissor = true;
        UpdateRasterFlags();
    }
    m_ScissorRect[0] = x;
    m_ScissorRect[1] = y;
    m_ScissorRect[2] = width;
    m_ScissorRect[3] = height;
    if (ID3D11DeviceContext* context = GetD3D11Context())
    {
        // Direct3D takes edges rather than a size: x 10 with width 100 gives left 10 and right
        // 110. The stored copy keeps width and height, which is what GetScissorRect returns.
        const D3D11_RECT r = {x, y, x + width, y + height};
        context->RSSetScissorRects(1, &r);
    }
}

// The stored rectangle stays as it was, so it does not show whether the test is on. Code that
// saves and restores the scissor must keep m_Scissor as well, as GrabIntoRenderTexture does.
void GfxDeviceD3D11::DisableScissor()
{
    if (!m_Scissor)
        return;
    m_Scissor = false;
    UpdateRasterFlags();
}

void GfxDeviceD3D11::GetScissorRect(int outRect[4]) const
{
    std::memcpy(outRect, m_ScissorRect, sizeof(m_ScissorRect));
}

// Texture combiners: the fixed-function state keeps each unit's words; the
// generated programs implement them.

TextureCombinersHandle GfxDeviceD3D11::CreateTextureCombiners(int count, const ShaderLabTexEnv* texEnvs,
                                                              const PropertySheet*, bool, bool)
{
    // A count equal to the device's unit limit is accepted, and so is 0. Anything beyond gives an
    // empty handle, which the two setters below ignore.
    if (count < 0 || count > gGraphicsCaps.maxTexUnits)
        return TextureCombinersHandle();
    auto* c = KAVIO_NEW(TextureCombinersD3D11, kMemGfxDevice);
    c->texEnvs = texEnvs;
    c->count = count;
    return TextureCombinersHandle(c);
}

// An empty handle is accepted. The caller's handle is emptied afterwards, so deleting it a second
// time does nothing.
void GfxDeviceD3D11::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    if (auto* c = static_cast<TextureCombinersD3D11*>(combiners.object))
        KAVIO_DELETE(c, kMemGfxDevice);
    combiners = TextureCombinersHandle();
}

// Looks up textures, matrices and colours in the property sheet and flattens them into arrays. The
// second half, SetTextureCombinersOnRenderThread, then works without the sheet.
void GfxDeviceD3D11::SetTextureCombiners(TextureCombinersHandle combiners, const PropertySheet* props)
{
    auto* c = static_cast<TextureCombinersD3D11*>(combiners.object);
    if (c == nullptr)
        return;
    const int count = c->count < gGraphicsCaps.maxTexUnits ? c->count : gGraphicsCaps.maxTexUnits;
    // At least one element is allocated, so that data() points to a real element even for a count
    // of 0.
    std::vector<TextureBinding> bindings(size_t(count > 0 ? count : 1));
    std::vector<Vector4f> colors(size_t(count > 0 ? count : 1));
    for (int i = 0; i < count; ++i)
    {
        PrepareTextureStageBinding(c->texEnvs[i], i, props, reinterpret_cast<uint8_t*>(&bindings[size_t(i)]));
        colors[size_t(i)] = EvaluateTextureStageColor(c->texEnvs[i], props);
    }
    SetTextureCombinersOnRenderThread(c, bindings.data(), colors.data());
}

// Either array may be null. Null bindings leave the bound textures and texture matrices alone,
// which DrawTexturedQuad relies on since it binds its own view; null colours leave the stage
// colours alone. The combiner words are copied into m_FFState, so the handle may be deleted right
// after this call.
void GfxDeviceD3D11::SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                                       const Vector4f* stageColors)
{
    auto* c = static_cast<TextureCombinersD3D11*>(apiCombiner);
    if (c == nullptr)
        return;
    const int count = c->count < gGraphicsCaps.maxTexUnits ? c->count : gGraphicsCaps.maxTexUnits;
    m_FFState.unitCount = count;
    const auto* bindings = static_cast<const TextureBinding*>(textureBindings);
    // Up to 16 units get a texture and combiner words, but transforms and stage colours exist for
    // the first 8 units only.
    for (int i = 0; i < count && i < 16; ++i)
    {
        if (bindings != nullptr)
        {
            const TextureBinding& b = bindings[i];
            SetTexture(kShaderFragment, i, i, b.textureID, b.GetDimension(), b.mipBias);
            if (i < 8)
                SetTextureTransform(i, b.GetDimension(), b.GetTexGen(), b.IsIdentityMatrix(), b.matrix);
        }
        if (stageColors != nullptr && i < 8)
            m_BuiltinParamValues.SetVectorParam(kShaderVecFFTextureEnvColor0 + i, stageColors[i]);
        m_FFState.colorCombiners[i] = int(c->texEnvs[i].colorCombiner);
        m_FFState.alphaCombiners[i] = int(c->texEnvs[i].alphaCombiner);
    }
    // SetTexture may have raised the count; the combiners' count holds.
    m_FFState.unitCount = count;
    // Drops the cube, volume and projective bits of units past the count, since leftovers from
    // earlier textures would select another program for the same visible state. A count of 2 gives
    // mask 3. The case for 32 and above is separate because shifting a 32-bit value by 32 is
    // undefined.
    const uint32_t keep = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    m_FFState.cubeUnits &= keep;
    m_FFState.volumeUnits &= keep;
    m_FFState.projectiveUnits &= keep;
}

// Binds a texture and its sampler for one shader stage. Stages outside 1 to 5 and units outside 0
// to 15 are ignored, which also protects the cache arrays indexed below.
void GfxDeviceD3D11::SetTexture(int shaderType, int unit, int samplerSlot, TextureID texture, int dimension,
                                float mipBias)
{
    if (shaderType < 1 || shaderType > 5 || unit < 0 || unit >= 16)
        return;
    // The shortcut needs both the texture slot and the sampler slot to hold this id already. With
    // a sampler slot outside 0 to 15 there is nothing to compare, so the bind always goes ahead.
    if (m_BoundTextures[shaderType][unit] == texture.m_ID && samplerSlot >= 0 && samplerSlot < 16 &&
        m_BoundSamplers[shaderType][samplerSlot] == texture.m_ID)
        return;
    const RenderTargetBindingD3D11& targets = GetRenderTargetBindingD3D11();
    const TextureID current = targets.count > 0 && targets.color[0] ? targets.color[0]->textureID : TextureID();
    // When the bind is refused the caches stay untouched, so the same request is tried again next
    // time instead of being taken for done.
    if (!m_Textures.SetTexture(shaderType, unit, samplerSlot, texture, mipBias, current))
        return;
    m_BoundTextures[shaderType][unit] = texture.m_ID;
    if (samplerSlot >= 0 && samplerSlot < 16)
        m_BoundSamplers[shaderType][samplerSlot] = texture.m_ID;
    // The fixed-function key follows the fragment textures of the first 8 units. Binding unit 2
    // raises the unit count to at least 3; the count is never lowered here. A unit has its cube
    // bit, its volume bit or neither, so a 2D texture clears both.
    if (shaderType == kShaderFragment && unit < 8)
    {
        if (m_FFState.unitCount < unit + 1)
            m_FFState.unitCount = unit + 1;
        const uint32_t bit = 1u << unit;
        m_FFState.cubeUnits = dimension == kTexDimCube ? (m_FFState.cubeUnits | bit) : (m_FFState.cubeUnits & ~bit);
        m_FFState.volumeUnits = dimension == kTexDim3D ? (m_FFState.volumeUnits | bit) : (m_FFState.volumeUnits & ~bit);
    }
}

// Called before a texture's parameters or contents are replaced and before it is deleted. Without
// it a slot could keep the old view, and SetTexture, which compares ids, would see the same id and
// skip binding the new one. Samplers are only forgotten in the cache, not removed from the
// context.
void GfxDeviceD3D11::UnbindTextureEverywhere(TextureID texture)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    for (int t = 1; t <= 5; ++t)
        for (int u = 0; u < 16; ++u)
        {
            if (m_BoundTextures[t][u] == texture.m_ID)
            {
                ID3D11ShaderResourceView* none = nullptr;
                if (context != nullptr)
                    switch (t)
                    {
                    // Stage numbers 1 to 5 mean vertex, pixel, geometry, hull and domain, the same
                    // order as in BindTextureView and PrepareForDraw.
                    case 1: context->VSSetShaderResources(uint32_t(u), 1, &none); break;
                    case 2: context->PSSetShaderResources(uint32_t(u), 1, &none); break;
                    case 3: context->GSSetShaderResources(uint32_t(u), 1, &none); break;
                    case 4: context->HSSetShaderResources(uint32_t(u), 1, &none); break;
                    default: context->DSSetShaderResources(uint32_t(u), 1, &none); break;
                    }
                m_BoundTextures[t][u] = -1;
            }
            if (m_BoundSamplers[t][u] == texture.m_ID)
                m_BoundSamplers[t][u] = -1;
        }
}

// Binds a texture's view alone and leaves the sampler slots as they are. An unknown id binds a
// null view, which empties the slot.
void GfxDeviceD3D11::BindTextureView(int shaderType, int unit, TextureID texture)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr || shaderType < 1 || shaderType > 5 || unit < 0 || unit >= 16)
        return;
    const TextureRecordD3D11* record = m_Textures.Find(texture);
    ID3D11ShaderResourceView* view = record ? record->view : nullptr;
    switch (shaderType)
    {
    case 1: context->VSSetShaderResources(uint32_t(unit), 1, &view); break;
    case 2: context->PSSetShaderResources(uint32_t(unit), 1, &view); break;
    case 3: context->GSSetShaderResources(uint32_t(unit), 1, &view); break;
    case 4: context->HSSetShaderResources(uint32_t(unit), 1, &view); break;
    default: context->DSSetShaderResources(uint32_t(unit), 1, &view); break;
    }
    // The cache gets 0 instead of the real id. A later SetTexture with this texture then cannot
    // take its shortcut, and so goes through the full bind with its sampler.
    m_BoundTextures[shaderType][unit] = 0;
}

void GfxDeviceD3D11::SetTextureParams(TextureID texture, int, int filter, int wrap, int anisoLevel, bool hasMipMap,
                                      int)
{
    // Clearing the cached ids makes the next SetTexture reach the texture table again and pick up
    // the new filter, wrap and anisotropy. With the ids left in place the call would return early
    // and the old sampler would stay bound.
    UnbindTextureEverywhere(texture);
    m_Textures.SetTextureParams(texture, filter, wrap, anisoLevel, hasMipMap);
}

void GfxDeviceD3D11::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= 8)
        return;
    // Each unit owns four bits of the 64-bit word, so unit 3 sits at bits 12 to 15.
    const uint64_t shift = uint64_t(unit) * 4;
    m_FFState.texCoordSources &= ~(uint64_t(15) << shift);
    // Values 0 to 7 name a coordinate set of the vertex and values from 8 up a generated
    // coordinate. A texGen of 1 becomes 8 and 5 becomes 12, while 0 leaves the cleared value, set
    // 0. ApplyVertexChannels and UploadImmediate depend on the top bit of the four to leave
    // generated sources alone.
    if (texGen != 0)
        m_FFState.texCoordSources |= uint64_t((texGen + 7) & 15) << shift;
    if (identity || matrix == nullptr)
        m_TextureMatrices[unit].SetIdentity();
    else
        m_TextureMatrices[unit] = Matrix4x4f(matrix);
    const uint32_t bit = 1u << unit;
    m_FFState.projectiveUnits &= ~bit;
    // Elements 3, 7, 11 and 15 are the bottom row of a column-major matrix. If that row differs
    // from (0, 0, 0, 1), the transformed coordinate has a w that must be divided out, so the
    // generated shader needs projective sampling. This is tracked for 2D textures only.
    if (!identity && matrix != nullptr && dimension == kTexDim2D &&
        (matrix[3] != 0.0f || matrix[7] != 0.0f || matrix[11] != 0.0f || matrix[15] != 1.0f))
        m_FFState.projectiveUnits |= bit;
}

// Tells which programs have been requested, not which shader objects are on the context; those are
// in m_BoundShaders and change during PrepareForDraw.
bool GfxDeviceD3D11::HasShaderBound(int shaderType) const
{
    return shaderType >= 0 && shaderType < 6 && m_Programs[shaderType] != nullptr;
}

// The stored pointers are cleared before the program is deleted. Otherwise the next PrepareForDraw
// would read a freed object.
void GfxDeviceD3D11::ForgetGpuProgram(GpuProgram* program)
{
    for (int t = 0; t < 6; ++t)
        if (m_Programs[t] == program)
        {
            m_Programs[t] = nullptr;
            m_ProgramParams[t] = nullptr;
        }
    DeleteGpuProgram(program);
}

// Stores the programs without binding shader objects, because the variant depends on the fog mode
// and is chosen in PrepareForDraw.
void GfxDeviceD3D11::SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                              const GpuProgramParameters* parameters[kShaderTypeCount],
                                              const uint8_t* parameterBuffers[kShaderTypeCount])
{
    for (int t = 0; t < kShaderTypeCount && t < 6; ++t)
    {
        m_Programs[t] = programs[t];
        m_ProgramParams[t] = parameters[t];
    }
    // Parameters are applied only when both the vertex and the fragment program are present. This
    // is the same test PrepareForDraw uses to choose between real programs and generated ones, so
    // the two must stay alike.
    if (m_Programs[kShaderVertex] != nullptr && m_Programs[kShaderFragment] != nullptr)
        for (int t = 1; t < kShaderTypeCount && t < 6; ++t)
            if (m_Programs[t] != nullptr && m_ProgramParams[t] != nullptr)
                m_Programs[t]->ApplyGpuProgram(*m_ProgramParams[t], parameterBuffers ? parameterBuffers[t] : nullptr);
}

// The argument is the first light to switch off, and so also the number that stay on. With 3 and a
// limit of 8, the count becomes 3 and lights 3 to 7 turn black. A negative argument gives 0, and
// one above the limit is cut to it. The count is part of the fixed-function key.
void GfxDeviceD3D11::DisableLights(int firstLight)
{
    const int maxLights = gGraphicsCaps.maxLights > 8 ? 8 : gGraphicsCaps.maxLights;
    const int count = firstLight < maxLights ? firstLight : maxLights;
    m_LightCount = count < 0 ? 0 : count;
    m_FFState.lightCount = m_LightCount;
    for (int i = m_LightCount; i < maxLights; ++i)
    {
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
        // A w of 0 makes the unused light directional. With a black colour it adds nothing, yet
        // its vector is still usable by a shader that loops over the full set of lights.
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + i, Vector4f(0, 0, 1, 0));
    }
}

void GfxDeviceD3D11::SetLight(int index, const GfxVertexLight& light)
{
    if (index < 0 || index >= gGraphicsCaps.maxLights || index >= 8)
        return;
    SetVertexLightParams(index, light);
}

void GfxDeviceD3D11::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, Vector4f(ambient[0], ambient[1], ambient[2], ambient[3]));
}

void GfxDeviceD3D11::EnableFog(const GfxFogParams& fog)
{
    // The whole set is copied before the mode is tested, so colour and density remain stored even
    // where fog is turned off.
    m_FogParams = fog;
    // The 9.x levels have no fog variants.
    if (gGraphicsCaps.d3d11.featureLevel < 3)
        m_FogParams.mode = FogMode::kFogDisabled;
}

void GfxDeviceD3D11::DisableFog()
{
    m_FogParams.mode = FogMode::kFogDisabled;
    m_FogParams.density = 0.0f;
}

VBO* GfxDeviceD3D11::CreateVBO()
{
    VBO* vbo = KAVIO_NEW(VBOD3D11, kMemGfxDevice, *this);
    LinkVBO(vbo);
    return vbo;
}

void GfxDeviceD3D11::DeleteVBO(VBO* vbo)
{
    if (vbo != nullptr)
        KAVIO_DELETE(vbo, kMemGfxDevice);
}

// A shared buffer of 0xFF bytes, which reads as white. Its 0x40000 bytes hold 65536 four-byte
// colours, enough for any 16-bit vertex index. It is built on first use and released by the
// destructor. If creation fails the result is null, and the next call tries again.
ID3D11Buffer* GfxDeviceD3D11::GetDefaultColorBuffer()
{
    if (m_DefaultColors == nullptr)
        if (ID3D11Device* device = GetD3D11Device())
        {
            std::vector<uint8_t> white(0x40000, 0xFF);
            D3D11_BUFFER_DESC d = {0x40000, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
            D3D11_SUBRESOURCE_DATA data = {white.data(), 0, 0};
            device->CreateBuffer(&d, &data, &m_DefaultColors);
        }
    return m_DefaultColors;
}

// Copies 16-bit indices into a shared dynamic buffer used as a ring and binds it. On success
// outStart is the position of the first index and outCount how many were written; on failure
// neither is set and nothing should be drawn.
bool GfxDeviceD3D11::WriteSharedIndices(const uint16_t* indices, int count, uint32_t& outStart, uint32_t& outCount)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    ID3D11Device* device = GetD3D11Device();
    if (context == nullptr || device == nullptr || indices == nullptr || count <= 0)
        return false;
    // Longer lists are cut to 64000 indices, which is why the caller has to draw outCount indices
    // and not its own count.
    const uint32_t n = uint32_t(count < 64000 ? count : 64000);
    const uint32_t bytes = 2 * n;
    const uint32_t wanted = bytes > 32768 ? bytes : 32768;
    // The buffer only ever grows, and never starts below 32768 bytes. The old one may be released
    // while the GPU still uses it, since the runtime keeps a resource alive until its pending work
    // is done.
    if (m_SharedIndexSize < wanted)
    {
        if (m_SharedIndices != nullptr)
            m_SharedIndices->Release();
        m_SharedIndices = nullptr;
        D3D11_BUFFER_DESC d = {wanted, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        const HRESULT hr = device->CreateBuffer(&d, nullptr, &m_SharedIndices);
        if (FAILED(hr) || m_SharedIndices == nullptr)
        {
            PrintToLog("d3d11: failed to create custom index buffer of size %d [%x]\n", int(wanted), unsigned(hr));
            m_SharedIndices = nullptr;
            m_SharedIndexSize = 0;
            return false;
        }
        char name[48];
        std::snprintf(name, sizeof name, "IndexBufferCustomDynamic-%d", int(wanted));
        SetDebugNameD3D11(m_SharedIndices, name);
        m_SharedIndexSize = wanted;
        m_SharedIndexOffset = 0;
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    HRESULT hr;
    // Wraps when the new indices do not fit behind the old ones. With 32768 bytes, an offset of
    // 30000 and 2000 indices, 34000 is too much, so the buffer is discarded and writing restarts
    // at 0. Discarding gives fresh memory while earlier draws keep theirs.
    if (m_SharedIndexOffset + bytes > m_SharedIndexSize)
    {
        hr = context->Map(m_SharedIndices, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
        if (FAILED(hr))
            PrintToLog("d3d11: failed to lock shared index buffer with discard [%x]\n", unsigned(hr));
        m_SharedIndexOffset = 0;
    }
    else
    {
        // No-overwrite promises the driver that ranges already handed to the GPU are left alone.
        // That holds because the offset only moves forward until the next discard.
        hr = context->Map(m_SharedIndices, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped);
        if (FAILED(hr))
            PrintToLog("d3d11: failed to lock shared index buffer, offset %i size %i [%x]\n", int(m_SharedIndexOffset),
                       int(bytes), unsigned(hr));
    }
    if (FAILED(hr))
        return false;
    std::memcpy(static_cast<uint8_t*>(mapped.pData) + m_SharedIndexOffset, indices, bytes);
    context->Unmap(m_SharedIndices, 0);
    context->IASetIndexBuffer(m_SharedIndices, DXGI_FORMAT_R16_UINT, 0);
    // The buffer is bound at byte 0, so the start is counted in indices: byte offset 6000 becomes
    // index 3000. Two bytes are used per index, so the offset stays even and the division is
    // exact.
    outStart = m_SharedIndexOffset / 2;
    outCount = n;
    m_SharedIndexOffset += bytes;
    return true;
}

// Created on first use and owned by the device. Since a DynamicVBOD3D11 is the type made here, the
// immediate-mode code can cast the reference back to it for the quad index buffer.
DynamicVBO& GfxDeviceD3D11::GetDynamicVBO()
{
    if (!m_DynamicVBO)
        m_DynamicVBO = KAVIO_NEW(DynamicVBOD3D11, kMemGfxDevice, *this, 1024u * 1024u, 64u * 1024u);
    return *m_DynamicVBO;
}

// Looks up the generated shader pair for a complete fixed-function state and builds it on the
// first request. Any difference in the key means another pair, so setters should keep fields
// without effect at a fixed value. The returned program belongs to the map.
FixedFunctionProgramD3D11* GfxDeviceD3D11::FindFixedFunctionShaders(const FixedFunctionStateD3D11& key)
{
    auto found = m_FFPrograms.find(key);
    if (found != m_FFPrograms.end())
        return found->second;
    FixedFunctionProgramD3D11* program = CreateFixedFunctionProgramD3D11(key);
    m_FFPrograms[key] = program;
    return program;
}

void GfxDeviceD3D11::SetInputLayout(ID3D11InputLayout* layout)
{
    if (layout == m_CurrentLayout)
        return;
    if (ID3D11DeviceContext* context = GetD3D11Context())
        context->IASetInputLayout(layout);
    m_CurrentLayout = layout;
}

// Returns false when the primitive type has no Direct3D topology, and callers then skip the draw.
// With a hull or domain program bound the choice is different, as tessellation takes patches, so
// the programs must be set before this is called.
bool GfxDeviceD3D11::SetTopology(int topology)
{
    const uint32_t t = GetTopologyD3D11(topology, HasShaderBound(kShaderHull) || HasShaderBound(kShaderDomain));
    if (t == 0)
        return false;
    if (t == m_CurrentTopology)
        return true;
    if (ID3D11DeviceContext* context = GetD3D11Context())
        context->IASetPrimitiveTopology(t);
    m_CurrentTopology = t;
    return true;
}

// Has to run before PrepareForDraw, because it edits the key that selects the generated shaders.
void GfxDeviceD3D11::ApplyVertexChannels(uint32_t channelMask, const VertexChannelBindings* channels)
{
    // Without a vertex program, units that read a coordinate set take the
    // one the geometry routes to them (set 0 or 1).
    if (channels != nullptr && m_Programs[kShaderVertex] == nullptr)
        for (int u = 0; u < gGraphicsCaps.maxTexUnits && u < 8; ++u)
        {
            const uint64_t shift = uint64_t(u) * 4;
            // The top bit of the four means the coordinate is generated, and the geometry's
            // channels have no say in that.
            if ((m_FFState.texCoordSources >> shift) & 8)
                continue;
            const int channel = channels->GetChannel(kVertexCompTexCoord0 + u);
            int set = -1;
            if (channel == kShaderChannelTexCoord0)
                set = 0;
            else if (channel == kShaderChannelTexCoord1)
                set = 1;
            // Replaces this unit's four bits alone. If unit 1 is fed from channel TexCoord0, bits
            // 4 to 7 become 0 and the unit reads set 0. A channel that is neither of the two sets
            // keeps the former source.
            if (set >= 0)
                m_FFState.texCoordSources = (m_FFState.texCoordSources & ~(uint64_t(15) << shift)) | (uint64_t(set) << shift);
        }
    m_FFState.noVertexColor = (channelMask & kShaderChannelsColor) ? 0 : 1;
}

// Immediate mode: vertices collect in system memory and go to the GPU at
// the end, through one ring buffer of 8192 vertices.

namespace
{
constexpr uint32_t kImmediateBufferBytes = 1015808; // 8192 vertices of 124 bytes
}

// Drops vertices that were not drawn yet and forgets that a colour was given. The current normal,
// colour and coordinates stay in m_ImmediateVertex and carry over into the new batch.
void GfxDeviceD3D11::ImmediateBegin(int primitiveType)
{
    m_ImmediateMode = primitiveType;
    m_ImmediateVertices.clear();
    m_ImmediateColorSet = false;
}

void GfxDeviceD3D11::ImmediateVertex(float x, float y, float z)
{
    const size_t n = m_ImmediateVertices.size();
    // Flushes before the ring buffer's 8192 vertices are exceeded, and only between whole
    // primitives. Quads flush at 8188 vertices, or 2047 quads. Triangles flush at 8190, the first
    // multiple of 3 above 8187. Cutting in the middle of a primitive would lose it and shift the
    // ones after it.
    if (n > 8187 && n % (m_ImmediateMode == kPrimitiveTriangles ? 3 : 4) == 0)
    {
        // ImmediateBegin resets the colour flag. Without saving it, the rest of a long shape would
        // be drawn as if it had no vertex colours, since the colour is usually not given again.
        const bool colorSet = m_ImmediateColorSet;
        ImmediateEnd();
        ImmediateBegin(m_ImmediateMode);
        m_ImmediateColorSet = colorSet;
    }
    m_ImmediateVertex.position[0] = x;
    m_ImmediateVertex.position[1] = y;
    m_ImmediateVertex.position[2] = z;
    // The position completes the vertex: a copy with the current normal, colour and coordinates is
    // stored. Attributes therefore have to be set before the position they belong to, and they
    // hold for later vertices until changed.
    m_ImmediateVertices.push_back(m_ImmediateVertex);
}

void GfxDeviceD3D11::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateVertex.normal[0] = x;
    m_ImmediateVertex.normal[1] = y;
    m_ImmediateVertex.normal[2] = z;
}

void GfxDeviceD3D11::ImmediateColor(float r, float g, float b, float a)
{
    m_ImmediateVertex.color[0] = NormalizedFloatToByte(r);
    m_ImmediateVertex.color[1] = NormalizedFloatToByte(g);
    m_ImmediateVertex.color[2] = NormalizedFloatToByte(b);
    m_ImmediateVertex.color[3] = NormalizedFloatToByte(a);
    // One colour call makes the whole batch use vertex colours, because UploadImmediate selects
    // the shader variant once for the batch.
    m_ImmediateColorSet = true;
}

void GfxDeviceD3D11::ImmediateTexCoordAll(float x, float y, float z)
{
    for (auto& t : m_ImmediateVertex.texCoords)
    {
        t[0] = x;
        t[1] = y;
        t[2] = z;
    }
}

void GfxDeviceD3D11::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // Negative units are as invalid as those above 7.
    if (unit < 0 || unit >= 8)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_ImmediateVertex.texCoords[unit][0] = x;
    m_ImmediateVertex.texCoords[unit][1] = y;
    m_ImmediateVertex.texCoords[unit][2] = z;
}

// Draws a texture over the unit square with generated shaders. The uv array is left, bottom,
// right, top. The three matrices are put back at the end, but shaders, fog, lighting, combiners
// and blend, depth and raster states stay as set here, so callers must set what they need before
// the next draw.
void GfxDeviceD3D11::DrawTexturedQuad(const float uv[4], float z, ID3D11ShaderResourceView* view)
{
    // These are copies, because the setters below overwrite the originals. The projection is taken
    // from m_DeviceProjection, the form that SetProjectionMatrix expects.
    const Matrix4x4f world = m_World, viewMatrix = m_BuiltinParamValues.GetMatrixParam(kShaderMatView),
                     projection = m_DeviceProjection;
    Matrix4x4f ortho;
    // Maps 0 to 1 in x and y onto the whole viewport, which is why the corners below use just
    // these two values.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    SetProjectionMatrix(ortho);
    Matrix4x4f identity;
    identity.SetIdentity();
    SetViewMatrix(identity.GetPtr());
    SetWorldMatrix(world.GetPtr()); // the view setter reset it
    DisableFog();
    SetFFLighting(false, false, 0);
    DisableLights(0);
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    // Clearing the programs sends PrepareForDraw down its fixed-function path.
    SetShadersOnRenderThread(programs, params, nullptr);
    GfxBlendState blend;
    // One and zero with the full write mask copy the texture over the target. Together with the
    // disabled depth write and the depth test that always passes, the old contents of the target
    // have no influence on the result.
    blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
    blend.dstBlend = blend.dstBlendAlpha = kBlendZero;
    blend.renderTargetWriteMask = 15;
    SetBlendState(CreateBlendState(blend), 0);
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = kFuncAlways;
    SetDepthState(CreateDepthState(depth));
    GfxRasterState raster;
    raster.cullMode = CullMode::kCullOff;
    SetRasterState(CreateRasterState(raster));
    ShaderLabTexEnv env; // the texture of unit 0
    TextureCombinersHandle combiner = CreateTextureCombiners(1, &env, nullptr, false, false);
    const Vector4f white(1, 1, 1, 1);
    // Null bindings keep the combiner from touching the texture slots; the view is bound by hand
    // below. The combiner can go at once, since its words are now in m_FFState, and env need only
    // live until here.
    SetTextureCombinersOnRenderThread(combiner.object, nullptr, &white);
    DeleteTextureCombiners(combiner);
    ImmediateBegin(kPrimitiveQuads);
    const float corners[4][4] = {{0, 0, uv[0], uv[1]}, {0, 1, uv[0], uv[3]}, {1, 1, uv[2], uv[3]}, {1, 0, uv[2], uv[1]}};
    for (const auto& c : corners)
    {
        ImmediateTexCoord(0, c[2], c[3], 0);
        ImmediateVertex(c[0], c[1], z);
    }
    int first = 0;
    if (UploadImmediate(first))
    {
        ID3D11DeviceContext* context = GetD3D11Context();
        // The view and sampler are bound after UploadImmediate, because PrepareForDraw runs inside
        // it and can bind textures of its own from pending material properties.
        context->PSSetShaderResources(0, 1, &view);
        ID3D11SamplerState* sampler = m_Textures.GetBuiltinSampler(0);
        context->PSSetSamplers(0, 1, &sampler);
        // The slot was filled directly on the context, so both the texture table and the device
        // caches must forget it. Otherwise a later SetTexture could believe its texture was still
        // there.
        m_Textures.ForgetSampler(kShaderFragment, 0);
        m_BoundTextures[kShaderFragment][0] = -1;
        m_BoundSamplers[kShaderFragment][0] = -1;
        ID3D11InputLayout* layout = m_InputLayouts.GetImmediateLayout(m_CurrentInputSignature);
        SetInputLayout(layout);
        if (layout != nullptr && SetTopology(kPrimitiveTriangles))
        {
            auto& dynamic = static_cast<DynamicVBOD3D11&>(GetDynamicVBO());
            context->IASetIndexBuffer(dynamic.GetQuadIndexBuffer(), DXGI_FORMAT_R16_UINT, 0);
            context->DrawIndexed(6, 0, first);
            AddDrawStats(2, 4);
        }
        // The source has to leave the slot before it is used as a render target again; Direct3D
        // does not allow one resource to be read and written in the same draw.
        ID3D11ShaderResourceView* none = nullptr;
        context->PSSetShaderResources(0, 1, &none);
    }
    m_ImmediateVertices.clear();
    SetViewMatrix(viewMatrix.GetPtr());
    // The world matrix is restored after the view, since SetViewMatrix resets it.
    SetWorldMatrix(world.GetPtr());
    SetProjectionMatrix(projection);
}

// Copies the collected vertices into the ring buffer, binds it and runs PrepareForDraw. After true
// the caller still has to set the input layout and topology and draw from firstVertex. False means
// there were no vertices, no context or no buffer, and nothing should be drawn.
bool GfxDeviceD3D11::UploadImmediate(int& firstVertex)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (m_ImmediateVertices.empty() || context == nullptr)
        return false;
    if (m_ImmediateBuffer == nullptr)
    {
        D3D11_BUFFER_DESC d = {kImmediateBufferBytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER,
                               D3D11_CPU_ACCESS_WRITE, 0, 0};
        if (ID3D11Device* device = GetD3D11Device())
            device->CreateBuffer(&d, nullptr, &m_ImmediateBuffer);
        SetDebugNameD3D11(m_ImmediateBuffer, "VertexBufferImmediate");
        m_ImmediateOffset = 0;
        if (m_ImmediateBuffer == nullptr)
            return false;
    }
    const uint32_t bytes = uint32_t(m_ImmediateVertices.size() * sizeof(ImmediateVertexD3D11));
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    HRESULT hr;
    // The same as testing that the end is at most the buffer size, so a batch that ends exactly at
    // the last byte still fits. The space before the offset may still be read by the GPU and is
    // not written.
    if (m_ImmediateOffset + bytes < kImmediateBufferBytes + 1)
        hr = context->Map(m_ImmediateBuffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped);
    else
    {
        hr = context->Map(m_ImmediateBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
        m_ImmediateOffset = 0;
    }
    // The offset in whole vertices, as the buffer is bound at byte 0: with 124-byte vertices,
    // offset 12400 gives vertex 100. It is computed after a wrap, which makes it 0.
    firstVertex = int(m_ImmediateOffset / sizeof(ImmediateVertexD3D11));
    // The size test matters after a wrap: a batch larger than the entire buffer still would not
    // fit, and copying it would run past the mapped memory.
    if (SUCCEEDED(hr) && m_ImmediateOffset + bytes <= kImmediateBufferBytes)
        std::memcpy(static_cast<uint8_t*>(mapped.pData) + m_ImmediateOffset, m_ImmediateVertices.data(), bytes);
    if (SUCCEEDED(hr))
        context->Unmap(m_ImmediateBuffer, 0);
    m_ImmediateOffset += bytes;
    const uint32_t stride = sizeof(ImmediateVertexD3D11), offset = 0;
    context->IASetVertexBuffers(0, 1, &m_ImmediateBuffer, &stride, &offset);
    // Set before PrepareForDraw because it is part of the key for the generated shaders.
    m_FFState.noVertexColor = m_ImmediateColorSet ? 0 : 1;
    if (m_Programs[kShaderVertex] == nullptr)
        for (int u = 0; u < gGraphicsCaps.maxTexUnits && u < 16; ++u)
        {
            const uint64_t shift = uint64_t(u) * 4;
            // Immediate vertices carry eight coordinate sets, so each unit reads its own: unit 3
            // reads set 3, and a unit from 8 up wraps round, 9 reading set 1. Sources of 8 and
            // more are generated and stay.
            if (((m_FFState.texCoordSources >> shift) & 15) < 8)
                m_FFState.texCoordSources =
                    (m_FFState.texCoordSources & ~(uint64_t(15) << shift)) | (uint64_t(u & 7) << shift);
        }
    PrepareForDraw(true);
    return true;
}

void GfxDeviceD3D11::ImmediateEnd()
{
    int first = 0;
    if (UploadImmediate(first))
    {
        ID3D11DeviceContext* context = GetD3D11Context();
        ID3D11InputLayout* layout = m_InputLayouts.GetImmediateLayout(m_CurrentInputSignature);
        SetInputLayout(layout);
        const int n = int(m_ImmediateVertices.size());
        // Mode 2 shares topology 0 with mode 0, as Direct3D 11 has no quads and they are drawn as
        // indexed triangles. Modes outside 0 to 3 are treated as 0.
        static const int kTopology[4] = {0, 1, 0, 3};
        const int mode = m_ImmediateMode >= 0 && m_ImmediateMode < 4 ? m_ImmediateMode : 0;
        if (layout != nullptr && SetTopology(kTopology[mode]))
        {
            if (mode == kPrimitiveQuads)
            {
                auto& dynamic = static_cast<DynamicVBOD3D11&>(GetDynamicVBO());
                context->IASetIndexBuffer(dynamic.GetQuadIndexBuffer(), DXGI_FORMAT_R16_UINT, 0);
                // Four vertices become six indices. With 10 vertices the integer division gives 2
                // quads and 12 indices, and the 2 spare vertices are not drawn. The quad indices
                // count from 0, so first is added as the base vertex.
                context->DrawIndexed(uint32_t(n / 4 * 6), 0, first);
                AddDrawStats(n / 4 * 2, n);
            }
            else
            {
                context->Draw(uint32_t(n), uint32_t(first));
                // The number of primitives for the statistics: 9 vertices are 3 triangles in mode
                // 0, 7 in the strip of mode 1, and 4 lines otherwise.
                AddDrawStats(mode == 0 ? n / 3 : mode == 1 ? n - 2 : n / 2, n);
            }
        }
    }
    m_ImmediateVertices.clear();
}

RenderSurfaceHandle GfxDeviceD3D11::CreateColorSurface(TextureID texture, int width, int height, int samples, int,
                                                       int dimension, int format, uint32_t flags)
{
    if (!gGraphicsCaps.hasRenderToTexture)
        return RenderSurfaceHandle();
    // A texture already known under this id may still be bound for reading. Its slots are emptied
    // before the surface takes over the id.
    UnbindTextureEverywhere(texture);
    return RenderSurfaceHandle(CreateColorSurfaceD3D11(texture, width, height, samples, dimension, flags, format,
                                                       m_Textures, gGraphicsCaps.d3d11.featureLevel));
}

RenderSurfaceHandle GfxDeviceD3D11::CreateDepthSurface(TextureID texture, int width, int height, int samples,
                                                       int dimension, int depthFormat, uint32_t flags)
{
    if (!gGraphicsCaps.hasRenderToTexture)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(CreateDepthSurfaceD3D11(texture, width, height, samples, dimension, depthFormat, flags,
                                                       m_Textures, gGraphicsCaps.d3d11.featureLevel));
}

// Frees a surface and empties the handle. Null handles and back-buffer surfaces are left as they
// are, handle included. The order is: leave the surface as a target, leave the texture slots,
// unregister the id, and only then release the objects, so that nothing still refers to them.
void GfxDeviceD3D11::DestroySurface(RenderSurfaceHandle& handle)
{
    auto* s = static_cast<RenderSurfaceD3D11*>(handle.object);
    if (s == nullptr || s->backBuffer)
        return;
    RenderTargetBindingD3D11& b = GetRenderTargetBindingD3D11();
    bool bound = b.depth == s;
    for (int i = 0; i < b.count; ++i)
        bound = bound || b.color[i] == s;
    // Any colour slot or the depth slot counts as bound. The device then moves to the back buffer,
    // because the binding record would otherwise keep a pointer to the deleted surface.
    if (bound)
    {
        WarningString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        RenderSurfaceHandle color(&GetBackBufferColorSurfaceD3D11());
        SetRenderTargets(1, &color, RenderSurfaceHandle(&GetBackBufferDepthSurfaceD3D11()), 0, -1);
    }
    if (s->textureID.IsValid())
    {
        UnbindTextureEverywhere(s->textureID);
        m_Textures.UnregisterTexture(s->textureID);
    }
    ReleaseSurfaceObjects(*s);
    delete s;
    handle = RenderSurfaceHandle();
}

void GfxDeviceD3D11::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                      int mipLevel, int face)
{
    ApplyPendingSRGBWrite();
    // The window size is the starting value; the call below receives it by pointer and can replace
    // it with the size of the targets.
    m_RenderTargetWidth = m_WindowWidth;
    m_RenderTargetHeight = m_WindowHeight;
    // At most four colour targets are used, and unused entries stay null.
    RenderSurfaceD3D11* colors[4] = {};
    for (int i = 0; i < count && i < 4; ++i)
        colors[i] = static_cast<RenderSurfaceD3D11*>(colorHandles[i].object);
    int w = m_RenderTargetWidth, h = m_RenderTargetHeight;
    // When this reports true the blend cache is dropped, so the next SetBlendState sends its
    // object even if the same state is set again.
    if (SetRenderTargetsD3D11(*this, count, colors, static_cast<RenderSurfaceD3D11*>(depthHandle.object), mipLevel,
                              face, &w, &h))
        m_CurrentBlend = nullptr;
    m_RenderTargetWidth = w;
    m_RenderTargetHeight = h;
}

// The source is the depth surface bound at this moment, not the first argument. The destination is
// the texture registered under the id of depthHandle's surface. If both are the same resource
// there is nothing to do, and CopyResource would not allow it.
void GfxDeviceD3D11::ResolveDepthToTexture(RenderSurfaceHandle, RenderSurfaceHandle depthHandle)
{
    const RenderTargetBindingD3D11& b = GetRenderTargetBindingD3D11();
    ID3D11DeviceContext* context = GetD3D11Context();
    const TextureRecordD3D11* target = nullptr;
    if (auto* depth = static_cast<RenderSurfaceD3D11*>(depthHandle.object))
        target = m_Textures.Find(depth->textureID);
    if (context != nullptr && b.depth != nullptr && b.depth->texture != nullptr && target != nullptr &&
        target->texture != nullptr && target->texture != b.depth->texture)
        context->CopyResource(target->texture, b.depth->texture);
}

RenderSurfaceHandle GfxDeviceD3D11::GetBoundColorSurface(int index) const
{
    const RenderTargetBindingD3D11& b = GetRenderTargetBindingD3D11();
    return RenderSurfaceHandle(index >= 0 && index < 4 ? b.color[index] : nullptr);
}

RenderSurfaceHandle GfxDeviceD3D11::GetBoundDepthSurface() const
{
    return RenderSurfaceHandle(GetRenderTargetBindingD3D11().depth);
}

namespace
{
// A new texture and its view of every level, registered under the id. On a
// failed creation the record is still made (with what was made), so later
// binds bind nothing.
TextureRecordD3D11* CreateTextureRecord(TexturesD3D11& textures, TextureID id, const D3D11_TEXTURE2D_DESC& desc,
                                        uint32_t viewDimension, const char* kind, const char* textureName,
                                        const char* viewName)
{
    ID3D11Device* device = GetD3D11Device();
    ID3D11Texture2D* texture = nullptr;
    HRESULT hr = device->CreateTexture2D(&desc, nullptr, &texture);
    char name[96];
    if (FAILED(hr))
    {
        if (desc.ArraySize == 6)
            PrintToLog("d3d11: failed to create %s texture id=%i s=%i mips=%i d3dfmt=%i [%x]\n", kind, id.m_ID,
                       int(desc.Width), int(desc.MipLevels), int(desc.Format), unsigned(hr));
        else
            PrintToLog("d3d11: failed to create %s texture id=%i w=%i h=%i mips=%i d3dfmt=%i [%x]\n", kind, id.m_ID,
                       int(desc.Width), int(desc.Height), int(desc.MipLevels), int(desc.Format), unsigned(hr));
    }
    else
    {
        // The two name arguments are printf formats that receive id, width and height in that
        // order. A format may use fewer of them, as the one for cube views does.
        std::snprintf(name, sizeof name, textureName, id.m_ID, int(desc.Width), int(desc.Height));
        texture->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(std::strlen(name)), name);
    }
    ID3D11ShaderResourceView* view = nullptr;
    if (texture != nullptr)
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
        viewDesc.Format = desc.Format;
        viewDesc.ViewDimension = viewDimension;
        viewDesc.MipLevels = desc.MipLevels;
        viewDesc.ArraySize = desc.ArraySize;
        hr = device->CreateShaderResourceView(texture, &viewDesc, &view);
        if (FAILED(hr))
            PrintToLog("d3d11: failed to create %s texture view id=%i [%x]\n", kind, id.m_ID, unsigned(hr));
        else
        {
            std::snprintf(name, sizeof name, viewName, id.m_ID, int(desc.Width), int(desc.Height));
            view->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(std::strlen(name)), name);
        }
    }
    // Registered even when texture or view is null. Later uploads then find the record, see the
    // null texture and skip the work instead of trying and failing to create it again.
    textures.RegisterTexture(id, texture, view, nullptr, false);
    // The record holds its own references.
    if (view != nullptr)
        view->Release();
    if (texture != nullptr)
        texture->Release();
    return textures.Find(id);
}
} // namespace

void GfxDeviceD3D11::UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize,
                                     int width, int height, int format, int mipCount, uint32_t uploadFlags,
                                     int skipMipLevels, int usageMode, int colorSpace)
{
    // The unbinding happens before the checks, so even a rejected upload leaves the texture
    // unbound.
    UnbindTextureEverywhere(texture);
    if (dimension != kTexDim2D)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    const UploadFormatChoice choice = ResolveUploadFormat(format, usageMode, colorSpace);
    const bool gdi = (uploadFlags & 0x2) != 0;
    // The plan settles final size, level count and format from the device limits and the bytes
    // available. Null data counts as 0 bytes, so the plan can tell it from a filled buffer.
    const Texture2DUploadPlanD3D11 plan =
        PlanTexture2DUpload(width, height, format, mipCount, skipMipLevels, choice, colorSpace,
                            gGraphicsCaps.d3d11.featureLevel, gGraphicsCaps.maxTextureSize, gdi,
                            srcData != nullptr && srcSize > 0 ? size_t(srcSize) : 0);
    // Data short of its levels is never read past its end: nothing is made.
    if (!plan.upload)
        return;
    // An id that already has a record keeps its Direct3D texture, and the new levels are written
    // into it. A change of size or format takes effect only if the texture was deleted before.
    TextureRecordD3D11* record = m_Textures.Find(texture);
    if (record == nullptr)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = uint32_t(plan.width);
        desc.Height = uint32_t(plan.height);
        desc.MipLevels = uint32_t(plan.mipCount);
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT(plan.dxgiFormat);
        desc.SampleDesc = {1, 0};
        desc.Usage = D3D11_USAGE_DEFAULT;
        // Direct3D requires a GDI-compatible texture to be bindable as a render target too, so the
        // two flags are switched together.
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | (gdi ? D3D11_BIND_RENDER_TARGET : 0);
        desc.MiscFlags = gdi ? 0x200 : 0;
        record = CreateTextureRecord(m_Textures, texture, desc, D3D11_SRV_DIMENSION_TEXTURE2D, "2D",
                                     "Texture2D-%d-%dx%d", "Texture2D-SRV-%d-%dx%d");
    }
    if (record != nullptr && record->texture != nullptr)
        UploadTexture2DLevels(m_Staging, plan, srcData, format,
                              choice.decompress, record->texture, gdi);
}

void GfxDeviceD3D11::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                       int faceSize, int format, int mipCount, uint32_t, int colorSpace)
{
    UnbindTextureEverywhere(texture);
    // Six faces must be present. With 1000 bytes per face, anything under 6000 is refused before a
    // byte is read.
    if (srcData == nullptr || faceSize <= 0 || mipCount <= 0 || faceDataSize <= 0 ||
        size_t(srcSize) < size_t(faceDataSize) * 6)
        return;
    const uint32_t dxgiFormat = GetTextureDXGIFormat(format, gGraphicsCaps.d3d11.featureLevel, colorSpace);
    TextureRecordD3D11* record = m_Textures.Find(texture);
    if (record == nullptr)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = desc.Height = uint32_t(faceSize);
        // Levels 9.x keep cube textures to one level.
        desc.MipLevels = gGraphicsCaps.d3d11.featureLevel < 3 ? 1 : uint32_t(mipCount);
        desc.ArraySize = 6;
        desc.Format = DXGI_FORMAT(dxgiFormat);
        desc.SampleDesc = {1, 0};
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        desc.MiscFlags = 0x4;
        record = CreateTextureRecord(m_Textures, texture, desc, 9, "Cube", "TextureCube-%d-%dx%d",
                                     "TextureCube-SRV-%d-%d");
    }
    if (record != nullptr && record->texture != nullptr)
    {
        // The level count and format come from the texture itself, because it may hold fewer
        // levels than the data. With 8 levels supplied and a one-level texture, just the first is
        // written.
        D3D11_TEXTURE2D_DESC desc;
        static_cast<ID3D11Texture2D*>(record->texture)->GetDesc(&desc);
        UploadTextureCubeLevels(m_Staging, srcData, faceDataSize, faceSize, format,
                                std::min(mipCount, int(desc.MipLevels)), record->texture, desc.Format);
    }
}

void GfxDeviceD3D11::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                            int x, int y, int width, int height, int format, int)
{
    TextureRecordD3D11* record = m_Textures.Find(texture);
    // The cast yields null for a volume texture as well as for a missing one, so this path writes
    // to 2D textures and cubes only. The slots are not cleared: the resource and its view stay the
    // same and just the contents change.
    auto* target = record ? dynamic_cast<ID3D11Texture2D*>(record->texture) : nullptr;
    if (target == nullptr || srcData == nullptr || width <= 0 || height <= 0 ||
        size_t(srcSize) < size_t(CalculateImageSize(width, height, format)))
        return;
    D3D11_TEXTURE2D_DESC desc;
    target->GetDesc(&desc);
    // The level is checked before it is used to ask the texture for the size of that level.
    if (mipLevel < 0 || uint32_t(mipLevel) >= desc.MipLevels)
        return;
    ::UploadTextureSubData2D(m_StagingDevice, target, srcData, mipLevel, x, y, width, height, format, desc.Format,
                           int(target->SubresourceWidth(uint32_t(mipLevel))),
                           int(target->SubresourceHeight(uint32_t(mipLevel))));
}

void GfxDeviceD3D11::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                     int depth, int format, int mipCount, uint32_t)
{
    UnbindTextureEverywhere(texture);
    if (srcData == nullptr || srcSize <= 0 || width <= 0 || height <= 0 || depth <= 0 || mipCount <= 0)
        return;
    const uint32_t dxgiFormat = GetTextureDXGIFormat(format, gGraphicsCaps.d3d11.featureLevel, 0);
    TextureRecordD3D11* record = m_Textures.Find(texture);
    if (record == nullptr)
    {
        D3D11_TEXTURE3D_DESC desc = {};
        desc.Width = uint32_t(width);
        desc.Height = uint32_t(height);
        desc.Depth = uint32_t(depth);
        // Levels 9.x keep volume textures to one level.
        desc.MipLevels = gGraphicsCaps.d3d11.featureLevel < 3 ? 1 : uint32_t(mipCount);
        desc.Format = DXGI_FORMAT(dxgiFormat);
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        ID3D11Texture3D* volume = nullptr;
        HRESULT hr = GetD3D11Device()->CreateTexture3D(&desc, nullptr, &volume);
        char name[96];
        ID3D11ShaderResourceView* view = nullptr;
        if (FAILED(hr))
            PrintToLog("d3d11: failed to create 3D texture id=%i s=%ix%ix%i mips=%i d3dfmt=%i [%x]\n", texture.m_ID,
                       width, height, depth, mipCount, int(dxgiFormat), unsigned(hr));
        else
        {
            std::snprintf(name, sizeof name, "Texture3D-%d-%dx%dx%d", texture.m_ID, width, height, depth);
            volume->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(std::strlen(name)), name);
            D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
            viewDesc.Format = desc.Format;
            viewDesc.ViewDimension = 8;
            viewDesc.MipLevels = desc.MipLevels;
            hr = GetD3D11Device()->CreateShaderResourceView(volume, &viewDesc, &view);
            if (FAILED(hr))
                PrintToLog("d3d11: failed to create 3D texture view id=%i [%x]\n", texture.m_ID, unsigned(hr));
            else
            {
                std::snprintf(name, sizeof name, "Texture3D-SRV-%d-%dx%dx%d", texture.m_ID, width, height, depth);
                view->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(std::strlen(name)), name);
            }
        }
        // As with 2D textures, the record is made even after a failure. The local references are
        // released afterwards because the record holds its own.
        m_Textures.RegisterTexture(texture, volume, view, nullptr, false);
        if (view != nullptr)
            view->Release();
        if (volume != nullptr)
            volume->Release();
        record = m_Textures.Find(texture);
    }
    // Null if creation failed, or if the id belongs to a texture that is not a volume; either way
    // the upload stops.
    auto* volume = record ? dynamic_cast<ID3D11Texture3D*>(record->texture) : nullptr;
    if (volume == nullptr)
        return;
    D3D11_TEXTURE3D_DESC desc;
    volume->GetDesc(&desc);
    UploadTexture3DLevels(m_StagingDevice, srcData, size_t(srcSize), width, height, depth, format,
                          std::min(mipCount, int(desc.MipLevels)), volume, desc.Format);
}

// Creates a tiled texture and reports the size of its tiles. If tiled resources are unavailable or
// an argument is not positive, nothing is made and the reported tile is 1 by 1. Unlike the uploads
// above, an existing id always gets a new texture.
void GfxDeviceD3D11::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                         int colorSpace, int* outTileWidth, int* outTileHeight)
{
    int tileWidth = 1, tileHeight = 1;
    if (width > 0 && height > 0 && mipCount > 0 && m_StagingDevice.GetTiledResources() != nullptr)
    {
        UnbindTextureEverywhere(texture);
        const uint32_t dxgiFormat = GetTextureDXGIFormat(format, gGraphicsCaps.d3d11.featureLevel, colorSpace);
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = uint32_t(width);
        desc.Height = uint32_t(height);
        desc.MipLevels = uint32_t(mipCount);
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT(dxgiFormat);
        desc.SampleDesc = {1, 0};
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        desc.MiscFlags = D3D11_RESOURCE_MISC_TILED;
        // The old pool is looked up through the old texture, so it has to go before the record is
        // replaced.
        if (const TextureRecordD3D11* old = m_Textures.Find(texture))
            m_TilePools.DestroyTilePool(texture, old->texture);
        TextureRecordD3D11* record = CreateTextureRecord(m_Textures, texture, desc, D3D11_SRV_DIMENSION_TEXTURE2D,
                                                         "sparse", "SparseTexture-%d-%dx%d",
                                                         "SparseTexture-SRV-%d-%dx%d");
        if (record != nullptr && record->texture != nullptr)
            m_TilePools.CreateTilePool(texture, record->texture, format, dxgiFormat, tileWidth, tileHeight);
    }
    if (outTileWidth != nullptr)
        *outTileWidth = tileWidth;
    if (outTileHeight != nullptr)
        *outTileHeight = tileHeight;
}

void GfxDeviceD3D11::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                             const uint8_t* data, int dataSize, int rowPitch)
{
    const TextureRecordD3D11* record = m_Textures.Find(texture);
    if (record == nullptr)
    {
        ErrorString("Could not find texture for D3D11 sparse texture upload");
        return;
    }
    m_TilePools.UploadTile(texture, record->texture, tileX, tileY, mipLevel, data, dataSize, rowPitch);
}

// The tile pool is destroyed first because that needs the texture pointer from the record, which
// the last call removes. Textures without a pool take the same route.
void GfxDeviceD3D11::DeleteTexture(TextureID texture)
{
    UnbindTextureEverywhere(texture);
    if (const TextureRecordD3D11* record = m_Textures.Find(texture))
        m_TilePools.DestroyTilePool(texture, record->texture);
    m_Textures.DeleteTexture(texture);
}

// No reference is added here, so the pointer must not be released by the caller and is good only
// while the texture exists.
void* GfxDeviceD3D11::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordD3D11* record = m_Textures.Find(texture);
    return record ? record->texture : nullptr;
}

// Stereo is composed only if both eyes were supplied. The handles are emptied afterwards, so each
// frame has to supply its own pair; the surfaces themselves are not destroyed.
void GfxDeviceD3D11::EndFrame()
{
    if ((m_StereoMode == 1 || m_StereoMode == 2 || m_StereoMode == 4 || m_StereoMode == 8) &&
        m_StereoLeft.object != nullptr && m_StereoRight.object != nullptr)
    {
        ComposeStereo(static_cast<RenderSurfaceD3D11*>(m_StereoLeft.object),
                      static_cast<RenderSurfaceD3D11*>(m_StereoRight.object), m_StereoMode);
        m_StereoLeft = m_StereoRight = RenderSurfaceHandle();
    }
    m_InsideFrame = false;
}

void GfxDeviceD3D11::Present()
{
    PresentD3D11();
}

// Copies a rectangle of the bound colour target into a staging texture and maps it for reading.
// After true the caller must unmap and release the staging texture; after false there is nothing
// to clean up.
bool GfxDeviceD3D11::MapTargetRectangle(bool capture, const char* stagingName, int x, int y, int width, int height,
                                        ID3D11Texture2D*& staging, D3D11_MAPPED_SUBRESOURCE& mapped, int& order)
{
    staging = nullptr;
    ApplyPendingSRGBWrite();
    if (GetRenderTargetBindingD3D11().color[0] == nullptr)
        return false;
    ID3D11RenderTargetView* targetView = GetD3D11Context()->GetRenderTarget(0);
    auto* texture = targetView ? dynamic_cast<ID3D11Texture2D*>(targetView->GetResource()) : nullptr;
    if (texture == nullptr)
        return false;
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    // Screenshots and image readbacks accept different formats. The order found here tells the
    // caller how the mapped bytes are arranged, and also decides the staging format, since a
    // region copy does not convert pixels.
    order = capture ? GetCapturePixelOrder(desc.Format) : GetReadbackPixelOrder(desc.Format);
    // A rectangle reaching outside the target would read what is not there.
    if (order == kReadbackRefused || desc.SampleDesc.Count > 1 ||
        !IsRectangleInside(x, y, width, height, int(desc.Width), int(desc.Height)))
        return false;
    D3D11_TEXTURE2D_DESC stagingDesc = {};
    stagingDesc.Width = uint32_t(width);
    stagingDesc.Height = uint32_t(height);
    stagingDesc.MipLevels = stagingDesc.ArraySize = 1;
    stagingDesc.Format = order == kReadbackRGBA ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM;
    stagingDesc.SampleDesc = {1, 0};
    stagingDesc.Usage = D3D11_USAGE_STAGING;
    stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    if (FAILED(GetD3D11Device()->CreateTexture2D(&stagingDesc, nullptr, &staging)))
        return false;
    char name[80];
    std::snprintf(name, sizeof name, stagingName, width, height);
    staging->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(std::strlen(name)), name);
    const D3D11_BOX box = GetReadbackSourceBox(x, y, width, height, int(desc.Height));
    GetD3D11Context()->CopySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, &box);
    // A read map waits until the GPU has finished the copy, so every capture or readback stalls
    // the CPU. Rows in the result are RowPitch bytes apart, which can be more than the width
    // needs.
    if (FAILED(GetD3D11Context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
    {
        staging->Release();
        staging = nullptr;
        return false;
    }
    return true;
}

bool GfxDeviceD3D11::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    ID3D11Texture2D* staging;
    D3D11_MAPPED_SUBRESOURCE mapped;
    int order;
    // The pointer is tested first, so a null destination costs neither a staging texture nor a
    // wait for the GPU.
    if (rgba32 == nullptr ||
        !MapTargetRectangle(true, "CaptureScreenshot-Texture2D-%dx%d", x, y, width, height, staging, mapped, order))
        return false;
    WriteCapturedRows(static_cast<const uint8_t*>(mapped.pData), mapped.RowPitch, width, height,
                      ReadbackPixelOrder(order), rgba32);
    GetD3D11Context()->Unmap(staging, 0);
    staging->Release();
    return true;
}

bool GfxDeviceD3D11::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    ID3D11Texture2D* staging;
    D3D11_MAPPED_SUBRESOURCE mapped;
    int order;
    if (!MapTargetRectangle(false, "Readback-Texture2D-%dx%d", x, y, width, height, staging, mapped, order))
        return false;
    // A destination rectangle outside the image writes nothing and fails.
    const bool written = WriteReadbackRows(static_cast<const uint8_t*>(mapped.pData), mapped.RowPitch, width, height,
                                           ReadbackPixelOrder(order), image, destX, destY);
    GetD3D11Context()->Unmap(staging, 0);
    staging->Release();
    return written;
}

// Copies one colour surface to another, averaging samples if there are several. Type, format and
// size must agree, since neither Direct3D call used here can scale or convert; each mismatch logs
// its own error.
void GfxDeviceD3D11::ResolveMSAASurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destinationHandle)
{
    auto* source = static_cast<RenderSurfaceD3D11*>(sourceHandle.object);
    auto* destination = static_cast<RenderSurfaceD3D11*>(destinationHandle.object);
    if (source == nullptr || destination == nullptr || !source->colorSurface || !destination->colorSurface)
    {
        ErrorString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    if (source->dimension != destination->dimension)
    {
        ErrorString("RenderTexture: Resolving surfaces of different types.");
        return;
    }
    if (source->format != destination->format)
    {
        ErrorString("RenderTexture: Resolving surfaces of different formats.");
        return;
    }
    if (source->width != destination->width || source->height != destination->height)
    {
        ErrorString("RenderTexture: Resolving surfaces of different sizes.");
        return;
    }
    if (source->texture == nullptr || destination->texture == nullptr)
        return;
    // ResolveSubresource needs a multisampled source, so two single-sampled surfaces are copied
    // instead.
    if (source->samples <= 1 && destination->samples <= 1)
        GetD3D11Context()->CopyResource(destination->texture, source->texture);
    else
    {
        D3D11_TEXTURE2D_DESC desc;
        if (auto* t = dynamic_cast<ID3D11Texture2D*>(destination->texture))
            t->GetDesc(&desc);
        else
            return;
        GetD3D11Context()->ResolveSubresource(destination->texture, 0, source->texture, 0, desc.Format);
    }
}

// Copies a rectangle of the current colour target into a texture. Where the pixel sizes agree the
// GPU copies directly; otherwise the source is drawn as a quad, and viewport, scissor and targets
// are saved and put back around it.
void GfxDeviceD3D11::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int x,
                                           int y, int width, int height)
{
    auto* destination = static_cast<RenderSurfaceD3D11*>(colorHandle.object);
    RenderSurfaceD3D11* current = GetRenderTargetBindingD3D11().color[0];
    if (destination == nullptr || current == nullptr || destination->texture == nullptr)
        return;
    ApplyPendingSRGBWrite();
    auto* source = dynamic_cast<ID3D11Texture2D*>(current->texture);
    auto* target = dynamic_cast<ID3D11Texture2D*>(destination->texture);
    // Multisampled sources are resolved first; the resolve textures are not
    // kept on this device yet, so such grabs do nothing.
    if (source == nullptr || target == nullptr || current->samples > 1)
        return;
    D3D11_TEXTURE2D_DESC sourceDesc, targetDesc;
    source->GetDesc(&sourceDesc);
    target->GetDesc(&targetDesc);
    // A region copy moves raw bits, so it cannot change the size of a pixel. Two 32-bit formats
    // take this path; a 64-bit source and a 32-bit destination do not.
    if (GetDXGIBitsPerPixel(sourceDesc.Format) == GetDXGIBitsPerPixel(targetDesc.Format))
    {
        const D3D11_BOX box = GetReadbackSourceBox(x, y, width, height, int(sourceDesc.Height));
        GetD3D11Context()->CopySubresourceRegion(target, 0, 0, 0, 0, source, 0, &box);
        return;
    }
    // Drawing needs the source as a shader input. Without a view nothing happens, and no state has
    // been changed yet.
    if (current->shaderView == nullptr)
        return;
    // Pixel sizes differ: the source is drawn into the destination.
    int viewport[4], scissor[4];
    GetViewport(viewport);
    GetScissorRect(scissor);
    const bool scissorOn = m_Scissor;
    // A copy and not a reference, because SetRenderTargets below changes the binding record
    // itself.
    RenderTargetBindingD3D11 saved = GetRenderTargetBindingD3D11();
    SetViewport(0, 0, destination->width, destination->height);
    DisableScissor();
    // Moving to the destination also takes the source off the output, which is needed before the
    // quad can sample it.
    SetRenderTargets(1, &colorHandle, depthHandle, 0, -1);
    const GrabTexCoordsD3D11 uv =
        GetGrabTexCoords(x, y, width, height, int(sourceDesc.Width), int(sourceDesc.Height));
    const float coords[4] = {uv.left, uv.bottom, uv.right, uv.top};
    DrawTexturedQuad(coords, 0.0f, current->shaderView);
    RenderSurfaceHandle colors[4];
    for (int i = 0; i < 4; ++i)
        colors[i] = RenderSurfaceHandle(saved.color[i]);
    // With no colour target before, one null target is passed so that the depth surface, level and
    // face are still restored.
    SetRenderTargets(saved.count > 0 ? saved.count : 1, colors, RenderSurfaceHandle(saved.depth), saved.mipLevel,
                     saved.face);
    SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissorOn)
        SetScissorRect(scissor[0], scissor[1], scissor[2], scissor[3]);
}

void GfxDeviceD3D11::CreateComputeBuffer(uint32_t id, size_t count, size_t stride, uint32_t flags)
{
    // The sizes are narrowed to int below, so larger values are refused here instead of wrapping
    // to a small or negative number.
    if (count > size_t(INT32_MAX) || stride > size_t(INT32_MAX))
        return;
    const ComputeBufferDescD3D11 d =
        DescribeComputeBuffer(int(count), int(stride), flags, gGraphicsCaps.d3d11.featureLevel);
    if (!d.create)
        return;
    // A buffer already stored under this id is released once the new description has been
    // accepted. If creation then fails, the id has no buffer at all.
    DestroyComputeBuffer(id);
    ID3D11Buffer* buffer = nullptr;
    if (FAILED(GetD3D11Device()->CreateBuffer(&d.buffer, nullptr, &buffer)))
        return;
    char name[64];
    std::snprintf(name, sizeof name, "ComputeBuffer-%dx%d", int(count), int(stride));
    buffer->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(std::strlen(name)), name);
    m_ComputeBuffers[id] = buffer;
}

// The handle is the layer's shader object.
ComputeShaderHandle* GfxDeviceD3D11::CreateComputeShader(const uint8_t* bytecode, size_t size)
{
    // Null is returned below level index 5, and the dispatch and destroy calls accept null. On
    // success the caller owns the shader until DestroyComputeShader releases it.
    if (gGraphicsCaps.d3d11.featureLevel < 5 || bytecode == nullptr)
        return nullptr;
    ID3D11ComputeShader* shader = nullptr;
    if (FAILED(GetD3D11Device()->CreateComputeShader(bytecode, size, nullptr, &shader)))
        return nullptr;
    char name[64];
    std::snprintf(name, sizeof name, "ComputeShader-%d", int(size));
    shader->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(std::strlen(name)), name);
    return reinterpret_cast<ComputeShaderHandle*>(shader);
}

void GfxDeviceD3D11::CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, uint32_t* outBuffers)
{
    for (unsigned i = 0; i < count && sizes != nullptr && outBuffers != nullptr; ++i)
    {
        // Zero marks a buffer that could not be made, and the loop goes on with the others.
        // Direct3D wants constant buffer sizes in multiples of 16; any other size fails here and
        // leaves 0. Real ids come from a counter that is raised before use.
        outBuffers[i] = 0;
        D3D11_BUFFER_DESC desc = {};
        desc.ByteWidth = sizes[i];
        desc.Usage = D3D11_USAGE_DYNAMIC;
        desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        ID3D11Buffer* buffer = nullptr;
        if (FAILED(GetD3D11Device()->CreateBuffer(&desc, nullptr, &buffer)))
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "CSConstantBuffer-%d-%d", int(i), int(sizes[i]));
        buffer->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(std::strlen(name)), name);
        outBuffers[i] = ++m_LastComputeConstantBuffer;
        m_ComputeConstantBuffers[outBuffers[i]] = buffer;
    }
}

void GfxDeviceD3D11::DestroyComputeConstantBuffers(unsigned count, const uint32_t* buffers)
{
    for (unsigned i = 0; i < count && buffers != nullptr; ++i)
    {
        auto it = m_ComputeConstantBuffers.find(buffers[i]);
        if (it == m_ComputeConstantBuffers.end())
            continue;
        it->second->Release();
        m_ComputeConstantBuffers.erase(it);
    }
}

void GfxDeviceD3D11::FillComputeConstantBuffers(unsigned count, const uint32_t* buffers, uint32_t dirtyMask,
                                                const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                const int* bindPoints)
{
    if (buffers == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr)
        return;
    ID3D11DeviceContext* context = GetD3D11Context();
    for (unsigned i = 0; i < count; ++i)
    {
        auto it = m_ComputeConstantBuffers.find(buffers[i]);
        // A negative bind point skips the buffer completely: it is neither filled nor bound, even
        // if its dirty bit is set.
        if (bindPoints[i] < 0 || it == m_ComputeConstantBuffers.end())
            continue;
        ID3D11Buffer* buffer = it->second;
        // The mask has 32 bits, so buffers from index 32 up are never refilled here. Mask 5
        // refills buffers 0 and 2. Binding follows below for clean buffers as well, since another
        // shader may have used the slot.
        if (i < 32 && (dirtyMask & (1u << i)) && data != nullptr)
        {
            D3D11_MAPPED_SUBRESOURCE mapped;
            // Discarding loses the old contents, so the data given has to be the complete set of
            // constants and not just the changed part.
            if (SUCCEEDED(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
            {
                D3D11_BUFFER_DESC desc;
                buffer->GetDesc(&desc);
                // Never more than the buffer holds.
                std::memcpy(mapped.pData, data + offsets[i], std::min(sizes[i], desc.ByteWidth));
                context->Unmap(buffer, 0);
            }
        }
        context->CSSetConstantBuffers(uint32_t(bindPoints[i]), 1, &buffer);
    }
}

void GfxDeviceD3D11::BindComputeResources(unsigned textureCount, const TextureID* textures,
                                          const int* textureBindPoints, unsigned samplerCount,
                                          const uint32_t* samplers, unsigned, const uint32_t*, const int*,
                                          unsigned outputCount, const uint32_t*, const TextureID* outputTextures,
                                          const uint32_t* outputBindPoints)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    for (unsigned i = 0; i < textureCount && textures != nullptr && textureBindPoints != nullptr; ++i)
    {
        TextureRecordD3D11* record = textures[i].m_ID != 0 ? m_Textures.Find(textures[i]) : nullptr;
        if (record == nullptr)
            continue;
        // A resource cannot be read while it is bound for output.
        const RenderTargetBindingD3D11& bound = GetRenderTargetBindingD3D11();
        if (record->texture != nullptr && ((bound.color[0] && bound.color[0]->texture == record->texture) ||
                                           (bound.depth && bound.depth->texture == record->texture)))
        {
            // The device switches to the screen's targets, and the caller's targets are not
            // restored. Rendering after the dispatch has to set its own again.
            RenderSurfaceHandle color = GetScreenColorSurface();
            SetRenderTargets(1, &color, GetScreenDepthSurface(), 0, -1);
        }
        // Two slots share one number: the low 16 bits are the texture slot and the high 16 bits
        // the sampler slot, with 0xFFFF for no sampler. 0x00020003 binds texture slot 3 and
        // sampler slot 2.
        const uint32_t packed = uint32_t(textureBindPoints[i]);
        context->CSSetShaderResources(packed & 0xFFFF, 1, &record->view);
        if ((packed >> 16) != 0xFFFF)
        {
            ID3D11SamplerState* sampler = m_Textures.GetSamplerState(record->sampler);
            context->CSSetSamplers(packed >> 16, 1, &sampler);
        }
    }
    for (unsigned i = 0; i < samplerCount && samplers != nullptr; ++i)
    {
        // Here the high half selects a built-in sampler and the low half the slot, so 0x00010004
        // puts sampler 1 into slot 4.
        ID3D11SamplerState* sampler = m_Textures.GetBuiltinSampler(int(samplers[i] >> 16));
        context->CSSetSamplers(samplers[i] & 0xFFFF, 1, &sampler);
    }
    // Compute buffers have no views on this device yet: their inputs and
    // outputs are not bound.
    const uint32_t keepCounter = 0xFFFFFFFFu;
    for (unsigned i = 0; i < outputCount && outputTextures != nullptr && outputBindPoints != nullptr; ++i)
    {
        // The top bit marks an output that is a texture, and the rest is the slot: 0x80000001 is
        // slot 1. The initial count of all ones tells Direct3D to keep a view's hidden counter as
        // it is.
        if (!(outputBindPoints[i] & 0x80000000u) || outputTextures[i].m_ID == 0)
            continue;
        const TextureRecordD3D11* record = m_Textures.Find(outputTextures[i]);
        ID3D11DeviceChild* view = record ? record->unorderedView : nullptr;
        context->CSSetUnorderedAccessViews(outputBindPoints[i] & 0x7FFFFFFFu, 1, &view, &keepCounter);
    }
}

void GfxDeviceD3D11::DestroyComputeShader(ComputeShaderHandle* shader)
{
    if (shader != nullptr)
        reinterpret_cast<ID3D11ComputeShader*>(shader)->Release();
}

// Textures, buffers and outputs must be bound before this call. Since the eight output slots are
// emptied afterwards, outputs have to be bound again for each dispatch.
void GfxDeviceD3D11::DispatchComputeShader(ComputeShaderHandle* shader, unsigned groupsX, unsigned groupsY,
                                           unsigned groupsZ)
{
    if (shader == nullptr)
        return;
    ID3D11DeviceContext* context = GetD3D11Context();
    context->CSSetShader(reinterpret_cast<ID3D11ComputeShader*>(shader), nullptr, 0);
    context->Dispatch(groupsX, groupsY, groupsZ);
    // The targets are unbound so that they can be read or drawn into next.
    ID3D11DeviceChild* const none[8] = {};
    context->CSSetUnorderedAccessViews(0, 8, none, nullptr);
}

// Sets up a draw whose vertices come from no buffer, so the vertex shader has to work from the
// vertex index. Vertex buffer 0 is removed to keep the last mesh's data out.
bool GfxDeviceD3D11::PrepareProceduralDraw(int primitiveType)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    ID3D11Buffer* none = nullptr;
    const uint32_t zero = 0;
    context->IASetVertexBuffers(0, 1, &none, &zero, &zero);
    PrepareForDraw(false);
    // Sent directly and then noted in the cache, so the next mesh draw sees a different layout and
    // sets its own.
    context->IASetInputLayout(nullptr);
    m_CurrentLayout = nullptr;
    return SetTopology(primitiveType);
}

void GfxDeviceD3D11::DrawProcedural(int primitiveType, int vertexCount, int instanceCount)
{
    if (vertexCount < 0 || !PrepareProceduralDraw(primitiveType))
        return;
    // Counts below 2 use a plain draw.
    if (instanceCount < 2)
        GetD3D11Context()->Draw(uint32_t(vertexCount), 0);
    else
        GetD3D11Context()->DrawInstanced(uint32_t(vertexCount), uint32_t(instanceCount), 0, 0);
}

// The vertex and instance counts are read by the GPU from the compute buffer at the given byte
// offset. The level is tested first, so on lower levels no state is touched. An unknown buffer id
// draws nothing, though the state has been prepared by then.
void GfxDeviceD3D11::DrawProceduralIndirect(int primitiveType, uint32_t buffer, uint32_t offset)
{
    if (gGraphicsCaps.d3d11.featureLevel < 5 || !PrepareProceduralDraw(primitiveType))
        return;
    if (ID3D11Buffer* arguments = GetComputeBuffer(buffer))
        GetD3D11Context()->DrawInstancedIndirect(arguments, offset);
}

// Id 0 means no buffer, and unknown ids are ignored, so CreateComputeBuffer can call this without
// asking whether the id is in use.
void GfxDeviceD3D11::DestroyComputeBuffer(uint32_t id)
{
    if (id == 0)
        return;
    auto it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end())
        return;
    if (it->second != nullptr)
        it->second->Release();
    m_ComputeBuffers.erase(it);
}

void GfxDeviceD3D11::SetComputeBufferData(uint32_t id, const void* data, size_t size)
{
    ID3D11Buffer* buffer = GetComputeBuffer(id);
    if (buffer != nullptr && size <= size_t(INT32_MAX))
        ::SetComputeBufferData(GetD3D11Context(), buffer, data, int(size));
}

// Reads a buffer back through a temporary staging copy, since the CPU cannot map the original for
// reading. The map waits for the GPU to finish. If a step fails the destination is left unchanged
// and no error is returned.
void GfxDeviceD3D11::GetComputeBufferData(uint32_t id, void* destination, size_t size)
{
    ID3D11Buffer* buffer = GetComputeBuffer(id);
    if (buffer == nullptr || destination == nullptr || size == 0)
        return;
    D3D11_BUFFER_DESC desc;
    buffer->GetDesc(&desc);
    // The description is reused because CopyResource needs both buffers to be the same size.
    // Staging memory cannot be bound to the pipeline, so the bind and miscellaneous flags are
    // cleared.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Buffer* staging = nullptr;
    if (FAILED(GetD3D11Device()->CreateBuffer(&desc, nullptr, &staging)))
        return;
    char name[64];
    std::snprintf(name, sizeof name, "CSGetData-Staging-%d", int(desc.ByteWidth));
    staging->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(std::strlen(name)), name);
    GetD3D11Context()->CopyResource(staging, buffer);
    D3D11_MAPPED_SUBRESOURCE mapped;
    if (SUCCEEDED(GetD3D11Context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
    {
        // The read stops at the buffer's end, whatever size the caller asks.
        const uint32_t bytes = GetComputeBufferReadSize(size > size_t(INT32_MAX) ? INT32_MAX : int(size),
                                                        desc.ByteWidth);
        std::memcpy(destination, mapped.pData, bytes);
        GetD3D11Context()->Unmap(staging, 0);
    }
    staging->Release();
}

// In Direct3D 11 the sRGB conversion on write belongs to the format of the target's view, so a
// change means rebinding the targets. It is delayed until a draw, clear, copy or target change
// needs it, so switching back and forth in between costs nothing.
void GfxDeviceD3D11::ApplyPendingSRGBWrite()
{
    if (m_SRGBWrite == m_SRGBWriteApplied)
        return;
    // Recorded before the rebind, so that if the rebind leads back into this method it returns at
    // once instead of looping.
    m_SRGBWriteApplied = m_SRGBWrite;
    RebindRenderTargets(*this);
}

// Packs the fog formulas into one vector: x and y serve the exponential modes, z and w the linear
// one. 1.442695 is 1/ln 2 and 1.2011224 is 1/sqrt(ln 2), so powers of 2 in a shader give the same
// curve as powers of e: 2^-(y*dist) equals e^-(density*dist).
Vector4f GfxDeviceD3D11::ComputeFogParams(const GfxFogParams& fog)
{
    const float d = fog.density;
    float z = 0, w = 0;
    if (fog.mode == FogMode::kFogLinear)
    {
        // The linear factor is dist * z + w. With start 10 and end 110, z is -0.01 and w is 1.1,
        // which gives 1 at distance 10 and 0 at 110. If start and end nearly coincide, both become
        // 0 to avoid a division by almost zero.
        const float range = fog.end - fog.start;
        const float s = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
        z = -s;
        w = fog.end * s;
    }
    return Vector4f(d * 1.2011224f, d * 1.442695f, z, w);
}

// Writes the matrices that the chosen programs read, at the places their tables give.
// PrepareForDraw must have set those tables first. Products and inverses are computed only if some
// stage uses them.
void GfxDeviceD3D11::WriteBuiltinMatrices()
{
    const BuiltinShaderParamIndices* tables[6] = {};
    bool used[kShaderInstanceParamCount] = {};
    const BuiltinShaderParamIndices* empty = &GetEmptyBuiltinShaderParamIndices();
    for (int t = 1; t < 6; ++t)
    {
        tables[t] = GetBuiltinParamIndices(t);
        // The shared empty table (stages without a program) has nothing to write.
        if (tables[t] == empty)
            continue;
        for (int i = 0; i < kShaderInstanceParamCount; ++i)
            used[i] = used[i] || tables[t]->mat[i].IsUsed();
    }
    bool any = false;
    for (int i = 0; i < kShaderInstanceParamCount; ++i)
        any = any || used[i];
    if (!any)
        return;
    // World x view only when a matrix built from it is read.
    Matrix4x4f worldView;
    if (used[kShaderMatMVP] || used[kShaderMatMV] || used[kShaderMatTransMV] || used[kShaderMatInvTransMV])
        worldView = m_BuiltinParamValues.GetMatrixParam(kShaderMatView) * m_World;
    // Stores one value in every stage that reads it. Stages can keep the same matrix in different
    // buffers and at different offsets, so each one is looked up in its own table.
    auto write = [&](int entry, const float* value, int bytes) {
        for (int t = 1; t < 6; ++t)
        {
            const BuiltinShaderParamIndices::MatrixParamData& e = tables[t]->mat[entry];
            if (e.IsUsed())
                m_ConstantBuffers.SetConstantByName(e.cbID, e.gpuIndex, value, bytes);
        }
    };
    if (used[kShaderMatMVP])
    {
        const Matrix4x4f mvp = m_BuiltinParamValues.GetMatrixParam(kShaderMatProj) * worldView;
        write(kShaderMatMVP, mvp.GetPtr(), 64);
    }
    if (used[kShaderMatMV])
        write(kShaderMatMV, worldView.GetPtr(), 64);
    if (used[kShaderMatTransMV])
    {
        Matrix4x4f m = worldView;
        m.Transpose();
        write(kShaderMatTransMV, m.GetPtr(), 64);
    }
    if (used[kShaderMatInvTransMV])
    {
        Matrix4x4f m = worldView;
        m.Invert_Full();
        const float* w = m_World.GetPtr();
        // The length of the world matrix's first column, taken as its uniform scale. Multiplying
        // the inverse by it cancels the scale: at scale 2 the inverse holds 0.5, and 0.5 * 2 is 1,
        // so normals keep their length. Objects scaled differently per axis are corrected by the x
        // axis alone.
        const float scale = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        float* p = m.GetPtr();
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                p[c * 4 + r] *= scale;
        m.Transpose();
        write(kShaderMatInvTransMV, m.GetPtr(), 64);
    }
    if (used[kShaderMatWorld])
        write(kShaderMatWorld, m_World.GetPtr(), 64);
    if (used[kShaderMatWorldInverse])
    {
        Matrix4x4f m = m_World;
        // The upper 3x3 part is multiplied by the w of the instance vector before the inversion,
        // so the same part of the inverse ends up divided by it. A w of 1 changes nothing.
        const float s = m_BuiltinParamValues.GetInstanceVectorParam().w;
        float* p = m.GetPtr();
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                p[c * 4 + r] *= s;
        m.Invert_Full();
        write(kShaderMatWorldInverse, m.GetPtr(), 64);
    }
    // The scale vector: its column count of floats.
    const BuiltinShaderParamIndices::MatrixParamData* scale = nullptr;
    for (int t = 1; t < 6; ++t)
    {
        // This vector sits in the same table, directly after the matrices. A column count of 3
        // writes 12 bytes; a count of 0 is taken as 4 and writes 16.
        scale = &tables[t]->mat[kShaderInstanceMatrixCount];
        if (scale->IsUsed())
            m_ConstantBuffers.SetConstantByName(scale->cbID, scale->gpuIndex,
                                                m_BuiltinParamValues.GetInstanceVectorParam().GetPtr(),
                                                4 * (scale->cols ? scale->cols : 4));
    }
    // Texture matrices: the vertex stage only.
    for (int u = 0; u < 8; ++u)
    {
        const BuiltinShaderParamIndices::MatrixParamData& e = tables[kShaderVertex]->mat[kShaderMatTexture0 + u];
        if (e.IsUsed())
            m_ConstantBuffers.SetConstantByName(e.cbID, e.gpuIndex, m_TextureMatrices[u].GetPtr(), 64);
    }
}

// Brings the context up to date for one draw. The order matters: targets and state objects first,
// then the choice of shaders, which also supplies the parameter tables, then the matrices that
// need those tables, then the material properties, and the constant buffer update at the end so
// that it sees the final values.
void GfxDeviceD3D11::PrepareForDraw(bool)
{
    ApplyPendingSRGBWrite();
    m_StateObjects.ApplyDepthStencilState();
    m_StateObjects.ApplyRasterState();
    m_MatrixDirty = 0;
    int fogMode = int(m_FogParams.mode);
    if (fogMode < 0)
        fogMode = 0;
    const Vector4f fogParams = ComputeFogParams(m_FogParams);
    const Vector4f fogColor(m_FogParams.color.r, m_FogParams.color.g, m_FogParams.color.b, m_FogParams.color.a);
    if (fogMode != 0)
    {
        m_BuiltinParamValues.SetVectorParam(kShaderVecFFFogParams, fogParams);
        m_BuiltinParamValues.SetVectorParam(kShaderVecFFFogColor, fogColor);
    }
    // The tables of the previous draw are dropped first. A stage without a program would otherwise
    // keep its old table, and matrices would be written for a shader that is no longer bound.
    for (int t = 1; t < 6; ++t)
        SetBuiltinParamIndices(t, nullptr);
    ID3D11DeviceChild* chosen[6] = {};
    if (m_Programs[kShaderVertex] != nullptr && m_Programs[kShaderFragment] != nullptr)
    {
        const bool domain = m_Programs[kShaderDomain] != nullptr;
        for (int t = 1; t < 6; ++t)
        {
            auto* program = dynamic_cast<ShaderD3D11*>(m_Programs[t]);
            if (program == nullptr)
                continue;
            if (m_ProgramParams[t] != nullptr)
                SetBuiltinParamIndices(t, &m_ProgramParams[t]->GetBuiltinParams());
            bool failed = false;
            // The variant depends on the fog mode and on whether tessellation is active, since the
            // last stage before rasterization then is the domain shader.
            chosen[t] = program->GetShaderForFog(fogMode, domain, failed);
            if (failed)
            {
                // Fog stays off until the next EnableFog.
                fogMode = 0;
                m_FogParams.mode = FogMode::kFogDisabled;
            }
        }
        if (fogMode >= 1)
        {
            // The slot, 11 in the pixel stage, is where the fog variants read their constants. The
            // 32 bytes match the size given when the buffer was created in the constructor.
            const int index = m_ConstantBuffers.SetBinding(m_FogConstantBuffer, kShaderFragment, 11, 32);
            m_ConstantBuffers.SetConstant(index, 0, fogColor.GetPtr(), 16);
            m_ConstantBuffers.SetConstant(index, 16, fogParams.GetPtr(), 16);
        }
    }
    else
    {
        // The fog mode is written into the key just before the lookup, because EnableFog and
        // DisableFog change m_FogParams and not the key.
        m_FFState.fogMode = fogMode;
        FixedFunctionProgramD3D11* program = FindFixedFunctionShaders(m_FFState);
        chosen[kShaderVertex] = program->vertexShader;
        chosen[kShaderFragment] = program->pixelShader;
        program->ApplyConstants(m_BuiltinParamValues, m_ConstantBuffers);
        SetBuiltinParamIndices(kShaderVertex, &program->matrices);
    }
    ID3D11DeviceContext* context = GetD3D11Context();
    for (int t = 1; t < 6 && context != nullptr; ++t)
    {
        // Only stages that changed are sent. A stage that was in use and is not wanted now has a
        // null choice that differs from the cache, so its shader is removed here.
        if (chosen[t] == m_BoundShaders[t])
            continue;
        switch (t)
        {
        case 1: context->VSSetShader(static_cast<ID3D11VertexShader*>(chosen[t]), nullptr, 0); break;
        case 2: context->PSSetShader(static_cast<ID3D11PixelShader*>(chosen[t]), nullptr, 0); break;
        case 3: context->GSSetShader(static_cast<ID3D11GeometryShader*>(chosen[t]), nullptr, 0); break;
        case 4: context->HSSetShader(static_cast<ID3D11HullShader*>(chosen[t]), nullptr, 0); break;
        default: context->DSSetShader(static_cast<ID3D11DomainShader*>(chosen[t]), nullptr, 0); break;
        }
        m_BoundShaders[t] = chosen[t];
    }
    WriteBuiltinMatrices();
    ApplyMaterialProperties();
    m_ConstantBuffers.Update();
}

// Applies the per-draw property values on top of the constants already written. The lists are
// emptied at the end, so the values hold for one draw. With generated shaders no stage has
// parameters, and the entries are dropped unused.
void GfxDeviceD3D11::ApplyMaterialProperties()
{
    if (m_PendingPropertyEntries.empty())
        return;
    for (const MaterialPropertyEntry& entry : m_PendingPropertyEntries)
    {
        // Entries point into the value list by offset; one that points outside is skipped.
        if (entry.offset < 0 || size_t(entry.offset) >= m_PendingPropertyValues.size())
            continue;
        const float* v = m_PendingPropertyValues[size_t(entry.offset)].GetPtr();
        for (int t = 1; t < 6; ++t)
        {
            const GpuProgramParameters* params = m_Programs[t] != nullptr ? m_ProgramParams[t] : nullptr;
            if (params == nullptr)
                continue;
            if (entry.texDim != 0)
            {
                if (const GpuProgramParameters::TextureParameter* tp = params->FindTextureParam(entry.nameID, entry.texDim))
                {
                    int id = 0;
                    // The texture id is stored as raw integer bits in the first float of the
                    // value. Copying the bytes recovers it; a cast would convert the float's
                    // numeric value and give a wrong id.
                    std::memcpy(&id, v, sizeof id);
                    // An infinite bias leaves the texture's own.
                    SetTexture(t, tp->m_Index, tp->m_SamplerIndex, TextureID(id), tp->m_Dim, INFINITY);
                }
                continue;
            }
            int cbIndex = -1;
            const GpuProgramParameters::ValueParameter* vp = params->FindValueParam(entry.nameID, &cbIndex);
            if (vp == nullptr || cbIndex < 0 || size_t(cbIndex) >= params->GetConstantBuffers().size())
                continue;
            const GpuProgramParameters::ConstantBuffer& cb = params->GetConstantBuffers()[size_t(cbIndex)];
            // The buffer's index within the program's list is also its bind slot in this stage. A
            // negative result means the buffer could not be bound, and the value is skipped.
            const int index = m_ConstantBuffers.SetBinding(cb.m_Name, t, cbIndex, cb.m_Size);
            if (index < 0)
                continue;
            // Kind 4 is a matrix: four consecutive vectors, 64 bytes together. The bounds test in
            // the loop keeps the read inside the value list.
            if (entry.kind == 4)
            {
                float m[16];
                for (int r = 0; r < 4 && size_t(entry.offset + r) < m_PendingPropertyValues.size(); ++r)
                    std::memcpy(m + 4 * r, m_PendingPropertyValues[size_t(entry.offset + r)].GetPtr(), 16);
                m_ConstantBuffers.SetConstant(index, vp->m_Index, m, 64);
            }
            else
            {
                // A one-component value becomes (v, 0, 0, 0); integer parameters are truncated.
                float f[4] = {v[0], entry.components > 1 ? v[1] : 0, entry.components > 2 ? v[2] : 0,
                              entry.components > 3 ? v[3] : 0};
                uint8_t bytes[16];
                // Type 1 is an integer parameter: 2.7 is cut to 2 and stored with the bits of an
                // integer, because the shader would misread a float's bits. The number of bytes
                // written follows the parameter's columns, so one with three columns gets 12.
                if (vp->m_Type == 1)
                    for (int i = 0; i < 4; ++i)
                    {
                        const int32_t n = int32_t(f[i]);
                        std::memcpy(bytes + 4 * i, &n, 4);
                    }
                else
                    std::memcpy(bytes, f, 16);
                m_ConstantBuffers.SetConstant(index, vp->m_Index, bytes, 4 * vp->m_ColCount);
            }
        }
    }
    m_PendingPropertyEntries.clear();
    m_PendingPropertyValues.clear();
}

void GfxDeviceD3D11::SetRenderTargetSize(int width, int height)
{
    m_RenderTargetWidth = width;
    m_RenderTargetHeight = height;
}

// A new window size also becomes the current target size. SetRenderTargets later starts from the
// window size again each time it is called.
void GfxDeviceD3D11::SetWindowSize(int width, int height)
{
    m_WindowWidth = m_RenderTargetWidth = width;
    m_WindowHeight = m_RenderTargetHeight = height;
}

void* GfxDeviceD3D11::GetNativeDevicePointer()
{
    return GetD3D11Device();
}
