/*
 * Fills a GraphicsCaps record for an OpenGL ES 2.0 context from driver strings, integer queries,
 * extension tests and trial framebuffers. InitGLES20Caps drives the sequence: it installs the
 * extension fetcher, fills the extension table, runs InitGLESCapsCommon and then sets the 2.0
 * values. Later steps read flags that earlier ones wrote, such as the family flags and the
 * half-float type, so the order matters. The small Caps helpers turn a missing string, table or
 * answer into null, an empty table or a fallback, so the code after them needs few checks of its
 * own.
 */
#include "Runtime/GfxDevice/OpenGL/GLESCaps.h"

// Notes. The render-texture formats 4, 5, 6 and the float and half formats
// are probed by attaching an 8 x 8 texture of each to a throw-away
// framebuffer: drivers that list a format may still refuse to render to it.
// Extension-dependent capabilities that also need an entry point read the
// current extension table, so a lookup that answers nothing (the switch of
// GLESFunctions.h) leaves them off.

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GLESPrograms.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Null when GetString is not loaded or the driver returns no string; callers must test for it
// before building a std::string.
const char* CapsString(GLenum name)
{
    const GLubyte* text = gGLES.GetString ? gGLES.GetString(name) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : nullptr;
}

const char* FetchCapsExtensionList()
{
    return CapsString(GL_EXTENSIONS);
}

bool CapsHas(const char* extension)
{
    return QueryGLExtension(extension);
}

// The variable handed to the driver already holds the fallback, so a query that writes nothing
// returns the fallback and not an indeterminate value.
int CapsInteger(GLenum name, int fallback = 0)
{
    GLint value = fallback;
    gGLES.GetIntegerv(name, &value);
    return value;
}

bool CapsHasPart(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Without a current table this returns a static one whose entries are all null, so callers can
// test a function pointer without first testing the table.
const GLESExtensionFunctions& CapsExtensions()
{
    static const GLESExtensionFunctions s_None = {};
    const GLESExtensionFunctions* current = GetCurrentGLESExtensions();
    return current ? *current : s_None;
}
} // namespace

// Splits at the first three spaces. "OpenGL ES 3.2 build 7" has them at 6, 9 and 13, giving the
// words "OpenGL", "ES" and "3.2" and the result "build 7". "OpenGL ES 2.0" has only two spaces and
// gives "n/a".
std::string ParseGLESDriverVersion(const char* version)
{
    if (!version)
        return "n/a";
    const std::string text(version);
    size_t spaces[3];
    size_t from = 0;
    for (size_t& space : spaces)
    {
        space = text.find(' ', from);
        if (space == std::string::npos)
            return "n/a";
        from = space + 1;
    }
    const std::string first = text.substr(0, spaces[0]);
    const std::string second = text.substr(spaces[0] + 1, spaces[1] - spaces[0] - 1);
    const std::string third = text.substr(spaces[1] + 1, spaces[2] - spaces[1] - 1);
    // Only the first two characters of the second word are compared, so "ES-CM" passes too. The
    // empty test must precede third[0], which two adjacent spaces would otherwise leave without a
    // digit to read. The cast is needed because isdigit is undefined for negative char values.
    if (first != "OpenGL" || second.compare(0, 2, "ES") != 0 || third.empty() ||
        !std::isdigit(static_cast<unsigned char>(third[0])))
        return "n/a";
    // A text that ends at the third space gives an empty string, not "n/a": substr accepts a start
    // equal to the length.
    return text.substr(spaces[2] + 1);
}

int ClampGLESTextureUnits(int units)
{
    return std::clamp(units, 1, 16);
}

// Case-sensitive substring tests on the renderer name. "Adreno (TM) 530" sets isAdreno and with it
// clearToDiscard, hasHighpFragment, useDynamicVBOForImmediate, skipNearZeroAlphaTest and
// isAdrenoTexture. A name that matches nothing, "<unknown>" included, clears every flag here, so
// values from an earlier call do not linger.
void ApplyGLESRendererFamily(GraphicsCaps& caps, const std::string& renderer)
{
    GraphicsCaps::GLES& gles = caps.gles;
    gles.isPowerVR = CapsHasPart(renderer, "PowerVR");
    gles.isMali = CapsHasPart(renderer, "Mali");
    gles.isAdreno = CapsHasPart(renderer, "Adreno");
    gles.isTegra = CapsHasPart(renderer, "Tegra");
    gles.clearToDiscard = gles.isPowerVR || gles.isAdreno || gles.isMali;
    gles.hasHighpFragment = gles.isTegra || gles.isAdreno;
    gles.useDynamicVBOForImmediate = gles.isPowerVR || gles.isAdreno || gles.isMali;
    gles.skipNearZeroAlphaTest = gles.isPowerVR || gles.isAdreno;
    gles.isMaliVBO = gles.isMali;
    gles.isAdrenoTexture = gles.isAdreno;
}

void InitGLESCapsCommon(GraphicsCaps& caps)
{
    GraphicsCaps::GLES& gles = caps.gles;
    // Reads the two multisample flags, so the caller must have stored its probe results before
    // this call.
    caps.hasMultiSample = gles.hasAppleMultisample || gles.hasMultisampleRenderToTexture;

    const char* renderer = CapsString(GL_RENDERER);
    const char* vendor = CapsString(GL_VENDOR);
    const char* version = CapsString(GL_VERSION);
    caps.renderer = renderer ? renderer : "<unknown>";
    caps.vendor = vendor ? vendor : "<unknown>";
    caps.driverVersion = version ? version : "<unknown>";
    caps.fixedVersion = caps.driverVersion;
    // Takes the raw pointer and not caps.driverVersion, since the parser handles null itself.
    caps.driverLibrary = ParseGLESDriverVersion(version);
    caps.vendorID = caps.rendererID = 0;

    // A fixed figure; no query is made for it.
    caps.videoMemoryMB = 256.0f;
    gles.maxAttributes = CapsInteger(GL_MAX_VERTEX_ATTRIBS);
    gles.maxVaryingVectors = CapsInteger(GL_MAX_VARYING_VECTORS);
    gles.maxVertexTextureUnits = CapsInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS);
    // Zero means that no query enum was recorded, and this default takes its place before the
    // sample limit is read.
    if (gles.maxSamplesQuery == 0)
        gles.maxSamplesQuery = 0x8D57;
    // Asked only with multisampling present; otherwise maxSamples keeps the value it had.
    if (caps.hasMultiSample)
        gles.maxSamples = CapsInteger(GLenum(gles.maxSamplesQuery));

    ApplyGLESRendererFamily(caps, caps.renderer);

    // Their entry points are never filled, so these stay off.
    const GLESExtensionFunctions& ext = CapsExtensions();
    // The name and the pointers are both required, because a driver's lookup may return a non-null
    // address for a function it does not support.
    gles.hasDebugMarker = CapsHas("GL_EXT_debug_marker") && ext.debugMarkerA && ext.debugMarkerB;
    gles.hasAlphaTestQCOM = CapsHas("GL_QCOM_alpha_test") && ext.alphaFunc;
    gles.hasKHRDebug = CapsHas("GL_KHR_debug") && ext.khrDebugA && ext.khrDebugB;

    PrintToLog("Renderer: %s\n", caps.renderer.c_str());
    PrintToLog("Vendor:   %s\n", caps.vendor.c_str());
    PrintToLog("Version:  %s\n", caps.driverVersion.c_str());
    if (const char* extensions = CapsString(GL_EXTENSIONS))
        PrintLinesToLog(extensions);
    else
        PrintToLog("glGetString(GL_EXTENSIONS) - failure");

    gles.halfFloatType = GL_HALF_FLOAT_OES;
    // The && keeps InitProgramBinaryCacheGLES from running unless the extension is listed.
    gles.hasProgramBinaryCache = CapsHas("GL_OES_get_program_binary") && InitProgramBinaryCacheGLES();
    gles.useUniformBuffers = false;
    gles.hasHighpFragment = gles.isTegra || gles.isAdreno;
}

void InitGLES20Caps(GraphicsCaps& caps)
{
    GraphicsCaps::GLES& gles = caps.gles;
    // Must come before the first extension test, which depends on the list this fetcher supplies.
    SetGLExtensionListFetcher(&FetchCapsExtensionList);

    // The extension setup: the table, then what the multisample probe found.
    const GLESMultisampleProbe probe = FillGLES20Extensions();
    gles.hasAppleMultisample = probe.resolveStyle;
    gles.hasMultisampleRenderToTexture = probe.renderToTexture;
    // A negative enum leaves the recorded one alone; if that is still 0, the shared part puts in
    // its default.
    if (probe.maxSamplesQuery >= 0)
        gles.maxSamplesQuery = probe.maxSamplesQuery;
    caps.hasMultiSampleAutoResolve = probe.renderToTexture;

    InitGLESCapsCommon(caps);
    const GLESExtensionFunctions& ext = CapsExtensions();

    caps.shaderCaps = 30;
    caps.maxLights = 4;
    caps.hasAnisoFilter = CapsHas("GL_EXT_texture_filter_anisotropic");
    // The enum belongs to the extension, so it is queried only when that is listed; an unanswered
    // query still gives 1.
    caps.maxAnisoLevel = caps.hasAnisoFilter ? CapsInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1) : 1;
    // A driver reporting 32 combined units yields 16, and one that answers nothing yields 1. All
    // three unit fields share the result.
    const int units = ClampGLESTextureUnits(CapsInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
    caps.maxTexImageUnits = caps.maxTexCoords = caps.maxTexUnits = units;
    caps.maxTextureSize = CapsInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = CapsInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = CapsInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.hasMipLevelBias = CapsHas("GL_EXT_texture_lod_bias");
    gles.hasMaxLevel = CapsHas("GL_APPLE_texture_max_level");

    caps.hasBlendSameSideColorFactors = true;
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSub = true;
    caps.hasBlendMinMax = CapsHas("GL_EXT_blend_minmax");
    caps.hasS3TCCompression = false;
    caps.has3DTextures = false;
    caps.hasAutoMipMapGeneration = true;
    // Passes without programs draw through the generated fixed-function
    // programs (GLESFixedFunction), so the record keeps its default.
    caps.hasFixedFunction = true;
    // The || binds tighter than the ?:, so either extension gives 2 and neither gives 1.
    caps.npot = caps.npotRT = CapsHas("GL_OES_texture_npot") || CapsHas("GL_ARB_texture_non_power_of_two") ? 2 : 1;
    caps.hasRenderToTexture = caps.hasRenderToCubemap = true;

    // Texture formats.
    const bool s3tc = CapsHas("GL_EXT_texture_compression_s3tc");
    bool* tex = caps.supportsTextureFormat;
    // Clears the whole table first, so a format not named below is reported as unsupported.
    for (int format = 0; format < kTextureFormatCount; ++format)
        tex[format] = false;
    for (int format : {kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGBFloat,
                       kTexFormatRGB565, kTexFormatRGBA4444})
        tex[format] = true;
    tex[kTexFormatDXT1] = s3tc || CapsHas("GL_EXT_texture_compression_dxt1");
    tex[kTexFormatDXT3] = s3tc || CapsHas("GL_CHROMIUM_texture_compression_dxt3");
    tex[kTexFormatDXT5] = s3tc || CapsHas("GL_CHROMIUM_texture_compression_dxt5");
    tex[kTexFormatBGRA32] = CapsHas("GL_APPLE_texture_format_BGRA8888") || CapsHas("GL_EXT_texture_format_BGRA8888");
    const bool pvrtc = CapsHas("GL_IMG_texture_compression_pvrtc");
    // Relies on the PVRTC enumerators being consecutive: a format inserted between these two would
    // take the same flag.
    for (int format = kTexFormatPVRTC_RGB2; format <= kTexFormatPVRTC_RGBA4; ++format)
        tex[format] = pvrtc;
    tex[kTexFormatETC_RGB4] = CapsHas("GL_OES_compressed_ETC1_RGB8_texture");
    tex[kTexFormatATC_RGB4] = tex[kTexFormatATC_RGBA8] =
        CapsHas("GL_AMD_compressed_ATC_texture") || CapsHas("GL_ATI_texture_compression_atitc");

    // Depth flags first: the render-texture table reads them.
    caps.hasNativeDepthTexture = CapsHas("GL_OES_depth_texture") || CapsHas("GL_GOOGLE_depth_texture");
    caps.hasNativeShadowMap = CapsHas("GL_EXT_shadow_samplers");
    caps.hasStencil = caps.hasTwoSidedStencil = CapsHas("GL_OES_packed_depth_stencil");
    // Adreno needs the cube map depth extension as well as packed depth-stencil; other families
    // need only the latter. Reads isAdreno, so the family flags must be set by now.
    caps.hasRenderTargetStencil =
        caps.hasStencil && (!gles.isAdreno || CapsHas("GL_OES_depth_texture_cube_map"));
    caps.hasStencilInDepthTexture = caps.hasRenderTargetStencil && caps.hasNativeDepthTexture;

    // Render-texture formats.
    bool* rt = caps.supportsRenderTextureFormat;
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
        rt[format] = false;
    rt[kRTFormatARGB32] = true;
    rt[kRTFormatDepth] = caps.hasNativeDepthTexture;
    rt[kRTFormatShadowmap] = caps.hasNativeShadowMap;
    rt[kRTFormatR8] = CapsHas("GL_EXT_texture_rg");
    {
        // The braces end the probe's life before the remaining values are read, which deletes its
        // objects and binds framebuffer 0.
        RenderTextureProbeGLES probeRT;
        rt[kRTFormatRGB565] = probeRT.Probe(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        rt[kRTFormatARGB4444] = probeRT.Probe(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        rt[kRTFormatARGB1555] = probeRT.Probe(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
        const bool rg = CapsHas("GL_EXT_texture_rg");
        // One extension covers float textures and the other rendering to them. Without both, the
        // float formats stay false and are not probed.
        if (CapsHas("GL_OES_texture_float") && CapsHas("GL_EXT_color_buffer_float"))
        {
            rt[kRTFormatARGBFloat] = probeRT.Probe(GL_RGBA, GL_RGBA, GL_FLOAT);
            // The one- and two-channel formats use the red and RG enums of GL_EXT_texture_rg, so
            // they are tried only when it is listed.
            if (rg)
            {
                rt[kRTFormatRFloat] = probeRT.Probe(GL_RED_EXT, GL_RED_EXT, GL_FLOAT);
                rt[kRTFormatRGFloat] = probeRT.Probe(GL_RG_EXT, GL_RG_EXT, GL_FLOAT);
            }
        }
        if (CapsHas("GL_OES_texture_half_float") && CapsHas("GL_EXT_color_buffer_half_float"))
        {
            // Set by InitGLESCapsCommon; the shared part has to run before these probes.
            const GLenum half = GLenum(gles.halfFloatType);
            rt[kRTFormatARGBHalf] = probeRT.Probe(GL_RGBA, GL_RGBA, half);
            if (rg)
            {
                rt[kRTFormatRHalf] = probeRT.Probe(GL_RED_EXT, GL_RED_EXT, half);
                rt[kRTFormatRGHalf] = probeRT.Probe(GL_RG_EXT, GL_RG_EXT, half);
            }
        }
    }

    caps.has16BitFloatVertex = CapsHas("GL_OES_vertex_half_float");
    caps.hasSRGBReadWrite = CapsHas("GL_EXT_sRGB") && CapsHas("GL_NV_sRGB_formats");
    gles.hasNVDepthNonlinear = CapsHas("GL_NV_depth_nonlinear");
    gles.hasDepth24 = CapsHas("GL_OES_depth24");
    // Mapping counts as available only if the buffer can also be unmapped.
    gles.hasMapBuffer = CapsHas("GL_OES_mapbuffer") && ext.MapBufferOES && ext.UnmapBuffer;
    gles.hasMapBufferRange = CapsHas("GL_EXT_map_buffer_range") && ext.MapBufferRange && ext.UnmapBuffer;
    gles.hasNVDrawBuffers = CapsHas("GL_NV_draw_buffers") && CapsHas("GL_NV_fbo_color_attachments") && ext.DrawBuffersNV;
    // A reported 8 becomes 4, and an unanswered query gives 1. Without the extension the enum is
    // not queried.
    caps.maxMRTs = gles.hasNVDrawBuffers ? std::clamp(CapsInteger(GL_MAX_DRAW_BUFFERS_NV, 1), 1, 4) : 1;
    // Derives the family flags afresh from the same string, so a change made to them since the
    // shared part would be lost here.
    ApplyGLESRendererFamily(caps, caps.renderer);
    gles.hasDiscardFramebuffer = CapsHas("GL_EXT_discard_framebuffer") && ext.DiscardFramebuffer;
    // The render loops' two flags are the desktop's alone.
    caps.hasRenderLoopFlag1 = caps.hasRenderLoopFlag2 = false;
    gles.useUniformBuffers = false;
}

// The probe object.

RenderTextureProbeGLES::RenderTextureProbeGLES()
{
    gGLES.GenFramebuffers(1, &m_Framebuffer);
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    gGLES.GenRenderbuffers(1, &m_Depth);
    gGLES.BindRenderbuffer(GL_RENDERBUFFER, m_Depth);
    gGLES.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
    gGLES.GenTextures(1, &m_Texture);
}

// Detaches while the probe's framebuffer is still bound, then deletes. Ends with framebuffer 0 and
// renderbuffer 0 bound, not with the bindings found at construction, so code that needs others
// must bind them again.
RenderTextureProbeGLES::~RenderTextureProbeGLES()
{
    gGLES.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gGLES.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gGLES.DeleteFramebuffers(1, &m_Framebuffer);
    gGLES.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gGLES.DeleteRenderbuffers(1, &m_Depth);
    gGLES.DeleteTextures(1, &m_Texture);
}

// Reuses one texture, respecifying its level 0 for each format, so calls can follow one another in
// any number.
bool RenderTextureProbeGLES::Probe(GLenum internalFormat, GLenum format, GLenum type)
{
    gGLES.BindTexture(GL_TEXTURE_2D, m_Texture);
    // The default minifying filter expects mipmaps, and only level 0 is ever specified here.
    gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A null pointer allocates the level without uploading texels. OpenGL ES 2.0 wants the
    // internal format to equal the format, so callers pass the same enum twice.
    gGLES.TexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), 8, 8, 0, format, type, nullptr);
    gGLES.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Texture, 0);
    gGLES.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    const bool complete = gGLES.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Unbinding does not detach: the texture stays attached to the framebuffer until the next call
    // or the destructor.
    gGLES.BindTexture(GL_TEXTURE_2D, 0);
    // Drivers report an unsupported format as an error as well as through
    // the status: leave no error behind for later checks.
    for (int i = 0; i < 16 && gGLES.GetError() != GL_NO_ERROR; ++i)
    {
    }
    // The error loop stops after 16 reads, so a context that keeps reporting an error cannot hang
    // the probe.
    return complete;
}
