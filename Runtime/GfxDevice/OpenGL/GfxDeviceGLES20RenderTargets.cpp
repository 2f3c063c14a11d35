// The OpenGL ES 2.0 device's render targets. Surfaces are textures or render
// buffers; each distinct combination of surfaces gets one framebuffer object
// from a cache, made on first use. Setting targets only records them: the
// next draw, clear or read-back binds them, so a pass that sets targets and
// then sets them back costs nothing. Contents are discarded with the
// discard extension, or cleared at the next bind on tile-based GPUs, so the
// GPU need not load what no one reads.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"
#include "Runtime/Textures/Images/Image.h"

namespace
{
// Render target changes run through m_RT, which holds the setup last asked for (current), the one
// last bound (applied) and a flag, isApplied, for whether current has reached GL.
// SetRenderTargetsGLES settles discards on the outgoing setup and records the new one;
// ApplyRenderTarget later binds the framebuffer GetFramebuffer finds or builds, sends viewport and
// scissor, and handles pending clears and mipmaps. Cached framebuffers are keyed by raw surface
// pointers, so DestroySurface must purge their entries before it frees a surface. Grabs and
// read-back apply the target first, because they read whichever framebuffer GL has bound.
struct ColorFormatGLES
{
    // One value serves as both internal format and pixel format, because unextended OpenGL ES 2.0
    // requires the two to match in glTexImage2D.
    GLenum format;
    GLenum type;
};

// The colour formats a surface can render into; format 0 for the others.
ColorFormatGLES ColorFormatOf(int format, bool srgb)
{
    // The half-float type is taken from the caps because the extension's enum and the later core
    // one have different values.
    const GLenum half = GLenum(gGraphicsCaps.gles.halfFloatType);
    switch (format)
    {
    // The sRGB flag changes this format alone; the other cases ignore it.
    case 0: return {srgb ? GLenum(GL_SRGB_ALPHA_EXT) : GLenum(GL_RGBA), GL_UNSIGNED_BYTE};
    case 2: return {GL_RGBA, half};
    case 4: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case 5: return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case 6: return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
    case 11: return {GL_RGBA, GL_FLOAT};
    case 12: return {GL_RG_EXT, GL_FLOAT};
    case 13: return {GL_RG_EXT, half};
    case 14: return {GL_RED_EXT, GL_FLOAT};
    case 15: return {GL_RED_EXT, half};
    case 16: return {GL_RED_EXT, GL_UNSIGNED_BYTE};
    default: return {0, 0};
    }
}

// Maps a surface format to a sized render buffer format. A result of 0 makes CreateColorStorage
// skip the render buffer, and GetFramebuffer then gives that slot GL_NONE.
GLenum RenderBufferFormatOf(int format)
{
    return format == 0 ? GLenum(GL_RGBA8_OES) : format == 4 ? GLenum(GL_RGB565) : GLenum(0);
}

// Storage of a render buffer, multisampled when asked and possible.
void RenderBufferStorage(GLenum internalFormat, int samples, int width, int height)
{
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    // A request for several samples falls back to single-sampled storage without an error when the
    // cap or the entry point is absent. The entry point is checked as well as the cap because it
    // is called through a pointer.
    if (samples > 1 && gGraphicsCaps.hasMultiSample && ext && ext->RenderbufferStorageMultisample)
        ext->RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gGLES.RenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
}

// Returns a new render buffer that the caller owns and must delete. The render buffer binding is
// left at 0, not at what it was before.
GLuint MakeRenderBuffer(GLenum internalFormat, int samples, int width, int height)
{
    GLuint buffer = 0;
    gGLES.GenRenderbuffers(1, &buffer);
    gGLES.BindRenderbuffer(GL_RENDERBUFFER, buffer);
    RenderBufferStorage(internalFormat, samples, width, height);
    gGLES.BindRenderbuffer(GL_RENDERBUFFER, 0);
    return buffer;
}

// Asks GL instead of using m_RT, because the resolve and destroy paths bind framebuffers without
// recording them there.
GLint CurrentFramebuffer()
{
    GLint name = 0;
    gGLES.GetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return name;
}

// Looks at all four colour slots whatever colorCount says, so a pointer left in any slot counts as
// a use. The surface must not be null, or an empty slot would match.
bool UsesSurface(const RenderTargetSetupGLES& setup, const RenderSurfaceGLES* surface)
{
    for (int i = 0; i < 4; ++i)
        if (setup.color[i] == surface)
            return true;
    return setup.depth == surface;
}

} // namespace

// Compares raw bytes, so mip level, cube face and colour count take part along with the surface
// pointers. Setups must therefore be fully initialised, unused slots included, or equal setups
// would compare as different.
bool RenderTargetSetupGLES::operator==(const RenderTargetSetupGLES& o) const
{
    return std::memcmp(this, &o, sizeof(*this)) == 0;
}

// The order follows memory bytes and has no meaning of its own; the map needs it only to be
// consistent. It must agree with operator==, so both compare the same bytes.
bool RenderTargetSetupLessGLES::operator()(const RenderTargetSetupGLES& a, const RenderTargetSetupGLES& b) const
{
    return std::memcmp(&a, &b, sizeof(a)) < 0;
}

// Fills the records that stand for the window's surfaces and makes them the current setup. The EGL
// state must already hold the surface size, which is copied here. The default setup points at
// members of m_RT, so m_RT must stay at the same address while any setup or handle refers to them.
void GfxDeviceGLES20::InitRenderTargetState()
{
    RenderTargetStateGLES& rt = m_RT;
    rt.defaultColor.isColor = true;
    rt.defaultColor.isBackbuffer = true;
    rt.defaultColor.flags = kSurfaceColor | kSurfaceBackBuffer;
    rt.defaultDepth.isColor = false;
    rt.defaultDepth.isBackbuffer = true;
    rt.defaultDepth.flags = kSurfaceBackBuffer;
    const EGLStateGLES20& egl = GetEGLStateGLES20();
    rt.defaultColor.width = rt.defaultDepth.width = egl.surfaceWidth;
    rt.defaultColor.height = rt.defaultDepth.height = egl.surfaceHeight;
    rt.defaultSetup = RenderTargetSetupGLES();
    rt.defaultSetup.color[0] = &rt.defaultColor;
    rt.defaultSetup.depth = &rt.defaultDepth;
    rt.defaultSetup.colorCount = 1;
    rt.current = rt.applied = rt.defaultSetup;
    // Left unapplied so that the first use still goes through ApplyRenderTarget, which captures
    // the window's framebuffer and sends the viewport and scissor.
    rt.isApplied = false;
    rt.defaultCaptured = false;
    rt.framebuffers.clear();
    // The default setup is entered in the cache in advance, so GetFramebuffer never builds an
    // object for it. The 0 stands until CaptureDefaultFramebuffer stores the name that was really
    // bound.
    rt.framebuffers[rt.defaultSetup] = 0;
    m_ScreenColorSurface = RenderSurfaceHandle(&rt.defaultColor);
    m_ScreenDepthSurface = RenderSurfaceHandle(&rt.defaultDepth);
}

void GfxDeviceGLES20::ReleaseRenderTargetState()
{
    // The default setup is left out because its captured name can be non-zero, and that
    // framebuffer was not created by this device.
    for (auto& [setup, framebuffer] : m_RT.framebuffers)
        if (framebuffer && !(setup == m_RT.defaultSetup))
            gGLES.DeleteFramebuffers(1, &framebuffer);
    m_RT.framebuffers.clear();
    if (m_CopyFramebuffer)
        gGLES.DeleteFramebuffers(1, &m_CopyFramebuffer);
    if (m_ResolveFramebuffer)
        gGLES.DeleteFramebuffers(1, &m_ResolveFramebuffer);
    // Zeroed so that a second release deletes nothing and SetRenderTargets makes a new copy
    // framebuffer when one is needed again.
    m_CopyFramebuffer = m_ResolveFramebuffer = 0;
}

// --- surfaces -----------------------------------------------------------------------

bool GfxDeviceGLES20::CreateColorStorage(RenderSurfaceGLES& surface)
{
    if (IsDepthOnlyRenderTextureFormat(surface.format))
    {
        // A depth-only format still gets a small colour render buffer, which GetFramebuffer
        // attaches in the colour slot in place of a texture.
        surface.renderBuffer = MakeRenderBuffer(GL_RGBA4, 1, surface.width, surface.height);
        return true;
    }
    const ColorFormatGLES f = ColorFormatOf(surface.format, (surface.createFlags & kSurfaceCreateSRGB) != 0);
    if (surface.textureID.m_ID != 0)
    {
        // The GL name has to be registered before SetTexture, so that the texture bound for the
        // storage calls below is this one.
        EnsureGLTexture(surface.textureID);
        SetTexture(kShaderFragment, 0, 0, surface.textureID, surface.dimension, INFINITY);
        const bool mipmaps = (surface.createFlags & kSurfaceCreateMipmap) != 0;
        if (surface.dimension == kTexDimCube)
        {
            // A cube map is complete only when all six faces have the same size and format, so
            // storage for every face is made at once. The null pointer reserves memory without
            // uploading pixels.
            for (int face = 0; face < 6; ++face)
                gGLES.TexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GLint(f.format), surface.width,
                                 surface.height, 0, f.format, f.type, nullptr);
            if (mipmaps)
                gGLES.GenerateMipmap(GL_TEXTURE_CUBE_MAP);
        }
        else
        {
            // GL's initial minifying filter expects mipmaps, and a texture without them would be
            // incomplete and sample as black. Clamping matters as well: OpenGL ES 2.0 without
            // extensions does not allow repeat on sizes that are not powers of two.
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gGLES.TexImage2D(GL_TEXTURE_2D, 0, GLint(f.format), surface.width, surface.height, 0, f.format, f.type,
                             nullptr);
            // Generating from the still undefined level 0 gives the lower levels their storage;
            // their contents are made later, when ApplyRenderTarget leaves this target.
            if (mipmaps)
                gGLES.GenerateMipmap(GL_TEXTURE_2D);
        }
        return true;
    }
    const GLenum internalFormat = RenderBufferFormatOf(surface.format);
    if (internalFormat)
        surface.renderBuffer = MakeRenderBuffer(internalFormat, surface.samples, surface.width, surface.height);
    return true;
}

void GfxDeviceGLES20::CreateDepthStorage(RenderSurfaceGLES& surface)
{
    GLenum internalFormat = GL_DEPTH_COMPONENT16, format = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_SHORT;
    // Format 2 asks for the deepest buffer on offer: 24 bits with stencil, else 24 bits alone,
    // else 16 bits as for the other formats. With hasStencil false and hasDepth24 true, for
    // example, it gets GL_DEPTH_COMPONENT24_OES and the dimension field stays 0, so no stencil is
    // attached later.
    if (surface.format == 2 && gGraphicsCaps.hasStencil)
    {
        internalFormat = GL_DEPTH24_STENCIL8_OES;
        format = GL_DEPTH_STENCIL_OES;
        type = GL_UNSIGNED_INT_24_8_OES;
        surface.dimension = 1;
    }
    else if (surface.format == 2 && gGraphicsCaps.gles.hasDepth24)
    {
        internalFormat = GL_DEPTH_COMPONENT24_OES;
        type = GL_UNSIGNED_INT;
    }
    else if (gGraphicsCaps.gles.hasNVDepthNonlinear)
        internalFormat = GL_DEPTH_COMPONENT16_NONLINEAR_NV;

    // A depth render texture's storage is its texture, made now when it has
    // no GL name yet (as the colour storage does): left to a render buffer,
    // the depth drawn would never reach the texture the shaders sample.
    if (surface.textureID.m_ID != 0)
    {
        EnsureGLTexture(surface.textureID);
        // OpenGL ES 2.0 takes no sized formats for textures: the internal
        // format must be the format itself (a sized one leaves the texture
        // without storage, so the framebuffer is incomplete and the texture
        // samples as 0). The sized formats are the render buffers'.
        SetTexture(kShaderFragment, 0, 0, surface.textureID, kTexDim2D, INFINITY);
        gGLES.TexImage2D(GL_TEXTURE_2D, 0, GLint(format), surface.width, surface.height, 0, format, type, nullptr);
        gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (surface.createFlags & kSurfaceCreateShadowMap)
        {
            // Makes the texture usable by shadow samplers, which return the result of a comparison
            // instead of the depth. With GL_LEQUAL, a reference of 0.4 against a stored 0.5 passes
            // and gives 1, while 0.6 gives 0.
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, GL_COMPARE_REF_TO_TEXTURE_EXT);
            gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_EXT, GL_LEQUAL);
        }
        // Unbinds the depth texture from the unit. Sampling a texture while it is also the depth
        // target would be a feedback loop, whose results are undefined.
        SetTexture(kShaderFragment, 0, 0, TextureID(0), kTexDim2D, INFINITY);
        return;
    }
    // Reached only without a texture. The render buffer uses the sized internal format chosen
    // above and can be multisampled, unlike the texture path, which ignores the sample count.
    surface.renderBuffer = MakeRenderBuffer(internalFormat, surface.samples, surface.width, surface.height);
}

namespace
{
// A surface record; the sample count within what the GPU offers.
RenderSurfaceGLES* NewSurface(TextureID texture, int width, int height, int samples, uint32_t createFlags,
                              bool isColor, int format, int dimension)
{
    RenderSurfaceGLES* surface = KAVIO_NEW(RenderSurfaceGLES, kMemGfxDevice);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    // The result is at least 1 even when the caps report no maximum. A request for 8 with a
    // maximum of 4 gives 4, and a request for 0 gives 1.
    surface->samples = std::max(1, std::min(samples, std::max(gGraphicsCaps.gles.maxSamples, 1)));
    surface->createFlags = createFlags;
    surface->flags = isColor ? uint32_t(kSurfaceColor) : 0u;
    surface->isColor = isColor;
    surface->format = format;
    surface->dimension = dimension;
    return surface;
}
} // namespace

RenderSurfaceHandle GfxDeviceGLES20::CreateColorSurface(TextureID texture, int width, int height, int samples,
                                                        int volumeDepth, int dimension, int format,
                                                        uint32_t createFlags)
{
    // The range tests come before the table lookup, so a format outside the table never indexes
    // it. The caller gets an empty handle on failure and has to check for it.
    if (!gGraphicsCaps.hasRenderToTexture || format < 0 || format >= kRenderTextureFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[format])
        return RenderSurfaceHandle();
    RenderSurfaceGLES* surface = NewSurface(texture, width, height, samples, createFlags, true, format, dimension);
    CreateColorStorage(*surface);
    return RenderSurfaceHandle(surface);
}

RenderSurfaceHandle GfxDeviceGLES20::CreateDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int dimension, int depthFormat, uint32_t createFlags)
{
    if (!gGraphicsCaps.hasRenderToTexture)
        return RenderSurfaceHandle();
    // A depth surface's dimension field holds its has-stencil flag.
    RenderSurfaceGLES* surface = NewSurface(texture, width, height, samples, createFlags, false, depthFormat, 0);
    // Depth format 0 means no depth buffer. The record is still made and returned, but it has no
    // storage, so GetFramebuffer attaches nothing for it.
    if (depthFormat != 0)
        CreateDepthStorage(*surface);
    return RenderSurfaceHandle(surface);
}

// Frees a surface with its texture or render buffer and every cached framebuffer that uses it,
// then empties the handle. Empty handles and the window's own surfaces are left alone, since the
// latter are members of m_RT and not heap records.
void GfxDeviceGLES20::DestroySurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(handle.object);
    if (!surface || surface->isBackbuffer)
        return;
    // The surface owns the texture registered under its ID, so the texture goes with it and the ID
    // has no GL name afterwards.
    if (surface->textureID.m_ID != 0)
        DeleteTexture(surface->textureID);

    const GLint previous = CurrentFramebuffer();
    // Entries are keyed by surface address. One left behind would match a later surface allocated
    // at the same address and hand out a framebuffer whose attachments are gone. The loop takes
    // its next position from erase, because the erased iterator is no longer valid.
    for (auto it = m_RT.framebuffers.begin(); it != m_RT.framebuffers.end();)
    {
        if (!UsesSurface(it->first, surface) || it->second == 0)
        {
            ++it;
            continue;
        }
        gGLES.BindFramebuffer(GL_FRAMEBUFFER, it->second);
        for (int i = 0; i < it->first.colorCount; ++i)
            gGLES.FramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D, 0, 0);
        gGLES.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        gGLES.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        gGLES.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous) == it->second ? 0 : GLuint(previous));
        gGLES.DeleteFramebuffers(1, &it->second);
        it = m_RT.framebuffers.erase(it);
    }

    if (UsesSurface(m_RT.current, surface))
    {
        WarningString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        // Both setups are moved to the default one, since neither may keep a pointer to the
        // surface freed below. The default framebuffer is bound at once, which is why isApplied is
        // set.
        m_RT.current = m_RT.applied = m_RT.defaultSetup;
        m_RT.isApplied = true;
        BindFramebufferOfSetup(m_RT.defaultSetup);
    }
    else if (UsesSurface(m_RT.applied, surface))
    {
        // Here the surface was bound last but another setup has been asked for since. Without this
        // change the next ApplyRenderTarget would read the freed surface as its previous colour
        // target. isApplied is still false, so the setup in current gets bound on next use.
        m_RT.applied = m_RT.defaultSetup;
        BindFramebufferOfSetup(m_RT.defaultSetup);
    }
    // Deleted after the framebuffers that had it attached, so none of them keeps the storage
    // alive.
    if (surface->renderBuffer)
        gGLES.DeleteRenderbuffers(1, &surface->renderBuffer);
    KAVIO_DELETE(surface, kMemGfxDevice);
    handle = RenderSurfaceHandle();
}

// --- binding --------------------------------------------------------------------------

void GfxDeviceGLES20::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                       int mipLevel, int cubeFace)
{
    if (!m_CopyFramebuffer && gGraphicsCaps.hasRenderToTexture)
        gGLES.GenFramebuffers(1, &m_CopyFramebuffer);
    RenderTargetSetupGLES setup;
    // Counts outside the range are cut to it: 6 gives 4 colours and -1 gives none. Slots beyond
    // the count keep their initial value, which the byte comparison of setups relies on.
    const int colors = std::clamp(count, 0, 4);
    for (int i = 0; i < colors; ++i)
        setup.color[i] = colorHandles ? static_cast<RenderSurfaceGLES*>(colorHandles[i].object) : nullptr;
    setup.depth = static_cast<RenderSurfaceGLES*>(depthHandle.object);
    setup.colorCount = colors;
    setup.mipLevel = mipLevel;
    setup.cubeFace = cubeFace;
    // The recorded blend state is forgotten only when the targets really change; setting the same
    // ones again leaves it in place.
    if (SetRenderTargetsGLES(setup))
        m_CurrentBlend = nullptr;
}

// Stores the framebuffer that was bound before this device bound any of its own, since a host may
// draw its window through a non-zero object. It must run before the first bind, so both
// SetRenderTargetsGLES and ApplyRenderTarget call it, and the flag makes later calls return at
// once.
void GfxDeviceGLES20::CaptureDefaultFramebuffer()
{
    if (m_RT.defaultCaptured)
        return;
    m_RT.defaultCaptured = true;
    m_RT.framebuffers[m_RT.defaultSetup] = GLuint(CurrentFramebuffer());
    GLint depthBits = 0;
    gGLES.GetIntegerv(GL_DEPTH_BITS, &depthBits);
    // Turns the bit count into the depth format numbers used by surfaces: 0 bits give 0, 16 give
    // 1, and anything else, such as 24, gives 2.
    m_RT.defaultDepthFormat = depthBits == 0 ? 0 : depthBits == 16 ? 1 : 2;
    m_RT.defaultDepth.format = m_RT.defaultDepthFormat;
}

bool GfxDeviceGLES20::SetRenderTargetsGLES(const RenderTargetSetupGLES& setup)
{
    // Compares with the setup last asked for, not the one last bound. If A is bound and B is set
    // and then A again, both calls return true, yet no framebuffer is ever made for B when nothing
    // draws in between.
    if (setup == m_RT.current)
        return false;
    CaptureDefaultFramebuffer();
    // Has to run while current still names the outgoing setup, because the discard acts on that
    // setup's framebuffer.
    DiscardPendingContents();
    m_RT.current = setup;
    m_RT.isApplied = false;
    return true;
}

void GfxDeviceGLES20::DiscardPendingContents()
{
    RenderSurfaceGLES* color = m_RT.current.color[0];
    RenderSurfaceGLES* depth = m_RT.current.depth;
    const bool discardColor = color && color->discardPending;
    const bool discardDepth = depth && depth->discardPending;
    if (discardColor || discardDepth)
    {
        // The discard extension works on the bound framebuffer, so the outgoing setup is bound
        // first if it was never applied.
        ApplyRenderTarget();
        DiscardTargets(discardColor, discardDepth);
    }
    // The flags are dropped even if the extension did nothing, so a discard asked for in this pass
    // cannot destroy what a later pass draws.
    if (color)
        color->discardPending = false;
    if (depth)
        depth->discardPending = false;
}

void GfxDeviceGLES20::BindFramebufferOfSetup(const RenderTargetSetupGLES& setup)
{
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, GetFramebuffer(setup));
}

void GfxDeviceGLES20::ApplyRenderTarget()
{
    RenderTargetStateGLES& rt = m_RT;
    // Repeated calls cost only this test, so anything that touches the framebuffer can call it
    // first.
    if (rt.isApplied)
        return;
    RenderSurfaceGLES* previousColor = rt.applied.color[0];
    // Set before the work below, so that a nested call, such as one from Clear, returns at once
    // and does not start over.
    rt.isApplied = true;
    rt.applied = rt.current;
    CaptureDefaultFramebuffer();
    BindFramebufferOfSetup(rt.applied);
    // GL keeps a single viewport and scissor for all framebuffers, so the recorded ones are sent
    // again after each change of target.
    gGLES.Viewport(rt.viewport[0], rt.viewport[1], rt.viewport[2], rt.viewport[3]);
    gGLES.Scissor(rt.scissor[0], rt.scissor[1], rt.scissor[2], rt.scissor[3]);

    RenderSurfaceGLES* color = rt.applied.color[0];
    RenderSurfaceGLES* depth = rt.applied.depth;
    const bool colorPending = color && color->clearPending;
    const bool depthPending = depth && depth->clearPending;
    if (colorPending || depthPending)
    {
        // On a tile-based GPU a full clear at the start of a pass spares loading the old contents
        // into tile memory. Only the surfaces marked are cleared: with colour alone pending, the
        // flags hold kGfxClearColor and depth keeps its values.
        if (gGraphicsCaps.gles.clearToDiscard)
        {
            const float black[4] = {0, 0, 0, 1};
            const int flags = (colorPending ? kGfxClearColor : 0) | (depthPending ? (kGfxClearDepth | kGfxClearStencil) : 0);
            Clear(flags, black, 1.0f, 0);
        }
        // Both flags end here whether or not a clear was made, so the contents drawn from now on
        // are not cleared by a later bind.
        if (color)
            color->clearPending = false;
        if (depth)
            depth->clearPending = false;
    }
    // Mipmaps are rebuilt once drawing to a target has ended, which is known only when another
    // colour target is bound. Going back to the same colour surface, even with a different depth
    // surface, does not rebuild them.
    if (previousColor && previousColor != color && !previousColor->isBackbuffer &&
        (previousColor->createFlags & kSurfaceCreateMipmap) && (previousColor->createFlags & kSurfaceCreateAutoGenMips) &&
        previousColor->textureID.m_ID != 0)
    {
        const GLenum target = previousColor->dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        SetTexture(kShaderFragment, 0, 0, previousColor->textureID, previousColor->dimension, INFINITY);
        gGLES.GenerateMipmap(target);
    }
}

// Returns the framebuffer for a setup and builds it on the first request. A new one is left bound,
// while a cached one is returned without binding, so callers must bind the result themselves and
// save the old binding beforehand if they need it.
GLuint GfxDeviceGLES20::GetFramebuffer(const RenderTargetSetupGLES& setup)
{
    auto found = m_RT.framebuffers.find(setup);
    if (found != m_RT.framebuffers.end())
        return found->second;
    GLuint framebuffer = 0;
    gGLES.GenFramebuffers(1, &framebuffer);
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLenum drawBuffers[4] = {};
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    for (int i = 0; i < setup.colorCount; ++i)
    {
        const GLenum attachment = GLenum(GL_COLOR_ATTACHMENT0 + i);
        drawBuffers[i] = attachment;
        const RenderSurfaceGLES* surface = setup.color[i];
        // A surface without a registered GL texture gives 0 here and falls through to its render
        // buffer, or to GL_NONE if it has neither.
        const GLuint texture = surface ? GLuint(TextureIdMap::Query(surface->textureID)) : 0;
        if (surface && texture && !IsDepthOnlyRenderTextureFormat(surface->format))
        {
            // Each cube face is a separate texture target, so the face is part of the setup and
            // each face drawn gets its own framebuffer. The clamp keeps the target valid: a face
            // of -1 becomes 0 and 7 becomes 5.
            if (surface->dimension == kTexDimCube)
                gGLES.FramebufferTexture2D(GL_FRAMEBUFFER, attachment,
                                           GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::clamp(setup.cubeFace, 0, 5)),
                                           texture, setup.mipLevel);
            else if (surface->samples >= 2 && gGraphicsCaps.gles.hasMultisampleRenderToTexture && ext &&
                     ext->FramebufferTexture2DMultisample)
                ext->FramebufferTexture2DMultisample(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture,
                                                     setup.mipLevel, surface->samples);
            else
                gGLES.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, setup.mipLevel);
        }
        else if (surface && surface->renderBuffer)
            gGLES.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, surface->renderBuffer);
        else
            drawBuffers[i] = GL_NONE;
    }
    // The list of draw buffers belongs to the framebuffer object, so setting it once at creation
    // is enough. Empty slots hold GL_NONE, and outputs written to them are dropped.
    if (gGraphicsCaps.gles.hasNVDrawBuffers && ext && ext->DrawBuffersNV && setup.colorCount > 0)
        ext->DrawBuffersNV(setup.colorCount, drawBuffers);
    if (const RenderSurfaceGLES* depth = setup.depth)
    {
        // For depth surfaces a non-zero dimension says that the storage holds stencil, as
        // CreateDepthStorage records it.
        const bool stencil = gGraphicsCaps.hasStencil && depth->dimension != 0;
        const GLuint texture = GLuint(TextureIdMap::Query(depth->textureID));
        if (texture && !depth->renderBuffer)
        {
            gGLES.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            // The same packed texture is attached a second time for stencil, or name 0 is given,
            // which leaves the stencil attachment empty.
            gGLES.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                       stencil && gGraphicsCaps.hasRenderTargetStencil ? texture : 0, 0);
        }
        else
        {
            // With no storage at all renderBuffer is 0, and attaching 0 means no depth attachment.
            gGLES.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderBuffer);
            gGLES.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                          stencil ? depth->renderBuffer : 0);
        }
    }
    m_RT.framebuffers[setup] = framebuffer;
    return framebuffer;
}

void GfxDeviceGLES20::DiscardTargets(bool color, bool depth)
{
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    if (!gGraphicsCaps.gles.hasDiscardFramebuffer || !ext || !ext->DiscardFramebuffer || (!color && !depth))
        return;
    const RenderSurfaceGLES* bound = m_RT.applied.color[0];
    // The extension names the buffers of framebuffer 0 differently from the attachments of a
    // framebuffer object. A window drawn through a captured non-zero framebuffer therefore takes
    // the attachment names.
    const bool window = bound && bound->isBackbuffer && CurrentFramebuffer() == 0;
    const GLenum attachments[3] = {window ? GLenum(GL_COLOR_EXT) : GLenum(GL_COLOR_ATTACHMENT0),
                                   window ? GLenum(GL_DEPTH_EXT) : GLenum(GL_DEPTH_ATTACHMENT),
                                   window ? GLenum(GL_STENCIL_EXT) : GLenum(GL_STENCIL_ATTACHMENT)};
    // The array is ordered colour, depth, stencil so that each case is one contiguous run: all
    // three, the first alone, or the last two. Depth and stencil are always discarded together.
    if (color && depth)
        ext->DiscardFramebuffer(GL_FRAMEBUFFER, 3, attachments);
    else if (color)
        ext->DiscardFramebuffer(GL_FRAMEBUFFER, 1, attachments);
    else
        ext->DiscardFramebuffer(GL_FRAMEBUFFER, 2, attachments + 1);
}

void GfxDeviceGLES20::DiscardContents(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(handle.object);
    if (!surface)
        return;
    // Only the first colour slot counts as current, matching DiscardPendingContents, which looks
    // at that slot alone.
    const bool current = surface->isColor ? surface == m_RT.current.color[0] : surface == m_RT.current.depth;
    surface->discardPending = gGraphicsCaps.gles.hasDiscardFramebuffer && current;
    // Set even for a surface that is not bound, so the clear happens whenever it is next applied
    // as the first colour or the depth target.
    surface->clearPending = gGraphicsCaps.gles.clearToDiscard;
}

RenderSurfaceHandle GfxDeviceGLES20::GetBoundColorSurface(int index) const
{
    return RenderSurfaceHandle(m_RT.current.color[0]);
}

RenderSurfaceHandle GfxDeviceGLES20::GetBoundDepthSurface() const
{
    return RenderSurfaceHandle(m_RT.current.depth);
}

int GfxDeviceGLES20::GetDefaultRenderTextureFormat() const
{
    int format = 0;
    if (const RenderSurfaceGLES* color = m_RT.current.color[0])
        format = color->format;
    else
    {
        // With no colour surface recorded, the format is worked out from the bit depths of the
        // bound framebuffer. Bits of 5, 6, 5 and 0 give format 4, while 8, 8, 8 and 8 match no
        // case and leave format 0.
        GLint r = 0, g = 0, b = 0, a = 0;
        gGLES.GetIntegerv(GL_RED_BITS, &r);
        gGLES.GetIntegerv(GL_GREEN_BITS, &g);
        gGLES.GetIntegerv(GL_BLUE_BITS, &b);
        gGLES.GetIntegerv(GL_ALPHA_BITS, &a);
        if (r == 4 && g == 4 && b == 4 && a == 4)
            format = 5;
        else if (r == 5 && g == 5 && b == 5 && a == 1)
            format = 6;
        else if (r == 5 && g == 6 && b == 5 && a == 0)
            format = 4;
    }
    // A format that is out of range or cannot be rendered to is replaced by 0, so the result can
    // be passed on to surface creation.
    return format >= 0 && format < kRenderTextureFormatCount && gGraphicsCaps.supportsRenderTextureFormat[format]
               ? format
               : 0;
}

int GfxDeviceGLES20::GetDefaultHDRRenderTextureFormat() const
{
    return gGraphicsCaps.supportsRenderTextureFormat[2] ? 2 : GetDefaultRenderTextureFormat();
}

// --- resolves, grabs, read-back --------------------------------------------------------

void GfxDeviceGLES20::ResolveMSAASurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destinationHandle)
{
    RenderSurfaceGLES* source = static_cast<RenderSurfaceGLES*>(sourceHandle.object);
    RenderSurfaceGLES* destination = static_cast<RenderSurfaceGLES*>(destinationHandle.object);
    if (!source || !destination || !source->isColor || !destination->isColor)
    {
        ErrorString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    if (!source->renderBuffer || TextureIdMap::Query(destination->textureID) == 0)
    {
        ErrorString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    const GLESExtensionFunctions* ext = GetCurrentGLESExtensions();
    // Without the Apple extension the call returns quietly and the destination keeps its contents.
    if (!gGraphicsCaps.gles.hasAppleMultisample || !ext || !ext->ResolveMultisampleFramebufferAPPLE)
        return;
    if (m_RT.applied.depth && m_RT.applied.depth->discardPending)
        DiscardTargets(false, true);
    // Saved before GetFramebuffer, which may bind a new framebuffer. The resolve reads from what
    // is bound here and not from a lookup of the source, so the caller must have the source's
    // framebuffer bound.
    const GLint sourceFramebuffer = CurrentFramebuffer();
    RenderTargetSetupGLES setup;
    setup.color[0] = destination;
    setup.depth = &m_RT.defaultDepth;
    setup.colorCount = 1;
    gGLES.BindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, GetFramebuffer(setup));
    // The extension has separate read and draw bindings, and both are changed here and not
    // restored. Callers that go on drawing have to bind their framebuffer again.
    gGLES.BindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, GLuint(sourceFramebuffer));
    ext->ResolveMultisampleFramebufferAPPLE();
    DiscardTargets(true, false);
    source->discardPending = false;
}

// Returns null when the source is not multisampled, in which case the caller reads the bound
// framebuffer directly. Otherwise the temporary's framebuffer is left bound, and the caller must
// rebind its own and destroy the returned surface.
RenderSurfaceGLES* GfxDeviceGLES20::ResolveToTemporary(RenderSurfaceGLES* source)
{
    if (!source || source->samples < 2 || !gGraphicsCaps.gles.hasAppleMultisample)
        return nullptr;
    RenderSurfaceHandle temporary =
        CreateColorSurface(TextureID(0), source->width, source->height, 1, 0, kTexDim2D, source->format, 0);
    if (!temporary.object)
        return nullptr;
    ResolveMSAASurface(RenderSurfaceHandle(source), temporary);
    RenderTargetSetupGLES setup;
    setup.color[0] = static_cast<RenderSurfaceGLES*>(temporary.object);
    setup.depth = &m_RT.defaultDepth;
    setup.colorCount = 1;
    BindFramebufferOfSetup(setup);
    return setup.color[0];
}

void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle, int x, int y,
                                            int width, int height)
{
    RenderSurfaceGLES* destination = static_cast<RenderSurfaceGLES*>(colorHandle.object);
    // An empty rectangle (a clipped one may be narrower than nothing) copies
    // nothing.
    if (!destination || destination->isBackbuffer || width <= 0 || height <= 0)
        return;
    // The targets may only have been recorded so far; without this the copy would read the
    // framebuffer of an earlier pass.
    ApplyRenderTarget();
    const GLint previous = CurrentFramebuffer();
    RenderSurfaceGLES* bound = m_RT.applied.color[0];
    RenderSurfaceGLES* temporary = nullptr;
    if (bound && bound->samples > 1 && gGraphicsCaps.gles.hasAppleMultisample)
    {
        // A grab of the whole surface can resolve straight into the destination; a partial one
        // needs a single-sampled surface to read the rectangle from.
        if (x == 0 && y == 0 && width == bound->width && height == bound->height)
        {
            ResolveMSAASurface(RenderSurfaceHandle(bound), colorHandle);
            // Undoes the read and draw bindings the resolve left behind.
            gGLES.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
            return;
        }
        temporary = ResolveToTemporary(bound);
    }
    EnsureGLTexture(destination->textureID);
    SetTexture(kShaderFragment, 0, 0, destination->textureID, kTexDim2D, INFINITY);
    gGLES.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!IsPowerOfTwo(destination->width) || !IsPowerOfTwo(destination->height))
    {
        if (destination->format == 0)
        {
            std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
            gGLES.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            gGLES.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        else
            ErrorString(Format("Unsupported render texture format :%d", destination->format));
    }
    else
        gGLES.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    if (temporary)
    {
        // Rebound before the temporary is destroyed, so that DestroySurface does not find the
        // framebuffer it is about to delete as the current one.
        gGLES.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        RenderSurfaceHandle handle(temporary);
        DestroySurface(handle);
    }
}

bool GfxDeviceGLES20::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    // An empty rectangle (a clipped one may be narrower than nothing) reads
    // nothing.
    if (width <= 0 || height <= 0)
        return false;
    ApplyRenderTarget();
    const GLint previous = CurrentFramebuffer();
    RenderSurfaceGLES* temporary = ResolveToTemporary(m_RT.applied.color[0]);
    // Rows are written without padding. With GL's default alignment of 4, a row of 5 two-byte
    // pixels would take 12 bytes instead of 10 and shift every row after the first.
    gGLES.PixelStorei(GL_PACK_ALIGNMENT, 1);
    const int format = int(image.GetFormat());
    bool ok = format == 1 || format == 3 || format == 4 || format == 5 || format == 7;
    // The rectangle must lie wholly inside the image, or nothing is read. Placing 100 columns at
    // destX 10 in an image 105 wide needs 110, so the call returns false.
    if (ok && destX >= 0 && destY >= 0 && destX + width <= image.GetWidth() && destY + height <= image.GetHeight())
    {
        const TextureFormatGLES& entry = GetTextureFormatGLES(format);
        // OpenGL ES 2.0 guarantees reads as RGBA bytes and in one further pair of format and type
        // that the driver chooses. Pixels can go straight into the image only if its format is
        // that pair.
        GLint readFormat = 0, readType = 0;
        gGLES.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
        gGLES.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
        // Byte address of the first target pixel: the start of row destY plus the size of destX
        // pixels. With 4 bytes a pixel, a destX of 3 adds 12.
        uint8_t* row = image.GetRowPtr(destY) + ptrdiff_t(CalculateImageSize(destX, 1, format));
        // The widths must match as well, since glReadPixels here has no row length and writes its
        // rows one after another. A narrower rectangle goes through the copy below.
        if (entry.format != 0 && GLenum(readFormat) == entry.format && GLenum(readType) == entry.type &&
            image.GetWidth() == width)
            gGLES.ReadPixels(x, y, width, height, entry.format, entry.type, row);
        else
        {
            // The sizes are widened before they are multiplied, so a large rectangle does not
            // overflow int. A rectangle of 100 by 50 takes 20000 bytes.
            std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
            gGLES.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            ImageReference source(width, height, width * 4, kTexFormatRGBA32, pixels.data());
            // A view onto the image's own memory that keeps its row stride, so the blit converts
            // the pixels in place and leaves the columns outside the rectangle untouched.
            ImageReference destination(width, height, image.GetRowBytes(), image.GetFormat(), row);
            destination.BlitImage(source);
        }
    }
    else
        ok = false;
    if (temporary)
    {
        gGLES.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        RenderSurfaceHandle handle(temporary);
        DestroySurface(handle);
    }
    return ok;
}
