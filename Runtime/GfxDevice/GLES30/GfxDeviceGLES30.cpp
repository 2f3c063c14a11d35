/*
 * Draws through OpenGL ES 3.0 by translating engine state into GL calls and choosing a program for
 * each draw. Blend, depth, stencil, raster and viewport setters act on GL at once, while matrices,
 * material, fog and lights are recorded first. PrepareForDraw turns the recorded values into
 * uniforms, for the user program if SetShadersOnRenderThread set one, else for a fixed-function
 * program picked from m_FF. Immediate geometry gathers in a vertex list that ImmediateEnd draws
 * along the same path. The GL calls need the context current on the calling thread, so it is made
 * before the device and outlives the device's GL objects.
 */
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"

// Notes. The device's state setters compare with the last value sent and
// send nothing when it is equal; InvalidateState writes values no real one
// equals. Creation answers null when the EGL context cannot be made, so the
// device selection goes on to the next kind instead of installing a device
// that draws nothing.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/GLES30Caps.h"
#include "Runtime/GfxDevice/GLES30/GLES30Context.h"
#include "Runtime/GfxDevice/GLES30/TransformFeedbackSkinnerGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/TextureStageValues.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/GfxDevice/TexEnv.h"

namespace
{
// Indexed by the engine's blend factor number, so the order carries the meaning: 5 gives
// GL_SRC_ALPHA and 10 gives GL_ONE_MINUS_SRC_ALPHA. An entry inserted in the middle would shift
// those after it.
const GLenum kBlendFactors[] = {GL_ZERO,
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
const GLenum kBlendEquations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
// Entries 0 and 1 are both GL_NEVER and the other functions follow from 2, so 4 gives GL_LEQUAL
// and 8 gives GL_ALWAYS.
const GLenum kCompareFunctions[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Entries 3 and 4 stop at the ends of the stencil range, while 6 and 7 are their wrapping forms.
const GLenum kStencilOperations[] = {GL_KEEP, GL_ZERO,      GL_REPLACE,   GL_INCR,
                                     GL_DECR, GL_INVERT,    GL_INCR_WRAP, GL_DECR_WRAP};

// Immediate geometry of this many bytes or more goes through a pooled buffer.
const int kImmediatePooledBytes = 2048;
// Quads of the shared index buffer: 512 quads, 6144 bytes.
const int kImmediateQuadCount = 512;

// The sign is tested before the cast to size_t, since -1 would otherwise become a huge index. N
// comes from the table itself, so adding an entry widens the accepted range: with the 11 blend
// factors, 10 is looked up and 11 yields the fallback.
template <class T, size_t N> GLenum LookUp(const T (&table)[N], int index, GLenum fallback)
{
    return index >= 0 && size_t(index) < N ? table[index] : fallback;
}

void Copy4(float* to, const float* from)
{
    std::memcpy(to, from, 4 * sizeof(float));
}

// What a TextureCombinersHandle points to. The stage array is borrowed, not copied, so its owner
// must keep it alive for as long as the handle is in use.
struct TextureCombinersGLES30
{
    int stageCount;
    const ShaderLabTexEnv* stages;
};

// The device most recently constructed, or null. The destructor clears it only if it still names
// the device being destroyed.
GfxDeviceGLES30* s_RealDevice = nullptr;
} // namespace

GLenum BlendFactorGLES30(int factor)
{
    return LookUp(kBlendFactors, factor, GL_ONE);
}
GLenum BlendEquationGLES30(int op)
{
    return LookUp(kBlendEquations, op, GL_FUNC_ADD);
}
GLenum CompareFunctionGLES30(int function)
{
    return LookUp(kCompareFunctions, function, GL_ALWAYS);
}
GLenum StencilOperationGLES30(int op)
{
    return LookUp(kStencilOperations, op, GL_KEEP);
}
// Returns 0 for a dimension with no GL target here; SetTexture takes that as a reason to bind
// nothing.
GLenum TextureTargetGLES30(int dimension)
{
    switch (dimension)
    {
    case kTexDim2D: return GL_TEXTURE_2D;
    case kTexDim3D: return GL_TEXTURE_3D;
    case kTexDimCube: return GL_TEXTURE_CUBE_MAP;
    default: return 0;
    }
}

// --- creation -----------------------------------------------------------------------------

GfxDevice* CreateGfxDeviceGLES30()
{
    // The chain stops at the first failure, which matters because the two Fill calls copy from the
    // table that LoadGLES30EntryPoints fills. The context is made only after that, since EGL is
    // itself called through gGLES.
    if (!LoadGLES30EntryPoints() || !FillGLESEntryPoints() || !FillGLES30EntryPoints())
        return nullptr;
    if (!InitEGLContextGLES30())
        return nullptr;
    // The capabilities must be filled before the constructor runs: it calls InvalidateState, which
    // reads gGraphicsCaps.gles.maxAttributes to know how many attributes to disable.
    InitGLES30Caps(gGraphicsCaps);
    RegisterGLESGpuProgramFactories();
    void* memory = KAVIO_MALLOC_NULL(kMemGfxDevice, sizeof(GfxDeviceGLES30));
    if (!memory)
    {
        // With no device constructed there is no destructor to take the context down, so it is
        // destroyed here before null is returned.
        DestroyEGLContextGLES30();
        return nullptr;
    }
    // Built in place in the memory already obtained, so that a failed allocation could be answered
    // with null above.
    return new (memory) GfxDeviceGLES30;
}

void RegisterGfxDeviceGLES30()
{
    RegisterGfxDeviceCreator(kGfxRendererOpenGLES30, &CreateGfxDeviceGLES30);
}

GfxDeviceGLES30::GfxDeviceGLES30()
{
    s_RealDevice = this;
    SetFixedFunctionVersionGLES(300);
    PrintToLog("Creating OpenGL ES 3.0 graphics device\n");
    ResetBaseState();
    m_IsThreadable = true;
    m_UsesOpenGLConventions = true;
    m_UsesHalfTexelOffset = false;
    m_Renderer = kGfxRendererOpenGLES30;
    // Sends GL calls such as glFrontFace and glDisableVertexAttribArray, so the context must
    // already be current when the constructor runs.
    InvalidateState();
    // The two screen surfaces have an empty texture ID: they stand for the window's framebuffer,
    // not for a texture.
    m_ScreenColorSurface = CreateColorSurface(TextureID(), 0, 0, 1, 0, kTexDim2D, 0, 0x40);
    m_ScreenDepthSurface = CreateDepthSurface(TextureID(), 0, 0, 1, kTexDim2D, 0, 0x40);
    // The flags are replaced after creation. Both surfaces are marked as back buffer, and the
    // colour flag tells the two apart.
    m_ScreenColorSurface.object->flags = kSurfaceColor | kSurfaceBackBuffer;
    m_ScreenDepthSurface.object->flags = kSurfaceBackBuffer;
}

GfxDeviceGLES30::~GfxDeviceGLES30()
{
    // Queued skinning is flushed before its programs are destroyed. The steps that follow release
    // programs, buffers and framebuffers, which needs a live context, so the context goes only
    // after them. GetRealGfxDeviceGLES30 still answers with this device during the whole clean-up.
    FlushGpuSkinningGLES30();
    DestroyGpuSkinningProgramsGLES30();
    ClearFixedFunctionCachesGLES();
    m_UniformBuffers.Clear();
    DestroyDynamicVBO();
    DestroySurfacesAndFramebuffers();
    GetBufferManagerGLES30().ReleaseBuffer(m_ImmediateQuadIndices);
    m_ImmediateQuadIndices = nullptr;
    DisableVertexAttributes();
    DestroyEGLContextGLES30();
    // If another device has been constructed meanwhile, the pointer is already that one's and must
    // be left alone.
    if (s_RealDevice == this)
        s_RealDevice = nullptr;
}

GfxDeviceGLES30* GetRealGfxDeviceGLES30()
{
    return s_RealDevice;
}

// --- state ------------------------------------------------------------------------------------

void GfxDeviceGLES30::InvalidateState()
{
    // Returns the recorded values to a known start and resets the cached GL state. The constructor
    // uses it for the first set-up and RestoreAfterContextLoss for a fresh context.
    m_FogParams = GfxFogParams();
    // Mode -1 is no real fog mode. PrepareForDraw sends fog values only from mode 1 up and clamps
    // the mode to 0 for the program key, so until EnableFog or DisableFog is called drawing
    // behaves as without fog.
    m_FogParams.mode = FogMode(-1);
    m_FogParams.color = ColorRGBA(-1.0f, -1.0f, -1.0f, -1.0f);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_WorldView.SetIdentity();
    for (int i = 0; i < kShaderMatCount; ++i)
        m_BuiltinParamValues.SetMatrixParam(i, Matrix4x4f::identity);
    // Bits 1 and 2 mark the world-view product as stale and bit 4 marks the projection.
    // GetWorldView clears the low two when it rebuilds the product.
    m_TransformDirty = 7;
    ResetCachedState();

    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    // The five material vectors lie next to each other in the enumeration: emission, ambient,
    // diffuse, specular, shininess, in the order PrepareForDraw writes them. With lighting off
    // PrepareForDraw does not touch them, so the ones set here remain what a program reads.
    for (int i = 0; i < 5; ++i)
        values.SetVectorParam(kShaderVecFFMatEmission + i, Vector4f(1, 1, 1, 1));
    values.SetVectorParam(kShaderVecFFColor, Vector4f(1, 1, 1, 1));
    for (int i = 0; i < 8; ++i)
        values.SetVectorParam(kShaderVecFFTextureEnvColor0 + i, Vector4f());
    values.SetVectorParam(kShaderVecFFAlphaTestRef, Vector4f());
    values.SetVectorParam(kShaderVecFFFogColor, Vector4f());
    values.SetVectorParam(kShaderVecFFFogParams, Vector4f());
}

void GfxDeviceGLES30::ResetCachedState()
{
    // Most cached values become -1, which is neither a GL enumerant nor a switch value or write
    // mask, so the value comparisons in the setters find a difference and send again.
    m_FF.Reset();
    m_AlphaRef = -1.0f;
    m_ColorMask = -1;
    m_Blending = -1;
    m_SrcBlend = m_DstBlend = m_SrcBlendAlpha = m_DstBlendAlpha = -1;
    m_BlendOp = m_BlendOpAlpha = -1;
    m_DepthFunc = m_DepthWrite = -1;
    m_StencilRef = -1;
    m_Cull = -1;
    // A depth bias may well be -1, so the offsets use -1000 as their unlikely value instead.
    m_OffsetFactor = m_OffsetUnits = -1000.0f;
    m_RevertBackfacing = m_Flipped = false;
    m_Normalization = -1;
    m_ScissorEnabled = -1;
    std::memset(m_Scissor, 0, sizeof(m_Scissor));
    std::memset(m_Viewport, 0, sizeof(m_Viewport));
    // These are pointers into the member arrays, each of four floats, so the fill writes the
    // members themselves.
    for (float* v : {m_MatAmbient, m_MatDiffuse, m_MatSpecular, m_MatEmission, m_FFColor})
        std::fill(v, v + 4, -1.0f);
    m_MatShininess = -1.0f;
    std::fill(m_Ambient, m_Ambient + 4, -1.0f);
    m_ActiveUnit = -1;
    // The program binding is remembered outside this class, so it has to be forgotten separately;
    // the user program kept here goes with it.
    ForgetProgramBindingGLES();
    m_UserProgram = nullptr;
    m_UserParams = nullptr;
    m_UserBuffer.clear();
    // Sent directly because the front face setters return early when their flag does not change.
    // With both flags false, ApplyFrontFace would choose GL_CW too, so GL and the flags agree from
    // here on. GL's own default is GL_CCW.
    gGLES.FrontFace(GL_CW);
    // The quad indices go back to the pool and are built again by the next ImmediateEnd that draws
    // quads.
    GetBufferManagerGLES30().ReleaseBuffer(m_ImmediateQuadIndices);
    m_ImmediateQuadIndices = nullptr;
    m_ImmediateVertices.clear();
    m_ImmediateCurrent = ImmediateVertexGLES30();
    m_EnabledAttributes = 0;
    // Stays within both what the driver offers and what the 32-bit enabled mask is used for, so no
    // attribute index beyond the driver's limit is passed to GL.
    const int attributes = std::clamp(gGraphicsCaps.gles.maxAttributes, 0, int(kGLES30AttributeCount));
    // The enabled flags belong to the bound vertex array object. Object 0 is bound first, so the
    // loop below disables the attributes of the one this device draws with, matching
    // m_EnabledAttributes at 0.
    if (gGLES3.BindVertexArray)
        gGLES3.BindVertexArray(0);
    for (int i = 0; i < attributes; ++i)
        gGLES.DisableVertexAttribArray(GLuint(i));
}

// The flag bits are 1 for colour, 2 for depth and 4 for stencil. Colour is dropped when the bound
// target has none, so flags 7 become 6 there; if no bit is left, nothing is sent to GL.
void GfxDeviceGLES30::Clear(int clearFlags, const float color[4], float depth, int stencil)
{
    GLbitfield mask = 0;
    if (!BoundTargetHasColor())
        clearFlags &= ~1;
    if (clearFlags & 1)
    {
        // glClear obeys the colour mask, so a state that writes only some channels would leave the
        // others uncleared. The mask is opened and the current blend state forgotten, so that the
        // next SetBlendState does not return early and puts its own mask back.
        if (m_ColorMask != 15)
        {
            gGLES.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_ColorMask = 15;
            m_CurrentBlend = nullptr;
        }
        gGLES.ClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & 2)
    {
        // Depth writes must be on for glClear to reach the depth buffer. Forgetting the current
        // depth state makes the next SetDepthState compare its write flag again and restore it.
        gGLES.DepthMask(GL_TRUE);
        m_DepthWrite = 1;
        m_CurrentDepth = nullptr;
        gGLES.ClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & 4)
    {
        gGLES.ClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask)
        gGLES.Clear(mask);
}

// Equal descriptions share one object, which is what lets SetBlendState compare pointers instead
// of fields. The returned pointer refers into the map, so it belongs to the device and callers
// must not free it.
const DeviceBlendState* GfxDeviceGLES30::CreateBlendState(const GfxBlendState& state)
{
    auto found = m_BlendStates.find(state);
    if (found == m_BlendStates.end())
    {
        found = m_BlendStates.emplace(state, DeviceBlendStateGLES30()).first;
        found->second.sourceState = state;
    }
    return &found->second;
}

const DeviceDepthState* GfxDeviceGLES30::CreateDepthState(const GfxDepthState& state)
{
    auto found = m_DepthStates.find(state);
    if (found == m_DepthStates.end())
    {
        // The compare function is translated once, when the state is first seen, so SetDepthState
        // can use the GL value directly.
        DeviceDepthStateGLES30 object;
        object.sourceState = state;
        object.depthFunc = CompareFunctionGLES30(state.depthFunc);
        found = m_DepthStates.emplace(state, object).first;
    }
    return &found->second;
}

const DeviceStencilState* GfxDeviceGLES30::CreateStencilState(const GfxStencilState& state)
{
    auto found = m_StencilStates.find(state);
    if (found == m_StencilStates.end())
    {
        // Front and back functions and operations are translated here, out of the draw path.
        // SetStencilState uses the back set only with two-sided stencil.
        DeviceStencilStateGLES30 o;
        o.sourceState = state;
        o.funcFront = CompareFunctionGLES30(state.stencilFuncFront);
        o.failFront = StencilOperationGLES30(state.stencilFailOpFront);
        o.depthFailFront = StencilOperationGLES30(state.stencilZFailOpFront);
        o.passFront = StencilOperationGLES30(state.stencilPassOpFront);
        o.funcBack = CompareFunctionGLES30(state.stencilFuncBack);
        o.failBack = StencilOperationGLES30(state.stencilFailOpBack);
        o.depthFailBack = StencilOperationGLES30(state.stencilZFailOpBack);
        o.passBack = StencilOperationGLES30(state.stencilPassOpBack);
        found = m_StencilStates.emplace(state, o).first;
    }
    return &found->second;
}

const DeviceRasterState* GfxDeviceGLES30::CreateRasterState(const GfxRasterState& state)
{
    auto found = m_RasterStates.find(state);
    if (found == m_RasterStates.end())
    {
        found = m_RasterStates.emplace(state, DeviceRasterStateGLES30()).first;
        found->second.sourceState = state;
    }
    return &found->second;
}

// A blend state is identified by its object together with the alpha reference, since one object
// can be used with several references. Null is remembered but changes nothing in GL, and it lets
// the next real state pass the comparison.
void GfxDeviceGLES30::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    const DeviceBlendStateGLES30* object = static_cast<const DeviceBlendStateGLES30*>(state);
    if (object == m_CurrentBlend && alphaRef == m_AlphaRef)
        return;
    m_CurrentBlend = object;
    if (!object)
        return;
    const GfxBlendState& d = object->sourceState;
    // Without a colour attachment the mask is 0, whatever the state asks for.
    const int mask = BoundTargetHasColor() ? int(d.renderTargetWriteMask & 15) : 0;
    if (mask != m_ColorMask)
    {
        // The engine's mask holds red in bit 8, green in 4, blue in 2 and alpha in 1, while GL
        // takes them as red, green, blue, alpha. Mask 14 therefore writes the three colours and
        // keeps the target's alpha.
        gGLES.ColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        m_ColorMask = mask;
    }
    const int src = int(BlendFactorGLES30(d.srcBlend)), dst = int(BlendFactorGLES30(d.dstBlend));
    const int srcA = int(BlendFactorGLES30(d.srcBlendAlpha)), dstA = int(BlendFactorGLES30(d.dstBlendAlpha));
    // Factors one and zero for both colour and alpha count as blending off. That path leaves the
    // cached factors and equation alone, so going back to the earlier blended state costs a single
    // glEnable.
    const bool off = src == GL_ONE && dst == GL_ZERO && srcA == src && dstA == dst;
    if (off)
    {
        if (m_Blending != 0)
        {
            gGLES.Disable(GL_BLEND);
            m_Blending = 0;
        }
    }
    else
    {
        // The four factors go in one call, so a change in one of them sends the whole set. The
        // same holds for the two equations below.
        if (src != m_SrcBlend || dst != m_DstBlend || srcA != m_SrcBlendAlpha || dstA != m_DstBlendAlpha)
        {
            gGLES.BlendFuncSeparate(GLenum(src), GLenum(dst), GLenum(srcA), GLenum(dstA));
            m_SrcBlend = src, m_DstBlend = dst, m_SrcBlendAlpha = srcA, m_DstBlendAlpha = dstA;
        }
        const int op = int(BlendEquationGLES30(d.blendOp)), opA = int(BlendEquationGLES30(d.blendOpAlpha));
        if (op != m_BlendOp || opA != m_BlendOpAlpha)
        {
            gGLES.BlendEquationSeparate(GLenum(op), GLenum(opA));
            m_BlendOp = op, m_BlendOpAlpha = opA;
        }
        if (m_Blending != 1)
        {
            gGLES.Enable(GL_BLEND);
            m_Blending = 1;
        }
    }
    // The alpha test runs in the programs.
    int alphaFunction = d.alphaTest;
    // On devices with this flag a "greater" test against a very small reference is dropped: 0.005
    // turns it off, 0.5 keeps it. The function and reference are stored in m_FF, from which
    // PrepareForDraw builds the program key and the reference uniform.
    if (gGraphicsCaps.gles.skipNearZeroAlphaTest && alphaFunction == kFuncGreater && alphaRef <= 0.01f)
        alphaFunction = kFuncDisabled;
    m_FF.alphaFunction = alphaFunction;
    m_FF.alphaReference = alphaRef;
    m_AlphaRef = alphaRef;
}

// Has no early return on the same object; the cull mode and the offsets are compared one by one
// with what was last sent.
void GfxDeviceGLES30::SetRasterState(const DeviceRasterState* state)
{
    const DeviceRasterStateGLES30* object = static_cast<const DeviceRasterStateGLES30*>(state);
    m_CurrentRaster = object;
    if (!object)
        return;
    const GfxRasterState& d = object->sourceState;
    const int cull = int(d.cullMode);
    if (cull != m_Cull)
    {
        // Cull mode 0 draws both faces, 1 culls front faces and other values cull back faces.
        // Which winding counts as front is ApplyFrontFace's business.
        if (cull == 0)
            gGLES.Disable(GL_CULL_FACE);
        else
        {
            gGLES.CullFace(cull == 1 ? GL_FRONT : GL_BACK);
            gGLES.Enable(GL_CULL_FACE);
        }
        m_Cull = cull;
    }
    const float factor = d.slopeScaledDepthBias, units = float(d.depthBias);
    if (factor != m_OffsetFactor || units != m_OffsetUnits)
    {
        gGLES.PolygonOffset(factor, units);
        // The offset is enabled when either term is non-zero. A slope factor of 0 with 1 unit
        // still needs it; only 0 and 0 turn it off.
        if (factor != 0.0f || units != 0.0f)
            gGLES.Enable(GL_POLYGON_OFFSET_FILL);
        else
            gGLES.Disable(GL_POLYGON_OFFSET_FILL);
        m_OffsetFactor = factor, m_OffsetUnits = units;
    }
}

void GfxDeviceGLES30::SetDepthState(const DeviceDepthState* state)
{
    const DeviceDepthStateGLES30* object = static_cast<const DeviceDepthStateGLES30*>(state);
    if (object == m_CurrentDepth)
        return;
    // Null is stored as well, so the next real state differs from it and is looked at again.
    m_CurrentDepth = object;
    if (!object)
        return;
    const int function = int(object->depthFunc);
    if (function != m_DepthFunc)
    {
        if (function == GL_ALWAYS)
            gGLES.Disable(GL_DEPTH_TEST);
        else
        {
            gGLES.DepthFunc(GLenum(function));
            gGLES.Enable(GL_DEPTH_TEST);
        }
        m_DepthFunc = function;
    }
    // Compared on its own and not taken from the state object, because Clear also switches the
    // depth mask on and records that in m_DepthWrite.
    const int write = object->sourceState.depthWrite ? 1 : 0;
    if (write != m_DepthWrite)
    {
        gGLES.DepthMask(GLboolean(write));
        m_DepthWrite = write;
    }
}

// The reference is part of the comparison because it is not stored in the state object: the same
// object with references 1 and 2 needs two updates. Once something differs, the whole stencil
// state is sent without comparing single values.
void GfxDeviceGLES30::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const DeviceStencilStateGLES30* o = static_cast<const DeviceStencilStateGLES30*>(state);
    if (o == m_CurrentStencil && stencilRef == m_StencilRef)
        return;
    m_CurrentStencil = o;
    if (!o)
        return;
    const GfxStencilState& d = o->sourceState;
    if (d.stencilEnable)
        gGLES.Enable(GL_STENCIL_TEST);
    else
        gGLES.Disable(GL_STENCIL_TEST);
    // With two-sided stencil each face gets its own function and operations but shares the
    // reference and the read mask. Otherwise the front set is used for both faces.
    if (gGraphicsCaps.hasTwoSidedStencil)
    {
        gGLES.StencilFuncSeparate(GL_FRONT, o->funcFront, stencilRef, d.readMask);
        gGLES.StencilOpSeparate(GL_FRONT, o->failFront, o->depthFailFront, o->passFront);
        gGLES.StencilFuncSeparate(GL_BACK, o->funcBack, stencilRef, d.readMask);
        gGLES.StencilOpSeparate(GL_BACK, o->failBack, o->depthFailBack, o->passBack);
    }
    else
    {
        gGLES.StencilFunc(o->funcFront, stencilRef, d.readMask);
        gGLES.StencilOp(o->failFront, o->depthFailFront, o->passFront);
    }
    gGLES.StencilMask(d.writeMask);
    m_StencilRef = stencilRef;
}

// Each flag reverses the winding, so two reversals cancel out: neither or both set gives GL_CW,
// exactly one gives GL_CCW.
void GfxDeviceGLES30::ApplyFrontFace()
{
    gGLES.FrontFace(m_RevertBackfacing == m_Flipped ? GL_CW : GL_CCW);
}

void GfxDeviceGLES30::SetRevertBackfacing(bool enable)
{
    if (enable == m_RevertBackfacing)
        return;
    m_RevertBackfacing = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES30::SetNormalizationAndFlip(int normalization, bool flip)
{
    // Stored before the early return, since the normalisation can change while the flip stays the
    // same. SendBuiltinMatrices reads it to decide whether to apply the instance scale.
    m_Normalization = normalization;
    if (flip == m_Flipped)
        return;
    m_Flipped = flip;
    ApplyFrontFace();
}

// --- transform -------------------------------------------------------------------------------

void GfxDeviceGLES30::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World.GetPtr(), matrix, 16 * sizeof(float));
    // The product with the view is not computed here. Several world matrices set before one draw
    // thus cost a single multiplication, done in GetWorldView.
    m_TransformDirty |= 3;
}

void GfxDeviceGLES30::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View.GetPtr(), matrix, 16 * sizeof(float));
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, m_View);
    // This product is built from the projection held at this moment, so set the projection before
    // the view if a program reads the combined matrix.
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_Projection * m_View);
    // A new view resets the world matrix to identity, so SetWorldMatrix has to come after
    // SetViewMatrix for an object.
    m_World.SetIdentity();
    m_TransformDirty |= 3;
}

void GfxDeviceGLES30::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, matrix);
    m_TransformDirty |= 4;
}

// Computes the product on demand, which is why a const method changes m_WorldView and
// m_TransformDirty. The projection bit is left set, as it does not concern this product. The
// reference stays the same object, and its contents change with the next rebuild.
const Matrix4x4f& GfxDeviceGLES30::GetWorldView() const
{
    if (m_TransformDirty & 3)
    {
        m_WorldView = m_View * m_World;
        m_TransformDirty &= ~3;
    }
    return m_WorldView;
}

void GfxDeviceGLES30::GetModelViewMatrix(float outMatrix[16]) const
{
    std::memcpy(outMatrix, GetWorldView().GetPtr(), 16 * sizeof(float));
}

const float* GfxDeviceGLES30::GetViewMatrix() const
{
    return m_View.GetPtr();
}

// --- fixed-function values ---------------------------------------------------------------------

void GfxDeviceGLES30::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    // Recorded in m_FF only; PrepareForDraw puts it into the key that picks the fixed-function
    // program.
    m_FF.lighting = on;
    m_FF.separateSpecular = separateSpecular;
    m_FF.colorMaterial = colorMaterial;
}

void GfxDeviceGLES30::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emission[4], float shininess)
{
    Copy4(m_MatAmbient, ambient);
    // Ambient, specular and emission alpha are forced to 1, while diffuse keeps the caller's
    // alpha.
    m_MatAmbient[3] = 1.0f;
    Copy4(m_MatDiffuse, diffuse);
    Copy4(m_MatSpecular, specular);
    m_MatSpecular[3] = 1.0f;
    Copy4(m_MatEmission, emission);
    m_MatEmission[3] = 1.0f;
    // The input range 0 to 1 becomes an exponent from 0 to 128: 0.5 gives 64, and 2 is clamped and
    // gives 128.
    m_MatShininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

// Sets two things: the constant colour that fixed-function programs read, and the colour given to
// immediate vertices added from now on.
void GfxDeviceGLES30::SetColor(const float color[4])
{
    Copy4(m_FFColor, color);
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES30::SetAmbient(const float ambient[4])
{
    Copy4(m_Ambient, ambient);
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient,
                                        Vector4f(ambient[0], ambient[1], ambient[2], ambient[3]));
}

// Leaves the lights below firstLight on and sets the light count that goes into the program key.
// With firstLight 2 the count is at most 2 and the slots from 2 up turn black. A negative value
// counts as 0 and so turns off all lights.
void GfxDeviceGLES30::DisableLights(int firstLight)
{
    m_FF.lightCount = std::min(std::max(firstLight, 0), gGraphicsCaps.maxLights);
    for (int light = std::max(firstLight, 0); light < kGLESMaxLights; ++light)
    {
        // A black light adds nothing even in a program that still reads its slot; the position is
        // given a valid direction.
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + light, Vector4f(0, 0, 0, 0));
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, Vector4f(0, 0, 1, 0));
    }
}

// Fills one light slot and leaves the count alone, so DisableLights must be called with the number
// of lights in use. An index outside the slots is ignored.
void GfxDeviceGLES30::SetLight(int index, const GfxVertexLight& light)
{
    if (index < 0 || index >= kGLESMaxLights)
        return;
    // The order of the tests matters: a directional light is recognised first, whatever its spot
    // angle, and of the rest a positive angle makes a spot light.
    m_FF.lightTypes[index] = light.type == kLightDirectional ? kGLESLightDirectional
                             : light.spotAngle > 0.0f       ? kGLESLightSpot
                                                            : kGLESLightPoint;
    SetVertexLightParams(index, light);
}

void GfxDeviceGLES30::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceGLES30::DisableFog()
{
    // Colour, start and end keep their values. The start mode of -1 is also turned into the
    // disabled one here.
    if (int(m_FogParams.mode) != 0)
    {
        m_FogParams.mode = FogMode::kFogDisabled;
        m_FogParams.density = 0.0f;
    }
}

// --- viewport and scissor ----------------------------------------------------------------------

void GfxDeviceGLES30::SetViewport(int x, int y, int width, int height)
{
    // The copy answers GetViewport without asking GL and lets BeginFrame put the rectangle back
    // after its own clear.
    m_Viewport[0] = x, m_Viewport[1] = y, m_Viewport[2] = width, m_Viewport[3] = height;
    gGLES.Viewport(x, y, width, height);
}

void GfxDeviceGLES30::GetViewport(int outRect[4]) const
{
    std::memcpy(outRect, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceGLES30::SetScissorRect(int x, int y, int width, int height)
{
    if (m_ScissorEnabled != 1)
    {
        gGLES.Enable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 1;
    }
    // The rectangle is sent on each call, while the enable is sent only when the test is not known
    // to be on. DisableScissor leaves the rectangle as it is, so GetScissorRect still answers with
    // the last one.
    m_Scissor[0] = x, m_Scissor[1] = y, m_Scissor[2] = width, m_Scissor[3] = height;
    gGLES.Scissor(x, y, width, height);
}

void GfxDeviceGLES30::DisableScissor()
{
    if (m_ScissorEnabled == 1)
    {
        gGLES.Disable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 0;
    }
}

void GfxDeviceGLES30::GetScissorRect(int outRect[4]) const
{
    std::memcpy(outRect, m_Scissor, sizeof(m_Scissor));
}

// --- texture stages ------------------------------------------------------------------------------

TextureCombinersHandle GfxDeviceGLES30::CreateTextureCombiners(int count, const ShaderLabTexEnv* texEnvs,
                                                               const PropertySheet* props, bool, bool)
{
    // Three attributes are kept for position, colour and normal, and the stages' coordinates come
    // after them. With 16 attributes, 12 stages pass because 15 is below 16, and 13 are refused
    // with an empty handle. No stages at all is valid, even without an array.
    if (count < 0 || count + 3 >= gGraphicsCaps.gles.maxAttributes || (count > 0 && !texEnvs))
        return TextureCombinersHandle();
    TextureCombinersGLES30* combiners = KAVIO_NEW(TextureCombinersGLES30, kMemGfxDevice);
    combiners->stageCount = count;
    combiners->stages = texEnvs;
    return TextureCombinersHandle(combiners);
}

void GfxDeviceGLES30::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    const TextureCombinersGLES30* object = static_cast<const TextureCombinersGLES30*>(combiners.object);
    // m_FF may still point at the stage array of these combiners. The pointer is dropped before
    // the object goes, since the array's owner is free to release it afterwards.
    if (object && object->stages == m_FF.stageDescriptions)
        m_FF.stageDescriptions = nullptr;
    KAVIO_DELETE(static_cast<TextureCombinersGLES30*>(combiners.object), kMemGfxDevice);
    combiners = TextureCombinersHandle();
}

void GfxDeviceGLES30::SetTextureCombiners(TextureCombinersHandle combiners, const PropertySheet* props)
{
    const TextureCombinersGLES30* object = static_cast<const TextureCombinersGLES30*>(combiners.object);
    // An empty handle leaves the stages set before in place.
    if (!object)
        return;
    SetTextureCombinersFromStages(*this, combiners.object, object->stages, object->stageCount,
                                  std::min(object->stageCount, gGraphicsCaps.maxTexUnits), props);
}

// Fills the fixed-function stages from the combiners, with one texture binding and one colour per
// stage. The caller's arrays must hold an entry for each stage used. Null combiners are allowed
// and leave no stage active.
void GfxDeviceGLES30::SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                                        const Vector4f* stageColors)
{
    const TextureCombinersGLES30* combiners = static_cast<const TextureCombinersGLES30*>(apiCombiner);
    const TextureBinding* bindings = static_cast<const TextureBinding*>(textureBindings);
    const int count = combiners ? std::min(combiners->stageCount, gGraphicsCaps.maxTexUnits) : 0;
    // Set before the loop, because SetTexture skips a repeated bind only for units below the
    // active count. It is also what lowers the count, say from 3 stages to 1, since SetTexture can
    // only raise it.
    m_FF.activeStageCount = count;
    for (int stage = 0; stage < count && stage < kGLESMaxTextureStages; ++stage)
    {
        const TextureBinding& binding = bindings[stage];
        SetTexture(kShaderFragment, stage, stage, binding.textureID, binding.GetDimension(), binding.mipBias);
        // Comes after SetTexture, which gives a stage without a coordinate mode the default 0; the
        // binding's own mode then replaces that.
        SetTextureTransform(stage, binding.GetDimension(), binding.GetTexGen(), binding.IsIdentityMatrix(),
                            binding.matrix);
        TextureStageGLES& s = m_FF.stages[stage];
        std::memcpy(s.color, &stageColors[stage].x, sizeof(s.color));
        s.colorCombiner = combiners->stages[stage].colorCombiner;
        s.alphaCombiner = combiners->stages[stage].alphaCombiner;
    }
    m_FF.activeStageCount = count;
    // Keeps the borrowed array in m_FF; DeleteTextureCombiners clears it again when these
    // combiners go.
    m_FF.stageDescriptions = combiners ? combiners->stages : nullptr;
    m_FF.UpdateStageMasks();
    // Setting combiners selects fixed-function drawing. PrepareForDraw takes the user program only
    // when both pointers are set.
    m_UserProgram = nullptr;
    m_UserParams = nullptr;
    SetActiveTextureUnit(0);
}

void GfxDeviceGLES30::SetActiveTextureUnit(int unit)
{
    if (unit == m_ActiveUnit)
        return;
    gGLES.ActiveTexture(GL_TEXTURE0 + GLenum(unit));
    m_ActiveUnit = unit;
}

// Binds a texture and records it in the stage of its unit. An unknown dimension, a texture without
// a GL name or a unit out of range is ignored, and what was bound before stays.
void GfxDeviceGLES30::SetTexture(int shaderType, int unit, int samplerSlot, TextureID texture, int dimension,
                                 float mipBias)
{
    const GLenum target = TextureTargetGLES30(dimension);
    const GLuint name = GLuint(TextureIdMap::Query(texture));
    if (!target || !name || unit < 0 || unit >= kGLESMaxTextureStages)
        return;
    TextureStageGLES& stage = m_FF.stages[unit];
    // A bind is skipped only if the unit is active and holds the same GL name.
    if (unit < m_FF.activeStageCount && stage.texture == int(name))
        return;
    SetActiveTextureUnit(unit);
    gGLES.BindTexture(target, name);
    // Using a higher unit activates those below it too: with 1 active stage, unit 3 makes the
    // count 4.
    m_FF.activeStageCount = std::max(m_FF.activeStageCount, unit + 1);
    stage.texture = int(name);
    stage.dimension = dimension;
    // Mode -1 means that the stage has no coordinate source yet; a texture bound without a
    // transform gets mode 0.
    if (stage.texGen == -1)
        m_FF.SetStageTexGen(unit, 0);
    m_FF.UpdateStageMasks();
    // An infinite bias means "keep the present one". Callers that only replace a texture, such as
    // the property block code, pass INFINITY.
    if (!std::isinf(mipBias))
        stage.mipBias = mipBias;
}

void GfxDeviceGLES30::SetTextureTransform(int unit, int dimension, int texGen, bool identity,
                                          const float matrix[16])
{
    if (unit < 0 || unit >= kGLESMaxTextureStages)
        return;
    TextureStageGLES& stage = m_FF.stages[unit];
    m_FF.SetStageTexGen(unit, texGen);
    // A missing matrix is stored as identity, so the stage's matrix can be read in either case.
    if (identity || !matrix)
        stage.matrix.SetIdentity();
    else
        std::memcpy(stage.matrix.GetPtr(), matrix, 16 * sizeof(float));
    stage.identity = identity;
    const float* m = stage.matrix.GetPtr();
    // The matrix is stored by columns, so elements 3, 7, 11 and 15 form its bottom row. If that
    // row is not 0, 0, 0, 1 the result's w can differ from 1 and the coordinates must be divided
    // by it. This is tracked for 2D textures only.
    stage.projected = !identity && dimension == kTexDim2D &&
                      (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f);
    m_FF.UpdateStageMasks();
}

bool GfxDeviceGLES30::IsTexCoordSet0Routed() const
{
    // The routing of generated coordinates belongs to fixed-function stages; with a user program
    // set the answer is no.
    return m_FF.objectCoordStages != 0 && !m_UserProgram;
}

bool GfxDeviceGLES30::IsTexCoordSet1Routed() const
{
    return m_FF.normalStages != 0 && !m_UserProgram;
}

bool GfxDeviceGLES30::IsUnitOnTexCoordSet0(int unit) const
{
    return !m_UserProgram && unit >= 0 && unit < m_FF.activeStageCount && m_FF.stages[unit].usesObjectCoords;
}

bool GfxDeviceGLES30::IsUnitOnTexCoordSet1(int unit) const
{
    return !m_UserProgram && unit >= 0 && unit < m_FF.activeStageCount && m_FF.stages[unit].usesNormals;
}

// --- programs ------------------------------------------------------------------------------------

void GfxDeviceGLES30::SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                               const GpuProgramParameters* parameters[kShaderTypeCount],
                                               const uint8_t* parameterBuffers[kShaderTypeCount])
{
    // Looks at the vertex slot alone, since a combined program contains both stages. The kind is
    // tested before the cast, and another kind or missing parameters selects fixed-function
    // drawing.
    GpuProgram* vertex = programs[kShaderVertex];
    if (vertex && vertex->GetKind() == kGpuProgramCombined && parameters[kShaderVertex])
    {
        m_UserProgram = static_cast<GlslGpuProgramGLES*>(vertex);
        m_UserParams = parameters[kShaderVertex];
        const int size = m_UserParams->GetValuesSize();
        // The values are copied because they are applied later, in PrepareForDraw, when the
        // caller's buffer may have been reused. The parameter description is kept by pointer and
        // must live until then.
        m_UserBuffer.assign(parameterBuffers[kShaderVertex], parameterBuffers[kShaderVertex] + size);
    }
    else
    {
        m_UserProgram = nullptr;
        m_UserParams = nullptr;
        m_UserBuffer.clear();
    }
}

// Prepares the program for a fog mode ahead of the draw that needs it. An empty slot, another kind
// of program or a mode without parameters is skipped silently.
void GfxDeviceGLES30::PrepareGpuProgramFogVariant(GpuProgramVariant* slot, FogMode fogMode)
{
    if (!slot || !slot->m_Program || slot->m_Program->GetKind() != kGpuProgramCombined)
        return;
    GlslGpuProgramGLES* program = static_cast<GlslGpuProgramGLES*>(slot->m_Program);
    if (GpuProgramParameters* params = slot->GetParams(int(fogMode)))
        program->PrepareFogVariant(int(fogMode), *params);
}

void GfxDeviceGLES30::ForgetGpuProgram(GpuProgram* program)
{
    // The pointers are cleared before the program is deleted, so the next PrepareForDraw falls
    // back to fixed function instead of using a deleted object.
    if (program == m_UserProgram)
    {
        m_UserProgram = nullptr;
        m_UserParams = nullptr;
    }
    GfxDevice::DeleteGpuProgram(program);
}

// Builds the matrix that turns a stage's source coordinates into texture coordinates, depending on
// its coordinate mode. An unknown mode is logged and treated as identity.
Matrix4x4f GfxDeviceGLES30::ComputeTextureMatrix(int stage) const
{
    const TextureStageGLES& s = m_FF.stages[stage];
    const Matrix4x4f& mv = GetWorldView();
    switch (s.texGen)
    {
    case -1:
    case 0:
    case 2: return s.identity ? Matrix4x4f::identity : s.matrix;
    // The world-view matrix is applied first, so the stage's matrix works on view-space positions.
    case 3: return s.matrix * mv;
    case 4:
    case 5:
    {
        Matrix4x4f m = mv;
        // The length of the first column is taken as the scale of the whole matrix, which holds
        // for uniform scale. For an object scaled by 2 the length is 2 and the factor 0.5 brings
        // the axes back to unit length. A zero length uses factor 1 to avoid the division.
        const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        const float inverse = length > 0.0f ? 1.0f / length : 1.0f;
        for (int i = 0; i < 12; ++i)
            m[i] *= inverse;
        // Directions must not move with the object, so the translation is removed. The stage's own
        // matrix is not used in these two modes.
        m[12] = m[13] = m[14] = 0.0f;
        return m;
    }
    case 1:
    {
        Matrix4x4f rotation = mv;
        rotation[12] = rotation[13] = rotation[14] = 0.0f;
        const float length = std::sqrt(mv[0] * mv[0] + mv[1] * mv[1] + mv[2] * mv[2]);
        // Removes the object's scale and halves the result, so that a unit normal's x and y from
        // -1 to 1 land in 0 to 1 once 0.5 is added. With scale 2 the factor is 0.25: a normal of x
        // 1 becomes 2 in view space, then 0.5, and ends at 1.
        const float scale = length > 0.0f ? 0.5f / length : 0.5f;
        Matrix4x4f sphere;
        sphere.SetIdentity();
        // Zero in the z place drops the depth component, as the lookup uses x and y.
        sphere[0] = scale, sphere[5] = scale, sphere[10] = 0.0f;
        sphere[12] = 0.5f, sphere[13] = 0.5f;
        return s.matrix * (sphere * rotation);
    }
    default: PrintToLog("Unknown TexGen mode %d", s.texGen); return Matrix4x4f::identity;
    }
}

// Sends one built-in matrix if the program uses it, either as a plain uniform or into a uniform
// block. The program must be bound already, because glUniform calls act on the current one.
void GfxDeviceGLES30::SetBuiltinMatrix(const GpuProgramParameters& params, int builtin, const Matrix4x4f& matrix,
                                       int rows)
{
    const BuiltinShaderParamIndices::MatrixParamData& data = params.GetBuiltinParams().mat[builtin];
    if (!data.IsUsed())
        return;
    float m3[9];
    // Takes the upper left 3 by 3 part, column after column, as GL expects when the transpose
    // argument is false.
    if (rows == 3)
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                m3[c * 3 + r] = matrix.Get(r, c);
    if (data.cbID < 0)
    {
        if (rows == 3)
            gGLES.UniformMatrix3fv(data.gpuIndex, 1, GL_FALSE, m3);
        else
            gGLES.UniformMatrix4fv(data.gpuIndex, 1, GL_FALSE, matrix.GetPtr());
        return;
    }
    // In a uniform block (the member's buffer is named by its name id): into
    // the block's buffer contents at the member's offset.
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
    // A block that the parameters do not list is skipped, leaving its contents as they were.
    const auto cb = std::find_if(buffers.begin(), buffers.end(),
                                 [&data](const GpuProgramParameters::ConstantBuffer& b) { return b.m_Name == data.cbID; });
    if (cb == buffers.end())
        return;
    const int entry = m_UniformBuffers.Find(cb->m_Name, -1, cb->m_Size);
    if (rows == 3)
    {
        // std140: a mat3 is three vec4 columns; 36 bytes of values.
        float padded[12] = {};
        for (int c = 0; c < 3; ++c)
            std::memcpy(padded + c * 4, m3 + c * 3, 3 * sizeof(float));
        m_UniformBuffers.Update(entry, data.gpuIndex, padded, int(sizeof(padded)) - 12);
    }
    else
        m_UniformBuffers.Update(entry, data.gpuIndex, matrix.GetPtr(), 64);
}

// Derives the matrices a program may read from world, view and projection. Runs after the program
// is bound, for user and fixed-function programs alike; SetBuiltinMatrix drops the ones the
// program does not use.
void GfxDeviceGLES30::SendBuiltinMatrices(const GpuProgramParameters& params)
{
    const Matrix4x4f& mv = GetWorldView();
    SetBuiltinMatrix(params, kShaderMatMVP, m_Projection * mv, 4);
    SetBuiltinMatrix(params, kShaderMatMV, mv, 4);
    Matrix4x4f transposed = mv;
    transposed.Transpose();
    SetBuiltinMatrix(params, kShaderMatTransMV, transposed, 4);

    // Uniform scale (normalisation mode 1) folds the scale into the inverses.
    const float scale = m_Normalization == 1 ? m_BuiltinParamValues.GetInstanceVectorParam().w : 1.0f;
    // Works on its own copy and scales the 3 by 3 part, leaving the translation alone. With an
    // object scale of 2 and a w of 0.5 the axes return to unit length before the matrix is
    // inverted. In other modes the factor is 1 and the matrix passes unchanged.
    auto scaled = [scale](Matrix4x4f m) {
        if (scale != 1.0f)
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r)
                    m.Get(r, c) *= scale;
        return m;
    };
    Matrix4x4f inverse = scaled(mv);
    // The inverse transpose keeps normals perpendicular to their surface where the plain matrix
    // would not. Transposing has to follow the inversion here because the result replaces the
    // matrix in place.
    inverse.Invert_Full();
    inverse.Transpose();
    SetBuiltinMatrix(params, kShaderMatInvTransMV, inverse, 4);
    SetBuiltinMatrix(params, kShaderMatWorld, m_World, 4);
    Matrix4x4f worldInverse = scaled(m_World);
    worldInverse.Invert_Full();
    SetBuiltinMatrix(params, kShaderMatWorldInverse, worldInverse, 4);
    Matrix4x4f normal = scaled(mv);
    normal[12] = normal[13] = normal[14] = 0.0f;
    SetBuiltinMatrix(params, kShaderMatNormalMatrix, normal, 3);
    // Relies on eight texture matrices lying next to each other in the enumeration. Stages that
    // are not active get identity, so nothing left over from an earlier draw reaches the program.
    for (int stage = 0; stage < 8; ++stage)
        SetBuiltinMatrix(params, kShaderMatTexture0 + stage,
                         stage < m_FF.activeStageCount ? ComputeTextureMatrix(stage) : Matrix4x4f::identity, 4);
    const BuiltinShaderParamIndices::MatrixParamData& scaleData = params.GetBuiltinParams().mat[15];
    if (scaleData.IsUsed() && scaleData.cbID < 0)
    {
        const Vector4f& v = m_BuiltinParamValues.GetInstanceVectorParam();
        // The call must fit the size declared in the program: GL rejects a three-component uniform
        // set with glUniform4fv and keeps its old value.
        switch (scaleData.rows)
        {
        case 1: gGLES.Uniform1fv(scaleData.gpuIndex, 1, &v.x); break;
        case 2: gGLES.Uniform2fv(scaleData.gpuIndex, 1, &v.x); break;
        case 3: gGLES.Uniform3fv(scaleData.gpuIndex, 1, &v.x); break;
        default: gGLES.Uniform4fv(scaleData.gpuIndex, 1, &v.x); break;
        }
    }
}

// Lays the renderer's property block over the values already sent, so it must run after the
// program's own values are applied. The pending lists are emptied even without a program;
// otherwise they would leak into the next draw.
void GfxDeviceGLES30::ApplyPendingProperties(const GpuProgramParameters* params)
{
    if (params)
    {
        for (const MaterialPropertyEntry& entry : m_PendingPropertyEntries)
        {
            const Vector4f* values = &m_PendingPropertyValues[size_t(entry.offset)];
            if (entry.texDim != 0)
            {
                for (const GpuProgramParameters::TextureParameter& t : params->GetTextureParams())
                    if (t.m_Name == entry.nameID)
                    {
                        TextureID texture;
                        // For a texture entry the first float holds the bits of a texture ID. They
                        // are copied as bytes, since converting the float as a number would change
                        // them.
                        std::memcpy(&texture.m_ID, &values->x, sizeof(texture.m_ID));
                        SetTexture(kShaderFragment, t.m_Index, t.m_SamplerIndex, texture, t.m_Dim, INFINITY);
                        break;
                    }
                continue;
            }
            int cb = -1;
            const GpuProgramParameters::ValueParameter* p = params->FindValueParam(entry.nameID, &cb);
            // Properties unknown to the program, members of uniform blocks and those whose row
            // count differs from the entry's kind are skipped.
            if (!p || cb >= 0 || p->m_RowCount != entry.kind)
                continue;
            if (entry.kind == 1)
            {
                // An entry without four components has a meaning in x alone, so the rest is
                // zeroed: 0.5 sent to a vec4 arrives as 0.5, 0, 0, 0.
                const Vector4f sent = entry.components == 4 ? *values : Vector4f(values->x, 0, 0, 0);
                switch (p->m_ColCount)
                {
                case 1: gGLES.Uniform1fv(p->m_Index, 1, &sent.x); break;
                case 2: gGLES.Uniform2fv(p->m_Index, 1, &sent.x); break;
                case 3: gGLES.Uniform3fv(p->m_Index, 1, &sent.x); break;
                default: gGLES.Uniform4fv(p->m_Index, 1, &sent.x); break;
                }
            }
            else if (p->m_ColCount == 4)
                gGLES.UniformMatrix4fv(p->m_Index, 1, GL_FALSE, &values->x);
        }
    }
    m_PendingPropertyValues.clear();
    m_PendingPropertyEntries.clear();
}

// Brings a program and its values up to date before a draw. The order is fixed: shared values
// first, then the program, then the matrices derived for it, then the property block that
// overrides them, and last the uniform buffers with their final contents.
void GfxDeviceGLES30::PrepareForDraw(bool immediateMode)
{
    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    GetWorldView();
    if (m_FF.lighting)
    {
        values.SetVectorParam(kShaderVecFFMatEmission, Vector4f(m_MatEmission[0], m_MatEmission[1],
                                                                m_MatEmission[2], m_MatEmission[3]));
        values.SetVectorParam(kShaderVecFFMatEmission + 1,
                              Vector4f(m_MatAmbient[0], m_MatAmbient[1], m_MatAmbient[2], m_MatAmbient[3]));
        values.SetVectorParam(kShaderVecFFMatEmission + 2,
                              Vector4f(m_MatDiffuse[0], m_MatDiffuse[1], m_MatDiffuse[2], m_MatDiffuse[3]));
        values.SetVectorParam(kShaderVecFFMatEmission + 3, Vector4f(m_MatSpecular[0], m_MatSpecular[1],
                                                                    m_MatSpecular[2], m_MatSpecular[3]));
        values.SetVectorParam(kShaderVecFFMatEmission + 4,
                              Vector4f(m_MatShininess, m_MatShininess, m_MatShininess, m_MatShininess));
    }
    const int fogMode = int(m_FogParams.mode);
    if (fogMode >= 1)
    {
        const GfxFogParams& fog = m_FogParams;
        values.SetVectorParam(kShaderVecFFFogColor, Vector4f(fog.color.r, fog.color.g, fog.color.b, fog.color.a));
        // Linear fog is a line over distance z with slope -1/range and offset end/range. Start 10
        // and end 110 give -0.01 and 1.1, so z 10 yields 1 and z 110 yields 0. When start and end
        // nearly coincide both terms are 0, which avoids dividing by almost nothing.
        const float range = fog.end - fog.start;
        const bool linear = std::fabs(range) > 0.0001f;
        values.SetVectorParam(kShaderVecFFFogParams,
                              Vector4f(fog.density * 1.2011224f, fog.density * 1.442695f,
                                       linear ? -1.0f / range : 0.0f, linear ? fog.end / range : 0.0f));
    }
    values.SetVectorParam(kShaderVecFFAlphaTestRef,
                          Vector4f(m_FF.alphaReference, m_FF.alphaReference, m_FF.alphaReference,
                                   m_FF.alphaReference));

    const GpuProgramParameters* params = nullptr;
    if (m_UserProgram && m_UserParams)
    {
        const int entries = int(m_UserParams->GetConstantBuffers().size());
        for (int i = 0; i < entries; ++i)
        {
            const GpuProgramParameters::ConstantBuffer& cb = m_UserParams->GetConstantBuffers()[size_t(i)];
            // Block i of a user program is given binding point i, and this is done before
            // ApplyForDraw, which is handed the same buffers to fill.
            m_UniformBuffers.Find(cb.m_Name, i, cb.m_Size);
        }
        m_UserProgram->ApplyForDraw(*m_UserParams, m_UserBuffer.data(), m_FogParams, &m_UniformBuffers);
        params = m_UserParams;
    }
    else
    {
        values.SetVectorParam(kShaderVecFFColor, Vector4f(m_FFColor[0], m_FFColor[1], m_FFColor[2], m_FFColor[3]));
        // The renderer's property block overrides the stages' textures and
        // colours for this draw.
        float colors[8][4];
        // The local colour array has eight rows, so the count is limited to that.
        const int active = std::clamp(m_FF.activeStageCount, 0, 8);
        // The override works on copies, so the colours stored in the stages are still there for
        // the next draw.
        for (int stage = 0; stage < active; ++stage)
            std::memcpy(colors[stage], m_FF.stages[stage].color, sizeof(colors[stage]));
        ApplyPropertyBlockToStagesGLES(m_FF, m_PendingPropertyEntries, m_PendingPropertyValues, colors,
                                       [this](int unit, TextureID texture, int dimension) {
                                           SetTexture(kShaderFragment, unit, unit, texture, dimension, INFINITY);
                                       });
        for (int stage = 0; stage < active; ++stage)
        {
            const float* c = colors[stage];
            values.SetVectorParam(kShaderVecFFTextureEnvColor0 + stage, Vector4f(c[0], c[1], c[2], c[3]));
        }
        // Built after the property block is applied, because SetTexture can change a stage's
        // dimension and the number of active stages, which are part of m_FF. A fog mode of -1
        // becomes 0.
        const FixedFunctionStateGLES key = BuildFixedFunctionKeyGLES(m_FF, std::max(fogMode, 0));
        // If no program can be had, params stays null: the matrices are skipped and the pending
        // properties are merely dropped.
        if (FixedFunctionProgramGLES* program = GetFixedFunctionProgramGLES(key))
        {
            program->Bind(values, gGraphicsCaps.gles.useUniformBuffers ? &m_UniformBuffers : nullptr);
            params = &program->GetParams();
            // The program's block i is bound at point i when it is linked.
            const std::vector<GpuProgramParameters::ConstantBuffer>& blocks = params->GetConstantBuffers();
            for (size_t i = 0; i < blocks.size(); ++i)
                m_UniformBuffers.Find(blocks[i].m_Name, int(i), blocks[i].m_Size);
        }
    }
    if (params)
        SendBuiltinMatrices(*params);
    ApplyPendingProperties(params);
    // Comes last, so that values written into blocks by the program and by SetBuiltinMatrix are in
    // the buffers when they are bound.
    m_UniformBuffers.BindAll();
    (void)immediateMode;
}

// --- immediate mode --------------------------------------------------------------------------

void GfxDeviceGLES30::ImmediateBegin(int primitiveType)
{
    // Vertices left from a sequence that was not ended are dropped. Normal, colour and texture
    // coordinates set earlier stay current.
    m_ImmediateMode = primitiveType;
    m_ImmediateVertices.clear();
}

void GfxDeviceGLES30::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_ImmediateVertices.size();
    // Long sequences are drawn in pieces, cut where a primitive is complete. Quads are cut at 2044
    // vertices, which is 511 quads and fits the shared index buffer of 512; triangles are cut at
    // 2046, the first multiple of 3 above 2043.
    if (count > 2043 && count % (m_ImmediateMode == kPrimitiveTriangles ? 3 : 4) == 0)
    {
        ImmediateEnd();
        ImmediateBegin(m_ImmediateMode);
    }
    m_ImmediateCurrent.position[0] = x, m_ImmediateCurrent.position[1] = y, m_ImmediateCurrent.position[2] = z;
    // The vertex is a copy of the current values, so attributes that are not set again carry over
    // to the following vertices.
    m_ImmediateVertices.push_back(m_ImmediateCurrent);
}

void GfxDeviceGLES30::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateCurrent.normal[0] = x, m_ImmediateCurrent.normal[1] = y, m_ImmediateCurrent.normal[2] = z;
}

void GfxDeviceGLES30::ImmediateColor(float r, float g, float b, float a)
{
    const float channels[4] = {r, g, b, a};
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f);
    // Written as bytes in the order red, green, blue, alpha, which is how ImmediateEnd describes
    // attribute 1, whatever the machine's byte order.
    std::memcpy(&m_ImmediateCurrent.color, bytes, 4);
}

void GfxDeviceGLES30::ImmediateTexCoordAll(float x, float y, float z)
{
    const int count = std::clamp(gGraphicsCaps.maxTexCoords, 0, 16);
    for (int i = 0; i < count; ++i)
    {
        float* t = m_ImmediateCurrent.texCoords[i];
        t[0] = x, t[1] = y, t[2] = z;
    }
}

void GfxDeviceGLES30::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 7)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    float* t = m_ImmediateCurrent.texCoords[unit];
    t[0] = x, t[1] = y, t[2] = z;
}

// Draws the collected vertices and empties the list; with no vertices it does nothing.
// ImmediateVertex also calls it to cut long sequences, so it leaves the primitive type and the
// current vertex values alone.
void GfxDeviceGLES30::ImmediateEnd()
{
    const int count = int(m_ImmediateVertices.size());
    if (count == 0)
        return;
    const int bytes = count * int(sizeof(ImmediateVertexGLES30));
    BufferManagerGLES30& pool = GetBufferManagerGLES30();
    DataBufferGLES30* pooled = nullptr;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(m_ImmediateVertices.data());
    // Larger batches are uploaded to a pooled buffer, smaller ones are read straight from the
    // vertex list. A null base marks the first case for the attribute set-up below.
    if (bytes >= kImmediatePooledBytes)
    {
        pooled = pool.AcquireBuffer(bytes, kDataBufferDynamicVertex);
        pooled->Upload(0, bytes, base);
        base = nullptr;
    }
    // Made on first need and kept for later draws, since the pattern is the same for each batch of
    // quads.
    if (m_ImmediateMode == kPrimitiveQuads && !m_ImmediateQuadIndices)
    {
        std::vector<uint16_t> indices(size_t(kImmediateQuadCount) * 6);
        for (int q = 0; q < kImmediateQuadCount; ++q)
        {
            const uint16_t v = uint16_t(q * 4);
            // Two triangles per quad, sharing corners 0 and 2. Quad 1 starts at vertex 4 and gives
            // 5, 6, 4 and 6, 7, 4. The highest index is 2047, well within 16 bits.
            const uint16_t quad[6] = {uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3), v};
            std::memcpy(&indices[size_t(q) * 6], quad, sizeof(quad));
        }
        m_ImmediateQuadIndices = pool.AcquireBuffer(int(indices.size() * 2), kDataBufferStaticIndex);
        m_ImmediateQuadIndices->Upload(0, int(indices.size() * 2), indices.data());
    }

    VertexAttributeSetupGLES30 setup;
    const GLuint buffer = pooled ? pooled->GetBuffer() : 0;
    auto attribute = [&](int index, int offset, int components, GLenum type, bool normalized) {
        VertexAttributeGLES30& a = setup.attributes[index];
        a.buffer = buffer;
        // With a buffer bound GL reads the pointer as an offset into it; with buffer 0 it is an
        // address in client memory. ES 3.0 accepts client memory only with vertex array object 0,
        // the one ResetCachedState binds.
        a.pointer = base ? static_cast<const void*>(base + offset) : reinterpret_cast<const void*>(intptr_t(offset));
        a.components = components;
        a.type = type;
        a.normalized = normalized;
        a.stride = int(sizeof(ImmediateVertexGLES30));
        setup.enabledMask |= 1u << index;
    };
    // The byte offsets repeat the layout of ImmediateVertexGLES30: position at 0, normal at 12,
    // packed colour at 24, then texture coordinates from 28 in steps of 12. A change to that
    // struct must be followed here.
    attribute(0, 0, 3, GL_FLOAT, false);
    attribute(2, 12, 3, GL_FLOAT, false);
    attribute(1, 24, 4, GL_UNSIGNED_BYTE, true);
    // Texture coordinate sets take the attributes from 3 up, as far as the device has them: with 8
    // attributes, sets 0 to 4 are sent.
    for (int i = 0; i < 8 && 3 + i < gGraphicsCaps.gles.maxAttributes && 3 + i < kGLES30AttributeCount; ++i)
        attribute(3 + i, 28 + 12 * i, 3, GL_FLOAT, false);

    // Topology and vertex colour are part of the state behind the program key, so they are set
    // before PrepareForDraw.
    m_FF.topology = m_ImmediateMode;
    m_FF.hasVertexColor = true;
    PrepareForDraw(true);
    ApplyVertexAttributes(setup);
    int primitives = 0;
    switch (m_ImmediateMode)
    {
    case kPrimitiveTriangles:
        gGLES.DrawArrays(GL_TRIANGLES, 0, count);
        primitives = count / 3;
        break;
    case kPrimitiveTriangleStripDeprecated:
        gGLES.DrawArrays(GL_TRIANGLE_STRIP, 0, count);
        primitives = std::max(count - 2, 0);
        break;
    case kPrimitiveQuads:
        gGLES.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ImmediateQuadIndices->GetBuffer());
        // The division drops an incomplete quad: 10 vertices give 2 quads and 12 indices. The null
        // pointer is offset 0 in the bound index buffer.
        gGLES.DrawElements(GL_TRIANGLES, count / 4 * 6, GL_UNSIGNED_SHORT, nullptr);
        // Unbound again, because a later indexed draw from client memory would have its pointer
        // taken as an offset into this buffer.
        gGLES.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        m_ImmediateQuadIndices->SetSubmittedFrame();
        // Counted in triangles, two for each four vertices, so 8 vertices count as 4.
        primitives = count / 2;
        break;
    case kPrimitiveLines:
        gGLES.DrawArrays(GL_LINES, 0, count);
        primitives = count / 2;
        break;
    default: break;
    }
    if (m_ImmediateMode >= kPrimitiveTriangles && m_ImmediateMode <= kPrimitiveLines)
        AddDrawStats(primitives, count);
    if (pooled)
    {
        // The frame of use is recorded before the buffer returns to the pool, while it is still
        // this method's to touch.
        pooled->SetSubmittedFrame();
        pool.ReleaseBuffer(pooled);
    }
    m_ImmediateVertices.clear();
}

// Changes the enabled attributes from the last set-up to this one and sets the pointers of those
// in use. Going from mask 7 to mask 3 disables attribute 2 and leaves 0 and 1 enabled without
// another call.
void GfxDeviceGLES30::ApplyVertexAttributes(const VertexAttributeSetupGLES30& setup)
{
    gGLES.BindBuffer(GL_ARRAY_BUFFER, 0);
    GLuint bound = 0;
    for (int i = 0; i < kGLES30AttributeCount; ++i)
    {
        const uint32_t bit = 1u << i;
        if (setup.enabledMask & bit)
        {
            const VertexAttributeGLES30& a = setup.attributes[i];
            if (!(m_EnabledAttributes & bit))
                gGLES.EnableVertexAttribArray(GLuint(i));
            // glVertexAttribPointer takes its buffer from the current GL_ARRAY_BUFFER binding, so
            // the right one must be bound before it. Attributes that share a buffer cause one
            // bind.
            if (a.buffer != bound)
            {
                gGLES.BindBuffer(GL_ARRAY_BUFFER, a.buffer);
                bound = a.buffer;
            }
            gGLES.VertexAttribPointer(GLuint(i), a.components, a.type, a.normalized, a.stride, a.pointer);
        }
        else if (m_EnabledAttributes & bit)
            gGLES.DisableVertexAttribArray(GLuint(i));
    }
    m_EnabledAttributes = setup.enabledMask;
    gGLES.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// Touches just the attributes recorded as enabled, so it relies on the enabling being done through
// ApplyVertexAttributes.
void GfxDeviceGLES30::DisableVertexAttributes()
{
    for (int i = 0; i < kGLES30AttributeCount; ++i)
        if (m_EnabledAttributes & (1u << i))
            gGLES.DisableVertexAttribArray(GLuint(i));
    m_EnabledAttributes = 0;
}

void GfxDeviceGLES30::AddDrawStats(int primitives, int vertices)
{
    m_Stats.AddDrawCall(primitives, vertices);
}

// --- frames and ownership ------------------------------------------------------------------------

void GfxDeviceGLES30::BeginFrame()
{
    // The frame is drawn at the window's size: the surface follows it.
    FollowWindowSizeGLES(GetEGLStateGLES30());
    m_InsideFrame = true;
    ++m_FrameFlag;
    if (!gGraphicsCaps.gles.clearToDiscard)
        return;
    // The clear below is meant for the window, so a render target still bound is left first.
    if (m_BoundFramebuffer)
        BindWindowFramebuffer();
    // glClear obeys the scissor rectangle, which would leave part of the surface uncleared. The
    // test is switched off directly and back on afterwards, so m_ScissorEnabled stays true to GL
    // without being changed.
    const bool scissor = m_ScissorEnabled == 1;
    if (scissor)
        gGLES.Disable(GL_SCISSOR_TEST);
    gGLES.Viewport(0, 0, 4096, 4096);
    gGLES.ClearColor(0, 0, 0, 1);
    gGLES.ClearStencil(0);
    gGLES.ClearDepthf(1.0f);
    // Clearing the whole surface at the start lets a tile-based GPU skip loading the previous
    // frame's contents.
    gGLES.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Puts back the caller's viewport from the stored copy, which SetViewport keeps up to date.
    gGLES.Viewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
    if (scissor)
        gGLES.Enable(GL_SCISSOR_TEST);
}

void GfxDeviceGLES30::EndFrame()
{
    // GL_DEPTH and GL_STENCIL are the names of the window framebuffer's attachments; a framebuffer
    // object would need the _ATTACHMENT names. So the window has to be bound before the call.
    if (m_BoundFramebuffer)
        BindWindowFramebuffer();
    const GLenum attachments[2] = {GL_DEPTH, GL_STENCIL};
    // Depth and stencil are undefined after this and need not be written back to memory. Colour is
    // not listed, because Present still shows it.
    gGLES3.InvalidateFramebuffer(GL_FRAMEBUFFER, 2, attachments);
    GetBufferManagerGLES30().AdvanceFrame();
    m_InsideFrame = false;
}

void GfxDeviceGLES30::Present()
{
    PresentEGLGLES30();
}

void GfxDeviceGLES30::WaitForGpu()
{
    gGLES.Finish();
}

void GfxDeviceGLES30::AcquireContextOwnership()
{
    // An EGL context can be current on one thread at a time, so the previous owner has to call
    // ReleaseContextOwnership first.
    MakeEGLCurrentGLES30();
}

void GfxDeviceGLES30::ReleaseContextOwnership()
{
    ReleaseEGLCurrentGLES30();
}

// --- vertex buffers and skinning ---------------------------------------------------------------

GpuSkinner* GfxDeviceGLES30::CreateGpuSkinner()
{
    // Null tells the caller that skinning by transform feedback is not available on this device.
    if (!gGraphicsCaps.gles.hasTransformFeedbackSkinning)
        return nullptr;
    return KAVIO_NEW(TransformFeedbackSkinnerGLES30, kMemGfxDevice);
}

void GfxDeviceGLES30::DeleteGpuSkinner(GpuSkinner* skinner)
{
    if (skinner)
        KAVIO_DELETE(static_cast<TransformFeedbackSkinnerGLES30*>(skinner), kMemGfxDevice);
}

void GfxDeviceGLES30::RunGpuSkinner(GpuSkinner* skinner, bool lastThisFrame)
{
    if (skinner)
        static_cast<TransformFeedbackSkinnerGLES30*>(skinner)->Queue(lastThisFrame);
}

void GfxDeviceGLES30::SetGpuSkinnerSource(GpuSkinner* skinner, const void* vertices, const void* weights, bool dirty)
{
    if (skinner)
        static_cast<TransformFeedbackSkinnerGLES30*>(skinner)->SetSource(vertices, weights, dirty);
}

void GfxDeviceGLES30::SetGpuSkinnerBones(GpuSkinner* skinner, int boneCount, const Matrix4x4f* poses)
{
    if (skinner)
        static_cast<TransformFeedbackSkinnerGLES30*>(skinner)->SetBones(boneCount, poses);
}

// --- lifecycle -----------------------------------------------------------------------------------

void GfxDeviceGLES30::RestoreAfterContextLoss()
{
    // The old buffers went with the lost context, so they are dropped first and the things that
    // use buffers are created again after that.
    GetBufferManagerGLES30().DropAllBuffers();
    // Cleared by hand, because InvalidateState below hands this pointer to ReleaseBuffer and it no
    // longer names a live buffer.
    m_ImmediateQuadIndices = nullptr;
    RecreateAllVBOs();
    ResetGpuResources(kGfxResetRenderTextures | kGfxResetShaders | kGfxResetTextures);
    ClearFixedFunctionCachesGLES();
    ForgetFramebuffers();
    // Runs last: the steps before it may bind and change things, and it brings the cached values
    // and the new context to a common starting point.
    InvalidateState();
}
