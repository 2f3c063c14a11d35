/*
 * Asks the OpenGL driver and Windows what the machine can do and stores the answers in a
 * GraphicsCaps record. FillGLCaps drives it and needs a current context: it installs the extension
 * fetcher, reads the identifying strings, corrects the version, reads memory size, limits and
 * extension flags, and then lets the workarounds take features back. The order matters, because
 * later steps read fields set by earlier ones. The version travels as major times ten plus minor,
 * so version > 13 means OpenGL 1.4 or newer. The WGL extension list is cached until the graphics
 * device state is reset.
 */
#include "Runtime/GfxDevice/OpenGL/GLCaps.h"

// Notes. The record is filled in the order of its fields, as the driver
// answers them; the render-texture formats 4, 5 and 6 are probed by
// attaching an 8 x 8 texture of each to a throw-away framebuffer, because
// drivers that list framebuffer objects still refuse some of the packed
// formats. The workarounds run after everything is read, so they narrow
// what the driver claimed.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"
#include "Runtime/Platform/Windows/GLContext.h"
#include "Runtime/Platform/Windows/SystemInfo.h"
#include "Runtime/Platform/Windows/VideoMemory.h"

namespace
{
// The WGL extension string, read once (null until the first query).
struct WGLExtensionState
{
    bool read = false;
    std::string list;
};
WGLExtensionState s_WGLExtensions;

void ResetWGLExtensionState()
{
    s_WGLExtensions = WGLExtensionState();
}
const bool s_WGLExtensionResetRegistered = RegisterStateReset(ResetWGLExtensionState, kStateResetGraphicsDevice);

// Turns a missing entry point or a null answer into an empty string, so that callers can assign
// the result to a std::string, which must not be given null.
const char* GetGLString(GLenum name)
{
    const GLubyte* text = gGL.GetString ? gGL.GetString(name) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The extension fetcher of the shared extension query.
const char* FetchGLExtensions()
{
    const GLubyte* text = gGL.GetString ? gGL.GetString(GL_EXTENSIONS) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : nullptr;
}

bool Has(const char* extension)
{
    return QueryGLExtension(extension);
}

// A driver limit; the value stays as given when the driver does not answer.
void GetInteger(GLenum name, int& value)
{
    GLint answer = value;
    gGL.GetIntegerv(name, &answer);
    value = answer;
}

// Leaves the value alone when the ARB program entry point is missing, so a caller sets the
// fallback before the call.
void GetProgramLimit(GLenum target, GLenum name, int& value)
{
    if (!gGL.GetProgramivARB)
        return;
    GLint answer = value;
    gGL.GetProgramivARB(target, name, &answer);
    value = answer;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Tells whether the driver accepts one colour format for rendering. The caller must have a
// framebuffer bound and a depth buffer of the same 8 x 8 size; the one probe texture is given new
// storage for each format.
bool TestFramebufferColorFormat(GLuint probeTexture, GLuint probeDepth, GLenum internalFormat, GLenum format,
                                GLenum type)
{
    gGL.Enable(GL_TEXTURE_2D);
    gGL.BindTexture(GL_TEXTURE_2D, probeTexture);
    // The default minifying filter expects mipmaps. Nearest filtering and a maximum level of 0
    // make the single level a complete texture, so that a refusal is down to the format.
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), 8, 8, 0, format, type, nullptr);
    gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, probeTexture, 0);
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, probeDepth);
    const bool complete = gGL.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gGL.BindTexture(GL_TEXTURE_2D, 0);
    return complete;
}

// Uses one framebuffer, depth buffer and texture for all three tests. It calls the framebuffer
// entry points directly, so it may run only once framebuffer support is known.
void ProbeRenderTextureFormats(GraphicsCaps& caps)
{
    GLuint framebuffer = 0, depth = 0, texture = 0;
    gGL.GenFramebuffers(1, &framebuffer);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gGL.GenRenderbuffers(1, &depth);
    gGL.BindRenderbuffer(GL_RENDERBUFFER, depth);
    gGL.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, 8, 8);
    gGL.GenTextures(1, &texture);
    caps.supportsRenderTextureFormat[4] =
        TestFramebufferColorFormat(texture, depth, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    caps.supportsRenderTextureFormat[5] =
        TestFramebufferColorFormat(texture, depth, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4);
    caps.supportsRenderTextureFormat[6] =
        TestFramebufferColorFormat(texture, depth, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_5_5_5_1);
    // Detach and unbind before deleting, which leaves the window's own framebuffer bound; the last
    // line undoes the GL_TEXTURE_2D enable made by the tests.
    gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gGL.DeleteFramebuffers(1, &framebuffer);
    gGL.DeleteRenderbuffers(1, &depth);
    gGL.DeleteTextures(1, &texture);
    gGL.Disable(GL_TEXTURE_2D);
}

// The extension name alone is not enough: the driver must also list DXT1, DXT3 and DXT5 among its
// compressed formats. A driver listing only DXT1 and DXT5 gives false.
bool HasS3TCFormats()
{
    if (!Has("GL_EXT_texture_compression_s3tc"))
        return false;
    // The count comes first because the list query writes that many integers without knowing the
    // size of the buffer.
    GLint count = 0;
    gGL.GetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    if (count <= 0)
        return false;
    std::vector<GLint> formats(size_t(count), 0);
    gGL.GetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
    bool dxt1 = false, dxt3 = false, dxt5 = false;
    for (GLint format : formats)
    {
        dxt1 |= format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
        dxt3 |= format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        dxt5 |= format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
    return dxt1 && dxt3 && dxt5;
}

void FillRenderTextureFormats(GraphicsCaps& caps)
{
    const bool fbo = caps.hasRenderToTexture;
    // Half-float and full-float targets are judged apart. With framebuffer objects,
    // GL_ARB_texture_float, GL_ARB_half_float_pixel and GL_ARB_texture_rg but neither float colour
    // extension, entries 2, 13 and 15 are true while 11, 12 and 14 are false.
    const bool halfFloat = fbo && Has("GL_ARB_texture_float") && Has("GL_ARB_half_float_pixel");
    const bool floatColor = fbo && Has("GL_ARB_texture_float") &&
                            (Has("GL_ARB_color_buffer_float") || Has("GL_APPLE_float_pixels"));
    const bool rg = Has("GL_ARB_texture_rg");
    bool* rt = caps.supportsRenderTextureFormat;
    rt[0] = fbo;
    rt[7] = fbo;
    rt[1] = Has("GL_ARB_depth_texture");
    rt[2] = halfFloat;
    rt[3] = caps.hasNativeShadowMap;
    rt[8] = false;
    rt[10] = false;
    rt[11] = floatColor;
    rt[12] = floatColor && rg;
    rt[14] = floatColor && rg;
    rt[13] = halfFloat && rg;
    rt[15] = halfFloat && rg;
    rt[16] = fbo && rg;
    // 4, 5 and 6 only as far as the probe finds them complete.
    rt[4] = rt[5] = rt[6] = false;
    if (fbo)
        ProbeRenderTextureFormats(caps);
}

void FillGLLimitsAndFlags(GraphicsCaps& caps, int version)
{
    caps.hasAnisoFilter = Has("GL_EXT_texture_filter_anisotropic");

    GetInteger(GL_MAX_LIGHTS, caps.maxLights);
    caps.maxLights = std::clamp(caps.maxLights, 0, 8);
    caps.maxAnisoLevel = 1;
    if (caps.hasAnisoFilter)
    {
        GLfloat aniso = 1.0f;
        gGL.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        caps.maxAnisoLevel = int(aniso);
    }
    caps.maxTexImageUnits = 1;
    // A driver that reports 32 units is recorded with 16; one that does not answer counts as
    // having 1.
    GetInteger(GL_MAX_TEXTURE_IMAGE_UNITS, caps.maxTexImageUnits);
    caps.maxTexImageUnits = std::min(caps.maxTexImageUnits, 16);
    caps.maxTexCoords = 1;
    GetInteger(GL_MAX_TEXTURE_COORDS, caps.maxTexCoords);
    caps.maxTexCoords = std::min(caps.maxTexCoords, 8);
    caps.maxTexUnits = 1;
    GetInteger(GL_MAX_TEXTURE_UNITS, caps.maxTexUnits);
    caps.maxTexUnits = std::clamp(caps.maxTexUnits, 1, 16);
    GetInteger(GL_MAX_TEXTURE_SIZE, caps.maxTextureSize);
    GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.maxCubeMapSize);
    caps.maxRenderTextureSize = caps.maxTextureSize;
    caps.maxMRTs = 1;
    if (Has("GL_ARB_draw_buffers"))
    {
        // An answer of 8 becomes 4, and a zero or negative one becomes 1.
        GetInteger(GL_MAX_DRAW_BUFFERS, caps.maxMRTs);
        caps.maxMRTs = std::clamp(caps.maxMRTs, 1, 4);
    }

    caps.hasMipLevelBias = version > 13 || Has("GL_EXT_texture_lod_bias");

    caps.gl.vertexAttribCount = 0;
    GetProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ATTRIBS_ARB, caps.gl.vertexAttribCount);
    caps.gl.vertexAttribCount = std::min(caps.gl.vertexAttribCount, 16);
    GetProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB,
                    caps.gl.vertexMaxNativeInstructions);
    // These must start at zero: FillGLCaps compares them with minimum values, and a stale number
    // could raise the shader level on a driver without fragment programs.
    caps.gl.fragmentMaxNativeInstructions = 0;
    caps.gl.fragmentMaxNativeTexInstructions = 0;
    caps.gl.fragmentMaxNativeAluInstructions = 0;
    caps.gl.fragmentMaxNativeTemporaries = 0;
    GetProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB,
                    caps.gl.fragmentMaxNativeInstructions);
    GetProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB,
                    caps.gl.fragmentMaxNativeTexInstructions);
    GetProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB,
                    caps.gl.fragmentMaxNativeAluInstructions);
    GetProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB,
                    caps.gl.fragmentMaxNativeTemporaries);

    caps.hasMultiSample = Has("GL_ARB_multisample") && QueryWGLExtension("WGL_ARB_multisample");
    caps.gl.hasWglARBPixelFormat = QueryWGLExtension("WGL_ARB_pixel_format") &&
                                   GetGLExtensionEntryPoint("wglChoosePixelFormatARB") &&
                                   GetGLExtensionEntryPoint("wglGetPixelFormatAttribivARB");
    // Multisampling needs a pixel format chosen through WGL; the message appears only when this
    // takes the feature away.
    if (!caps.gl.hasWglARBPixelFormat && caps.hasMultiSample)
    {
        caps.hasMultiSample = false;
        PrintToLog("GL: disabling multisample because WGL_ARB_pixel_format not fully supported\n");
    }
    caps.hasMultiSample = caps.hasMultiSample && Has("GL_EXT_framebuffer_multisample");
    caps.gl.maxSamples = 1;
    if (caps.hasMultiSample)
        GetInteger(GL_MAX_SAMPLES, caps.gl.maxSamples);

    caps.hasBlendSameSideColorFactors = Has("GL_NV_blend_square");
    caps.hasSeparateAlphaBlend = Has("GL_EXT_blend_func_separate");
    // When colour and alpha have separate blend factors, their equations must be separable as
    // well. With GL_EXT_blend_func_separate and GL_EXT_blend_subtract but no
    // GL_EXT_blend_equation_separate, hasBlendSub is false.
    const bool equationSeparate = Has("GL_EXT_blend_equation_separate");
    caps.hasBlendSub = Has("GL_EXT_blend_subtract") && (!caps.hasSeparateAlphaBlend || equationSeparate);
    caps.hasBlendMinMax = Has("GL_EXT_blend_minmax") && (!caps.hasSeparateAlphaBlend || equationSeparate);
    caps.hasS3TCCompression = HasS3TCFormats();
    caps.gl.hasGLSL = Has("GL_ARB_shader_objects") && Has("GL_ARB_vertex_shader") && Has("GL_ARB_fragment_shader");
    caps.gl.hasTextureEnvCombine3ATI = Has("GL_ATI_texture_env_combine3");
    caps.gl.hasTextureEnvCombine3NV = Has("GL_NV_texture_env_combine4");
    caps.gl.hasWglSwapControl = QueryWGLExtension("WGL_EXT_swap_control");
    caps.gl.hasArbMapBufferRange = Has("GL_ARB_map_buffer_range");
    caps.gl.hasFrameBufferBlit = Has("GL_EXT_framebuffer_blit");
    // A timer query capability is not kept by this record.
    caps.hasAutoMipMapGeneration = version > 13 || Has("GL_SGIS_generate_mipmap");

    for (int format = 0; format <= 14; ++format)
        caps.supportsTextureFormat[format] = true;

    // 3D textures are core since OpenGL 1.2, hence version > 11; two-sided stencil below is core
    // since 2.0, hence version > 19.
    caps.has3DTextures = Has("GL_EXT_texture3D") || version > 11;
    caps.npot = Has("GL_ARB_texture_non_power_of_two") ? 2 : 0;
    caps.npotRT = caps.npot;
    caps.hasSRGBReadWrite = Has("GL_EXT_texture_sRGB") && Has("GL_EXT_framebuffer_sRGB");
    caps.hasRenderToTexture = Has("GL_EXT_framebuffer_object");
    caps.hasRenderToCubemap = caps.hasRenderToTexture;
    caps.hasStencil = true;
    caps.hasRenderTargetStencil = Has("GL_EXT_packed_depth_stencil");
    caps.hasNativeDepthTexture = true;
    caps.hasStencilInDepthTexture = true;
    caps.hasNativeShadowMap = Has("GL_ARB_depth_texture") && Has("GL_ARB_fragment_program_shadow");
    caps.hasTwoSidedStencil = version > 19;
    caps.has16BitFloatVertex = Has("GL_ARB_half_float_vertex");
    caps.needsToSwizzleVertexColors = false;
    // Has to come after hasRenderToTexture and hasNativeShadowMap are set, as it reads both.
    FillRenderTextureFormats(caps);
    caps.hasSparseTextures = Has("GL_ARB_texture_storage") && Has("GL_ARB_sparse_texture") &&
                                     Has("GL_ARB_internalformat_query")
                                 ? 1
                                 : 0;
}

bool IEquals(const char* a, const char* b)
{
    // The loop stops at the end of the shorter string; the final comparison is then true only if
    // both ended together, so "yes" does not match "yes!". The casts keep std::tolower defined for
    // characters above 127.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}
} // namespace

// Reads the leading digits and one digit after the dot: "2.1.2 Build 7" gives major 2, minor 1 and
// the result 21. A null text or one that does not start with a digit gives 0, and "1.15" gives 11,
// since further minor digits are ignored.
int ParseGLVersion(const char* text, int* outMajor, int* outMinor)
{
    int major = 0, minor = 0;
    const char* p = text ? text : "";
    while (*p >= '0' && *p <= '9')
        major = major * 10 + (*p++ - '0');
    if (*p == '.' && p[1] >= '0' && p[1] <= '9')
        minor = (p[1] - '0') % 10;
    if (outMajor)
        *outMajor = major;
    if (outMinor)
        *outMinor = minor;
    return major * 10 + minor;
}

// Only the value yes, in upper or lower case, switches the workarounds off; 1 or true does not.
bool AreGraphicsDriverWorkaroundsDisabled()
{
    const char* value = std::getenv("KAVIO_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
    return value && IEquals(value, "yes");
}

bool QueryWGLExtension(const char* name)
{
    if (!s_WGLExtensions.read)
    {
        // Set before the lookup, so a failed one is not repeated: from then on each query answers
        // false until the graphics state is reset.
        s_WGLExtensions.read = true;
        const char* list = nullptr;
        typedef const char* (*GetExtensionsStringEXT)();
        if (auto arb = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGARBPROC>(
                GetGLExtensionEntryPoint("wglGetExtensionsStringARB")))
            list = arb(wglGetCurrentDC());
        else if (auto ext = reinterpret_cast<GetExtensionsStringEXT>(
                     GetGLExtensionEntryPoint("wglGetExtensionsStringEXT")))
            list = ext();
        if (list && *list)
        {
            s_WGLExtensions.list = list;
            PrintToLog("    WGL extensions: %s\n", list);
        }
        else
            PrintToLog("    WGL extensions: none!\n");
    }
    return !s_WGLExtensions.list.empty() && FindGLExtension(s_WGLExtensions.list.c_str(), name);
}

// Reads hexadecimal ids out of a Windows device id: "VEN_1234&DEV_00FF" gives vendor 4660 and
// device 255. An id that is absent or unreadable stays 0, and the two are handled independently.
void ParseDisplayDeviceIds(const char* deviceID, int* outVendor, int* outDevice)
{
    *outVendor = 0;
    *outDevice = 0;
    if (!deviceID)
        return;
    unsigned value = 0;
    if (const char* vendor = std::strstr(deviceID, "VEN_"); vendor && std::sscanf(vendor, "VEN_%x", &value) == 1)
        *outVendor = int(value);
    if (const char* device = std::strstr(deviceID, "DEV_"); device && std::sscanf(device, "DEV_%x", &value) == 1)
        *outDevice = int(value);
}

// Runs before the version is stored or tested, and changes the number and both its parts together
// so that they agree. A matching driver reporting 2.1 comes in as 21 and leaves as 11, which turns
// off each later test for a newer version.
void ApplyGLVersionWorkaround(GraphicsCaps& caps, int& version, int& major, int& minor)
{
    if (AreGraphicsDriverWorkaroundsDisabled())
    {
        PrintToLog("GL: disabling graphics workarounds\n");
        return;
    }
    if (StartsWith(caps.vendor, "SiS") &&
        (Contains(caps.renderer, "Compatible VGA") || Contains(caps.renderer, "630/730")) && version >= 20)
    {
        PrintToLog("GL: Wrong GL version reported, treating as GL 1.1\n");
        version = 11;
        major = 1;
        minor = 1;
    }
}

// Matches parts of the vendor and renderer strings with case respected, which is why some names
// are tried in two spellings. It needs the extension flags and the memory size in the record; run
// earlier, its changes would be overwritten.
void ApplyGLDriverWorkarounds(GraphicsCaps& caps, int version)
{
    caps.gl.useColorRenderbufferForDepthRT = false;
    const std::string& renderer = caps.renderer;
    const std::string& vendor = caps.vendor;
    const bool radeon = Contains(renderer, "RADEON") || Contains(renderer, "Radeon");
    const bool intel = Contains(vendor, "INTEL") || Contains(vendor, "Intel") || Contains(renderer, "Intel");
    int versionParts[3] = {0, 0, 0};
    // Three numbers are needed: "2.0.5284" gives build 5284. With only two, build is 0 and would
    // pass the upper limit used below, so buildParsed guards that test.
    const bool buildParsed =
        std::sscanf(caps.driverVersion.c_str(), "%i.%i.%i", &versionParts[0], &versionParts[1], &versionParts[2]) == 3;
    const int build = versionParts[2];

    // Leaving here also skips the memory minimum at the end and keeps
    // useColorRenderbufferForDepthRT false.
    if (AreGraphicsDriverWorkaroundsDisabled())
    {
        PrintToLog("GL: disabling graphics workarounds\n");
        return;
    }

    if (radeon)
        caps.has16BitFloatVertex = false;
    caps.gl.useColorRenderbufferForDepthRT = true;

    if (intel)
    {
        // Without render textures, the format table and the target count have to follow, or
        // callers would still find formats marked as usable.
        if ((Contains(renderer, "965/963") || Contains(renderer, "Broadwater")) && caps.hasRenderToTexture)
        {
            PrintToLog("GL: Disabling render to texture on Intel card (buggy)\n");
            caps.hasRenderToTexture = caps.hasRenderToCubemap = caps.hasAutoMipMapGeneration = false;
            for (bool& supported : caps.supportsRenderTextureFormat)
                supported = false;
            caps.maxMRTs = 1;
        }
        PrintToLog("GL: disabling shadows on Intel 9xx (buggy)\n");
        caps.supportsRenderTextureFormat[kRTFormatDepth] = false;
        caps.hasRenderToCubemap = caps.hasAutoMipMapGeneration = false;
    }

    // The version test may have set this flag without the extension being listed; for this vendor
    // the extension is required.
    if (StartsWith(vendor, "S3 ") && !Has("GL_EXT_texture3D"))
    {
        PrintToLog("GL: Disabling 3D textures because the card does not actually have them\n");
        caps.has3DTextures = false;
    }

    if ((radeon || Contains(renderer, "FIREGL") || Contains(renderer, "FireGL")) && Contains(vendor, "ATI "))
    {
        // Only version 2.0 or lower with a build up to 5284 loses render textures; the cubemap
        // loss below applies to each driver that the outer test matches.
        if (buildParsed && version <= 20 && build <= 5284 && Contains(renderer, "FireGL"))
        {
            caps.hasRenderToTexture = caps.hasRenderToCubemap = false;
            for (bool& supported : caps.supportsRenderTextureFormat)
                supported = false;
            caps.maxMRTs = 1;
            PrintToLog("GL: disabling render textures due to FireGL driver bugs\n");
        }
        PrintToLog("GL: disabling render-to-cubemap due to Radeon driver bugs\n");
        caps.hasRenderToCubemap = false;
        if (GetWindowsVersionNumber() >= 60 || Contains(renderer, "Radeon HD"))
        {
            PrintToLog("GL: disabling mipmapped render textures due to Radeon driver bugs\n");
            caps.hasAutoMipMapGeneration = false;
        }
    }

    PrintToLog("GL: Detected %d MB VRAM\n", int(caps.videoMemoryMB));
    // The log line above shows the detected size: a reading of 16 is logged as 16 but stored as
    // 32.
    if (caps.videoMemoryMB < 32.0f)
    {
        PrintToLog("GL: VRAM amount suspiciously low (less than 32MB for fragment program card)\n");
        caps.videoMemoryMB = 32.0f;
    }
}

void FillGLCaps(GraphicsCaps& caps)
{
    // Must come before the first extension test, as the shared query gets its list through this
    // function.
    SetGLExtensionListFetcher(&FetchGLExtensions);

    caps.driverVersion = GetGLString(GL_VERSION);
    int major = 0, minor = 0;
    int version = ParseGLVersion(caps.driverVersion.c_str(), &major, &minor);
    caps.renderer = GetGLString(GL_RENDERER);
    caps.vendor = GetGLString(GL_VENDOR);
    ApplyGLVersionWorkaround(caps, version, major, minor);
    caps.gl.glVersion = version;

    char fixedVersion[200];
    std::snprintf(fixedVersion, sizeof(fixedVersion), "OpenGL %d.%d [%s]", major, minor, caps.driverVersion.c_str());
    caps.fixedVersion = fixedVersion;

    ParseDisplayDeviceIds(GetPrimaryDisplayDeviceID().c_str(), &caps.vendorID, &caps.rendererID);

    caps.driverLibrary = "n/a";
    PrintToLog("OpenGL:\n");
    PrintToLog("    Version:  %s\n", caps.fixedVersion.c_str());
    PrintToLog("    Renderer: %s\n", caps.renderer.c_str());
    PrintToLog("    Vendor:   %s\n", caps.vendor.c_str());

    std::string driverName;
    unsigned driverVersion[2] = {0, 0};
    if (GetDisplayDriverInfo(nullptr, &driverName, driverVersion))
    {
        char library[512];
        // Each 32-bit word holds two 16-bit parts, high part first: 0x0006000E and 0x000A1234
        // print as 6.14.10.4660.
        std::snprintf(library, sizeof(library), "%s %i.%i.%i.%i", driverName.c_str(), int(driverVersion[0] >> 16),
                      int(driverVersion[0] & 0xFFFF), int(driverVersion[1] >> 16), int(driverVersion[1] & 0xFFFF));
        caps.driverLibrary = library;
        PrintToLog("    Driver:   %s\n", caps.driverLibrary.c_str());
    }

    const char* memorySource = "";
    caps.videoMemoryMB = float(GetVideoMemoryMB(nullptr, &memorySource));
    PrintToLog("    VRAM:     %i MB (via %s)\n", int(caps.videoMemoryMB), memorySource);
    const char* extensions = FetchGLExtensions();
    caps.gl.extensions = extensions ? extensions : "";
    PrintToLog("    Extensions: %s\n", caps.gl.extensions.c_str());

    FillGLLimitsAndFlags(caps, version);
    ApplyGLDriverWorkarounds(caps, version);

    // One limit below its minimum is enough for the lower level: 1024, 512, 512 and 32 give 30,
    // while 31 temporaries give 20. Limits the driver never answered are zero and give 20 too.
    const bool belowShaderModel3 =
        caps.gl.fragmentMaxNativeInstructions < 1024 || caps.gl.fragmentMaxNativeTexInstructions < 512 ||
        caps.gl.fragmentMaxNativeAluInstructions < 512 || caps.gl.fragmentMaxNativeTemporaries < 32;
    caps.shaderCaps = belowShaderModel3 ? 20 : 30;
}
