// Render textures on desktop OpenGL: each render texture is a colour and a
// depth surface made through the device; binding targets attaches them to
// the one shared framebuffer object the device keeps (the back buffer is
// framebuffer 0); a second framebuffer, the copy framebuffer, serves
// resolves and depth copies. Binding does not ask for completeness: the
// render-texture code above relies on the capability flags.

#include <cmath>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GLGraphicsContext.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/Textures/Images/Image.h"

namespace
{
// The internal format picks how the driver stores the pixels. The format and type pair describes
// client data, and TexImage2D needs a valid pair even when it is passed no pixels, as it is here.
struct RenderTextureFormatGL
{
    GLenum internalFormat, format, type;
};

// Maps the engine's render texture format number to GL enums. The sRGB flag changes format 0 only;
// the others ignore it. Numbers without a case, depth-only ones among them, give all zeros, which
// is no usable storage format, so CreateColorSurface deals with depth-only formats before it asks.
RenderTextureFormatGL GetRenderTextureFormatGL(int format, bool sRGB)
{
    switch (format)
    {
    case 0: return {GLenum(sRGB ? GL_SRGB8_ALPHA8 : GL_RGBA), GL_BGRA, GL_UNSIGNED_BYTE};
    case 2: return {GL_RGBA16F, GL_BGRA, GL_HALF_FLOAT};
    case 4: return {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case 5: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4};
    case 6: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_5_5_5_1};
    case 11: return {GL_RGBA32F, GL_BGRA, GL_FLOAT};
    case 12: return {GL_RG32F, GL_RG, GL_FLOAT};
    case 13: return {GL_RG16F, GL_RG, GL_HALF_FLOAT};
    case 14: return {GL_R32F, GL_RED, GL_FLOAT};
    case 15: return {GL_R16F, GL_RED, GL_HALF_FLOAT};
    case 16: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    default: return {0, 0, 0};
    }
}

// A render buffer store of the surface size: multisampled with the most
// samples the driver accepts (down from the requested count), else plain.
GLuint MakeRenderBuffer(GLenum internalFormat, int width, int height, int samples)
{
    GLuint buffer = 0;
    gGL.GenRenderbuffers(1, &buffer);
    gGL.BindRenderbuffer(GL_RENDERBUFFER, buffer);
    // The driver's limit caps the request: with 8 samples asked for and a limit of 4, the loop
    // tries 4, 3 and 2, and at 1 takes plain storage. A request of 0 or 1 goes straight to plain
    // storage, so the loop ends in each case.
    int n = samples < gGraphicsCaps.gl.maxSamples ? samples : gGraphicsCaps.gl.maxSamples;
    for (;; --n)
    {
        if (n < 2 || !gGL.RenderbufferStorageMultisample)
        {
            gGL.RenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
            break;
        }
        // Errors left by earlier calls are drained first. Otherwise an old error would be read
        // below as a refusal of this sample count, and the buffer would end up with fewer samples
        // than the driver can give.
        while (gGL.GetError() != GL_NO_ERROR)
        {
        }
        gGL.RenderbufferStorageMultisample(GL_RENDERBUFFER, n, internalFormat, width, height);
        if (gGL.GetError() == GL_NO_ERROR)
            break;
    }
    return buffer;
}

// Gives the texture target to attach. The six cube face enums are consecutive, so the face number
// is added to the first. Out-of-range faces are clamped: -1, which callers pass for no particular
// face, becomes 0 (positive X), and 7 becomes 5.
GLenum ColorTarget(const RenderSurfaceGL& surface, int face)
{
    if (surface.dimension != kTexDimCube)
        return GL_TEXTURE_2D;
    const int clamped = face < 0 ? 0 : (face > 5 ? 5 : face);
    return GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + clamped);
}

// An empty handle gives a null pointer, which callers have to test. The cast is unchecked, so the
// handle must hold a RenderSurfaceGL.
RenderSurfaceGL* SurfaceOf(RenderSurfaceHandle handle)
{
    return static_cast<RenderSurfaceGL*>(handle.object);
}
} // namespace

// Created on first need and then kept. Without render-to-texture support the name stays 0, which
// in GL is the back buffer.
void GfxDeviceGL::EnsureSharedFramebuffer()
{
    if (!m_State.sharedFBO && gGraphicsCaps.hasRenderToTexture)
        gGL.GenFramebuffers(1, &m_State.sharedFBO);
}

void GfxDeviceGL::EnsureCopyFramebuffer()
{
    if (!m_State.copyFBO && gGraphicsCaps.hasRenderToTexture)
        gGL.GenFramebuffers(1, &m_State.copyFBO);
}

RenderSurfaceHandle GfxDeviceGL::CreateColorSurface(TextureID texture, int width, int height, int samples,
                                                    int volumeDepth, int dimension, int format, uint32_t createFlags)
{
    if (!gGraphicsCaps.hasRenderToTexture)
        return RenderSurfaceHandle();
    EnsureSharedFramebuffer();
    // The range test has to come first, as the format indexes the capability array.
    if (format < 0 || format >= kRenderTextureFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[format])
        return RenderSurfaceHandle();

    RenderSurfaceGL* surface = KAVIO_NEW(RenderSurfaceGL, kMemGfxDevice);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    // This is the requested count. MakeRenderBuffer may settle for fewer samples, and the number
    // it got is not stored.
    surface->samples = samples;
    surface->flags = kSurfaceColor;
    surface->isColor = true;
    surface->format = format;
    surface->dimension = dimension;
    surface->createFlags = createFlags;
    if (texture.IsValid())
        GetOrCreateGLTexture(texture);

    if (IsDepthOnlyRenderTextureFormat(format))
    {
        // The framebuffer keeps a colour attachment for drivers that want one.
        if (gGraphicsCaps.gl.useColorRenderbufferForDepthRT)
            surface->renderBuffer = MakeRenderBuffer(GL_RGBA8, width, height, 1);
        return RenderSurfaceHandle(surface);
    }

    const RenderTextureFormatGL gl = GetRenderTextureFormatGL(format, (createFlags & kSurfaceCreateSRGB) != 0);
    SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
    const bool mips = (createFlags & kSurfaceCreateMipmap) != 0;
    if (dimension == kTexDimCube)
    {
        // All six faces need an image of the same size and format, or the cube map is incomplete
        // and cannot be sampled. The null data pointer allocates storage and leaves the contents
        // undefined.
        for (int face = 0; face < 6; ++face)
            gGL.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GLint(gl.internalFormat), width, height, 0,
                           gl.format, gl.type, nullptr);
        if (mips)
            gGL.GenerateMipmap(GL_TEXTURE_CUBE_MAP);
    }
    else if (texture.IsValid())
    {
        gGL.TexImage2D(GL_TEXTURE_2D, 0, GLint(gl.internalFormat), width, height, 0, gl.format, gl.type, nullptr);
        // The texture's sampler settings reach the device only when a setter
        // changes one: until then it samples bilinearly, as those settings'
        // defaults say, and not with the API's default mip-mapped filter,
        // under which a texture of one level samples as black.
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Generating mip maps on the still undefined image allocates the smaller levels, so the
        // mip-mapped filter set above finds a complete chain.
        if (mips)
            gGL.GenerateMipmap(GL_TEXTURE_2D);
        // Not left bound and enabled on the unit: a fixed-function draw into
        // the target would read the texture it writes.
        TextureUnitStateGL& unit = m_State.textures[0];
        // The unit is cleared only if the device's record says this texture is on it. The record
        // is zeroed along with the GL binding: were it left, the device would go on believing the
        // texture is bound.
        if (unit.texture == int(TextureIdMap::Query(texture)))
        {
            gGL.BindTexture(GL_TEXTURE_2D, 0);
            gGL.Disable(GL_TEXTURE_2D);
            unit.texture = 0;
            unit.texDim = 0;
        }
    }
    else
        surface->renderBuffer = MakeRenderBuffer(gl.internalFormat, width, height, samples);
    return RenderSurfaceHandle(surface);
}

// Makes the depth storage as a 2D texture if the texture is valid, else as a render buffer. Depth
// format 0 without a texture gives a valid surface with no storage, and binding it attaches no
// depth.
RenderSurfaceHandle GfxDeviceGL::CreateDepthSurface(TextureID texture, int width, int height, int samples,
                                                    int dimension, int depthFormat, uint32_t createFlags)
{
    if (!gGraphicsCaps.hasRenderToTexture)
        return RenderSurfaceHandle();
    EnsureSharedFramebuffer();

    RenderSurfaceGL* surface = KAVIO_NEW(RenderSurfaceGL, kMemGfxDevice);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->flags = 0;
    surface->isColor = false;
    surface->format = depthFormat;
    surface->dimension = dimension;
    surface->createFlags = createFlags;

    GLenum internalFormat = depthFormat == 1 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;
    GLenum pixelFormat = GL_DEPTH_COMPONENT;
    GLenum type = GL_UNSIGNED_BYTE;
    // Format 2 gets packed depth and stencil only if the driver can render to stencil; otherwise
    // it falls back to plain 24-bit depth. SetRenderTargetsGL repeats this same test before
    // attaching stencil, so the two must be changed together.
    if (gGraphicsCaps.hasRenderTargetStencil && depthFormat == 2)
    {
        internalFormat = GL_DEPTH24_STENCIL8;
        pixelFormat = GL_DEPTH_STENCIL;
        type = GL_UNSIGNED_INT_24_8;
    }

    if (texture.IsValid())
    {
        GetOrCreateGLTexture(texture);
        SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
        gGL.TexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, pixelFormat, type, nullptr);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With compare mode on, sampling returns the result of testing the reference depth against
        // the stored one (less or equal passes) instead of the depth itself. Such a texture has to
        // be read through a shadow sampler.
        if (createFlags & kSurfaceCreateShadowMap)
        {
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    else if (depthFormat != 0)
        surface->renderBuffer = MakeRenderBuffer(internalFormat, width, height, samples);
    return RenderSurfaceHandle(surface);
}

void GfxDeviceGL::DestroyRenderSurfaceGL(RenderSurfaceGL* surface)
{
    if (surface->textureID.IsValid())
        DeleteTexture(surface->textureID);
    // Each binding of the surface falls back to the back buffer before its
    // storage goes away.
    auto fallBack = [this]() {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        RenderSurfaceHandle screen = m_ScreenColorSurface;
        SetRenderTargets(1, &screen, m_ScreenDepthSurface, 0, -1);
    };
    if (m_State.boundDepth == surface)
        fallBack();
    // A fallback inside the loop also ends it: SetRenderTargetsGL sets the bound count to 1 and
    // puts the screen surface in slot 0, so a surface bound in several slots causes one fallback
    // here.
    for (int i = 0; i < m_State.boundColorCount && i < kGLMaxColorSurfaces; ++i)
        if (m_State.boundColor[i] == surface)
            fallBack();
    if (surface->renderBuffer)
        gGL.DeleteRenderbuffers(1, &surface->renderBuffer);
    KAVIO_DELETE(surface, kMemGfxDevice);
}

// Back buffer surfaces are not destroyed and their handles stay as they are. For other surfaces
// the caller's handle is emptied, but further copies of it would still point at the freed object.
void GfxDeviceGL::DestroySurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceGL* surface = SurfaceOf(handle);
    if (surface && !surface->backBuffer)
    {
        DestroyRenderSurfaceGL(surface);
        handle = RenderSurfaceHandle();
    }
    ActivateGraphicsContext(GetCurrentGraphicsContext(), kGLActivateNoInvalidate);
}

void GfxDeviceGL::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                   int mipLevel, int cubeFace)
{
    EnsureSharedFramebuffer();
    SetRenderTargetsGL(count, colorHandles, depthHandle, mipLevel, cubeFace);
    // The remembered blend state is dropped on every call, even when the targets turn out to be
    // unchanged, so no blend state counts as current afterwards.
    m_State.currentBlendState = nullptr;
}

// Attaches the given surfaces and records them as bound. Returns false, with no GL call made, if
// the same set is already bound, else true. The count is clamped to at least 1, so a count of 0 or
// a null handle array still fills slot 0, with null where no surface is given.
bool GfxDeviceGL::SetRenderTargetsGL(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                     int mipLevel, int cubeFace)
{
    DeviceStateGL& s = m_State;
    count = count < 1 ? 1 : (count > kGLMaxColorSurfaces ? kGLMaxColorSurfaces : count);
    RenderSurfaceGL* colors[kGLMaxColorSurfaces] = {};
    for (int i = 0; i < count; ++i)
        colors[i] = colorHandles ? SurfaceOf(colorHandles[i]) : nullptr;
    RenderSurfaceGL* depth = SurfaceOf(depthHandle);

    // Mip level and cube face are part of the comparison because each one selects a different
    // image of the same surface, which needs a new attachment.
    bool same = count == s.boundColorCount && depth == s.boundDepth && mipLevel == s.boundMip &&
                cubeFace == s.boundFace;
    for (int i = 0; same && i < count; ++i)
        same = colors[i] == s.boundColor[i];
    if (same)
        return false;

    // Colour slot 0 alone decides between the back buffer and the shared framebuffer. On the back
    // buffer path nothing is attached or detached: the shared framebuffer keeps its old
    // attachments until it is next used.
    if (colors[0] && colors[0]->backBuffer)
        gGL.BindFramebuffer(GL_FRAMEBUFFER, 0);
    else
    {
        gGL.BindFramebuffer(GL_FRAMEBUFFER, s.sharedFBO);
        GLenum drawBuffers[kGLMaxColorSurfaces];
        bool hasColor = true;
        for (int i = 0; i < count; ++i)
        {
            const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
            RenderSurfaceGL* color = colors[i];
            const GLuint name = color ? GLuint(TextureIdMap::Query(color->textureID)) : 0;
            // A texture takes precedence over a render buffer. A surface with neither, like a null
            // slot, is detached and its draw buffer set to GL_NONE, so that shader output for that
            // slot is discarded.
            if (color && color->textureID.IsValid() && name)
            {
                gGL.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, ColorTarget(*color, cubeFace), name, mipLevel);
                drawBuffers[i] = attachment;
            }
            else if (color && color->renderBuffer)
            {
                gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, color->renderBuffer);
                drawBuffers[i] = attachment;
            }
            else
            {
                gGL.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
                drawBuffers[i] = GL_NONE;
                if (i == 0)
                    hasColor = false;
            }
        }
        // Slots left from a wider binding are detached: going from 4 targets to 2 clears slots 2
        // and 3. The count is kept apart from boundColorCount because binding the back buffer sets
        // that one to 1 while the shared framebuffer still holds its earlier attachments.
        for (int i = count; i < s.attachedColorCount; ++i)
            gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        s.attachedColorCount = count;
        // With one target, or on a driver without multiple targets, only slot 0 is drawn to.
        if (count < 2 || gGraphicsCaps.maxMRTs < 2)
            gGL.DrawBuffer(drawBuffers[0]);
        else
            gGL.DrawBuffers(count, drawBuffers);
        // With no colour in slot 0, reading is switched off as well. Desktop GL can treat a
        // framebuffer as incomplete if its read buffer names an empty attachment.
        gGL.ReadBuffer(hasColor ? GL_COLOR_ATTACHMENT0 : GL_NONE);

        const bool stencil = depth && gGraphicsCaps.hasRenderTargetStencil && depth->format == 2;
        const GLuint depthTexture =
            depth && depth->textureID.IsValid() ? GLuint(TextureIdMap::Query(depth->textureID)) : 0;
        if (depthTexture)
        {
            // Depth is attached at level 0 whatever mipLevel says; that argument applies to colour
            // only. Stencil is written on each path, with name 0 where there is none, so that the
            // previous target's stencil does not stay attached.
            gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
            gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, stencil ? depthTexture : 0,
                                     0);
        }
        else
        {
            // A null depth surface gives buffer 0, which detaches both depth and stencil. An
            // attachment point holds one object, so this also removes a depth texture left by an
            // earlier binding.
            const GLuint buffer = depth ? depth->renderBuffer : 0;
            gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer);
            gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? buffer : 0);
        }
    }

    // A render texture that generates its mip maps does so when it is left.
    RenderSurfaceGL* previous = s.boundColor[0];
    const uint32_t generate = kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips;
    // Both flags must be set, and only the surface from colour slot 0 is considered. This has to
    // run before boundColor is overwritten below. It also runs when the same surface is bound
    // again with another face or mip level.
    if (previous && !previous->backBuffer && (previous->createFlags & generate) == generate &&
        previous->textureID.IsValid())
    {
        SetTexture(kShaderFragment, 0, 0, previous->textureID, previous->dimension, INFINITY);
        gGL.GenerateMipmap(previous->dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    }

    // Unused slots are nulled so that GetBoundColorSurface returns an empty handle for them and
    // DestroyRenderSurfaceGL finds no stale pointer.
    for (int i = 0; i < kGLMaxColorSurfaces; ++i)
        s.boundColor[i] = i < count ? colors[i] : nullptr;
    s.boundColorCount = count;
    s.boundDepth = depth;
    s.boundMip = mipLevel;
    s.boundFace = cubeFace;
    return true;
}

// Copies a multisampled colour render buffer into a 2D texture by a blit, which averages the
// samples. The source goes on the shared framebuffer and the destination on the copy framebuffer.
// A source that has a texture instead of a render buffer is refused with an error.
void GfxDeviceGL::ResolveMSAASurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    EnsureSharedFramebuffer();
    EnsureCopyFramebuffer();
    RenderSurfaceGL* src = SurfaceOf(source);
    RenderSurfaceGL* dst = SurfaceOf(destination);
    if (!src || !dst || !src->isColor || !dst->isColor)
    {
        ErrorString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const GLuint destinationTexture = GLuint(TextureIdMap::Query(dst->textureID));
    if (!src->renderBuffer || !destinationTexture || !gGL.BlitFramebuffer)
    {
        ErrorString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    gGL.BindFramebuffer(GL_FRAMEBUFFER, m_State.sharedFBO);
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, src->renderBuffer);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, m_State.copyFBO);
    gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, destinationTexture, 0);
    // Read and draw are bound separately only after both attachments are in place. ReadBuffer and
    // DrawBuffer are stored per framebuffer, so the two calls below set the shared one for reading
    // and the copy one for drawing.
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, m_State.sharedFBO);
    gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_State.copyFBO);
    gGL.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gGL.DrawBuffer(GL_COLOR_ATTACHMENT0);
    // GL demands equal rectangles when the source is multisampled, so the two surfaces must have
    // the same size.
    gGL.BlitFramebuffer(0, 0, src->width, src->height, 0, 0, dst->width, dst->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The texture is detached so that the copy framebuffer holds nothing into its next use, which
    // may be a depth copy of another size.
    gGL.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, m_State.sharedFBO);
}

// Copies depth from what is currently attached to the shared framebuffer into the texture of the
// given depth surface. The source is not an argument, so the right target must still be bound. The
// colour surface may be null; a null depth surface makes this a no-op.
void GfxDeviceGL::ResolveDepthToTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    EnsureSharedFramebuffer();
    EnsureCopyFramebuffer();
    RenderSurfaceGL* color = SurfaceOf(colorHandle);
    RenderSurfaceGL* depth = SurfaceOf(depthHandle);
    if (!depth)
        return;
    const GLuint depthTexture = GLuint(TextureIdMap::Query(depth->textureID));
    if (!gGraphicsCaps.gl.hasFrameBufferBlit || !gGL.BlitFramebuffer)
    {
        // Without blit support the depth is copied from the current read framebuffer straight into
        // level 0 of the texture.
        SetTexture(kShaderFragment, 0, 0, depth->textureID, kTexDim2D, INFINITY);
        gGL.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, depth->width, depth->height);
        return;
    }
    gGL.BindFramebuffer(GL_FRAMEBUFFER, m_State.copyFBO);
    const bool colorBuffer = color && !color->textureID.IsValid() && color->renderBuffer;
    if (colorBuffer)
        gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color->renderBuffer);
    gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    gGL.DrawBuffer(GL_NONE);
    gGL.ReadBuffer(GL_NONE);
    gGL.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, m_State.sharedFBO);
    gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_State.copyFBO);
    // Depth blits allow only nearest filtering, and the depth formats of both sides have to match.
    gGL.BlitFramebuffer(0, 0, depth->width, depth->height, 0, 0, depth->width, depth->height, GL_DEPTH_BUFFER_BIT,
                        GL_NEAREST);
    gGL.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    if (colorBuffer)
        gGL.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, m_State.sharedFBO);
}

// An index out of range and an unused slot both give an empty handle.
RenderSurfaceHandle GfxDeviceGL::GetBoundColorSurface(int index) const
{
    if (index < 0 || index >= kGLMaxColorSurfaces)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(m_State.boundColor[index]);
}

RenderSurfaceHandle GfxDeviceGL::GetBoundDepthSurface() const
{
    return RenderSurfaceHandle(m_State.boundDepth);
}

// Copies a rectangle of the current read framebuffer, with its lower left corner at x, y, to the
// origin of level 0 of the colour surface's texture. That texture must already be at least width
// by height. The depth handle is ignored, and a null surface or empty rectangle does nothing.
void GfxDeviceGL::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle, int x, int y, int width,
                                        int height)
{
    RenderSurfaceGL* color = SurfaceOf(colorHandle);
    if (!color || width <= 0 || height <= 0)
        return;
    SetTexture(kShaderFragment, 0, 0, color->textureID, kTexDim2D, INFINITY);
    gGL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

// Reads the current read framebuffer into tightly packed RGBA rows, bottom row first as GL
// delivers them. The buffer must hold width * height * 4 bytes, so 400 for a 10 by 10 area. A null
// buffer is accepted only for an empty area.
bool GfxDeviceGL::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (width < 0 || height < 0 || (!rgba32 && width * height > 0))
        return false;
    gGL.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

// Reads pixels of the current target into a rectangle of the image and returns false if the format
// or the destination does not fit. The bounds test subtracts rather than adds: for an image 100
// wide and a width of 40, destX may be up to 60, and a width above 100 gives a negative limit that
// no destX passes.
bool GfxDeviceGL::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    const int format = image.GetFormat();
    // Only these three formats can be read back; any other gives 0 and is refused below.
    const int bytesPerPixel =
        format == kTexFormatAlpha8 ? 1 : (format == kTexFormatRGB24 ? 3 : (format == kTexFormatARGB32 ? 4 : 0));
    TextureFormatGL gl;
    if (bytesPerPixel == 0 || !GetTextureFormatGL(format, gl))
    {
        gGL.PixelStorei(GL_PACK_ROW_LENGTH, 0);
        return false;
    }
    // The rectangle must lie inside the image: nothing is written outside it.
    if (width <= 0 || height <= 0 || destX < 0 || destY < 0 || destX > image.GetWidth() - width ||
        destY > image.GetHeight() - height || !image.GetImageData())
        return false;
    // A multisampled target cannot be read: it is resolved into a plain
    // store of its size first, which the read then reads from.
    const RenderSurfaceGL* bound = m_State.boundColor[0];
    GLuint resolved = 0;
    if (bound && !bound->backBuffer && bound->samples > 1 && bound->renderBuffer && !bound->textureID.IsValid() &&
        gGL.BlitFramebuffer)
    {
        EnsureCopyFramebuffer();
        const RenderTextureFormatGL store =
            GetRenderTextureFormatGL(bound->format, (bound->createFlags & kSurfaceCreateSRGB) != 0);
        // One sample makes MakeRenderBuffer choose plain storage, which ReadPixels can read. The
        // store keeps the target's own format, since a multisampled blit needs matching colour
        // formats.
        resolved = MakeRenderBuffer(store.internalFormat, bound->width, bound->height, 1);
        gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_State.copyFBO);
        gGL.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved);
        gGL.DrawBuffer(GL_COLOR_ATTACHMENT0);
        gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, m_State.sharedFBO);
        gGL.BlitFramebuffer(0, 0, bound->width, bound->height, 0, 0, bound->width, bound->height, GL_COLOR_BUFFER_BIT,
                            GL_NEAREST);
        // The copy framebuffer was the blit's destination and now becomes the read source, so both
        // read paths below get the resolved pixels.
        gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, m_State.copyFBO);
        gGL.ReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    const int rowBytes = image.GetRowBytes();
    // Pack row length counts pixels, not bytes, so it can express a row only if the bytes divide
    // evenly. A 4-byte image with 20-byte rows gives 5; a 3-byte image with rows padded to 16
    // bytes leaves a remainder of 1 and takes the other path. Alignment 1 above keeps GL from
    // adding padding of its own.
    if (rowBytes % bytesPerPixel == 0)
    {
        gGL.PixelStorei(GL_PACK_ROW_LENGTH, rowBytes / bytesPerPixel);
        gGL.ReadPixels(x, y, width, height, gl.pixelFormat, gl.type, image.GetRowPtr(destY) + destX * bytesPerPixel);
    }
    else
    {
        // Rows the pack row length cannot describe are read one by one.
        gGL.PixelStorei(GL_PACK_ROW_LENGTH, 0);
        for (int row = 0; row < height; ++row)
            gGL.ReadPixels(x, y + row, width, 1, gl.pixelFormat, gl.type,
                           image.GetRowPtr(destY + row) + destX * bytesPerPixel);
    }
    // Pack state belongs to the context, so the row length goes back to 0 (use the read's width)
    // for later reads.
    gGL.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The temporary store is detached while its framebuffer is still bound for reading, then the
    // shared framebuffer is bound again for both reading and drawing. That matches the recorded
    // state, as a store is made only when a render texture is bound.
    if (resolved)
    {
        gGL.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        gGL.BindFramebuffer(GL_FRAMEBUFFER, m_State.sharedFBO);
        gGL.DeleteRenderbuffers(1, &resolved);
    }
    return true;
}
