/*
 * Drives fixed-function and context state of an OpenGL device, sending a call mostly when a cached
 * value differs from the wanted one. Creation makes a context current, loads entry points and
 * fills the capabilities, and only then constructs the device, whose constructor already issues GL
 * calls. Engine descriptions become state objects with translated GL enums; the setters compare
 * those with m_State and send the differences. Clear and InvalidateState change driver state
 * behind the setters, so they also reset the cached values concerned. All GL calls need the
 * context current on the calling thread.
 */
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"

// Notes on the state cache. Every cached field starts at, and returns to on
// InvalidateState, a sentinel that no real value equals (-1 for ints and GL
// enums, -1.0 for colours and references, -1000.0 for the depth biases,
// 1000000.0 for mip biases), so the next setter always sends. The state
// objects are compared by pointer: a description is looked up once, when it
// is created, and equal descriptions give the same object, so re-setting an
// object costs one compare. Viewport and scissor rectangles are always sent.

#include <cmath>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/FrameTrace.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGL/GLCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLGraphicsContext.h"
#include "Runtime/GfxDevice/OpenGL/GpuProgramsGL.h"
#include "Runtime/Platform/Windows/GLContext.h"

namespace
{
// Indexed by the engine's blend factor number, so the order of the entries is part of the mapping.
// The same holds for the three tables below.
const GLenum kBlendModesGL[] = {GL_ZERO,
                                GL_ONE,
                                GL_DST_COLOR,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_SRC_ALPHA_SATURATE,
                                GL_ONE_MINUS_SRC_ALPHA};
const GLenum kBlendOpsGL[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
const GLenum kCompareFunctionsGL[] = {GL_NEVER, GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOpsGL[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

// A table entry; out-of-range engine values (which no description holds)
// take the fallback.
template <size_t N> GLenum Lookup(const GLenum (&table)[N], int index, GLenum fallback)
{
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    return index >= 0 && size_t(index) < N ? table[index] : fallback;
}
} // namespace

GLenum GetGLCompareFunction(int function)
{
    return Lookup(kCompareFunctionsGL, function, GL_ALWAYS);
}

// The caller supplies the fallback because a neutral source factor is GL_ONE and a neutral
// destination factor is GL_ZERO; no single value suits both.
GLenum GetGLBlendFactor(int factor, GLenum fallback)
{
    return Lookup(kBlendModesGL, factor, fallback);
}

GLenum GetGLBlendOp(int op)
{
    return Lookup(kBlendOpsGL, op, GL_FUNC_ADD);
}

GLenum GetGLStencilOp(int op)
{
    return Lookup(kStencilOpsGL, op, GL_KEEP);
}

void TextureUnitStateGL::Invalidate()
{
    texture = kGLCacheUnset;
    texDim = kGLCacheUnset;
    combColor = kGLCacheUnset;
    combAlpha = kGLCacheUnset;
    SetCachedColor(color, kGLCacheUnsetFloat);
    texGen = kGLCacheUnset;
    bias = kGLCacheUnsetMipBias;
}

void VertexArrayStateGL::Invalidate()
{
    usedInputs = 0;
    // Sets every byte to 255, so no entry looks like a plain 0 or 1 and the next comparison sees a
    // difference.
    std::memset(enabled, 255, sizeof(enabled));
}

// Creation.

GfxDevice* CreateGfxDeviceGL()
{
    // The order matters: Windows resolves extension entry points only while a context is current,
    // the capabilities are queried through those entry points, and the constructor reads the
    // capabilities.
    SetMasterContextClassName(L"WindowGLClassName");
    if (!CreateMasterContext())
        return nullptr;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    if (!master)
        return nullptr;
    SetCurrentGraphicsContext(master);
    MakeGraphicsContextCurrent(master, true, 0);
    LoadGLExtensionEntryPoints();
    // From here on each failure destroys the master context before returning null, so a failed
    // creation does not leave it behind.
    if (!LoadGLEntryPoints())
    {
        PrintToLog("GL: the driver lacks entry points the device needs\n");
        DestroyMasterGraphicsContext();
        return nullptr;
    }
    FillGLCaps(gGraphicsCaps);
    RegisterGLGpuProgramFactories();
    void* memory = KAVIO_MALLOC_NULL(kMemGfxDevice, sizeof(GfxDeviceGL));
    if (!memory)
    {
        DestroyMasterGraphicsContext();
        return nullptr;
    }
    // The memory comes from the engine's allocator, so the object is built in place and must be
    // released through that allocator rather than by a plain delete.
    return new (memory) GfxDeviceGL;
}

// Gives null when there is no device or when another renderer is active. The renderer test must
// come before the cast, which checks nothing itself.
GfxDeviceGL* GetRealGfxDeviceGL()
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = GetRealGfxDevice();
    return device.GetRenderer() == kGfxRendererOpenGL ? static_cast<GfxDeviceGL*>(&device) : nullptr;
}

void RegisterGfxDeviceGL()
{
    RegisterGfxDeviceCreator(kGfxRendererOpenGL, &CreateGfxDeviceGL);
}

GfxDeviceGL::GfxDeviceGL()
{
    ResetBaseState();
    m_IsThreadable = true;
    // The two back buffer surfaces are members, and the screen handles and the bound surface
    // pointers refer to them. They are thus valid as long as the device stays at its address.
    m_BackBufferColor.isColor = true;
    m_BackBufferColor.backBuffer = true;
    m_BackBufferColor.flags = kSurfaceColor | kSurfaceBackBuffer;
    m_BackBufferColor.samples = 1;
    m_BackBufferDepth.isColor = false;
    m_BackBufferDepth.backBuffer = true;
    m_BackBufferDepth.flags = kSurfaceBackBuffer;
    m_BackBufferDepth.samples = 1;
    m_ScreenColorSurface = RenderSurfaceHandle(&m_BackBufferColor);
    m_ScreenDepthSurface = RenderSurfaceHandle(&m_BackBufferDepth);
    m_State.boundColor[0] = &m_BackBufferColor;
    m_State.boundDepth = &m_BackBufferDepth;
    m_WorldMatrix.SetIdentity();

    // Sends GL calls as well as resetting the cache, so the context has to be current by now.
    InvalidateState();
    m_Renderer = kGfxRendererOpenGL;
    m_UsesOpenGLConventions = true;
    m_UsesHalfTexelOffset = false;
    m_MaxQueuedFrames = -1;
}

GfxDeviceGL::~GfxDeviceGL()
{
    // The native plug-ins hear of the shut-down from DestroyGfxDevice, which
    // every device kind goes through.
    if (GetMasterGraphicsContext())
    {
        // Framebuffer names can be deleted only while their context exists, so the master context
        // goes last. Without a master context only the dynamic vertex buffer is destroyed.
        ReleaseFramebuffers();
        DestroyDynamicVBO();
        DestroyMasterGraphicsContext();
    }
    else
        DestroyDynamicVBO();
}

void GfxDeviceGL::ReleaseFramebuffers()
{
    // A name of 0 means none was made. Both are zeroed afterwards, so a second call deletes
    // nothing.
    if (m_State.sharedFBO)
        gGL.DeleteFramebuffers(1, &m_State.sharedFBO);
    if (m_State.copyFBO)
        gGL.DeleteFramebuffers(1, &m_State.copyFBO);
    m_State.sharedFBO = m_State.copyFBO = 0;
}

// The state cache.

void GfxDeviceGL::InvalidateState()
{
    // Runs in two halves: first the cached fields are marked unknown, then a fixed base state is
    // sent and the fields that describe it are set to match. Call it when the driver's state may
    // no longer agree with the cache.
    m_FogModeCache = kGLCacheUnset;
    m_FogParams.color = ColorRGBA(kGLCacheUnsetFloat, kGLCacheUnsetFloat, kGLCacheUnsetFloat, kGLCacheUnsetFloat);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = kGLCacheUnsetFloat;

    DeviceStateGL& s = m_State;
    s.depthFunc = s.depthWrite = kGLCacheUnset;
    s.blending = kGLCacheUnset;
    s.srcBlend = s.destBlend = s.srcBlendAlpha = s.destBlendAlpha = kGLCacheUnset;
    s.blendOp = s.blendOpAlpha = kGLCacheUnset;
    s.alphaFunc = kGLCacheUnset;
    s.alphaValue = kGLCacheUnsetFloat;
    s.culling = kGLCacheUnset;
    s.normalization = kGLCacheUnset;
    s.scissor = kGLCacheUnset;
    s.lighting = kGLCacheUnset;
    SetCachedColor(s.matDiffuse, kGLCacheUnsetFloat);
    SetCachedColor(s.matAmbient, kGLCacheUnsetFloat);
    SetCachedColor(s.matSpecular, kGLCacheUnsetFloat);
    SetCachedColor(s.matEmissive, kGLCacheUnsetFloat);
    SetCachedColor(s.ambient, kGLCacheUnsetFloat);
    s.matShininess = kGLCacheUnsetFloat;
    s.colorMaterial = kGLCacheUnset;
    s.offsetFactor = s.offsetUnits = kGLCacheUnsetDepthBias;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        s.activeProgram[stage] = nullptr;
        s.activeParams[stage] = nullptr;
        s.activeProgramKind[stage] = kGLCacheUnset;
        s.boundProgram[stage] = kGLCacheUnset;
    }
    s.separateSpecular = kGLCacheUnset;
    s.colorWriteMask = kGLCacheUnset;
    for (TextureUnitStateGL& unit : s.textures)
        unit.Invalidate();
    for (VertexLightStateGL& light : s.vertexLights)
    {
        light.enabled = kGLCacheUnset;
        light.attenQuad = kGLCacheUnsetFloat;
        light.spotAngle = kGLCacheUnsetDepthBias;
    }
    // Null is the unset value for state objects, so the next real object passes the pointer
    // comparison in its setter.
    s.currentBlendState = nullptr;
    s.currentDepthState = nullptr;
    s.currentStencilState = nullptr;
    s.stencilRef = kGLCacheUnset;
    s.currentRasterState = nullptr;

    m_VertexArrays.Invalidate();

    // The call exists only with GLSL support, so the capability guards it. The ARB program targets
    // are switched off as well, which leaves the fixed pipeline active.
    if (gGraphicsCaps.gl.hasGLSL)
        gGL.UseProgram(0);
    gGL.Disable(GL_VERTEX_PROGRAM_ARB);
    gGL.Disable(GL_FRAGMENT_PROGRAM_ARB);

    gGL.Hint(GL_FOG_HINT, GL_NICEST);
    gGL.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    // Acts on whichever matrix stack is selected; SetProjectionMatrix goes back to the modelview
    // stack for this reason. The stored matrices below are set to identity to agree with it.
    gGL.LoadIdentity();

    m_WorldMatrix.SetIdentity();
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, Matrix4x4f::identity);

    // GL transforms an eye plane by the inverse of the modelview matrix current at the call. With
    // identity loaded above, the plane (0, 0, 1, 0) is stored as given and R becomes the eye-space
    // z.
    const GLfloat eyePlaneR[4] = {0, 0, 1, 0};
    for (int unit = 0; unit < gGraphicsCaps.maxTexUnits; ++unit)
    {
        ActivateTextureUnit(unit);
        gGL.TexGenfv(GL_R, GL_EYE_PLANE, eyePlaneR);
    }

    // The two flip flags are not reset by invalidation, so the winding they imply is sent again.
    ApplyFrontFace();
    UnbindVertexBuffers();
    s.immediateBuffer.clear();

    // Fog is really switched off here, so density and mode end with true values instead of the
    // unset ones. Colour, start and end stay unset.
    gGL.Fogf(GL_FOG_DENSITY, 0.0f);
    gGL.Disable(GL_FOG);
    m_FogParams.density = 0.0f;
    m_FogModeCache = 0;
}

// Equal descriptions share one map entry, and only a new entry is filled in. The setters keep and
// compare the returned address, so it must stay valid while further states are added.
const DeviceBlendState* GfxDeviceGL::CreateBlendState(const GfxBlendState& state)
{
    auto [it, inserted] = m_State.blendStates.try_emplace(state);
    if (inserted)
    {
        it->second.sourceState = state;
        it->second.alphaFunc = GetGLCompareFunction(state.alphaTest);
    }
    return &it->second;
}

const DeviceDepthState* GfxDeviceGL::CreateDepthState(const GfxDepthState& state)
{
    auto [it, inserted] = m_State.depthStates.try_emplace(state);
    if (inserted)
    {
        it->second.sourceState = state;
        // Holds the translated GL enum, while SetDepthState caches and compares the engine's own
        // value from sourceState.
        it->second.depthFunc = GetGLCompareFunction(state.depthFunc);
    }
    return &it->second;
}

const DeviceStencilState* GfxDeviceGL::CreateStencilState(const GfxStencilState& state)
{
    auto [it, inserted] = m_State.stencilStates.try_emplace(state);
    if (inserted)
    {
        DeviceStencilStateGL& gl = it->second;
        gl.sourceState = state;
        // Front and back are translated separately; on hardware without two-sided stencil only the
        // front set is used by SetStencilState.
        gl.stencilFuncFront = GetGLCompareFunction(state.stencilFuncFront);
        gl.stencilFailOpFront = Lookup(kStencilOpsGL, state.stencilFailOpFront, GL_KEEP);
        gl.depthFailOpFront = Lookup(kStencilOpsGL, state.stencilZFailOpFront, GL_KEEP);
        gl.depthPassOpFront = Lookup(kStencilOpsGL, state.stencilPassOpFront, GL_KEEP);
        gl.stencilFuncBack = GetGLCompareFunction(state.stencilFuncBack);
        gl.stencilFailOpBack = Lookup(kStencilOpsGL, state.stencilFailOpBack, GL_KEEP);
        gl.depthFailOpBack = Lookup(kStencilOpsGL, state.stencilZFailOpBack, GL_KEEP);
        gl.depthPassOpBack = Lookup(kStencilOpsGL, state.stencilPassOpBack, GL_KEEP);
    }
    return &it->second;
}

const DeviceRasterState* GfxDeviceGL::CreateRasterState(const GfxRasterState& state)
{
    auto [it, inserted] = m_State.rasterStates.try_emplace(state);
    // Nothing is translated here; SetRasterState works directly from the description.
    if (inserted)
        it->second.sourceState = state;
    return &it->second;
}

// Denies colour only when the first colour target is a render texture of a depth-only format. The
// back buffer, and having no target at all, both allow it.
bool GfxDeviceGL::ColorWritesAllowed() const
{
    const RenderSurfaceGL* first = m_State.boundColor[0];
    return !(first && !first->backBuffer && IsDepthOnlyRenderTextureFormat(first->format));
}

void GfxDeviceGL::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    DeviceStateGL& s = m_State;
    const DeviceBlendStateGL* blend = static_cast<const DeviceBlendStateGL*>(state);
    // The alpha reference is not part of the state object, so the same object with a new reference
    // must still get through.
    if (blend == s.currentBlendState && alphaRef == s.alphaValue)
        return;
    s.currentBlendState = blend;
    // A null state sends nothing; it only makes the cache forget the current object.
    if (!blend)
        return;
    const GfxBlendState& desc = blend->sourceState;

    // A depth-only target forces the mask to 0 without touching the shared description, so the
    // same object gives its full mask on a target that has colour.
    const int mask = ColorWritesAllowed() ? int(desc.renderTargetWriteMask) : 0;
    if (mask != s.colorWriteMask)
    {
        gGL.ColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                      (mask & kColorWriteA) != 0);
        s.colorWriteMask = mask;
    }

    const int src = int(Lookup(kBlendModesGL, desc.srcBlend, GL_ONE));
    const int dst = int(Lookup(kBlendModesGL, desc.dstBlend, GL_ZERO));
    const int srcAlpha = int(Lookup(kBlendModesGL, desc.srcBlendAlpha, GL_ONE));
    const int dstAlpha = int(Lookup(kBlendModesGL, desc.dstBlendAlpha, GL_ZERO));
    const int op = int(Lookup(kBlendOpsGL, desc.blendOp, GL_FUNC_ADD));
    const int opAlpha = int(Lookup(kBlendOpsGL, desc.blendOpAlpha, GL_FUNC_ADD));
    // One times source plus zero times destination, for colour and alpha alike, just replaces the
    // pixel, so blending is turned off. The cached factors stay valid, since GL keeps them while
    // blending is disabled.
    if (src == GL_ONE && dst == GL_ZERO && srcAlpha == src && dstAlpha == dst)
    {
        if (s.blending != 0)
        {
            gGL.Disable(GL_BLEND);
            s.blending = 0;
        }
    }
    else
    {
        if (src != s.srcBlend || dst != s.destBlend || srcAlpha != s.srcBlendAlpha || dstAlpha != s.destBlendAlpha)
        {
            if (gGraphicsCaps.hasSeparateAlphaBlend)
                gGL.BlendFuncSeparate(GLenum(src), GLenum(dst), GLenum(srcAlpha), GLenum(dstAlpha));
            else
                gGL.BlendFunc(GLenum(src), GLenum(dst));
            s.srcBlend = src;
            s.destBlend = dst;
            s.srcBlendAlpha = srcAlpha;
            s.destBlendAlpha = dstAlpha;
        }
        // Both operations must be supported, because they are sent and cached as a pair. A refused
        // pair leaves the cached values alone too, so they still describe what the driver holds.
        if (op != s.blendOp || opAlpha != s.blendOpAlpha)
        {
            auto allowed = [](int glOp) {
                if (glOp == GL_FUNC_SUBTRACT || glOp == GL_FUNC_REVERSE_SUBTRACT)
                    return gGraphicsCaps.hasBlendSub;
                if (glOp == GL_MIN || glOp == GL_MAX)
                    return gGraphicsCaps.hasBlendMinMax;
                return true;
            };
            // An operation the driver lacks keeps the previous equation.
            if (allowed(op) && allowed(opAlpha))
            {
                if (gGraphicsCaps.hasSeparateAlphaBlend)
                    gGL.BlendEquationSeparate(GLenum(op), GLenum(opAlpha));
                else
                    gGL.BlendEquation(GLenum(op));
                s.blendOp = op;
                s.blendOpAlpha = opAlpha;
            }
        }
        if (s.blending != 1)
        {
            gGL.Enable(GL_BLEND);
            s.blending = 1;
        }
    }

    // Compares engine values: going from reference 0.5 to 0.3 with the same function still sends
    // the new pair. Blending is already complete at this point, so leaving early skips only the
    // alpha test.
    if (desc.alphaTest == s.alphaFunc && alphaRef == s.alphaValue)
        return;
    if (desc.alphaTest != kFuncDisabled)
    {
        gGL.AlphaFunc(blend->alphaFunc, alphaRef);
        gGL.Enable(GL_ALPHA_TEST);
    }
    else
        gGL.Disable(GL_ALPHA_TEST);
    s.alphaFunc = desc.alphaTest;
    s.alphaValue = alphaRef;
}

// There is no early return on an equal pointer; the comparisons of cull mode and depth bias below
// decide what is sent.
void GfxDeviceGL::SetRasterState(const DeviceRasterState* state)
{
    DeviceStateGL& s = m_State;
    const DeviceRasterStateGL* raster = static_cast<const DeviceRasterStateGL*>(state);
    s.currentRasterState = raster;
    if (!raster)
        return;
    const GfxRasterState& desc = raster->sourceState;
    const int cull = int(desc.cullMode);
    if (cull != s.culling)
    {
        if (desc.cullMode == CullMode::kCullOff)
            gGL.Disable(GL_CULL_FACE);
        else
        {
            gGL.CullFace(desc.cullMode == CullMode::kCullFront ? GL_FRONT : GL_BACK);
            gGL.Enable(GL_CULL_FACE);
        }
        s.culling = cull;
    }
    const float factor = desc.slopeScaledDepthBias;
    const float units = float(desc.depthBias);
    // Factor and units travel in one call, so a change in either sends both. The offset is enabled
    // when either is non-zero: factor 0 with units 1 enables it, 0 with 0 disables it.
    if (factor != s.offsetFactor || units != s.offsetUnits)
    {
        gGL.PolygonOffset(factor, units);
        if (factor != 0.0f || units != 0.0f)
            gGL.Enable(GL_POLYGON_OFFSET_FILL);
        else
            gGL.Disable(GL_POLYGON_OFFSET_FILL);
        s.offsetFactor = factor;
        s.offsetUnits = units;
    }
}

void GfxDeviceGL::SetDepthState(const DeviceDepthState* state)
{
    DeviceStateGL& s = m_State;
    const DeviceDepthStateGL* depth = static_cast<const DeviceDepthStateGL*>(state);
    if (depth == s.currentDepthState)
        return;
    s.currentDepthState = depth;
    if (!depth)
        return;
    const GfxDepthState& desc = depth->sourceState;
    // While the depth test is disabled GL writes no depth either, whatever the mask says. The mask
    // is still tracked separately below, so it is right once the test is enabled again.
    if (desc.depthFunc != s.depthFunc)
    {
        if (desc.depthFunc != kFuncDisabled)
        {
            gGL.DepthFunc(depth->depthFunc);
            gGL.Enable(GL_DEPTH_TEST);
        }
        else
            gGL.Disable(GL_DEPTH_TEST);
        s.depthFunc = desc.depthFunc;
    }
    const int write = desc.depthWrite ? 1 : 0;
    if (write != s.depthWrite)
    {
        gGL.DepthMask(write ? GL_TRUE : GL_FALSE);
        s.depthWrite = write;
    }
}

// There is no comparison field by field here: a new object or a new reference sends the whole
// stencil setup again.
void GfxDeviceGL::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    DeviceStateGL& s = m_State;
    const DeviceStencilStateGL* stencil = static_cast<const DeviceStencilStateGL*>(state);
    if (stencil == s.currentStencilState && stencilRef == s.stencilRef)
        return;
    s.currentStencilState = stencil;
    if (!stencil)
        return;
    const GfxStencilState& desc = stencil->sourceState;
    if (desc.stencilEnable)
        gGL.Enable(GL_STENCIL_TEST);
    else
        gGL.Disable(GL_STENCIL_TEST);
    if (gGraphicsCaps.hasTwoSidedStencil)
    {
        gGL.StencilFuncSeparate(GL_FRONT, stencil->stencilFuncFront, stencilRef, desc.readMask);
        gGL.StencilOpSeparate(GL_FRONT, stencil->stencilFailOpFront, stencil->depthFailOpFront,
                              stencil->depthPassOpFront);
        gGL.StencilFuncSeparate(GL_BACK, stencil->stencilFuncBack, stencilRef, desc.readMask);
        gGL.StencilOpSeparate(GL_BACK, stencil->stencilFailOpBack, stencil->depthFailOpBack,
                              stencil->depthPassOpBack);
    }
    else
    {
        // Without two-sided support the front settings apply to both faces, and the back ones are
        // ignored.
        gGL.StencilFunc(stencil->stencilFuncFront, stencilRef, desc.readMask);
        gGL.StencilOp(stencil->stencilFailOpFront, stencil->depthFailOpFront, stencil->depthPassOpFront);
    }
    gGL.StencilMask(desc.writeMask);
    s.stencilRef = stencilRef;
}

void GfxDeviceGL::SetSRGBWrite(bool enable)
{
    // The enable is sent on every call and is not cached, so GetSRGBWrite asks the driver for it.
    if (!gGraphicsCaps.hasSRGBReadWrite)
        return;
    if (enable)
        gGL.Enable(GL_FRAMEBUFFER_SRGB);
    else
        gGL.Disable(GL_FRAMEBUFFER_SRGB);
}

bool GfxDeviceGL::GetSRGBWrite()
{
    // The capability is tested first, so the driver is never asked about an enum it does not know.
    return gGraphicsCaps.hasSRGBReadWrite && gGL.IsEnabled(GL_FRAMEBUFFER_SRGB);
}

// GL applies the colour and depth write masks to clears too, so the masks are opened first. Each
// mask changed here also drops its state object from the cache; otherwise setting the same object
// again would return early and leave the mask open.
void GfxDeviceGL::Clear(int clearFlags, const float color[4], float depth, int stencil)
{
    DeviceStateGL& s = m_State;
    // A depth-only target loses the colour bit and keeps the others, so its mask stays as
    // SetBlendState left it.
    if (!ColorWritesAllowed())
        clearFlags &= ~kGfxClearColor;
    GLbitfield mask = 0;
    if (clearFlags & kGfxClearColor)
    {
        if (s.colorWriteMask != kColorWriteAll)
        {
            gGL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            s.colorWriteMask = kColorWriteAll;
            s.currentBlendState = nullptr;
        }
        gGL.ClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        gGL.DepthMask(GL_TRUE);
        // The cached mask is updated to the value just sent, so the next SetDepthState sends a
        // call only if its state wants depth writes off.
        s.depthWrite = 1;
        s.currentDepthState = nullptr;
        gGL.ClearDepth(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        gGL.ClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    gGL.Clear(mask);
}

void GfxDeviceGL::ApplyFrontFace()
{
    // The two flips cancel each other: both off or both on gives clockwise, exactly one on gives
    // counter-clockwise.
    gGL.FrontFace(m_State.appBackfaceMode == m_State.userBackfaceMode ? GL_CW : GL_CCW);
}

void GfxDeviceGL::SetRevertBackfacing(bool enable)
{
    if (enable == m_State.userBackfaceMode)
        return;
    m_State.userBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGL::SetNormalizationAndFlip(int normalization, bool flip)
{
    DeviceStateGL& s = m_State;
    if (normalization != s.normalization)
    {
        // The two GL switches are kept exclusive: rescaling suits uniform scale and is cheaper,
        // while full normalisation handles any scale. Other values turn both off.
        if (normalization == kNormalizationScale)
        {
            gGL.Disable(GL_NORMALIZE);
            gGL.Enable(GL_RESCALE_NORMAL);
        }
        else if (normalization == kNormalizationFull)
        {
            gGL.Disable(GL_RESCALE_NORMAL);
            gGL.Enable(GL_NORMALIZE);
        }
        else
        {
            gGL.Disable(GL_NORMALIZE);
            gGL.Disable(GL_RESCALE_NORMAL);
        }
        s.normalization = normalization;
    }
    if (flip != s.appBackfaceMode)
    {
        s.appBackfaceMode = flip;
        ApplyFrontFace();
    }
}

void GfxDeviceGL::SetWireframe(bool wire)
{
    if (wire)
    {
        // Lines have their own polygon offset switch in GL, so it is enabled here to let the depth
        // bias act on wireframe too.
        gGL.Enable(GL_POLYGON_OFFSET_LINE);
        gGL.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    else
    {
        gGL.Disable(GL_POLYGON_OFFSET_LINE);
        gGL.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    m_State.wireframe = wire;
}

// Matrices.

void GfxDeviceGL::SetWorldMatrix(const float matrix[16])
{
    m_WorldMatrix = Matrix4x4f(matrix);
    // Loading the view and then multiplying on the right gives view times world, so the world
    // transform is applied to a vertex first. This relies on the modelview stack being selected.
    gGL.LoadMatrixf(m_BuiltinParamValues.GetMatrixParam(kShaderMatView).GetPtr());
    gGL.MultMatrixf(matrix);
}

void GfxDeviceGL::SetViewMatrix(const float matrix[16])
{
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.LoadMatrixf(matrix);
    const Matrix4x4f view(matrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, view);
    // The product uses the projection stored at this moment. A projection set later enters it at
    // the next SetViewMatrix, so set the projection first.
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_BuiltinParamValues.GetMatrixParam(kShaderMatProj) * view);
    // The stack now holds the view alone, which corresponds to an identity world matrix.
    m_WorldMatrix.SetIdentity();
}

void GfxDeviceGL::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, matrix);
    gGL.MatrixMode(GL_PROJECTION);
    gGL.LoadMatrixf(matrix.GetPtr());
    // Returns to the modelview stack, because SetWorldMatrix and InvalidateState load matrices
    // without selecting one.
    gGL.MatrixMode(GL_MODELVIEW);
}

void GfxDeviceGL::GetModelViewMatrix(float outMatrix[16]) const
{
    // Reads the stack back from the driver, so it returns view times world as last loaded, at the
    // cost of a possible wait.
    gGL.GetFloatv(GL_MODELVIEW_MATRIX, outMatrix);
}

const float* GfxDeviceGL::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView).GetPtr();
}

const float* GfxDeviceGL::GetProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj).GetPtr();
}

// Viewport and scissor.

void GfxDeviceGL::SetViewport(int x, int y, int width, int height)
{
    // Kept so that GetViewport can answer without asking the driver.
    int* v = m_State.viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    gGL.Viewport(x, y, width, height);
}

void GfxDeviceGL::GetViewport(int outRect[4]) const
{
    std::memcpy(outRect, m_State.viewport, sizeof(m_State.viewport));
}

void GfxDeviceGL::SetScissorRect(int x, int y, int width, int height)
{
    // The unset value also differs from 1, so the first call after an invalidation enables the
    // test.
    if (m_State.scissor != 1)
    {
        gGL.Enable(GL_SCISSOR_TEST);
        m_State.scissor = 1;
    }
    // DisableScissor does not clear this rectangle, so GetScissorRect keeps returning the last one
    // set.
    int* r = m_State.scissorRect;
    r[0] = x;
    r[1] = y;
    r[2] = width;
    r[3] = height;
    gGL.Scissor(x, y, width, height);
}

void GfxDeviceGL::DisableScissor()
{
    // Also after InvalidateState, when the driver's state is unknown.
    if (m_State.scissor != 0)
    {
        gGL.Disable(GL_SCISSOR_TEST);
        m_State.scissor = 0;
    }
}

void GfxDeviceGL::GetScissorRect(int outRect[4]) const
{
    std::memcpy(outRect, m_State.scissorRect, sizeof(m_State.scissorRect));
}

// The frame and the contexts.

void GfxDeviceGL::Present()
{
    // A traced frame may finish the rasteriser's work first, so that the
    // trace tells its wait from the window system's copy; a window's swap
    // waits for the same work itself.
    if (FrameTraceSplitsPresent())
    {
        // This span is destroyed at the end of the block, before the swap span is made, so the two
        // times do not overlap.
        FrameTraceSpan trace(kFrameTraceRasteriser);
        gGL.Finish();
    }
    FrameTraceSpan trace(kFrameTraceSwap);
    PresentGraphicsContext(GetCurrentGraphicsContext());
}

void GfxDeviceGL::WaitForGpu()
{
    // Blocks the calling thread until the driver has completed all commands issued so far.
    gGL.Finish();
}

void GfxDeviceGL::SetActiveContext(void* context)
{
    // The void pointer must hold a GraphicsContextHandle, since the cast checks nothing.
    ActivateGraphicsContext(static_cast<GraphicsContextHandle>(context),
                            kGLActivateNoInvalidate | kGLActivateNoRebind | kGLActivateFlag8);
}

void GfxDeviceGL::AcquireContextOwnership()
{
    // In other modes the context does not change hands between threads this way, so there is
    // nothing to take over.
    if (GetGfxThreadingMode() != kGfxThreadingModeThreaded)
        return;
    GraphicsContextHandle current = GetCurrentGraphicsContext();
    if (!current)
        return;
    // A context made while another thread held ownership (the window's new
    // one) starts from its own defaults: the cache forgets what it sent.
    const bool switched = current->rc != m_OwnershipContext;
    // The bitwise or binds tighter than the conditional: a switched context gets the no-rebind
    // flag alone, an unchanged one gets both flags and keeps its cache.
    ActivateGraphicsContext(current, switched ? kGLActivateNoRebind : kGLActivateNoInvalidate | kGLActivateNoRebind);
    // Remembered so that the next call can tell whether the window's context has been replaced.
    m_OwnershipContext = current->rc;
}

void GfxDeviceGL::ReleaseContextOwnership()
{
    // A WGL context can be current on only one thread at a time, so it is detached here before
    // another thread can acquire it. With none current there is nothing to detach.
    if (GetGfxThreadingMode() == kGfxThreadingModeThreaded && wglGetCurrentContext())
        wglMakeCurrent(nullptr, nullptr);
}

void GfxDeviceGL::ActivateContextOnThisThread(bool onRenderThread)
{
    MakeGraphicsContextCurrent(GetCurrentGraphicsContext(), true, 0);
}

void GfxDeviceGL::RebindAfterContextSwitch()
{
    // Bounded by the driver's unit count and also by kGLMaxTextureUnits, whichever is smaller.
    for (int unit = 0; unit < gGraphicsCaps.maxTexUnits && unit < kGLMaxTextureUnits; ++unit)
        DisableTextureUnit(unit);
    // The empty braces set every entry to null, so the call below is given no program, parameters
    // or buffer for any shader stage.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    SetShadersOnRenderThread(programs, parameters, buffers);
    UnbindVertexBuffers();
}

void* GfxDeviceGL::GetNativeTexturePointer(TextureID texture)
{
    // The result is the texture's GL name widened to pointer size, not an address: callers convert
    // it back to an integer and must not dereference it.
    return reinterpret_cast<void*>(TextureIdMap::Query(texture));
}
