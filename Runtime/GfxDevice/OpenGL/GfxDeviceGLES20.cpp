/*
 * Drives an OpenGL ES 2.0 context that EGL makes for the window. Setters take one of two paths:
 * state the driver holds, such as blending or culling, goes out at once where it differs from the
 * cache, while lighting, fog, alpha test and texture stages are recorded in m_FF and the built-in
 * values. PrepareForDraw joins both before a draw: it picks the bound GLSL program or one
 * generated from the record, then sends matrices, constants and the pending property block. It
 * skips work while two stamps stand still, so a setter that changes the record or a matrix must
 * raise the matching stamp.
 */
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"

// Notes on the state cache. Every cached field starts at, and returns to on
// InvalidateState, a value no real setting equals (-1, -1.0, -1000.0 for the
// depth biases), so the first setter after it always reaches the driver.
// State objects are compared by pointer: equal descriptions give the same
// object. The fixed-function values reach the generated programs through
// the built-in value block at each draw (PrepareForDraw), where each
// program's value cache sends only what changed.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGL/GLESCaps.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/GfxDevice/OpenGL/TextureStageValues.h"
#include "Runtime/GfxDevice/OpenGL/VBOGLES20.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"

namespace
{
// The combiner object of a pass: its stages as the pass holds them.
struct TextureCombinersGLES
{
    int stageCount = 0;
    // Not owned. The combiner words are read through this pointer at each binding, so the array
    // must outlive the object; DeleteTextureCombiners compares it to find out whether the
    // fixed-function record still refers to the same stages.
    const ShaderLabTexEnv* stages = nullptr;
};

Vector4f ToVector(const float* v)
{
    return Vector4f(v[0], v[1], v[2], v[3]);
}

void SetColor4(float to[4], float value)
{
    to[0] = to[1] = to[2] = to[3] = value;
}

// The immediate batch restarts before this many stored vertices.
const int kImmediateBatchVertices = 2044;
} // namespace

// --- creation ----------------------------------------------------------------------

GfxDevice* CreateGfxDeviceGLES20()
{
    // Each step needs the one before it: EGL needs the window and the entry points, the capability
    // query needs a context, and the constructor already issues GL calls. A failure at any step
    // returns null.
    void* window = GetScreenManagerInterface().GetWindow();
    if (!window)
    {
        ErrorString("gles20: Can't initialize because HWND not set up");
        return nullptr;
    }
    // A non-null GetDisplay means that the table was filled by an earlier creation, so loading is
    // skipped the second time.
    if (!gGLES.egl.GetDisplay && !(LoadGLES20EntryPoints() && FillGLESEntryPoints()))
        return nullptr;
    if (!InitEGLGLES20(window))
        return nullptr;
    InitGLES20Caps(gGraphicsCaps);
    SetFixedFunctionVersionGLES(200);
    RegisterGLESGpuProgramFactories();
    // Allocation is kept apart from construction so that running out of memory can be answered by
    // closing EGL again; the object is then built in place.
    void* memory = KAVIO_MALLOC_NULL(kMemGfxDevice, sizeof(GfxDeviceGLES20));
    if (!memory)
    {
        ShutdownEGLGLES20();
        return nullptr;
    }
    return new (memory) GfxDeviceGLES20;
}

// The cast is unchecked, so the renderer kind is compared first. The result is null before any
// device exists and also when the real device is of another kind.
GfxDeviceGLES20* GetRealGfxDeviceGLES20()
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = GetRealGfxDevice();
    return device.GetRenderer() == kGfxRendererOpenGLES20 ? static_cast<GfxDeviceGLES20*>(&device) : nullptr;
}

void RegisterGfxDeviceGLES20()
{
    RegisterGfxDeviceCreator(kGfxRendererOpenGLES20, &CreateGfxDeviceGLES20);
}

GfxDeviceGLES20::GfxDeviceGLES20()
{
    // The base reset comes first because it would overwrite the flags set below. Render-target
    // state must exist before InvalidateState, and m_Constructed is raised last so that this first
    // InvalidateState leaves the render target alone.
    ResetBaseState();
    PrintToLog("Creating OpenGLES2.0 graphics device\n");
    m_Renderer = kGfxRendererOpenGLES20;
    // The base reset clears the flag; programs reach this device through its
    // render-thread entry (GraphicsHelper::SetShaders) although it always
    // runs direct.
    m_IsThreadable = true;
    m_UsesOpenGLConventions = true;
    m_UsesHalfTexelOffset = false;
    m_MaxQueuedFrames = -1;
    InitRenderTargetState();
    InvalidateState();
    m_Constructed = true;
}

// GL objects are released while the context still exists; ShutdownEGLGLES20 therefore has to stay
// the last call. The dynamic buffer goes first, being an object that works through this device.
GfxDeviceGLES20::~GfxDeviceGLES20()
{
    if (m_DynamicVBO)
        KAVIO_DELETE(m_DynamicVBO, kMemGfxDevice);
    m_DynamicVBO = nullptr;
    ReleaseRenderTargetState();
    if (m_ImmediateQuadIndices)
        DeleteBuffersGLES20(1, &m_ImmediateQuadIndices);
    m_ImmediateQuadIndices = 0;
    m_UniformBuffers.Clear();
    ClearFixedFunctionCachesGLES();
    ForgetProgramBindingGLES();
    ShutdownEGLGLES20();
}

// --- the state cache -------------------------------------------------------------

void GfxDeviceGLES20::InvalidateState()
{
    // Brings the transforms and built-in values back to defaults along with the driver cache. Fog
    // mode -1 differs from both "off" (0) and every active mode, so the next DisableFog still
    // registers as a change, while PrepareForDraw, which tests for 1 or more, writes no fog
    // constants.
    m_FogMode = -1;
    m_FogParams.color = ColorRGBA(-1.0f, -1.0f, -1.0f, -1.0f);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;

    m_World.SetIdentity();
    m_Projection.SetIdentity();
    m_WorldView.SetIdentity();
    m_ModelViewProjectionDirty = true;
    ++m_MatrixStamp;
    // With no cache remembered, the next draw sends its matrices even if it uses the same program
    // as the last one.
    m_MatricesSent.cache = nullptr;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, Matrix4x4f::identity);
    m_TransformDirty = 7;

    ResetFixedFunctionState();
    // False only while the constructor runs; later calls put the current target back in force,
    // since the reset above has dropped what was known about the driver.
    if (m_Constructed)
        ApplyRenderTarget();

    // Five consecutive slots starting at the emission one: emission, ambient, diffuse, specular
    // and shininess, in the order in which PrepareForDraw fills them. The enum has to keep them
    // adjacent.
    for (int i = 0; i < 5; ++i)
        m_BuiltinParamValues.SetVectorParam(kShaderVecFFMatEmission + i, Vector4f(1, 1, 1, 1));
    m_BuiltinParamValues.SetVectorParam(kShaderVecFFColor, Vector4f(1, 1, 1, 1));
    for (int i = 0; i < 8; ++i)
        m_BuiltinParamValues.SetVectorParam(kShaderVecFFTextureEnvColor0 + i, Vector4f(0, 0, 0, 0));
    // All eight colours have just been zeroed, so the next draw has no leftovers to clear.
    m_EnvColorsWritten = 0;
    m_BuiltinParamValues.SetVectorParam(kShaderVecFFAlphaTestRef, Vector4f(0, 0, 0, 0));
    m_BuiltinParamValues.SetVectorParam(kShaderVecFFFogColor, Vector4f(0, 0, 0, 0));
    m_BuiltinParamValues.SetVectorParam(kShaderVecFFFogParams, Vector4f(0, 0, 0, 0));
}

// Resets the fixed-function record and the driver cache, and drops the bound program and any
// unfinished immediate batch. The record stamp is raised so that the program key is built again at
// the next fixed-function draw.
void GfxDeviceGLES20::ResetFixedFunctionState()
{
    m_FF.Reset();
    ++m_FFRecordStamp;
    m_DepthFunc = m_DepthWrite = -1;
    m_Blending = -1;
    m_SrcBlend = m_DstBlend = m_SrcBlendAlpha = m_DstBlendAlpha = -1;
    m_BlendOp = m_BlendOpAlpha = -1;
    m_Cull = -1;
    m_Normalization = -1;
    m_ScissorEnabled = -1;
    m_ColorMask = -1;
    m_StencilRef = -1;
    ForgetProgramBindingGLES();
    ForgetBufferBindingsGLES20();
    m_RevertBackfacing = m_Flipped = false;
    // Winding has no cached value of its own, so it is sent here directly; clockwise is what
    // ApplyFrontFace gives when both flags are false.
    gGLES.FrontFace(GL_CW);
    SetColor4(m_MatAmbient, -1.0f);
    SetColor4(m_MatDiffuse, -1.0f);
    SetColor4(m_MatSpecular, -1.0f);
    SetColor4(m_MatEmission, -1.0f);
    m_MatShininess = -1.0f;
    SetColor4(m_FFColor, -1.0f);
    m_OffsetFactor = m_OffsetUnits = -1000.0f;
    std::memset(m_Viewport, 0, sizeof(m_Viewport));
    std::memset(m_Scissor, 0, sizeof(m_Scissor));
    m_ActiveUnit = -1;
    m_UserProgram = nullptr;
    m_UserParams = nullptr;
    m_UserBuffer.clear();
    m_ImmediateVertices.clear();
    m_ImmediateCurrent = ImmediateVertexGLES();
    // Deletes a live GL buffer, so the name must belong to the current context.
    // RestoreAfterContextLoss zeroes it beforehand for that reason. The next quad batch makes a
    // new one.
    if (m_ImmediateQuadIndices)
        DeleteBuffersGLES20(1, &m_ImmediateQuadIndices);
    m_ImmediateQuadIndices = 0;
    DisableVertexAttributesGLES();
}

// One object per distinct description. A std::map never moves its nodes, so the returned address
// stays valid as more states are added and can serve as the identity that SetBlendState compares.
const DeviceBlendState* GfxDeviceGLES20::CreateBlendState(const GfxBlendState& state)
{
    auto [it, inserted] = m_BlendStates.try_emplace(state);
    if (inserted)
        it->second.sourceState = state;
    return &it->second;
}

const DeviceDepthState* GfxDeviceGLES20::CreateDepthState(const GfxDepthState& state)
{
    auto [it, inserted] = m_DepthStates.try_emplace(state);
    if (inserted)
    {
        it->second.sourceState = state;
        // Translated once here, so that binding the state later needs no table lookup.
        it->second.depthFunc = GetGLCompareFunction(state.depthFunc);
    }
    return &it->second;
}

const DeviceStencilState* GfxDeviceGLES20::CreateStencilState(const GfxStencilState& state)
{
    auto [it, inserted] = m_StencilStates.try_emplace(state);
    if (inserted)
    {
        // Functions and operations are translated per face at creation; the enable flag and the
        // read and write masks are taken from sourceState when the state is bound.
        DeviceStencilStateGLES& s = it->second;
        s.sourceState = state;
        s.funcFront = GetGLCompareFunction(state.stencilFuncFront);
        s.failFront = GetGLStencilOp(state.stencilFailOpFront);
        s.depthFailFront = GetGLStencilOp(state.stencilZFailOpFront);
        s.passFront = GetGLStencilOp(state.stencilPassOpFront);
        s.funcBack = GetGLCompareFunction(state.stencilFuncBack);
        s.failBack = GetGLStencilOp(state.stencilFailOpBack);
        s.depthFailBack = GetGLStencilOp(state.stencilZFailOpBack);
        s.passBack = GetGLStencilOp(state.stencilPassOpBack);
    }
    return &it->second;
}

const DeviceRasterState* GfxDeviceGLES20::CreateRasterState(const GfxRasterState& state)
{
    auto [it, inserted] = m_RasterStates.try_emplace(state);
    if (inserted)
        it->second.sourceState = state;
    return &it->second;
}

// Tells whether slot 0 can receive colour; an empty slot cannot. SetBlendState uses the answer to
// force a zero write mask and Clear uses it to drop the colour flag.
bool GfxDeviceGLES20::BoundTargetHasColor() const
{
    const RenderSurfaceGLES* color = m_RT.current.color[0];
    return color && (color->isBackbuffer || color->renderBuffer == 0 || !IsDepthOnlyRenderTextureFormat(color->format));
}

void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    const DeviceBlendStateGLES* blend = static_cast<const DeviceBlendStateGLES*>(state);
    // The reference value is not part of the state object, so the same object with another
    // alphaRef has to pass: the generated programs read it as a constant.
    if (blend == m_CurrentBlend && alphaRef == m_FF.alphaReference)
        return;
    m_CurrentBlend = blend;
    if (!blend)
        return;
    const GfxBlendState& desc = blend->sourceState;

    const int src = int(GetGLBlendFactor(desc.srcBlend, GL_ONE));
    const int dst = int(GetGLBlendFactor(desc.dstBlend, GL_ZERO));
    const int srcAlpha = int(GetGLBlendFactor(desc.srcBlendAlpha, GL_ONE));
    const int dstAlpha = int(GetGLBlendFactor(desc.dstBlendAlpha, GL_ZERO));
    const int op = int(GetGLBlendOp(desc.blendOp));
    const int opAlpha = int(GetGLBlendOp(desc.blendOpAlpha));
    // Source times one plus destination times zero, for colour and alpha alike, is a plain
    // overwrite, so blending can be switched off. One/zero for colour with one/one for alpha still
    // needs it on.
    const bool blendingOff = src == GL_ONE && dst == GL_ZERO && srcAlpha == src && dstAlpha == dst;

    // The mask depends on the target as well as on the state: without colour it is 0 whatever the
    // description asks for.
    const int mask = BoundTargetHasColor() ? int(desc.renderTargetWriteMask & kColorWriteAll) : 0;
    if (mask != m_ColorMask)
    {
        gGLES.ColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                        (mask & kColorWriteA) != 0);
        m_ColorMask = mask;
    }

    // Factors and equations are compared only while blending is needed. An opaque state leaves
    // their cache as it is, so returning to the earlier blend mode costs a single Enable.
    if (!blendingOff)
    {
        if (src != m_SrcBlend || dst != m_DstBlend || srcAlpha != m_SrcBlendAlpha || dstAlpha != m_DstBlendAlpha)
        {
            gGLES.BlendFuncSeparate(GLenum(src), GLenum(dst), GLenum(srcAlpha), GLenum(dstAlpha));
            m_SrcBlend = src;
            m_DstBlend = dst;
            m_SrcBlendAlpha = srcAlpha;
            m_DstBlendAlpha = dstAlpha;
        }
        if (op != m_BlendOp || opAlpha != m_BlendOpAlpha)
        {
            const auto minMax = [](int e) { return e == GL_MIN_EXT || e == GL_MAX_EXT; };
            // Without the extension the equations stay as they were.
            if (gGraphicsCaps.hasBlendMinMax || (!minMax(op) && !minMax(opAlpha)))
            {
                gGLES.BlendEquationSeparate(GLenum(op), GLenum(opAlpha));
                m_BlendOp = op;
                m_BlendOpAlpha = opAlpha;
            }
        }
        if (m_Blending != 1)
        {
            gGLES.Enable(GL_BLEND);
            m_Blending = 1;
        }
    }
    else if (m_Blending != 0)
    {
        gGLES.Disable(GL_BLEND);
        m_Blending = 0;
    }

    // OpenGL ES 2.0 has no alpha test, so function and reference are recorded for the generated
    // program instead. Where the capability flag asks for it, "greater than" with a tiny reference
    // is dropped: 0.005 turns the test off, 0.02 keeps it.
    int function = desc.alphaTest;
    if (gGraphicsCaps.gles.skipNearZeroAlphaTest && function == kFuncGreater && alphaRef <= 0.01f)
        function = kFuncDisabled;
    m_FF.alphaFunction = function;
    ++m_FFRecordStamp;
    m_FF.alphaReference = alphaRef;
}

void GfxDeviceGLES20::SetRasterState(const DeviceRasterState* state)
{
    const DeviceRasterStateGLES* raster = static_cast<const DeviceRasterStateGLES*>(state);
    m_CurrentRaster = raster;
    if (!raster)
        return;
    const GfxRasterState& desc = raster->sourceState;
    const int cull = int(desc.cullMode);
    if (cull != m_Cull)
    {
        if (desc.cullMode == CullMode::kCullOff)
            gGLES.Disable(GL_CULL_FACE);
        else
        {
            gGLES.CullFace(desc.cullMode == CullMode::kCullFront ? GL_FRONT : GL_BACK);
            gGLES.Enable(GL_CULL_FACE);
        }
        m_Cull = cull;
    }
    // Slope factor and constant units share one enable: it goes off only when both are zero, so a
    // state with just one of them still gets its offset.
    const float factor = desc.slopeScaledDepthBias;
    const float units = float(desc.depthBias);
    if (factor != m_OffsetFactor || units != m_OffsetUnits)
    {
        gGLES.PolygonOffset(factor, units);
        if (factor != 0.0f || units != 0.0f)
            gGLES.Enable(GL_POLYGON_OFFSET_FILL);
        else
            gGLES.Disable(GL_POLYGON_OFFSET_FILL);
        m_OffsetFactor = factor;
        m_OffsetUnits = units;
    }
}

void GfxDeviceGLES20::SetDepthState(const DeviceDepthState* state)
{
    const DeviceDepthStateGLES* depth = static_cast<const DeviceDepthStateGLES*>(state);
    if (depth == m_CurrentDepth)
        return;
    m_CurrentDepth = depth;
    if (!depth)
        return;
    const GfxDepthState& desc = depth->sourceState;
    if (desc.depthFunc != m_DepthFunc)
    {
        if (desc.depthFunc == kFuncAlways)
            gGLES.Disable(GL_DEPTH_TEST);
        else
        {
            gGLES.DepthFunc(depth->depthFunc);
            gGLES.Enable(GL_DEPTH_TEST);
        }
        m_DepthFunc = desc.depthFunc;
    }
    const int write = desc.depthWrite ? 1 : 0;
    if (write != m_DepthWrite)
    {
        gGLES.DepthMask(write ? GL_TRUE : GL_FALSE);
        m_DepthWrite = write;
    }
}

void GfxDeviceGLES20::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const DeviceStencilStateGLES* stencil = static_cast<const DeviceStencilStateGLES*>(state);
    // The reference value is passed separately from the state object, so both must match before
    // the call can be skipped.
    if (stencil == m_CurrentStencil && stencilRef == m_StencilRef)
        return;
    m_CurrentStencil = stencil;
    if (!stencil)
        return;
    const GfxStencilState& desc = stencil->sourceState;
    if (desc.stencilEnable)
        gGLES.Enable(GL_STENCIL_TEST);
    else
        gGLES.Disable(GL_STENCIL_TEST);
    // With two-sided support each face gets its own function and operations. Otherwise the front
    // values serve both faces and the back description has no effect. Reference value and read
    // mask are common to both faces either way.
    if (gGraphicsCaps.hasTwoSidedStencil)
    {
        gGLES.StencilFuncSeparate(GL_FRONT, stencil->funcFront, stencilRef, desc.readMask);
        gGLES.StencilOpSeparate(GL_FRONT, stencil->failFront, stencil->depthFailFront, stencil->passFront);
        gGLES.StencilFuncSeparate(GL_BACK, stencil->funcBack, stencilRef, desc.readMask);
        gGLES.StencilOpSeparate(GL_BACK, stencil->failBack, stencil->depthFailBack, stencil->passBack);
    }
    else
    {
        gGLES.StencilFunc(stencil->funcFront, stencilRef, desc.readMask);
        gGLES.StencilOp(stencil->failFront, stencil->depthFailFront, stencil->passFront);
    }
    gGLES.StencilMask(desc.writeMask);
    m_StencilRef = stencilRef;
}

// The target is applied first because glClear acts on whatever framebuffer is bound. When no
// buffer remains to be cleared, no GL clear is issued.
void GfxDeviceGLES20::Clear(int clearFlags, const float color[4], float depth, int stencil)
{
    ApplyRenderTarget();
    if (!BoundTargetHasColor())
        clearFlags &= ~kGfxClearColor;
    GLbitfield mask = 0;
    if (clearFlags & kGfxClearColor)
    {
        // glClear obeys the colour mask, so a pass that had masked channels off would leave them
        // uncleared unless the mask is opened first.
        if (m_ColorMask != kColorWriteAll)
        {
            gGLES.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_ColorMask = kColorWriteAll;
            // The driver's mask no longer matches the bound state. Forgetting the pointer keeps
            // SetBlendState from returning early when the same object is set again, so the mask
            // gets restored.
            m_CurrentBlend = nullptr;
        }
        gGLES.ClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        // The depth clear obeys the depth mask in the same way; the depth state pointer is dropped
        // so that a pass with depth writes off gets them turned off again.
        if (m_DepthWrite != 1)
        {
            gGLES.DepthMask(GL_TRUE);
            m_DepthWrite = 1;
            m_CurrentDepth = nullptr;
        }
        gGLES.ClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        gGLES.ClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask)
        gGLES.Clear(mask);
}

// Each flag reverses the winding and two reversals cancel out: only when exactly one is set do
// counter-clockwise triangles become the front.
void GfxDeviceGLES20::ApplyFrontFace()
{
    gGLES.FrontFace(m_RevertBackfacing != m_Flipped ? GL_CCW : GL_CW);
}

void GfxDeviceGLES20::SetRevertBackfacing(bool enable)
{
    m_RevertBackfacing = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES20::SetNormalizationAndFlip(int normalization, bool flip)
{
    // The normalization mode decides whether SendBuiltinMatrices scales the matrices it derives,
    // so a change outdates the matrices already sent even though no transform moved.
    if (normalization != m_Normalization)
        ++m_MatrixStamp;
    m_Normalization = normalization;
    m_Flipped = flip;
    ApplyFrontFace();
}

// --- transforms --------------------------------------------------------------------

void GfxDeviceGLES20::SetWorldMatrix(const float matrix[16])
{
    // Only marks the world-view product as stale (bits 1 and 2); GetWorldView multiplies when
    // somebody asks. Several world matrices set between draws thus cost one multiplication.
    m_World = Matrix4x4f(matrix);
    m_TransformDirty |= 3;
    ++m_MatrixStamp;
}

// Setting a view also resets the world matrix to identity, so the world matrix must be set after
// it. The view-projection product is formed here, from the projection held at this moment.
void GfxDeviceGLES20::SetViewMatrix(const float matrix[16])
{
    const Matrix4x4f view(matrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, view);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_Projection * view);
    m_World.SetIdentity();
    m_TransformDirty |= 3;
    ++m_MatrixStamp;
}

// The world-view product does not depend on the projection, so only the combined
// model-view-projection is marked for recomputation.
void GfxDeviceGLES20::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, matrix);
    m_TransformDirty |= 4;
    m_ModelViewProjectionDirty = true;
    ++m_MatrixStamp;
}

// Recomputes view times world on demand, although const, and passes the staleness on to the
// model-view-projection. SendBuiltinMatrices reads m_WorldView directly and relies on
// PrepareForDraw having called this first.
const Matrix4x4f& GfxDeviceGLES20::GetWorldView() const
{
    if (m_TransformDirty & 3)
    {
        m_WorldView = m_BuiltinParamValues.GetMatrixParam(kShaderMatView) * m_World;
        m_TransformDirty &= ~3;
        m_ModelViewProjectionDirty = true;
    }
    return m_WorldView;
}

void GfxDeviceGLES20::GetModelViewMatrix(float outMatrix[16]) const
{
    std::memcpy(outMatrix, GetWorldView().GetPtr(), 16 * sizeof(float));
}

const float* GfxDeviceGLES20::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView).GetPtr();
}

// --- fixed-function values ------------------------------------------------------

void GfxDeviceGLES20::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    // No GL call: lighting is part of what the generated program is made from, so raising the
    // stamp is what makes the change take effect.
    m_FF.lighting = on;
    m_FF.separateSpecular = separateSpecular;
    m_FF.colorMaterial = colorMaterial;
    ++m_FFRecordStamp;
}

// Only diffuse keeps its alpha; the other colours get 1. Shininess arrives as 0 to 1 and is stored
// as an exponent: 0.5 becomes 64, and 3 is clamped to 128. No stamp is raised, because
// PrepareForDraw writes these values at each lit draw.
void GfxDeviceGLES20::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emission[4], float shininess)
{
    std::memcpy(m_MatAmbient, ambient, 3 * sizeof(float));
    m_MatAmbient[3] = 1.0f;
    std::memcpy(m_MatDiffuse, diffuse, 4 * sizeof(float));
    std::memcpy(m_MatSpecular, specular, 3 * sizeof(float));
    m_MatSpecular[3] = 1.0f;
    std::memcpy(m_MatEmission, emission, 3 * sizeof(float));
    m_MatEmission[3] = 1.0f;
    m_MatShininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

// The colour goes to two places: the constant read by fixed-function draws and the current colour
// of immediate vertices, which turns into bytes there.
void GfxDeviceGLES20::SetColor(const float color[4])
{
    std::memcpy(m_FFColor, color, 4 * sizeof(float));
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

// Lights from firstLight on are off, so firstLight also becomes the active count: 2 keeps lights 0
// and 1. The rest get black and a harmless direction, up to the array's end, so no old light
// values remain in the built-in values.
void GfxDeviceGLES20::DisableLights(int firstLight)
{
    const int first = std::clamp(firstLight, 0, std::max(gGraphicsCaps.maxLights, 0));
    m_FF.lightCount = first;
    ++m_FFRecordStamp;
    for (int light = first; light < kGLESMaxLights; ++light)
    {
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + light, Vector4f(0, 0, 0, 0));
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + light, Vector4f(0, 0, 1, 0));
    }
}

void GfxDeviceGLES20::SetLight(int index, const GfxVertexLight& light)
{
    if (index < 0 || index >= kGLESMaxLights)
        return;
    // The type goes into the record that selects the program; the other parameters become built-in
    // values. The number of active lights is not touched here, since DisableLights sets it.
    m_FF.lightTypes[index] = light.type;
    ++m_FFRecordStamp;
    SetVertexLightParams(index, light);
}

void GfxDeviceGLES20::SetAmbient(const float ambient[4])
{
    std::memcpy(m_Ambient, ambient, 4 * sizeof(float));
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient,
                                        Vector4f(ambient[0], ambient[1], ambient[2], ambient[3]));
}

void GfxDeviceGLES20::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    m_FogMode = int(fog.mode);
    ++m_FFRecordStamp;
}

void GfxDeviceGLES20::DisableFog()
{
    // The stamp is raised only on a real change, so repeated calls do not force the program key to
    // be rebuilt. The mode inside the parameters is set every time, because user programs choose
    // their fog variant from it.
    if (m_FogMode != 0)
    {
        m_FogMode = 0;
        m_FogParams.density = 0.0f;
        ++m_FFRecordStamp;
    }
    m_FogParams.mode = FogMode::kFogDisabled;
}

// --- viewport and scissor -----------------------------------------------------------

void GfxDeviceGLES20::SetViewport(int x, int y, int width, int height)
{
    // Kept twice: m_Viewport answers GetViewport and m_RT.viewport belongs to the render-target
    // state. The driver is told only while the target is applied; until then just the records
    // change.
    const int rect[4] = {x, y, width, height};
    std::memcpy(m_Viewport, rect, sizeof(rect));
    std::memcpy(m_RT.viewport, rect, sizeof(rect));
    if (m_RT.isApplied)
        gGLES.Viewport(x, y, width, height);
}

void GfxDeviceGLES20::GetViewport(int outRect[4]) const
{
    std::memcpy(outRect, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceGLES20::SetScissorRect(int x, int y, int width, int height)
{
    if (m_ScissorEnabled != 1)
    {
        gGLES.Enable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 1;
    }
    // The enable goes out at once, but the rectangle follows the same rule as the viewport and
    // reaches the driver here only while the target is applied.
    const int rect[4] = {x, y, width, height};
    std::memcpy(m_Scissor, rect, sizeof(rect));
    std::memcpy(m_RT.scissor, rect, sizeof(rect));
    if (m_RT.isApplied)
        gGLES.Scissor(x, y, width, height);
}

void GfxDeviceGLES20::DisableScissor()
{
    if (m_ScissorEnabled != 0)
    {
        gGLES.Disable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 0;
    }
}

void GfxDeviceGLES20::GetScissorRect(int outRect[4]) const
{
    std::memcpy(outRect, m_Scissor, sizeof(m_Scissor));
}

// --- texture stages ---------------------------------------------------------------

TextureCombinersHandle GfxDeviceGLES20::CreateTextureCombiners(int count, const ShaderLabTexEnv* texEnvs,
                                                               const PropertySheet*, bool, bool)
{
    // Texture coordinates start at vertex attribute 3, after position, colour and normal, hence
    // the added 3. A limit of 8 attributes accepts four stages and refuses five. A refusal gives
    // an empty handle, which SetTextureCombiners ignores.
    if (count < 0 || (count > 0 && !texEnvs) || count + 3 >= gGraphicsCaps.gles.maxAttributes)
        return TextureCombinersHandle();
    TextureCombinersGLES* combiners = KAVIO_NEW(TextureCombinersGLES, kMemGfxDevice);
    combiners->stageCount = count;
    combiners->stages = texEnvs;
    return TextureCombinersHandle(combiners);
}

void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    // The record may still point to these stages; the reference is dropped before the object goes,
    // and the caller's handle is emptied so that it cannot be used again.
    const TextureCombinersGLES* object = static_cast<const TextureCombinersGLES*>(combiners.object);
    if (object && object->stages == m_FF.stageDescriptions)
        m_FF.stageDescriptions = nullptr;
    KAVIO_DELETE(static_cast<TextureCombinersGLES*>(combiners.object), kMemGfxDevice);
    combiners = TextureCombinersHandle();
}

void GfxDeviceGLES20::SetTextureCombiners(TextureCombinersHandle combiners, const PropertySheet* props)
{
    const TextureCombinersGLES* object = static_cast<const TextureCombinersGLES*>(combiners.object);
    if (!object)
        return;
    // Textures are bound only for units the hardware has, while the full stage count is passed
    // beside that number.
    const int bound = std::min(object->stageCount, gGraphicsCaps.maxTexUnits);
    SetTextureCombinersFromStages(*this, combiners.object, object->stages, object->stageCount, bound, props);
}

void GfxDeviceGLES20::SetTextureCombinersOnRenderThread(void* apiCombiner, const void* textureBindings,
                                                        const Vector4f* stageColors)
{
    // Loads the fixed-function record from prepared bindings and colours, one entry of each per
    // stage. A null combiner gives a count of 0, so the loop does not run and no stage is active.
    const TextureCombinersGLES* combiners = static_cast<const TextureCombinersGLES*>(apiCombiner);
    const TextureBinding* bindings = static_cast<const TextureBinding*>(textureBindings);
    const int count = combiners ? std::min(combiners->stageCount, gGraphicsCaps.maxTexUnits) : 0;
    const int stages = std::min(count, int(kGLESMaxTextureStages));
    m_FF.activeStageCount = stages;
    for (int unit = 0; unit < stages; ++unit)
    {
        const TextureBinding& binding = bindings[unit];
        const int dimension = binding.GetDimension();
        SetTexture(kShaderFragment, unit, unit, binding.textureID, dimension, binding.mipBias);
        SetTextureTransform(unit, dimension, binding.GetTexGen(), binding.IsIdentityMatrix(), binding.matrix);
        // The constant colour and combiner words are written after SetTexture and
        // SetTextureTransform, which do not touch them. The masks and the stamp that follow the
        // loop take them into account.
        TextureStageGLES& stage = m_FF.stages[unit];
        std::memcpy(stage.color, &stageColors[unit].x, sizeof(stage.color));
        stage.colorCombiner = combiners->stages[unit].colorCombiner;
        stage.alphaCombiner = combiners->stages[unit].alphaCombiner;
    }
    m_FF.activeStageCount = stages;
    m_FF.stageDescriptions = combiners ? combiners->stages : nullptr;
    m_FF.UpdateStageMasks();
    ++m_FFRecordStamp;
    // Binding combiners selects the fixed-function path: without a user program PrepareForDraw
    // generates one from the record.
    m_UserProgram = nullptr;
    m_UserParams = nullptr;
    if (m_ActiveUnit != 0)
    {
        // Leaves unit 0 selected, with the cache in step, whichever unit the loop ended on.
        gGLES.ActiveTexture(GL_TEXTURE0);
        m_ActiveUnit = 0;
    }
}

// Binds on a unit and records the texture for the fixed-function key. Units outside the record are
// ignored. The shader type, sampler slot and mip bias are not used by this device.
void GfxDeviceGLES20::SetTexture(int shaderType, int unit, int samplerSlot, TextureID texture, int dimension,
                                 float mipBias)
{
    if (unit < 0 || unit >= kGLESMaxTextureStages)
        return;
    const GLuint name = GLuint(TextureIdMap::Query(texture));
    if (m_ActiveUnit != unit)
    {
        gGLES.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
        m_ActiveUnit = unit;
    }
    TextureStageGLES& stage = m_FF.stages[unit];
    const GLenum target = dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // The bind is skipped only when the unit is active and both name and dimension agree. The
    // dimension matters because cube and 2D textures bind to different targets of the same unit.
    if (!(unit < m_FF.activeStageCount && stage.texture == int(name) && stage.dimension == dimension))
        gGLES.BindTexture(target, name);
    // The count only grows here: binding unit 3 while one stage is active makes it 4.
    // SetTextureCombinersOnRenderThread is what lowers it again.
    if (unit + 1 > m_FF.activeStageCount)
        m_FF.activeStageCount = unit + 1;
    stage.texture = int(name);
    stage.dimension = dimension;
    // A stage whose generation mode was never set gets mode 0, so that a texture bound without a
    // transform still has a defined coordinate source.
    if (stage.texGen == -1)
        m_FF.SetStageTexGen(unit, 0);
    m_FF.UpdateStageMasks();
    ++m_FFRecordStamp;
}

void GfxDeviceGLES20::SetTextureTransform(int unit, int dimension, int texGen, bool identity,
                                          const float matrix[16])
{
    if (unit < 0 || unit >= kGLESMaxTextureStages)
        return;
    TextureStageGLES& stage = m_FF.stages[unit];
    m_FF.SetStageTexGen(unit, texGen);
    if (identity)
        stage.matrix.SetIdentity();
    else
        stage.matrix = Matrix4x4f(matrix);
    stage.identity = identity;
    // With column-major storage these four elements are the bottom row. Anything but 0, 0, 0, 1
    // changes the fourth coordinate, so a 2D lookup needs a division by it; a matrix that only
    // scales and offsets does not.
    const float* m = stage.matrix.GetPtr();
    stage.projected =
        !identity && dimension == kTexDim2D && (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f);
    m_FF.UpdateStageMasks();
    ++m_FFRecordStamp;
}

// GL may give the name of a deleted texture to a new one. A record still holding that name would
// make SetTexture believe that the new texture is already bound and skip the call.
void GfxDeviceGLES20::ResetStageRecordsOfTexture(GLuint texture)
{
    const int units = std::min(gGraphicsCaps.maxTexUnits, int(kGLESMaxTextureStages));
    for (int unit = 0; unit < units; ++unit)
        if (m_FF.stages[unit].texture == int(texture))
            m_FF.stages[unit].Reset();
    ++m_FFRecordStamp;
}

// Builds the matrix that turns the stage's coordinate source into texture coordinates. Modes that
// start from eye space include the world-view matrix, so the result changes with each object and
// not only with the stage.
Matrix4x4f GfxDeviceGLES20::ComputeTextureMatrix(int stageIndex) const
{
    const TextureStageGLES& stage = m_FF.stages[stageIndex];
    const Matrix4x4f& mv = GetWorldView();
    const auto firstColumnLength = [&] {
        const float* m = mv.GetPtr();
        return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    };
    const auto withoutTranslation = [](Matrix4x4f m) {
        m.GetPtr()[12] = m.GetPtr()[13] = m.GetPtr()[14] = 0.0f;
        return m;
    };
    switch (stage.texGen)
    {
    case -1:
    case 0:
    case 2: return stage.identity ? Matrix4x4f::identity : stage.matrix;
    case 3: return stage.matrix * mv;
    case 4:
    case 5:
    {
        // Direction modes need rotation alone. Translation is removed, and dividing by the length
        // of the first column cancels a uniform scale: a column of length 2 gives a factor of 0.5.
        // A zero-length column gives a zero matrix instead of a division by zero.
        Matrix4x4f m = withoutTranslation(mv);
        const float length = firstColumnLength();
        const float scale = length > 0.0f ? 1.0f / length : 0.0f;
        for (int i = 0; i < 12; ++i)
            m.GetPtr()[i] *= scale;
        return m;
    }
    case 1:
    {
        // Maps a rotated unit vector from -1..1 to 0..1. With an object scaled by 2, s is 0.25:
        // the x axis becomes 2 in eye space and 2 * 0.25 + 0.5 = 1, its opposite 0. The third
        // coordinate is flattened to 0.
        const float length = firstColumnLength();
        const float s = length > 0.0f ? 0.5f / length : 0.0f;
        Matrix4x4f sphere;
        sphere.SetIdentity();
        float* p = sphere.GetPtr();
        p[0] = s;
        p[5] = s;
        p[10] = 0.0f;
        p[12] = 0.5f;
        p[13] = 0.5f;
        return stage.matrix * (sphere * withoutTranslation(mv));
    }
    default:
    {
        char message[64];
        // An unknown mode is logged and treated as identity, so the draw goes on.
        std::snprintf(message, sizeof(message), "Unknown TexGen mode %d", stage.texGen);
        ErrorString(message);
        return Matrix4x4f::identity;
    }
    }
}

// Stage routing applies to generated programs only; with a user program bound the answer is false
// whatever the stage record says.
bool GfxDeviceGLES20::IsUnitOnTexCoordSet0(int unit) const
{
    return unit >= 0 && unit < m_FF.activeStageCount && !m_UserProgram && m_FF.stages[unit].usesObjectCoords;
}

bool GfxDeviceGLES20::IsUnitOnTexCoordSet1(int unit) const
{
    return unit >= 0 && unit < m_FF.activeStageCount && !m_UserProgram && m_FF.stages[unit].usesNormals;
}

// --- programs -------------------------------------------------------------------------

void GfxDeviceGLES20::SetShadersOnRenderThread(GpuProgram* programs[kShaderTypeCount],
                                               const GpuProgramParameters* parameters[kShaderTypeCount],
                                               const uint8_t* parameterBuffers[kShaderTypeCount])
{
    // The vertex slot alone decides: if it holds a GLSL program with parameters, that program is
    // used for the draw. Any other kind or a missing parameter set goes back to fixed function and
    // clears the built-in indices.
    GlslGpuProgramGLES* vertex = dynamic_cast<GlslGpuProgramGLES*>(programs[kShaderVertex]);
    if (vertex && parameters[kShaderVertex])
    {
        m_UserProgram = vertex;
        m_UserParams = parameters[kShaderVertex];
        const int size = m_UserParams->GetValuesSize();
        const uint8_t* buffer = parameterBuffers[kShaderVertex];
        // The values are copied because the draw comes later than this call; the parameter set
        // itself is kept by pointer. A null buffer yields an empty copy, which PrepareForDraw
        // passes on as null.
        m_UserBuffer.assign(buffer, buffer ? buffer + size : buffer);
        SetBuiltinParamIndices(kShaderVertex, &m_UserParams->GetBuiltinParams());
    }
    else
    {
        m_UserProgram = nullptr;
        m_UserParams = nullptr;
        m_UserBuffer.clear();
        SetBuiltinParamIndices(kShaderVertex, nullptr);
    }
}

void GfxDeviceGLES20::PrepareGpuProgramFogVariant(GpuProgramVariant* slot, FogMode fogMode)
{
    // An empty slot, or a program that is not of the GLSL kind, makes the whole call do nothing.
    GlslGpuProgramGLES* program = slot ? dynamic_cast<GlslGpuProgramGLES*>(slot->m_Program) : nullptr;
    const int mode = int(fogMode);
    GpuProgramParameters* set = program ? slot->GetParams(mode < 0 ? 0 : mode) : nullptr;
    if (set)
        program->PrepareFogVariant(mode, *set);
}

void GfxDeviceGLES20::ForgetGpuProgram(GpuProgram* program)
{
    // The pointers are dropped before the deletion; otherwise the next PrepareForDraw would use a
    // destroyed program.
    if (program && program == m_UserProgram)
    {
        m_UserProgram = nullptr;
        m_UserParams = nullptr;
        m_UserBuffer.clear();
    }
    DeleteGpuProgram(program);
}

// --- the draw ---------------------------------------------------------------------------

void GfxDeviceGLES20::PrepareForDraw(bool immediateMode)
{
    // Must run after all state for the draw is set and directly before the draw call. The target
    // comes first, then the world-view product that the matrix sending below reads without
    // checking.
    if (!m_RT.isApplied)
        ApplyRenderTarget();
    GetWorldView();
    BuiltinShaderParamValues& values = m_BuiltinParamValues;

    // Material values are written only for lit draws, which is why SetMaterial need not touch the
    // built-in values itself.
    if (m_FF.lighting)
    {
        values.SetVectorParam(kShaderVecFFMatEmission + 0, ToVector(m_MatEmission));
        values.SetVectorParam(kShaderVecFFMatEmission + 1, ToVector(m_MatAmbient));
        values.SetVectorParam(kShaderVecFFMatEmission + 2, ToVector(m_MatDiffuse));
        values.SetVectorParam(kShaderVecFFMatEmission + 3, ToVector(m_MatSpecular));
        values.SetVectorParam(kShaderVecFFMatEmission + 4,
                              Vector4f(m_MatShininess, m_MatShininess, m_MatShininess, m_MatShininess));
    }
    if (m_FogMode >= 1)
    {
        const GfxFogParams& fog = m_FogParams;
        values.SetVectorParam(kShaderVecFFFogColor, Vector4f(fog.color.r, fog.color.g, fog.color.b, fog.color.a));
        // The last two components let a shader find linear fog as z * distance + w. Start 10 and
        // end 60 give z = -0.02 and w = 1.2: 1 at distance 10 and 0 at 60. A range near zero sets
        // both to 0 instead of dividing by it.
        const float range = fog.end - fog.start;
        const bool linear = std::fabs(range) > 0.0001f;
        values.SetVectorParam(kShaderVecFFFogParams,
                              Vector4f(fog.density * 1.2011224f, fog.density * 1.442695f,
                                       linear ? -1.0f / range : 0.0f, linear ? fog.end / range : 0.0f));
    }
    const float reference = m_FF.alphaReference;
    values.SetVectorParam(kShaderVecFFAlphaTestRef, Vector4f(reference, reference, reference, reference));

    const GpuProgramParameters* params = nullptr;
    UniformValueCacheGLES* cache = nullptr;
    GLint program = 0;
    if (m_UserProgram)
    {
        // The program is applied before its cache is fetched, since fog variants have separate
        // caches. A mode outside the table uses the cache of variant 0.
        m_UserProgram->ApplyForDraw(*m_UserParams, m_UserBuffer.empty() ? nullptr : m_UserBuffer.data(),
                                    m_FogParams);
        params = m_UserParams;
        const int mode = int(m_FogParams.mode);
        cache = &m_UserProgram->GetValueCache(mode >= 0 && mode < kFogModeCount ? mode : 0);
        program = GetCurrentProgramGLES();
    }
    else
    {
        values.SetVectorParam(kShaderVecFFColor, ToVector(m_FFColor));
        // The active stages' constant colours, zero beyond them: only the
        // colours a draw may have left non-zero are cleared again. The
        // renderer's property block overrides the stages' textures and
        // colours for this draw.
        const int active = std::clamp(m_FF.activeStageCount, 0, 8);
        float colors[8][4];
        for (int i = 0; i < active; ++i)
            std::memcpy(colors[i], m_FF.stages[i].color, sizeof(colors[i]));
        // This has to precede the key check below: an override may bind a texture through
        // SetTexture, which changes the stage record and raises its stamp, so the key must be
        // built from the result.
        ApplyPropertyBlockToStagesGLES(m_FF, m_PendingPropertyEntries, m_PendingPropertyValues, colors,
                                       [this](int unit, TextureID texture, int dimension) {
                                           SetTexture(kShaderFragment, unit, unit, texture, dimension, INFINITY);
                                       });
        for (int i = 0; i < active; ++i)
            values.SetVectorParam(kShaderVecFFTextureEnvColor0 + i, ToVector(colors[i]));
        // If the last draw wrote three colours and this one has a single active stage, slots 1 and
        // 2 are zeroed here and the remaining slots are left alone.
        for (int i = active; i < m_EnvColorsWritten; ++i)
            values.SetVectorParam(kShaderVecFFTextureEnvColor0 + i, Vector4f(0, 0, 0, 0));
        m_EnvColorsWritten = active;
        // Most draws repeat the previous draw's key: the cache lookup is
        // skipped while the key and the cache are unchanged.
        // The key is built again only after a change of the record or the
        // fog mode.
        const int generation = GetFixedFunctionCacheGenerationGLES();
        // Two filters: an unchanged stamp avoids building the key, and a rebuilt key with the same
        // bytes avoids the lookup. The generation is tested in both, because a cleared cache
        // leaves m_FFProgram pointing to a program that is gone.
        if (!m_FFProgram || generation != m_FFGeneration || m_FFKeyStamp != m_FFRecordStamp)
        {
            const FixedFunctionStateGLES key = BuildFixedFunctionKeyGLES(m_FF, m_FogMode);
            if (!m_FFProgram || generation != m_FFGeneration || !SameBytesGLES(&key, &m_FFKey, sizeof(key)))
            {
                m_FFProgram = GetFixedFunctionProgramGLES(key);
                m_FFKey = key;
                m_FFGeneration = generation;
            }
            m_FFKeyStamp = m_FFRecordStamp;
        }
        if (m_FFProgram)
        {
            m_FFProgram->Bind(values, &m_UniformBuffers);
            params = &m_FFProgram->GetParams();
            cache = &m_FFProgram->GetValueCache();
            program = GLint(m_FFProgram->GetProgram());
        }
    }
    if (params && program)
    {
        const BuiltinShaderParamIndices& indices = params->GetBuiltinParams();
        // A repeated fixed-function draw: its program's cache already holds
        // (and the program already has) every matrix it reads.
        const bool sent = !m_UserProgram && m_MatricesSent.cache == cache && m_MatricesSent.indices == &indices &&
                          m_MatricesSent.generation == m_FFGeneration && m_MatricesSent.stamp == m_MatrixStamp;
        if (!sent)
        {
            SendBuiltinMatrices(indices, *cache);
            // Sending may be skipped next time only if the matrix stamp covers everything the
            // program reads. The instance scale and the texture matrices change without raising
            // it, so programs that use them, or draws in scale mode, send again each time.
            bool repeatable = !m_UserProgram && m_Normalization != kNormalizationScale &&
                              !indices.mat[kShaderInstanceMatrixCount].IsUsed();
            for (int i = 0; i < 8; ++i)
                repeatable = repeatable && !indices.mat[kShaderMatTexture0 + i].IsUsed();
            m_MatricesSent.cache = repeatable ? cache : nullptr;
            m_MatricesSent.indices = &indices;
            m_MatricesSent.generation = m_FFGeneration;
            m_MatricesSent.stamp = m_MatrixStamp;
        }
        if (!m_PendingPropertyEntries.empty() || !m_PendingPropertyValues.empty())
            ApplyPendingProperties(params, *cache);
    }
    else
    {
        // No program could be had, but the property block belongs to this draw alone and must not
        // carry over to the next.
        m_PendingPropertyValues.clear();
        m_PendingPropertyEntries.clear();
    }
    (void)immediateMode;
}

// Sends just the matrices the program declares and computes derived ones only when they are used,
// as inversions are costly. Values pass through the program's cache, except for the instance
// scale.
void GfxDeviceGLES20::SendBuiltinMatrices(const BuiltinShaderParamIndices& indices, UniformValueCacheGLES& cache)
{
    const Matrix4x4f& mv = m_WorldView;
    const auto send = [&](int param, const Matrix4x4f& m) {
        const BuiltinShaderParamIndices::MatrixParamData& p = indices.mat[param];
        if (p.IsUsed())
            cache.SetMatrix(p.gpuIndex, p.rows, m.GetPtr());
    };
    // The upper 3 x 3 of a matrix scaled by the uniform scale of mode 1.
    const auto scaled = [&](Matrix4x4f m) {
        if (m_Normalization == kNormalizationScale)
        {
            const float scale = m_BuiltinParamValues.GetInstanceVectorParam().w;
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    m.Get(row, column) *= scale;
        }
        return m;
    };
    if (indices.mat[kShaderMatMVP].IsUsed())
    {
        // Recomputed at the first program that needs it after a change; programs that do not read
        // it leave the flag set for a later one.
        if (m_ModelViewProjectionDirty)
        {
            m_ModelViewProjection = m_Projection * mv;
            m_ModelViewProjectionDirty = false;
        }
        send(kShaderMatMVP, m_ModelViewProjection);
    }
    send(kShaderMatMV, mv);
    if (indices.mat[kShaderMatTransMV].IsUsed())
    {
        Matrix4x4f t;
        TransposeMatrix4x4(&mv, &t);
        send(kShaderMatTransMV, t);
    }
    if (indices.mat[kShaderMatInvTransMV].IsUsed())
    {
        Matrix4x4f inverse, t;
        InvertMatrix4x4Full(scaled(mv).GetPtr(), inverse.GetPtr());
        TransposeMatrix4x4(&inverse, &t);
        send(kShaderMatInvTransMV, t);
    }
    send(kShaderMatWorld, m_World);
    if (indices.mat[kShaderMatWorldInverse].IsUsed())
    {
        Matrix4x4f inverse;
        InvertMatrix4x4Full(scaled(m_World).GetPtr(), inverse.GetPtr());
        send(kShaderMatWorldInverse, inverse);
    }
    const BuiltinShaderParamIndices::MatrixParamData& normal = indices.mat[kShaderMatNormalMatrix];
    if (normal.IsUsed())
    {
        // Normals are directions, so the translation is removed, and three rows are all the
        // program takes.
        Matrix4x4f m = scaled(mv);
        m.GetPtr()[12] = m.GetPtr()[13] = m.GetPtr()[14] = 0.0f;
        cache.SetMatrix(normal.gpuIndex, 3, m.GetPtr());
    }
    // The slot after the last instance matrix carries the instance vector, not a matrix. It goes
    // straight to GL, and its row count selects how many components are sent.
    const BuiltinShaderParamIndices::MatrixParamData& scale = indices.mat[kShaderInstanceMatrixCount];
    if (scale.IsUsed())
    {
        const float* v = &m_BuiltinParamValues.GetInstanceVectorParam().x;
        switch (scale.rows)
        {
        case 1: gGLES.Uniform1fv(scale.gpuIndex, 1, v); break;
        case 2: gGLES.Uniform2fv(scale.gpuIndex, 1, v); break;
        case 3: gGLES.Uniform3fv(scale.gpuIndex, 1, v); break;
        default: gGLES.Uniform4fv(scale.gpuIndex, 1, v); break;
        }
    }
    // Units past the active stages get identity, so a program that reads more coordinate matrices
    // than there are stages does not see those of an earlier draw.
    for (int i = 0; i < 8; ++i)
        if (indices.mat[kShaderMatTexture0 + i].IsUsed())
            send(kShaderMatTexture0 + i, i < m_FF.activeStageCount ? ComputeTextureMatrix(i) : Matrix4x4f::identity);
}

void GfxDeviceGLES20::ApplyPendingProperties(const GpuProgramParameters* params, UniformValueCacheGLES& cache)
{
    for (const MaterialPropertyEntry& entry : m_PendingPropertyEntries)
    {
        // The offset counts four-component vectors, not bytes or floats.
        const Vector4f* values = &m_PendingPropertyValues[size_t(entry.offset)];
        if (entry.texDim != 0)
        {
            // The texture ID travels as raw bits in the first float and is copied out unconverted.
            // Unit and dimension come from the program's own parameter; the first one with the
            // name is used.
            for (const GpuProgramParameters::TextureParameter& t : params->GetTextureParams())
                if (t.m_Name == entry.nameID)
                {
                    TextureID texture;
                    std::memcpy(&texture.m_ID, &values->x, sizeof(texture.m_ID));
                    SetTexture(kShaderFragment, t.m_Index, t.m_SamplerIndex, texture, t.m_Dim, INFINITY);
                    break;
                }
            continue;
        }
        const GpuProgramParameters::ValueParameter* p = params->FindValueParam(entry.nameID, nullptr);
        // A property the program does not declare, or declares with another shape, is skipped. The
        // entry's kind is its number of rows, with 1 meaning a vector or float.
        if (!p || p->m_RowCount != entry.kind)
            continue;
        if (entry.kind == 1)
        {
            // A property with fewer than four components sends its first value followed by zeros,
            // so nothing left in the other components reaches the program.
            const Vector4f sent = entry.components == 4 ? *values : Vector4f(values->x, 0, 0, 0);
            cache.SetVector(p->m_Index, &sent.x, p->m_ColCount, p->m_Type == 1);
        }
        else if (p->m_ColCount == 4)
            SetUniformMatrixGLES(p->m_Index, 4, &values->x);
    }
    // The block is valid for one draw; emptying both lists keeps it off the next renderer.
    m_PendingPropertyValues.clear();
    m_PendingPropertyEntries.clear();
}

// --- vertex buffers -----------------------------------------------------------------------

VBO* GfxDeviceGLES20::CreateVBO()
{
    // The buffer joins the device's list of meshes, which RestoreAfterContextLoss walks to tell
    // each one that its GL buffers are gone.
    VBO* vbo = KAVIO_NEW(VBOGLES20, kMemGfxDevice, *this);
    LinkVBO(vbo);
    return vbo;
}

void GfxDeviceGLES20::DeleteVBO(VBO* vbo)
{
    if (!vbo)
        return;
    // Unlinked before it is destroyed, so that the list never holds a dead entry. A null pointer
    // is accepted and ignored.
    UnlinkVBO(vbo);
    KAVIO_DELETE(vbo, kMemGfxDevice);
}

// Made on first use and kept until the device is destroyed. ImmediateEnd depends on the concrete
// type created here when it casts the result.
DynamicVBO& GfxDeviceGLES20::GetDynamicVBO()
{
    if (!m_DynamicVBO)
        m_DynamicVBO = KAVIO_NEW(DynamicVBOGLES20, kMemGfxDevice, *this);
    return *m_DynamicVBO;
}

// --- immediate mode --------------------------------------------------------------------

void GfxDeviceGLES20::ImmediateBegin(int primitiveType)
{
    // Only the stored vertices are emptied. The current colour, normal and texture coordinates
    // carry over, and this is what lets ImmediateVertex restart a batch in the middle of a
    // sequence.
    m_ImmediateMode = primitiveType;
    m_ImmediateVertices.clear();
}

void GfxDeviceGLES20::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_ImmediateVertices.size();
    // A full batch may be split only between primitives. Quads split at 2044, which is 511 quads;
    // triangles wait until 2046, the next multiple of 3; a multiple of 4 also keeps line pairs
    // whole.
    const size_t multiple = m_ImmediateMode == kPrimitiveTriangles ? 3 : 4;
    if (count >= size_t(kImmediateBatchVertices) && count % multiple == 0)
    {
        const int mode = m_ImmediateMode;
        ImmediateEnd();
        ImmediateBegin(mode);
    }
    ImmediateVertexGLES& v = m_ImmediateCurrent;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    m_ImmediateVertices.push_back(v);
}

void GfxDeviceGLES20::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateCurrent.normal[0] = x;
    m_ImmediateCurrent.normal[1] = y;
    m_ImmediateCurrent.normal[2] = z;
}

void GfxDeviceGLES20::ImmediateColor(float r, float g, float b, float a)
{
    const float channels[4] = {r, g, b, a};
    uint8_t bytes[4];
    // Clamped to 0..1, then cut rather than rounded: 0.5 becomes 127. The bytes lie in r, g, b, a
    // order, as ImmediateEnd's normalized byte attribute reads them.
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f);
    std::memcpy(&m_ImmediateCurrent.color, bytes, sizeof(bytes));
}

void GfxDeviceGLES20::ImmediateTexCoordAll(float x, float y, float z)
{
    // Only as many sets as the hardware supports are written; the clamp to 16 keeps a larger
    // capability value from writing past the limit used here.
    const int count = std::clamp(gGraphicsCaps.maxTexCoords, 0, 16);
    for (int i = 0; i < count; ++i)
    {
        m_ImmediateCurrent.texCoords[i][0] = x;
        m_ImmediateCurrent.texCoords[i][1] = y;
        m_ImmediateCurrent.texCoords[i][2] = z;
    }
}

void GfxDeviceGLES20::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 7)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_ImmediateCurrent.texCoords[unit][0] = x;
    m_ImmediateCurrent.texCoords[unit][1] = y;
    m_ImmediateCurrent.texCoords[unit][2] = z;
}

// One static index buffer serves all quad batches: 511 quads of 6 indices are 3066 entries. It
// suffices because ImmediateVertex starts a new batch at 2044 quad vertices, and the highest index
// fits in 16 bits.
GLuint GfxDeviceGLES20::GetImmediateQuadIndexBuffer()
{
    if (!m_ImmediateQuadIndices)
    {
        std::vector<uint16_t> indices(size_t(kImmediateBatchVertices / 4) * 6);
        FillQuadIndicesGLES(indices.data(), kImmediateBatchVertices / 4);
        gGLES.GenBuffers(1, &m_ImmediateQuadIndices);
        BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, m_ImmediateQuadIndices);
        gGLES.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    }
    return m_ImmediateQuadIndices;
}

void GfxDeviceGLES20::ImmediateEnd()
{
    // Uploads the batch, points the attributes at it, prepares the program and draws. An empty
    // batch returns before any state is touched.
    const int count = int(m_ImmediateVertices.size());
    if (count == 0)
        return;
    DynamicVBOGLES20& dynamic = static_cast<DynamicVBOGLES20&>(GetDynamicVBO());
    GLuint buffer = 0;
    const uint8_t* base =
        dynamic.UploadVertices(m_ImmediateVertices.data(), count * int(sizeof(ImmediateVertexGLES)), buffer);
    const int mode = m_ImmediateMode;
    if (mode == kPrimitiveQuads)
        BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, GetImmediateQuadIndexBuffer());
    // glVertexAttribPointer takes its source from the array buffer bound at the time of the call,
    // so this has to come before the attribute set-up.
    BindBufferGLES20(GL_ARRAY_BUFFER, buffer);

    const GLsizei stride = GLsizei(sizeof(ImmediateVertexGLES));
    auto at = [base](size_t offset) { return VertexAttributePointerGLES(base, offset); };
    DisableVertexAttributesGLES();
    gGLES.EnableVertexAttribArray(0);
    gGLES.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImmediateVertexGLES, position)));
    gGLES.EnableVertexAttribArray(2);
    gGLES.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImmediateVertexGLES, normal)));
    gGLES.EnableVertexAttribArray(1);
    gGLES.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(ImmediateVertexGLES, color)));
    // Coordinate sets follow from attribute 3, three floats (12 bytes) each. The loop also stops
    // at the attribute limit: with 8 attributes, units 0 to 4 get one.
    for (int i = 0; i < gGraphicsCaps.maxTexUnits && i < 16 && 3 + i < gGraphicsCaps.gles.maxAttributes; ++i)
    {
        gGLES.EnableVertexAttribArray(GLuint(3 + i));
        gGLES.VertexAttribPointer(GLuint(3 + i), 3, GL_FLOAT, GL_FALSE, stride,
                                  at(offsetof(ImmediateVertexGLES, texCoords) + size_t(i) * 12));
    }
    // Topology and the presence of vertex colours are part of the record the program is made from,
    // so they are set, and the stamp raised, before PrepareForDraw.
    m_FF.topology = mode == kPrimitiveLines ? 3 : 0;
    m_FF.hasVertexColor = true;
    ++m_FFRecordStamp;
    PrepareForDraw(true);
    int primitives = 0;
    switch (mode)
    {
    case kPrimitiveTriangles:
        gGLES.DrawArrays(GL_TRIANGLES, 0, count);
        primitives = count / 3;
        break;
    case kPrimitiveTriangleStripDeprecated:
        gGLES.DrawArrays(GL_TRIANGLE_STRIP, 0, count);
        primitives = count - 2;
        break;
    case kPrimitiveQuads:
        // Whole quads only: 10 vertices give 10 / 4 * 6 = 12 indices, and the two left over are
        // not drawn. Two triangles per four vertices make the statistic count / 2.
        gGLES.DrawElements(GL_TRIANGLES, count / 4 * 6, GL_UNSIGNED_SHORT, nullptr);
        primitives = count / 2;
        break;
    case kPrimitiveLines: gGLES.DrawArrays(GL_LINES, 0, count); break;
    default: break;
    }
    AddDrawStats(primitives, count);
    // Attributes and buffers are released so that the next draw does not inherit arrays pointing
    // into this batch.
    DisableVertexAttributesGLES();
    BindBufferGLES20(GL_ARRAY_BUFFER, 0);
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// --- the frame -------------------------------------------------------------------------

void GfxDeviceGLES20::BeginFrame()
{
    // The frame is drawn at the window's size (the screen manager resized
    // the window): the surface follows it, and so does the default target.
    EGLStateGLES20& egl = GetEGLStateGLES20();
    // The recorded size of the default surfaces is updated together with the EGL surface, and only
    // when that has changed.
    if (FollowWindowSizeGLES(egl))
    {
        m_RT.defaultColor.width = m_RT.defaultDepth.width = egl.surfaceWidth;
        m_RT.defaultColor.height = m_RT.defaultDepth.height = egl.surfaceHeight;
    }
    m_InsideFrame = true;
    m_RT.defaultColor.clearPending = true;
    m_RT.defaultDepth.clearPending = true;
}

void GfxDeviceGLES20::EndFrame()
{
    if (gGraphicsCaps.gles.hasDiscardFramebuffer)
    {
        m_RT.defaultColor.clearPending = m_RT.defaultDepth.clearPending = false;
        // A framebuffer discard acts on the bound framebuffer, so the default target is bound and
        // applied first. This happens only where the extension exists; elsewhere the frame ends
        // without touching the target.
        SetRenderTargetsGLES(m_RT.defaultSetup);
        ApplyRenderTarget();
        DiscardTargets(false, true);
        m_RT.defaultColor.clearPending = m_RT.defaultDepth.clearPending = false;
    }
    m_InsideFrame = false;
}

void GfxDeviceGLES20::Present()
{
    const EGLStateGLES20& egl = GetEGLStateGLES20();
    gGLES.egl.SwapBuffers(egl.display, egl.surface);
}

void GfxDeviceGLES20::WaitForGpu()
{
    // glFinish blocks the calling thread until the GPU has completed every command issued so far.
    gGLES.Finish();
}

bool GfxDeviceGLES20::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    // A null buffer is allowed only for an empty rectangle. The buffer needs width * height * 4
    // bytes; rows of four-byte pixels are already aligned, so GL adds no padding. Rows arrive
    // bottom first, as GL stores them.
    if (width < 0 || height < 0 || (!rgba32 && width * height > 0))
        return false;
    gGLES.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

void* GfxDeviceGLES20::GetNativeTexturePointer(TextureID texture)
{
    // The "pointer" is the GL texture name widened to pointer size; it must be converted back to
    // an integer and not dereferenced.
    return reinterpret_cast<void*>(TextureIdMap::Query(texture));
}

void GfxDeviceGLES20::RestoreAfterContextLoss()
{
    // The base state of a lost context: the programs' built-in tables go
    // with the programs. The construction reset is not used here: it would
    // empty the list of meshes, which must hear that their buffers are lost,
    // and forget the screen's size and the device's kind of threading.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        SetBuiltinParamIndices(stage, nullptr);
    m_UserProgram = nullptr;
    m_UserParams = nullptr;
    m_UserBuffer.clear();
    if (m_DynamicVBO)
        m_DynamicVBO->Recreate();
    // Each mesh drops its buffer names without deleting them: they belonged to the lost context,
    // and the new one may give the same numbers to other objects.
    for (VBO* vbo = GetFirstVBO(); vbo; vbo = vbo->m_Next)
        static_cast<VBOGLES20*>(vbo)->ForgetBuffers();
    ResetGpuResources(kGfxResetRenderTextures | kGfxResetShaders | kGfxResetTextures);
    ClearFixedFunctionCachesGLES();
    ForgetProgramBindingGLES();
    // Framebuffer names are forgotten in the same way, and the target is marked unapplied so that
    // it is set up afresh in the new context.
    m_RT.framebuffers.clear();
    m_RT.isApplied = false;
    m_RT.defaultCaptured = false;
    m_CopyFramebuffer = 0;
    m_ResolveFramebuffer = 0;
    // Must be zero before InvalidateState, which deletes any index buffer still recorded and could
    // otherwise hit an unrelated buffer of the new context.
    m_ImmediateQuadIndices = 0;
    // Last, because it issues GL calls and applies the render target again, which requires that
    // all names from the old context have been dropped.
    InvalidateState();
}
