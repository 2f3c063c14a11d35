/*
 * Translates the engine's render state, transforms, textures, programs, lights and fog into
 * Direct3D 9 calls, with m_State remembering much of what was sent so that repeats can be skipped.
 * State objects are built once per description and then set by pointer. Fixed-function settings
 * gather in m_FFKey, and matrices and lights in members and built-in parameters; PrepareForDraw
 * turns these into device state and flushes the shader constants, so it has to run after the
 * setters and before the draw. InvalidateState empties the caches when the device's real state can
 * no longer be relied on.
 */
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/D3D9FixedFunction.h"
#include "Runtime/GfxDevice/D3D/D3D9GpuPrograms.h"
#include "Runtime/GfxDevice/D3D/D3D9ShaderAssembly.h"
#include "Runtime/GfxDevice/D3D/D3D9Textures.h"
#include "Runtime/GfxDevice/D3D/D3D9VBO.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// The engine's enum value is the index into each of these tables, so the order of the entries is
// part of the contract with those enums.
const uint32_t kBlendTable[] = {D3DBLEND_ZERO,        D3DBLEND_ONE,          D3DBLEND_DESTCOLOR,   D3DBLEND_SRCCOLOR,
                                D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA,     D3DBLEND_INVSRCCOLOR, D3DBLEND_DESTALPHA,
                                D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT, D3DBLEND_INVSRCALPHA};
const uint32_t kBlendOpTable[] = {D3DBLENDOP_ADD, D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT, D3DBLENDOP_MIN,
                                  D3DBLENDOP_MAX};
const uint32_t kCompareTable[] = {D3DCMP_ALWAYS,  D3DCMP_NEVER,    D3DCMP_LESS,         D3DCMP_EQUAL, D3DCMP_LESSEQUAL,
                                  D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
const uint32_t kStencilOpTable[] = {D3DSTENCILOP_KEEP,    D3DSTENCILOP_ZERO,   D3DSTENCILOP_REPLACE, D3DSTENCILOP_INCRSAT,
                                    D3DSTENCILOP_DECRSAT, D3DSTENCILOP_INVERT, D3DSTENCILOP_INCR,    D3DSTENCILOP_DECR};

// Maps a value outside the table, negative ones included, to the fallback. The blend table has 11
// entries, so factor 11 or -1 becomes D3DBLEND_ONE instead of reading past the array.
template <size_t N> uint32_t Lookup(const uint32_t (&table)[N], int value, uint32_t fallback)
{
    return value >= 0 && size_t(value) < N ? table[value] : fallback;
}

// Direct3D 9 takes float render states as a 32-bit integer holding the float's bits. 1.0f must go
// in as 0x3F800000; a plain cast would send 1.
uint32_t FloatAsBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Without a device the value is dropped, while callers may still record it in their cache.
// InvalidateState is what makes such cache entries count as unsent again.
void SetRS(D3DRENDERSTATETYPE state, uint32_t value)
{
    if (IDirect3DDevice9* device = GetD3DDevice())
        device->SetRenderState(state, value);
}

} // namespace

uint32_t ToD3DBlend(int engineFactor)
{
    return Lookup(kBlendTable, engineFactor, D3DBLEND_ONE);
}
uint32_t ToD3DBlendOp(int engineOp)
{
    return Lookup(kBlendOpTable, engineOp, D3DBLENDOP_ADD);
}
uint32_t ToD3DCompare(int engineFunc)
{
    return Lookup(kCompareTable, engineFunc, D3DCMP_ALWAYS);
}
uint32_t ToD3DStencilOp(int engineOp)
{
    return Lookup(kStencilOpTable, engineOp, D3DSTENCILOP_KEEP);
}
uint32_t ToD3DFogMode(FogMode mode)
{
    switch (mode)
    {
    case FogMode::kFogLinear: return D3DFOG_LINEAR;
    case FogMode::kFogExp: return D3DFOG_EXP;
    case FogMode::kFogExp2: return D3DFOG_EXP2;
    default: return D3DFOG_NONE;
    }
}
// Clamps each channel to 0..1, rounds it to a byte and packs it as alpha, red, green, blue from
// the top. {1, 0.5, 0, 1} becomes 0xFFFF8000, since 127.5 rounds up to 128.
uint32_t ToD3DColor(const float color[4])
{
    auto channel = [](float v) -> uint32_t {
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        return uint32_t(std::lround(v * 255.0f));
    };
    return (channel(color[3]) << 24) | (channel(color[0]) << 16) | (channel(color[1]) << 8) | channel(color[2]);
}

// Back-buffer placeholders.

RenderSurfaceD3D9* GetBackBufferColorSurface()
{
    // Built on the first call and shared by all callers. The backBuffer flag is what tells this
    // record from a real off-screen surface, as HasColorStorage does.
    static RenderSurfaceD3D9 s_Color = [] {
        RenderSurfaceD3D9 r;
        r.isColor = true;
        r.backBuffer = true;
        r.flags = kSurfaceColor | kSurfaceBackBuffer;
        return r;
    }();
    return &s_Color;
}
RenderSurfaceD3D9* GetBackBufferDepthSurface()
{
    static RenderSurfaceD3D9 s_Depth = [] {
        RenderSurfaceD3D9 r;
        r.backBuffer = true;
        r.flags = kSurfaceBackBuffer;
        return r;
    }();
    return &s_Depth;
}

// Drops the references the record holds and nulls them, so a second call on the same record does
// nothing. The remaining fields keep their values.
void ReleaseSurfaceRecord(RenderSurfaceD3D9& record)
{
    if (record.texture)
        record.texture->Release();
    if (record.surface)
        record.surface->Release();
    record.texture = nullptr;
    record.surface = nullptr;
}

namespace
{
// The one Direct3D 9 device of the process (it owns the one Direct3D
// device); its programs apply their values to it.
GfxDeviceD3D9* s_DeviceD3D9 = nullptr;
} // namespace

GfxDeviceD3D9* GetRealGfxDeviceD3D9()
{
    return s_DeviceD3D9;
}

// Has no effect while no GfxDeviceD3D9 exists, so it may be called before construction or after
// destruction.
void SetD3D9DeviceLost(bool lost)
{
    if (GfxDeviceD3D9* device = GetRealGfxDeviceD3D9())
        device->SetDeviceLost(lost);
}

// Construction and state.

GfxDeviceD3D9::GfxDeviceD3D9()
{
    std::memset(m_State.pixelSamplers, 0, sizeof(m_State.pixelSamplers));
    std::memset(m_State.vertexSamplers, 0, sizeof(m_State.vertexSamplers));
    m_VertexConstants.Reset();
    m_PixelConstants.Reset();
    InvalidateState();
    ResetBaseState();
    m_Renderer = kGfxRendererD3D9;
    m_UsesOpenGLConventions = false;
    m_UsesHalfTexelOffset = true;
    m_IsThreadable = true;
    m_MaxQueuedFrames = 1;
    // The placeholder records stand for the window's own buffers, which lets the screen be handled
    // like any other surface.
    m_ScreenColorSurface = RenderSurfaceHandle(GetBackBufferColorSurface());
    m_ScreenDepthSurface = RenderSurfaceHandle(GetBackBufferDepthSurface());
    s_DeviceD3D9 = this;
    BuildQuadIndices();
}

GfxDeviceD3D9::~GfxDeviceD3D9()
{
    // Unregistered first, so that GetRealGfxDeviceD3D9 stops handing out an object that is being
    // torn down. The test leaves the pointer alone if another device has registered since.
    if (s_DeviceD3D9 == this)
        s_DeviceD3D9 = nullptr;
    if (m_DynamicVBO)
        KAVIO_DELETE(m_DynamicVBO, kMemGfxDevice);
    for (CombinerShaderEntry& entry : m_CombinerShaders)
        if (entry.shader)
            entry.shader->Release();
    m_CombinerShaders.clear();
    ReleaseSharedIndexBuffer();
    if (m_DefaultVertexStream)
        m_DefaultVertexStream->Release();
    m_DefaultVertexStream = nullptr;
    if (m_ImmediateDeclaration)
        m_ImmediateDeclaration->Release();
    m_ImmediateDeclaration = nullptr;
    ReleaseFrameQueries();
    for (auto& entry : m_FFShaders)
        if (entry.second.shader)
            entry.second.shader->Release();
    m_FFShaders.clear();
    m_VertexDeclarations.Clear();
    // Comes after the buffers, shaders, declarations and queries above have been released, because
    // they were made by this device. CleanupD3D follows once the device is gone.
    ReleaseD3DDevice();
    CleanupD3D();
}

// Puts the caches at values that ordinary state does not have, so the next setter sees a
// difference and sends its value. While the device is marked lost only the caches are reset and
// the Direct3D calls are left out.
void GfxDeviceD3D9::InvalidateState()
{
    IDirect3DDevice9* device = m_DeviceLost ? nullptr : GetD3DDevice();
    // Fixed-function state.
    m_FFKey = 0;
    m_World.SetIdentity();
    m_WorldView.SetIdentity();
    m_Projection.SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatView).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj).SetIdentity();
    std::memset(m_Material, 0, sizeof(m_Material));
    std::memset(m_Ambient, 0, sizeof(m_Ambient));
    m_LightCount = 0;
    m_Normalization = -1;
    m_ProjectedTextures = 0;
    std::memset(m_AmbientClamped, 0, sizeof(m_AmbientClamped));
    ResetAppliedFixedFunction();
    m_HardwareFixedFunctionDirty = true;
    m_ImmediateVertices.clear();
    m_ImmediateCurrent = ImmediateVertexD3D9();
    // Fog cache.
    m_FogParams.mode = FogMode(-1);
    m_FogParams.color = ColorRGBA(-1, -1, -1, -1);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1;
    // Render-state cache.
    DeviceStateD3D& s = m_State;
    s.alphaValue = -1;
    s.d3dCulling = 0x7FFFFFFF;
    s.slopeScaledDepthBias = s.depthBias = -1000;
    // Depth write and blending are held as integers rather than booleans so that -1 can mean
    // unknown; neither 0 nor 1 then matches, and the state is sent.
    s.depthFunc = s.depthWrite = s.blending = -1;
    s.srcBlend = s.dstBlend = s.srcBlendAlpha = s.dstBlendAlpha = kD3DUnknown;
    s.blendOp = s.blendOpAlpha = kD3DUnknown;
    s.alphaFunc = -1;
    s.culling = -1;
    s.scissor = -1;
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        s.activeProgram[i] = nullptr;
        s.activeParams[i] = nullptr;
    }
    s.activeVertexShader = nullptr;
    s.activePixelShader = nullptr;
    s.combinerShader = 0;
    s.colorWriteMask = kD3DUnknown;
    s.stencilRef = -1;
    // An id of -1 forces the next SetTexture to bind, and a bias of a million differs from any
    // ordinary one, so that is sent too.
    for (auto& b : s.pixelSamplers)
        b = {TextureID(-1), 1e6f};
    for (auto& b : s.vertexSamplers)
        b = {TextureID(-1), 1e6f};
    // Bit 0 is the wish of a bound vertex program, bit 1 that of sphere-map coordinates the
    // hardware cannot generate. PrepareForDraw turns software vertex processing on while either
    // bit is set.
    m_SoftwareVertexProcessingWanted = 0;
    if (device)
    {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        ApplyCullMode();
        if (IsD3DMixedVertexProcessing())
        {
            device->SetSoftwareVertexProcessing(0);
            m_SoftwareVertexProcessingOn = false;
        }
        device->SetRenderState(D3DRS_LOCALVIEWER, 1);
    }
    m_VertexConstants.Invalidate();
    m_PixelConstants.Invalidate();
    // SetBlendState, SetDepthState and SetStencilState return early when handed the current
    // pointer. Clearing it lets the same object through again after an invalidation.
    m_CurrentBlend = nullptr;
    m_CurrentDepth = nullptr;
    m_CurrentStencil = nullptr;
    m_CurrentRaster = nullptr;
}


// Three switches each turn the winding around: the app's flag, the user's flag and the flipped
// projection. An even number cancels out. With none set, culling back faces gives D3DCULL_CCW;
// with one set it gives D3DCULL_CW; with two set it is D3DCULL_CCW again.
uint32_t GfxDeviceD3D9::CullTable(int engineCull) const
{
    if (engineCull == int(CullMode::kCullOff))
        return D3DCULL_NONE;
    const bool same = m_State.appBackfaceMode == m_State.userBackfaceMode;
    const bool front = engineCull == int(CullMode::kCullFront);
    if (same == m_ProjectionFlipped)
        return front ? D3DCULL_CCW : D3DCULL_CW;
    return front ? D3DCULL_CW : D3DCULL_CCW;
}

void GfxDeviceD3D9::ApplyCullMode()
{
    // Negative means no raster state has been set since the last invalidation, so there is no cull
    // mode to translate yet.
    if (m_State.culling < 0)
        return;
    const uint32_t cull = CullTable(m_State.culling);
    if (cull != m_State.d3dCulling)
    {
        SetRS(D3DRS_CULLMODE, cull);
        m_State.d3dCulling = cull;
    }
}

void GfxDeviceD3D9::SetProjectionFlipped(bool flipped)
{
    if (flipped == m_ProjectionFlipped)
        return;
    GfxDevice::SetProjectionFlipped(flipped);
    // The cull mode and the stencil faces both depend on the flip, so they are worked out again
    // after the base class has taken the new value.
    ApplyCullMode();
    ApplyStencilFaces();
    m_TransformDirty |= 4;
    if (IDirect3DDevice9* device = GetD3DDevice())
    {
        // A copy is changed, because the stored kShaderMatProj is also what the shader constants
        // are built from and must keep its own sign.
        Matrix4x4f sent = m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
        float* m = sent.GetPtr();
        for (int i = 8; i < 12; ++i)
            m[i] = -m[i];
        device->SetTransform(D3DTS_PROJECTION, m);
    }
}

// State objects.

const DeviceBlendState* GfxDeviceD3D9::CreateBlendState(const GfxBlendState& state)
{
    // Equal descriptions share one map entry, and the entry is filled in only when new. The
    // pointer returned is to that entry, which is what lets SetBlendState recognise a state by its
    // address. The map owns it; callers do not free it.
    auto [it, inserted] = m_BlendStates.map.try_emplace(state);
    BlendStateObject& object = it->second;
    if (inserted)
    {
        object.sourceState = state;
        const uint32_t m = state.renderTargetWriteMask;
        // The engine's mask has red in bit 3 down to alpha in bit 0, while Direct3D has red in bit
        // 0 up to alpha in bit 3, so the bits are reversed. Mask 14, colour without alpha, becomes
        // 7.
        object.colorWriteMask =
            uint8_t(((m & 8) ? 1 : 0) | ((m & 4) ? 2 : 0) | ((m & 2) ? 4 : 0) | ((m & 1) ? 8 : 0));
        object.alphaFunc = ToD3DCompare(state.alphaTest);
    }
    return &object;
}

const DeviceDepthState* GfxDeviceD3D9::CreateDepthState(const GfxDepthState& state)
{
    auto [it, inserted] = m_DepthStates.map.try_emplace(state);
    if (inserted)
    {
        it->second.sourceState = state;
        it->second.depthFunc = ToD3DCompare(state.depthFunc);
    }
    return &it->second;
}

const DeviceStencilState* GfxDeviceD3D9::CreateStencilState(const GfxStencilState& state)
{
    auto [it, inserted] = m_StencilStates.map.try_emplace(state);
    StencilStateObject& o = it->second;
    if (inserted)
    {
        o.sourceState = state;
        // Index 0 holds the front-face set and index 1 the back-face set. Which one goes to
        // clockwise triangles is left to ApplyStencilFaces, since it changes with the projection
        // flip.
        o.func[0] = ToD3DCompare(state.stencilFuncFront);
        o.failOp[0] = ToD3DStencilOp(state.stencilFailOpFront);
        o.zFailOp[0] = ToD3DStencilOp(state.stencilZFailOpFront);
        o.passOp[0] = ToD3DStencilOp(state.stencilPassOpFront);
        o.func[1] = ToD3DCompare(state.stencilFuncBack);
        o.failOp[1] = ToD3DStencilOp(state.stencilFailOpBack);
        o.zFailOp[1] = ToD3DStencilOp(state.stencilZFailOpBack);
        o.passOp[1] = ToD3DStencilOp(state.stencilPassOpBack);
    }
    return &o;
}

const DeviceRasterState* GfxDeviceD3D9::CreateRasterState(const GfxRasterState& state)
{
    auto [it, inserted] = m_RasterStates.map.try_emplace(state);
    if (inserted)
        it->second.sourceState = state;
    return &it->second;
}

bool GfxDeviceD3D9::HasColorStorage() const
{
    // Only an off-screen surface with the 0x40 flag counts as having no storage. No bound surface,
    // or the back buffer, counts as having it.
    const RenderSurfaceD3D9* color = m_BoundColor[0];
    return !(color && !color->backBuffer && (color->flags & 0x40u));
}

void GfxDeviceD3D9::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (state == m_CurrentBlend && alphaRef == m_State.alphaValue)
        return;
    // A null state is remembered but sends nothing; the device keeps what it had, and the next
    // non-null state gets past the early return.
    m_CurrentBlend = static_cast<const BlendStateObject*>(state);
    if (!state)
        return;
    const BlendStateObject& object = *m_CurrentBlend;
    const GfxBlendState& desc = object.sourceState;
    const GraphicsCaps& caps = GetGraphicsCaps();
    DeviceStateD3D& s = m_State;

    // A colour target without storage gets mask 0 whatever the state asks for, so the draw writes
    // no colour.
    const uint32_t mask = HasColorStorage() ? object.colorWriteMask : 0;
    if (mask != s.colorWriteMask)
    {
        SetRS(D3DRS_COLORWRITEENABLE, mask);
        s.colorWriteMask = mask;
    }

    const uint32_t src = ToD3DBlend(desc.srcBlend), dst = ToD3DBlend(desc.dstBlend);
    const uint32_t srcA = ToD3DBlend(desc.srcBlendAlpha), dstA = ToD3DBlend(desc.dstBlendAlpha);
    const uint32_t op = ToD3DBlendOp(desc.blendOp), opA = ToD3DBlendOp(desc.blendOpAlpha);
    auto supported = [&caps](uint32_t blendOp) {
        if (blendOp == D3DBLENDOP_SUBTRACT || blendOp == D3DBLENDOP_REVSUBTRACT)
            return caps.hasBlendSub;
        if (blendOp == D3DBLENDOP_MIN || blendOp == D3DBLENDOP_MAX)
            return caps.hasBlendMinMax;
        return true;
    };
    // One times the source plus zero times the destination is the source itself, so blending can
    // be switched off. The cached factors are left as they are: the device still holds them when
    // blending comes back on.
    const bool off = src == D3DBLEND_ONE && dst == D3DBLEND_ZERO && srcA == src && dstA == dst;
    if (off)
    {
        if (s.blending != 0)
        {
            SetRS(D3DRS_ALPHABLENDENABLE, 0);
            s.blending = 0;
        }
    }
    else
    {
        if (src != s.srcBlend || dst != s.dstBlend)
        {
            SetRS(D3DRS_SRCBLEND, src);
            SetRS(D3DRS_DESTBLEND, dst);
            s.srcBlend = src;
            s.dstBlend = dst;
        }
        // An operation the hardware lacks is neither sent nor cached, so the one set before stays
        // in force and the cache stays true to the device.
        if (op != s.blendOp && supported(op))
        {
            SetRS(D3DRS_BLENDOP, op);
            s.blendOp = op;
        }
        if (caps.hasSeparateAlphaBlend && (srcA != s.srcBlendAlpha || dstA != s.dstBlendAlpha || opA != s.blendOpAlpha))
        {
            SetRS(D3DRS_SEPARATEALPHABLENDENABLE, (srcA != src || dstA != dst || opA != op) ? 1 : 0);
            SetRS(D3DRS_SRCBLENDALPHA, srcA);
            SetRS(D3DRS_DESTBLENDALPHA, dstA);
            s.srcBlendAlpha = srcA;
            s.dstBlendAlpha = dstA;
            if (supported(opA))
            {
                SetRS(D3DRS_BLENDOPALPHA, opA);
                s.blendOpAlpha = opA;
            }
        }
        if (s.blending != 1)
        {
            SetRS(D3DRS_ALPHABLENDENABLE, 1);
            s.blending = 1;
        }
    }

    // The cache holds the engine's function, not the Direct3D one, so that kFuncDisabled can be
    // told from a function that lets everything pass. The reference is cut to a whole number: 0.5
    // gives 127.
    if (desc.alphaTest != s.alphaFunc || alphaRef != s.alphaValue)
    {
        if (desc.alphaTest == kFuncDisabled)
            SetRS(D3DRS_ALPHATESTENABLE, 0);
        else
        {
            SetRS(D3DRS_ALPHATESTENABLE, 1);
            SetRS(D3DRS_ALPHAFUNC, object.alphaFunc);
            SetRS(D3DRS_ALPHAREF, uint32_t(int(alphaRef * 255.0f)));
        }
        s.alphaFunc = desc.alphaTest;
        s.alphaValue = alphaRef;
    }
}

void GfxDeviceD3D9::SetRasterState(const DeviceRasterState* state)
{
    // There is no early return on an equal pointer here; ApplyCullMode and the bias comparison
    // below drop what has not changed.
    m_CurrentRaster = static_cast<const RasterStateObject*>(state);
    if (!state)
        return;
    const GfxRasterState& desc = state->sourceState;
    m_State.culling = int(desc.cullMode);
    ApplyCullMode();
    const float bias = float(desc.depthBias);
    if (desc.slopeScaledDepthBias == m_State.slopeScaledDepthBias && bias == m_State.depthBias)
        return;
    m_State.slopeScaledDepthBias = desc.slopeScaledDepthBias;
    m_State.depthBias = bias;
    const uint32_t rasterCaps = GetGraphicsCaps().d3d9.d3dcaps.RasterCaps;
    // Direct3D 9 adds this bias to the depth as a float, so the engine's units are scaled down
    // first: a bias of -1 is sent as the bits of -1.44e-6. Hardware without the capability is not
    // sent the state, though the cache still records it.
    if (rasterCaps & D3DPRASTERCAPS_DEPTHBIAS)
        SetRS(D3DRS_DEPTHBIAS, FloatAsBits(bias * 1.44e-6f));
    if (rasterCaps & D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS)
        SetRS(D3DRS_SLOPESCALEDEPTHBIAS, FloatAsBits(desc.slopeScaledDepthBias));
}

void GfxDeviceD3D9::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrentDepth)
        return;
    m_CurrentDepth = static_cast<const DepthStateObject*>(state);
    if (!state)
        return;
    const GfxDepthState& desc = state->sourceState;
    // Compared by the engine's value but sent as the translated one kept in the state object. Two
    // different states with the same function therefore cost no call.
    if (desc.depthFunc != m_State.depthFunc)
    {
        SetRS(D3DRS_ZFUNC, m_CurrentDepth->depthFunc);
        m_State.depthFunc = desc.depthFunc;
    }
    if (int(desc.depthWrite) != m_State.depthWrite)
    {
        SetRS(D3DRS_ZWRITEENABLE, desc.depthWrite);
        m_State.depthWrite = int(desc.depthWrite);
    }
}

void GfxDeviceD3D9::ApplyStencilFaces()
{
    // The clockwise face takes the front set unless the projection is
    // flipped, which turns the winding around.
    const int cw = m_ProjectionFlipped ? 1 : 0, ccw = 1 - cw;
    const DeviceStateD3D& s = m_State;
    // The per-face values are filled in by SetStencilState. With no current state they may be left
    // over or not set yet, so a projection flip must not send them.
    if (!m_CurrentStencil)
        return;
    SetRS(D3DRS_STENCILFUNC, s.stencilFunc[cw]);
    SetRS(D3DRS_STENCILFAIL, s.stencilFailOp[cw]);
    SetRS(D3DRS_STENCILZFAIL, s.depthFailOp[cw]);
    SetRS(D3DRS_STENCILPASS, s.depthPassOp[cw]);
    SetRS(D3DRS_CCW_STENCILFUNC, s.stencilFunc[ccw]);
    SetRS(D3DRS_CCW_STENCILFAIL, s.stencilFailOp[ccw]);
    SetRS(D3DRS_CCW_STENCILZFAIL, s.depthFailOp[ccw]);
    SetRS(D3DRS_CCW_STENCILPASS, s.depthPassOp[ccw]);
}

void GfxDeviceD3D9::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_CurrentStencil && stencilRef == m_State.stencilRef)
        return;
    m_CurrentStencil = static_cast<const StencilStateObject*>(state);
    if (!state)
        return;
    const StencilStateObject& o = *m_CurrentStencil;
    const GfxStencilState& desc = o.sourceState;
    SetRS(D3DRS_STENCILENABLE, desc.stencilEnable);
    // Two-sided mode is on for every state, because the clockwise and counter-clockwise sets are
    // both sent and would otherwise not both be used.
    SetRS(D3DRS_TWOSIDEDSTENCILMODE, 1);
    SetRS(D3DRS_STENCILMASK, desc.readMask);
    SetRS(D3DRS_STENCILWRITEMASK, desc.writeMask);
    SetRS(D3DRS_STENCILREF, uint32_t(stencilRef));
    // Both faces are copied before ApplyStencilFaces, which reads m_State. Keeping them there also
    // lets SetProjectionFlipped swap the faces later without a new stencil state.
    for (int face = 0; face < 2; ++face)
    {
        m_State.stencilFunc[face] = o.func[face];
        m_State.stencilFailOp[face] = o.failOp[face];
        m_State.depthFailOp[face] = o.zFailOp[face];
        m_State.depthPassOp[face] = o.passOp[face];
    }
    ApplyStencilFaces();
    m_State.stencilRef = stencilRef;
}

void GfxDeviceD3D9::SetSRGBWrite(bool enable)
{
    SetRS(D3DRS_SRGBWRITEENABLE, enable ? 1 : 0);
}

bool GfxDeviceD3D9::GetSRGBWrite()
{
    // Asks the device itself, as SetSRGBWrite keeps no cached copy. Without a device the answer is
    // false.
    uint32_t value = 0;
    if (IDirect3DDevice9* device = GetD3DDevice())
        device->GetRenderState(D3DRS_SRGBWRITEENABLE, &value);
    return value == 1;
}

void GfxDeviceD3D9::SetRevertBackfacing(bool enable)
{
    if (enable == m_State.userBackfaceMode)
        return;
    // This is the user's flag in the CullTable count, separate from the app's flag set through
    // SetNormalizationAndFlip; setting both cancels out.
    m_State.userBackfaceMode = enable;
    ApplyCullMode();
}

void GfxDeviceD3D9::SetWireframe(bool wire)
{
    SetRS(D3DRS_FILLMODE, wire ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    m_State.wireframe = wire;
}

// Transforms.

void GfxDeviceD3D9::SetWorldMatrix(const float matrix[16])
{
    m_World = Matrix4x4f(matrix);
    // Bit 0 marks the world matrix, bit 1 the view and bit 2 the projection. Either of the first
    // two makes PrepareForDraw rebuild m_WorldView.
    m_TransformDirty |= 1;
}

void GfxDeviceD3D9::SetViewMatrix(const float matrix[16])
{
    const Matrix4x4f view(matrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, view);
    // The combined matrix uses the projection in force at this moment, and SetProjectionMatrix
    // does not refresh it, so the projection has to be set before the view.
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_BuiltinParamValues.GetMatrixParam(kShaderMatProj) * view);
    // Setting the view discards the world matrix, so a caller sets the view first and the world
    // matrix after it. Both dirty bits are raised for that reason.
    m_World.SetIdentity();
    m_TransformDirty |= 3;
}

void GfxDeviceD3D9::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    // Three forms exist: the engine's matrix as given, the device form used for shader constants,
    // and a copy with a changed sign for the fixed-function pipeline.
    m_Projection = matrix;
    const Matrix4x4f api = ToDeviceProjectionMatrix(matrix, false, m_ProjectionFlipped);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, api);
    if (IDirect3DDevice9* device = GetD3DDevice())
    {
        Matrix4x4f sent = api;
        float* m = sent.GetPtr();
        // Elements 8 to 11 are the third column of a column-major matrix. Negating them has the
        // same effect as negating the view-space z that enters the projection.
        for (int i = 8; i < 12; ++i)
            m[i] = -m[i];
        device->SetTransform(D3DTS_PROJECTION, m);
    }
    m_TransformDirty |= 4;
}

void GfxDeviceD3D9::GetModelViewMatrix(float outMatrix[16]) const
{
    // Multiplied afresh, because m_WorldView is only brought up to date in PrepareForDraw and may
    // still belong to the previous draw.
    const Matrix4x4f worldView = m_BuiltinParamValues.GetMatrixParam(kShaderMatView) * m_World;
    std::memcpy(outMatrix, worldView.GetPtr(), 16 * sizeof(float));
}

const float* GfxDeviceD3D9::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView).GetPtr();
}

const float* GfxDeviceD3D9::GetApiProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj).GetPtr();
}

void GfxDeviceD3D9::SetNormalizationAndFlip(int normalization, bool flip)
{
    m_Normalization = normalization;
    // Only the value 2 sets the normalise bit of the fixed-function key. The number itself is kept
    // for WriteBuiltinMatrices.
    if (normalization == 2)
        m_FFKey |= FixedFunctionKeyBits::kNormalize;
    else
        m_FFKey &= ~FixedFunctionKeyBits::kNormalize;
    if (flip != m_State.appBackfaceMode)
    {
        m_State.appBackfaceMode = flip;
        ApplyCullMode();
    }
}

void GfxDeviceD3D9::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    using namespace FixedFunctionKeyBits;
    // The old lighting, specular and colour-material fields are cleared together before the new
    // ones go in, since or-ing alone could not turn anything off. Colour material takes three
    // bits, hence the mask of 7.
    m_FFKey &= ~(kLighting | kSpecular | (7ull << kColorMaterialShift));
    if (on)
        m_FFKey |= kLighting;
    if (separateSpecular)
        m_FFKey |= kSpecular;
    m_FFKey |= uint64_t(colorMaterial & 7) << kColorMaterialShift;
}

void GfxDeviceD3D9::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float emissive[4], float shininess)
{
    // Direct3D order: diffuse, ambient, specular, emissive, power.
    std::memcpy(m_Material + 0, diffuse, 16);
    std::memcpy(m_Material + 4, ambient, 16);
    std::memcpy(m_Material + 8, specular, 16);
    std::memcpy(m_Material + 12, emissive, 16);
    // Shininess arrives as 0..1 and Direct3D wants an exponent, so 0.5 becomes 64. Values outside
    // the range are clamped first.
    m_Material[16] = (shininess < 0 ? 0 : (shininess > 1 ? 1 : shininess)) * 128.0f;
}

void GfxDeviceD3D9::SetColor(const float color[4])
{
    // With a pixel shader bound, register 4 may hold one of that program's constants, which this
    // write would replace.
    if (m_State.activePixelShader)
        return;
    SetRS(D3DRS_TEXTUREFACTOR, ToD3DColor(color));
    m_PixelConstants.SetConstants(4, color, 1);
}

void GfxDeviceD3D9::SetViewport(int x, int y, int width, int height)
{
    // The rectangle is stored even without a device, and GetViewport answers from this copy. The
    // depth range is fixed at 0 to 1.
    int* v = m_State.viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    if (IDirect3DDevice9* device = GetD3DDevice())
    {
        D3DVIEWPORT9 viewport = {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height), 0.0f, 1.0f};
        device->SetViewport(&viewport);
    }
}

void GfxDeviceD3D9::GetViewport(int outRect[4]) const
{
    std::memcpy(outRect, m_State.viewport, sizeof(m_State.viewport));
}

void GfxDeviceD3D9::SetScissorRect(int x, int y, int width, int height)
{
    const bool hasScissor = (GetGraphicsCaps().d3d9.d3dcaps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST) != 0;
    if (m_State.scissor != 1)
    {
        if (hasScissor)
            SetRS(D3DRS_SCISSORTESTENABLE, 1);
        m_State.scissor = 1;
    }
    int* r = m_State.scissorRect;
    r[0] = x;
    r[1] = y;
    r[2] = width;
    r[3] = height;
    if (IDirect3DDevice9* device = GetD3DDevice())
    {
        // Direct3D takes edges rather than a size: x 10 with width 100 gives left 10 and right
        // 110.
        D3DRECT9 rect = {x, y, x + width, y + height};
        device->SetScissorRect(&rect);
    }
}

void GfxDeviceD3D9::DisableScissor()
{
    // After an invalidation the cached value is -1, so the first call gets through and switches
    // the test off explicitly.
    if (m_State.scissor != 0)
    {
        if (GetGraphicsCaps().d3d9.d3dcaps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST)
            SetRS(D3DRS_SCISSORTESTENABLE, 0);
        m_State.scissor = 0;
    }
}

void GfxDeviceD3D9::GetScissorRect(int outRect[4]) const
{
    std::memcpy(outRect, m_State.scissorRect, sizeof(m_State.scissorRect));
}

// Textures.

void GfxDeviceD3D9::SetTexture(int shaderType, int unit, int, TextureID texture, int, float mipBias)
{
    using namespace FixedFunctionKeyBits;
    // The key holds the number of texture units in use, and this call only raises it: binding unit
    // 2 while the count is 1 makes it 3. InvalidateState brings it back to 0.
    if (unit < 8 && unit >= int((m_FFKey >> kUnitCountShift) & 15))
        m_FFKey = (m_FFKey & ~(15ull << kUnitCountShift)) | (uint64_t(unit + 1) << kUnitCountShift);
    DeviceStateD3D::SamplerBinding* binding;
    uint32_t sampler;
    // Sixteen pixel samplers and four vertex samplers are tracked. The vertex ones have their own
    // numbers in Direct3D, starting at D3DVERTEXTEXTURESAMPLER0. Any other stage or unit is
    // ignored.
    if (shaderType == kShaderFragment && unit >= 0 && unit < 16)
    {
        binding = &m_State.pixelSamplers[unit];
        sampler = uint32_t(unit);
    }
    else if (shaderType == kShaderVertex && unit >= 0 && unit < 4)
    {
        binding = &m_State.vertexSamplers[unit];
        sampler = D3DVERTEXTEXTURESAMPLER0 + uint32_t(unit);
    }
    else
        return;
    IDirect3DDevice9* device = GetD3DDevice();
    if (texture != binding->texture)
    {
        // The id is recorded only if the bind succeeded, so a failed one is tried again on the
        // next call instead of being taken as done.
        if (BindTextureRecord(shaderType, unit, texture))
            binding->texture = texture;
    }
    // An infinite or NaN bias is ignored and the sampler keeps its previous one. The texture has
    // already been bound by then.
    if (!std::isfinite(mipBias))
        return;
    if (FloatAsBits(mipBias) == FloatAsBits(binding->bias))
        return;
    // Only pixel samplers get a bias, and only where the hardware supports it. In the other cases
    // the cached value stays unchanged, as nothing was sent.
    if (shaderType == kShaderFragment && GetGraphicsCaps().hasMipLevelBias)
    {
        if (device)
            device->SetSamplerState(sampler, D3DSAMP_MIPMAPLODBIAS, FloatAsBits(mipBias));
        binding->bias = mipBias;
    }
}

// Makes the next SetTexture with this id bind again. Without it, an unchanged id would be taken as
// already bound even though what it refers to is no longer the same.
void GfxDeviceD3D9::ForgetSamplerBindings(TextureID texture)
{
    for (auto& b : m_State.pixelSamplers)
        if (b.texture == texture)
            b = {TextureID(-1), 1e6f};
    for (auto& b : m_State.vertexSamplers)
        if (b.texture == texture)
            b = {TextureID(-1), 1e6f};
}

void GfxDeviceD3D9::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    using namespace FixedFunctionKeyBits;
    if (unit < 0 || unit >= 8)
        return;
    m_SoftwareVertexProcessingWanted &= ~2u;
    Matrix4x4f& m = m_TextureMatrices[unit];
    m = Matrix4x4f(matrix);
    // The matrix is column-major, so elements 3, 7, 11 and 15 form its last row. Anything other
    // than 0, 0, 0, 1 there yields a varying divisor and makes the transform projected.
    float* e = m.GetPtr();
    int mode;
    bool projected = false;
    if (identity)
        mode = 0;
    else if (dimension == 3 || dimension == 4)
        mode = 2;
    else if (e[3] != 0 || e[7] != 0 || e[11] != 0 || e[15] != 1)
    {
        mode = 3;
        projected = true;
    }
    else if (texGen == 0 || texGen == 1)
    {
        // Two-component coordinates enter the fixed-function transform as (u, v, 1, 0), so the
        // translation has to sit in the third column to take effect. An offset of 0.25 in element
        // 12 is copied to element 8.
        for (int i = 0; i < 4; ++i)
            e[8 + i] = e[12 + i];
        mode = 1;
    }
    else
        mode = 2;
    if (projected)
        m_ProjectedTextures |= 1u << unit;
    else
        m_ProjectedTextures &= ~(1u << unit);
    // Each unit has two bits for its matrix mode and three for its coordinate source, so a unit's
    // fields are cleared and replaced without touching its neighbours.
    m_FFKey = (m_FFKey & ~(3ull << (kTexMatrixShift + 2 * unit))) | (uint64_t(mode) << (kTexMatrixShift + 2 * unit));
    // Source 1 is kept free for the second UV set, which UpdateFixedFunctionKeyFromChannels may
    // choose. Generated coordinates therefore move up by one: texGen 1 is stored as 2.
    const uint64_t source = texGen == 0 ? 0 : uint64_t(texGen + 1);
    m_FFKey = (m_FFKey & ~(7ull << (kTexSourceShift + 3 * unit))) | ((source & 7) << (kTexSourceShift + 3 * unit));
    if (texGen == 1 && !m_State.activeVertexShader && IsD3DMixedVertexProcessing() &&
        !(GetGraphicsCaps().d3d9.d3dcaps.VertexProcessingCaps & D3DVTXPCAPS_TEXGEN_SPHEREMAP))
        m_SoftwareVertexProcessingWanted |= 2u;
}

// Programs and lights.

bool GfxDeviceD3D9::HasShaderBound(int shaderType) const
{
    if (shaderType == kShaderVertex)
        return m_State.activeVertexShader != nullptr;
    if (shaderType == kShaderFragment)
        return m_State.activePixelShader != nullptr;
    return false;
}

void GfxDeviceD3D9::ForgetGpuProgram(GpuProgram* program)
{
    if (!program)
        return;
    // The device may still hold one of the program's shaders: forget it so
    // that the next binding is sent whatever it is.
    if (program->GetKind() == kGpuProgramVertex)
    {
        auto* vertex = static_cast<D3D9VertexProgram*>(program);
        if (m_State.activeVertexShader && vertex->HoldsShader(m_State.activeVertexShader))
            m_State.activeVertexShader = kForgottenVertexShader();
    }
    else if (program->GetKind() == kGpuProgramFragment)
    {
        auto* pixel = static_cast<D3D9PixelProgram*>(program);
        if (m_State.activePixelShader && pixel->HoldsShader(m_State.activePixelShader))
            m_State.activePixelShader = kForgottenPixelShader();
    }
    // The slots are cleared before the program is deleted, so none of them is left pointing at
    // freed memory. The caller's pointer must not be used afterwards either.
    for (int i = 0; i < kShaderTypeCount; ++i)
        if (m_State.activeProgram[i] == program)
        {
            m_State.activeProgram[i] = nullptr;
            m_State.activeParams[i] = nullptr;
        }
    DeleteGpuProgram(program);
}

// Binds both stages and then applies their parameters. The vertex stage has to come first:
// choosing its fog variant can fail and switch m_FogParams.mode to disabled, and the pixel stage
// picks its own variant from that mode.
void GfxDeviceD3D9::SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                             const GpuProgramParameters* parameters[kShaderTypeCount],
                                             const uint8_t* buffers[kShaderTypeCount])
{
    IDirect3DDevice9* device = GetD3DDevice();
    // Vertex stage. Only our own programs reach this device: the program
    // factory makes them from "vs_" text.
    GpuProgram* vertexProgram = programs[kShaderVertex];
    if (vertexProgram && vertexProgram->GetKind() == kGpuProgramVertex && !vertexProgram->IsFailed())
    {
        bool fogFailed = false;
        IDirect3DVertexShader9* shader = static_cast<D3D9VertexProgram*>(vertexProgram)
                                             ->GetVertexShaderForFog(int(m_FogParams.mode), fogFailed);
        if (fogFailed)
            m_FogParams.mode = FogMode::kFogDisabled;
        if (shader != m_State.activeVertexShader)
        {
            const bool fixedFunctionBefore = m_State.activeVertexShader == nullptr;
            if (device)
                device->SetVertexShader(shader);
            // Coming from fixed function, the texture stages may still carry generated coordinates
            // and transform flags. They go back to stage n reading coordinate set n with no
            // transform, which is what a vertex shader's outputs expect.
            if (fixedFunctionBefore && device)
                for (uint32_t stage = 0; stage < 8; ++stage)
                {
                    device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
                    device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
                }
            // The stage states were just changed outside the fixed-function code, so its record of
            // what it applied no longer holds.
            if (fixedFunctionBefore)
                ResetAppliedFixedFunction();
            m_State.activeVertexShader = shader;
        }
        if (IsD3DMixedVertexProcessing())
            m_SoftwareVertexProcessingWanted |= 1u;
        SetBuiltinParamIndices(kShaderVertex, parameters[kShaderVertex]
                                                  ? &parameters[kShaderVertex]->GetBuiltinParams()
                                                  : nullptr);
    }
    else
    {
        if (m_State.activeVertexShader && device)
            device->SetVertexShader(nullptr);
        // Null here means fixed function: HasShaderBound reports it, and the fixed-function key
        // follows the vertex channels again.
        m_State.activeVertexShader = nullptr;
        m_SoftwareVertexProcessingWanted &= ~1u;
        SetBuiltinParamIndices(kShaderVertex, nullptr);
    }
    // Pixel stage.
    GpuProgram* pixelProgram = programs[kShaderFragment];
    if (pixelProgram && pixelProgram->GetKind() == kGpuProgramFragment && !pixelProgram->IsFailed())
    {
        IDirect3DPixelShader9* shader = static_cast<D3D9PixelProgram*>(pixelProgram)
                                            ->GetPixelShaderForFog(int(m_FogParams.mode), parameters[kShaderFragment]);
        if (shader != m_State.activePixelShader)
        {
            if (device)
                device->SetPixelShader(shader);
            m_State.activePixelShader = shader;
            // A program's shader has replaced whatever combiner shader was on the device, so the
            // combiner must count as unbound.
            m_State.combinerShader = 0;
        }
        SetBuiltinParamIndices(kShaderFragment, parameters[kShaderFragment]
                                                    ? &parameters[kShaderFragment]->GetBuiltinParams()
                                                    : nullptr);
    }
    else
    {
        if (m_State.activePixelShader && device)
            device->SetPixelShader(nullptr);
        m_State.activePixelShader = nullptr;
        m_State.combinerShader = 0;
        SetBuiltinParamIndices(kShaderFragment, nullptr);
    }
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        // A failed program is still recorded as the active one, but its parameters are not
        // applied; its stage was bound above as if there were none.
        m_State.activeProgram[i] = programs[i];
        m_State.activeParams[i] = parameters[i];
        if (programs[i] && parameters[i] && !programs[i]->IsFailed())
            programs[i]->ApplyGpuProgram(*parameters[i], buffers ? buffers[i] : nullptr);
    }
}

void GfxDeviceD3D9::DisableLights(int firstLight)
{
    if (firstLight < 0)
        firstLight = 0;
    if (firstLight > 8)
        firstLight = 8;
    // The clamped index becomes the light count. Lights from there on get a black colour in the
    // built-in parameters, so shaders that loop over all of them add nothing: with 8 lights, an
    // index of 2 blackens 2 to 7.
    m_LightCount = firstLight;
    const int maxLights = GetGraphicsCaps().maxLights < 8 ? GetGraphicsCaps().maxLights : 8;
    for (int i = firstLight; i < maxLights; ++i)
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
}

void GfxDeviceD3D9::SetLight(int index, const GfxVertexLight& light)
{
    if (index < 0 || index >= 8)
        return;
    // Lights are stored in view space using the view matrix in force now, so the view has to be
    // set before the lights.
    const Matrix4x4f& view = m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
    GfxVertexLight& stored = m_Lights[index];
    stored = light;
    if (light.type == kLightDirectional)
    {
        // A directional light brings its direction in the position field. It is rotated into view
        // space and kept in spotDirection, and the stored position becomes zero.
        stored.position = Vector4f(0, 0, 0, 0);
        const Vector3f d = view.MultiplyVector3(Vector3f(light.position.x, light.position.y, light.position.z));
        stored.spotDirection = Vector4f(d.x, d.y, d.z, 0);
    }
    else
    {
        const Vector3f p = view.MultiplyPoint3(Vector3f(light.position.x, light.position.y, light.position.z));
        stored.position = Vector4f(p.x, p.y, p.z, 1);
        const Vector3f d =
            view.MultiplyVector3(Vector3f(light.spotDirection.x, light.spotDirection.y, light.spotDirection.z));
        stored.spotDirection = Vector4f(d.x, d.y, d.z, 0);
    }
    // The count only grows here; DisableLights is what lowers it. Setting light 3 alone makes the
    // count 4.
    if (index >= m_LightCount)
        m_LightCount = index + 1;
    // Gets the light as the caller passed it, not the stored copy that has already been moved into
    // view space.
    SetVertexLightParams(index, light);
}

void GfxDeviceD3D9::SetAmbient(const float ambient[4])
{
    if (std::memcmp(ambient, m_Ambient, sizeof(m_Ambient)) == 0)
        return;
    std::memcpy(m_Ambient, ambient, sizeof(m_Ambient));
    // The clamped copy is kept beside the raw colour; the built-in parameter receives the raw one,
    // so values above 1 still reach shaders.
    for (int i = 0; i < 4; ++i)
        m_AmbientClamped[i] = ambient[i] < 0 ? 0 : (ambient[i] > 1 ? 1 : ambient[i]);
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient,
                                        Vector4f(ambient[0], ambient[1], ambient[2], ambient[3]));
}

void GfxDeviceD3D9::EnableFog(const GfxFogParams& fog)
{
    GfxFogParams& cache = m_FogParams;
    // The enable switch is sent only along with a changed mode. This works because DisableFog sets
    // the cached mode to kFogDisabled, so a real mode differs from it afterwards.
    if (fog.mode != cache.mode)
    {
        SetRS(D3DRS_FOGTABLEMODE, ToD3DFogMode(fog.mode));
        SetRS(D3DRS_FOGENABLE, 1);
        cache.mode = fog.mode;
    }
    if (fog.start != cache.start)
    {
        SetRS(D3DRS_FOGSTART, FloatAsBits(fog.start));
        cache.start = fog.start;
    }
    if (fog.end != cache.end)
    {
        SetRS(D3DRS_FOGEND, FloatAsBits(fog.end));
        cache.end = fog.end;
    }
    if (fog.density != cache.density)
    {
        SetRS(D3DRS_FOGDENSITY, FloatAsBits(fog.density));
        cache.density = fog.density;
    }
    if (fog.color.r != cache.color.r || fog.color.g != cache.color.g || fog.color.b != cache.color.b ||
        fog.color.a != cache.color.a)
    {
        const float c[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
        SetRS(D3DRS_FOGCOLOR, ToD3DColor(c));
        cache.color = fog.color;
    }
}

void GfxDeviceD3D9::DisableFog()
{
    if (m_FogParams.mode != FogMode::kFogDisabled)
    {
        SetRS(D3DRS_FOGENABLE, 0);
        // Start, end, density and colour stay cached, since the device keeps them while fog is
        // off. Turning the same fog on again costs only the mode and the switch.
        m_FogParams.mode = FogMode::kFogDisabled;
    }
}

// Buffers: the Direct3D vertex buffers come with their own code.

VBO* GfxDeviceD3D9::CreateVBO()
{
    VBOD3D9* vbo = KAVIO_NEW(VBOD3D9, kMemGfxDevice);
    // A buffer is linked into the device's list for as long as it lives. It must go back through
    // DeleteVBO, which unlinks it before freeing the memory.
    LinkVBO(vbo);
    return vbo;
}

void GfxDeviceD3D9::DeleteVBO(VBO* vbo)
{
    if (!vbo)
        return;
    UnlinkVBO(vbo);
    KAVIO_DELETE(vbo, kMemGfxDevice);
}

DynamicVBO& GfxDeviceD3D9::GetDynamicVBO()
{
    // Made on first use and kept for the device's lifetime; the destructor deletes it.
    if (!m_DynamicVBO)
        m_DynamicVBO = KAVIO_NEW(DynamicVBOD3D9, kMemGfxDevice);
    return *m_DynamicVBO;
}

IDirect3DVertexBuffer9* GfxDeviceD3D9::GetDefaultVertexStream()
{
    IDirect3DDevice9* device = GetD3DDevice();
    // Returns the existing buffer, or null without a device. A failed creation leaves the member
    // null, so the next call tries again. The caller borrows the pointer.
    if (m_DefaultVertexStream || !device)
        return m_DefaultVertexStream;
    const uint32_t size = 256 * 1024;
    if (D3DFailed(device->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &m_DefaultVertexStream,
                                             nullptr)) ||
        !m_DefaultVertexStream)
    {
        m_DefaultVertexStream = nullptr;
        return nullptr;
    }
    void* data = nullptr;
    if (!D3DFailed(m_DefaultVertexStream->Lock(0, 0, &data, 0)))
    {
        // With every byte at 0xFF, a packed colour read from this buffer is opaque white.
        std::memset(data, 0xFF, size);
        m_DefaultVertexStream->Unlock();
    }
    return m_DefaultVertexStream;
}

void GfxDeviceD3D9::UpdateFixedFunctionKeyFromChannels(const VertexChannelBindings& channels)
{
    using namespace FixedFunctionKeyBits;
    // Vertex shaders read their channels directly, so the coordinate routing in the key matters
    // only for fixed function.
    if (HasShaderBound(kShaderVertex))
        return;
    const int units = std::min(GetGraphicsCaps().maxTexUnits, 8);
    for (int u = 0; u < units; ++u)
    {
        const int shift = kTexSourceShift + 3 * u;
        const uint64_t source = (m_FFKey >> shift) & 7;
        // Sources 0 and 1 are the two UV sets; anything higher is generated and must not be
        // replaced by a vertex channel. If unit 1 is bound to the first UV channel, its source
        // becomes 0.
        if (source > 1)
            continue;
        const int channel = channels.GetChannel(kVertexCompTexCoord0 + u);
        uint64_t routed = source;
        if (channel == kShaderChannelTexCoord0)
            routed = 0;
        else if (channel == kShaderChannelTexCoord1)
            routed = 1;
        m_FFKey = (m_FFKey & ~(7ull << shift)) | (routed << shift);
    }
    SetVertexColorsPresent((channels.GetSourceMap() & kShaderChannelsColor) != 0);
}

// Per draw.

void GfxDeviceD3D9::PrepareForDraw(bool immediateMode)
{
    // Buffer and immediate draws apply the fixed-function state in two
    // different ways; each starts from a known state after a switch.
    if (immediateMode != m_LastDrawImmediate)
    {
        ResetAppliedFixedFunction();
        m_LastDrawImmediate = immediateMode;
    }
    // Only the world and view bits matter for this product. It has to be ready before the
    // fixed-function state and the built-in matrices below, which depend on it.
    if (m_TransformDirty & 3)
    {
        m_WorldView = m_BuiltinParamValues.GetMatrixParam(kShaderMatView) * m_World;
        m_TransformDirty &= ~3u;
    }
    if (immediateMode)
        ApplyHardwareFixedFunction();
    else
        ApplyShaderFixedFunction();
    WriteBuiltinMatrices();
    IDirect3DDevice9* device = GetD3DDevice();
    if (device && IsD3DMixedVertexProcessing())
    {
        // The mode is switched only when the wish and the current state differ, so a run of draws
        // with the same needs makes no extra calls.
        if (m_SoftwareVertexProcessingWanted && !m_SoftwareVertexProcessingOn)
        {
            device->SetSoftwareVertexProcessing(1);
            m_SoftwareVertexProcessingOn = true;
        }
        else if (!m_SoftwareVertexProcessingWanted && m_SoftwareVertexProcessingOn)
        {
            device->SetSoftwareVertexProcessing(0);
            m_SoftwareVertexProcessingOn = false;
        }
    }
    ApplyPendingProperties();
    // The flush comes last, so that constants written by the steps above reach the device in time
    // for this draw.
    m_VertexConstants.FlushVertex(device);
    m_PixelConstants.FlushPixel(device);
}

void GfxDeviceD3D9::WriteBuiltinMatrices()
{
    const BuiltinShaderParamIndices& vs = *m_BuiltinParamIndices[kShaderVertex];
    const BuiltinShaderParamIndices& ps = *m_BuiltinParamIndices[kShaderFragment];
    // Matrices that neither program reads are skipped, which saves the products and inversions
    // below.
    auto uses = [&](int p) { return vs.mat[p].IsUsed() || ps.mat[p].IsUsed(); };
    // Registers hold rows: the column-major matrix transposed, unless the
    // parameter asks for the transpose itself.
    auto write = [&](int p, const Matrix4x4f& m, bool transpose, bool vertexOnly) {
        Matrix4x4f rows = m;
        if (transpose)
            rows.Transpose();
        if (vs.mat[p].IsUsed())
            m_VertexConstants.SetConstants(vs.mat[p].gpuIndex, rows.GetPtr(), 4);
        if (!vertexOnly && ps.mat[p].IsUsed())
            m_PixelConstants.SetConstants(ps.mat[p].gpuIndex, rows.GetPtr(), 4);
    };
    if (uses(kShaderMatMVP))
        write(kShaderMatMVP, m_BuiltinParamValues.GetMatrixParam(kShaderMatProj) * m_WorldView, true, false);
    if (uses(kShaderMatMV))
        write(kShaderMatMV, m_WorldView, true, false);
    // Written without transposing: the registers take the column-major data as rows, which already
    // is the transpose.
    if (uses(kShaderMatTransMV))
        write(kShaderMatTransMV, m_WorldView, false, false);
    if (uses(kShaderMatInvTransMV))
    {
        Matrix4x4f inverse = m_WorldView;
        if (m_Normalization == 1)
        {
            const float* w = m_World.GetPtr();
            const float scale = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            float* e = inverse.GetPtr();
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r)
                    e[c * 4 + r] *= scale;
        }
        inverse.Invert_Full();
        // The same holds here, so the inverse goes in as it is and the program sees the inverse
        // transpose. kShaderMatWorldInverse is transposed because the program wants the plain
        // inverse.
        write(kShaderMatInvTransMV, inverse, false, false);
    }
    if (uses(kShaderMatWorld))
        write(kShaderMatWorld, m_World, true, false);
    if (uses(kShaderMatWorldInverse))
    {
        Matrix4x4f inverse = m_World;
        inverse.Invert_Full();
        write(kShaderMatWorldInverse, inverse, true, false);
    }
    // Texture matrices go to the vertex program alone; the last argument keeps them out of the
    // pixel constants.
    for (int unit = 0; unit < 8; ++unit)
        if (vs.mat[kShaderMatTexture0 + unit].IsUsed())
            write(kShaderMatTexture0 + unit, m_TextureMatrices[unit], true, true);
}

void GfxDeviceD3D9::SetRenderTargetSize(int width, int height)
{
    m_RenderTargetWidth = width;
    m_RenderTargetHeight = height;
}

void GfxDeviceD3D9::SetWindowSize(int width, int height)
{
    m_WindowWidth = width;
    m_WindowHeight = height;
    // A new window size also becomes the current render target size, so an off-screen target has
    // to set its own size again afterwards.
    SetRenderTargetSize(width, height);
}

void* GfxDeviceD3D9::GetNativeDevicePointer()
{
    // The caller borrows this pointer and gets no reference of its own; it is null while there is
    // no Direct3D device.
    return GetD3DDevice();
}
