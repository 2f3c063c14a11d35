/*
 * Holds the process-wide capability record and answers questions about it. The constructor gives
 * low defaults, which a device then overwrites; InitNull does this with fixed values.
 * InitDerivedCaps reads the filled fields, so it must run after them, and the minimum check
 * likewise judges whatever the record holds at that moment. The OpenGL ES extension query stands
 * apart: it keeps its own fetcher and cached list, and shares only the word search FindGLExtension
 * with the minimum check. A registered reset returns both the record and the cached list to their
 * starting state.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstdio>
#include <cstring>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TexEnv.h"

GraphicsCaps gGraphicsCaps;

namespace
{
// The engine maker's company name: the vendor the null device reports.
const char* const kNullDeviceVendor = "Kavio Technologies";

// Fills one of the requirement messages. A format must take the renderer name first and then
// either no integers or exactly two, because the presence of "%i" alone decides which arguments
// are passed.
std::string Format(const char* format, const std::string& renderer, int a = 0, int b = 0)
{
    // A very long renderer name cuts the message at 511 characters; snprintf still terminates it.
    char buffer[512];
    if (std::strstr(format, "%i"))
        std::snprintf(buffer, sizeof(buffer), format, renderer.c_str(), a, b);
    else
        std::snprintf(buffer, sizeof(buffer), format, renderer.c_str());
    return buffer;
}

// Everything this file keeps for the process, as it is at process start. The
// capabilities themselves stay the public gGraphicsCaps (read everywhere);
// the reset puts them back too.
struct GraphicsCapsState
{
    GLExtensionListFetcher glExtensionFetcher = nullptr;
    std::string* glExtensionList = nullptr; // owned; kept once fetched
};
GraphicsCapsState s_GraphicsCapsState;

// The list is deleted before the state is overwritten, since the assignment clears the only
// pointer to it.
void ResetGraphicsCapsState()
{
    gGraphicsCaps = GraphicsCaps();
    delete s_GraphicsCapsState.glExtensionList;
    s_GraphicsCapsState = GraphicsCapsState();
}
// The bool exists for its initialiser, which registers the reset during static initialisation,
// before any device can be created.
const bool s_GraphicsCapsStateResetRegistered = RegisterStateReset(ResetGraphicsCapsState, kStateResetGraphicsDevice);
} // namespace

GraphicsCaps::GraphicsCaps()
{
    // Every field zero first, then the defaults.
    vendorID = rendererID = 0;
    // The empty parentheses value-initialise the section, so its numbers, flags and arrays all
    // become zero rather than indeterminate.
    d3d9 = D3D9();
    d3d11 = D3D11();
    gl.glVersion = 0;
    gl.vertexAttribCount = 0;
    gl.vertexMaxNativeInstructions = 0;
    gl.fragmentMaxNativeInstructions = 0;
    gl.fragmentMaxNativeTexInstructions = 0;
    gl.fragmentMaxNativeAluInstructions = 0;
    gl.fragmentMaxNativeTemporaries = 0;
    gl.maxSamples = 1;
    gl.hasGLSL = false;
    gl.hasTextureEnvCombine3ATI = false;
    gl.hasTextureEnvCombine3NV = false;
    gl.hasWglARBPixelFormat = false;
    gl.hasWglSwapControl = false;
    gl.hasArbMapBufferRange = false;
    gl.hasFrameBufferBlit = false;
    gl.useColorRenderbufferForDepthRT = false;
    gles = GLES();
    // Clears both tables first; the few entries that start as supported are switched on further
    // down.
    std::memset(supportsTextureFormat, 0, sizeof(supportsTextureFormat));
    std::memset(supportsRenderTextureFormat, 0, sizeof(supportsRenderTextureFormat));

    shaderCaps = 20;
    d3d11MinorVersion = 14;
    videoMemoryMB = 16.0f;
    maxVSyncInterval = 0;
    maxLights = 8;
    maxAnisoLevel = 1;
    maxTexImageUnits = 8;
    maxTexCoords = 1;
    maxTexUnits = 1;
    maxTextureSize = 256;
    maxCubeMapSize = 64;
    maxRenderTextureSize = 128;
    maxMRTs = 1;

    hasAnisoFilter = false;
    hasMipLevelBias = false;
    hasFixedFunction = true;
    hasMultiSample = false;
    hasMultiSampleAutoResolve = false;
    hasBlendSameSideColorFactors = false;
    hasSeparateAlphaBlend = false;
    hasBlendSub = false;
    hasBlendMinMax = false;
    hasBlendLogicOps = false;
    hasS3TCCompression = false;
    hasVertexTextures = false;
    hasAutoMipMapGeneration = false;
    noMipMappedCubeRT = false;
    noMipMappedVolumeRT = false;
    // Formats 0 to 14 start as supported; 15 to 59 stay false until a device sets them.
    for (int i = 0; i <= 14; ++i)
        supportsTextureFormat[i] = true;
    supportsRenderTextureFormat[kRTFormatDefault] = true;
    supportsRenderTextureFormat[kRTFormatDefaultHDR] = true;
    has3DTextures = false;
    npot = 0;
    npotRT = 0;
    npotForbidsCompressed = false;
    hasSRGBReadWrite = false;
    hasComputeShaders = false;
    hasInstancing = false;
    hasNonFullscreenClear = true;
    hasRenderToTexture = false;
    hasRenderToCubemap = false;
    hasRenderTo3DTexture = false;
    hasStencil = false;
    hasRenderTargetStencil = false;
    hasNativeDepthTexture = false;
    hasStencilInDepthTexture = false;
    hasNativeShadowMap = false;
    hasRenderLoopFlag1 = true;
    hasRenderLoopFlag2 = true;
    hasTwoSidedStencil = false;
    has16BitFloatVertex = false;
    needsToSwizzleVertexColors = false;
    updatesFontTexturesThroughPixelCopy = false;
    hasGrabPass = true;
    hasPrePassRenderLoop = false;
    hasSparseTextures = 0;
}

// Overwrites only the fields listed here. Others, such as supportsTextureFormat, hasStencil and
// hasRenderLoopFlag1, keep what the record held before, so the result matches the defaults only on
// a freshly constructed record.
void GraphicsCaps::InitNull()
{
    renderer = "Null Device";
    vendor = kNullDeviceVendor;
    driverVersion = "1.0";
    fixedVersion = "NULL 1.0 [1.0]";
    driverLibrary = "(null)";
    videoMemoryMB = 64.0f;
    vendorID = 0;
    rendererID = 0;
    maxLights = 8;
    shaderCaps = 20;
    maxTexImageUnits = 2;
    maxTexCoords = 2;
    maxTexUnits = 2;
    maxTextureSize = 1024;
    maxCubeMapSize = 0;
    maxRenderTextureSize = 0;
    maxAnisoLevel = 0;

    hasAnisoFilter = false;
    hasMipLevelBias = false;
    hasMultiSample = false;
    hasBlendSameSideColorFactors = false;
    hasSeparateAlphaBlend = false;
    hasS3TCCompression = false;
    hasAutoMipMapGeneration = false;
    std::memset(supportsRenderTextureFormat, 0, sizeof(supportsRenderTextureFormat));
    has3DTextures = false;
    npot = 0;
    npotRT = 0;
    hasRenderToTexture = false;
    hasRenderToCubemap = false;
    hasRenderTargetStencil = false;
    hasNativeDepthTexture = false;
    hasStencilInDepthTexture = false;
    hasNativeShadowMap = false;
    hasTwoSidedStencil = false;
    hasRenderLoopFlag2 = false;
    needsToSwizzleVertexColors = false;

    PrintToLog("NullGfxDevice:\n");
    PrintToLog("    Version:  %s\n", fixedVersion.c_str());
    PrintToLog("    Renderer: %s\n", renderer.c_str());
    PrintToLog("    Vendor:   %s\n", vendor.c_str());
}

std::string GraphicsCaps::CheckGPUMinimumRequirements() const
{
    return CheckGPUMinimumRequirements(IsGfxDevice() ? int(GetGfxDevice().GetRenderer()) : int(kGfxRendererNull));
}

// Tests run in order and the first failure gives the message, so one missing feature hides later
// ones. Only the OpenGL and Direct3D 9 kinds are tested; every other kind, the null one included,
// gets the empty string that means success.
std::string GraphicsCaps::CheckGPUMinimumRequirements(int rendererKind) const
{
    if (rendererKind == kGfxRendererOpenGL)
    {
        // Major and minor share one number: 11 gives 11 / 10 = 1 and 11 % 10 = 1, printed as
        // "1.1".
        const int version = gl.glVersion;
        const char* extensions = gl.extensions.c_str();
        if (version < 12)
            return Format("OpenGL 1.2 is required. Your GPU (%s) only supports OpenGL %i.%i", renderer, version / 10,
                          version % 10);
        if (!gl.hasGLSL)
            return Format("OpenGL GLSL support is required. Your GPU (%s) does not support it", renderer);
        // Both extension names are demanded whatever the version, unlike the tests below, which a
        // high enough version skips.
        if (!FindGLExtension(extensions, "GL_ARB_vertex_program") ||
            !FindGLExtension(extensions, "GL_ARB_fragment_program"))
            return Format("OpenGL vertex/fragment program support is required. Your GPU (%s) does not support it",
                          renderer);
        // Vertex buffers are core from OpenGL 1.5, and the three features after this from 1.3, so
        // the extension matters only below those versions. A 1.4 driver must list the vertex
        // buffer extension but is not asked for multitexture.
        if (version < 15 && !FindGLExtension(extensions, "GL_ARB_vertex_buffer_object"))
            return Format("OpenGL vertex buffer support is required. Your GPU (%s) does not support it", renderer);
        if (version < 13 && !FindGLExtension(extensions, "GL_ARB_multitexture"))
            return Format("OpenGL multitexture support is required. Your GPU (%s) does not support it", renderer);
        if (version < 13 && !FindGLExtension(extensions, "GL_ARB_texture_cube_map"))
            return Format("OpenGL cubemap support is required. Your GPU (%s) does not support it", renderer);
        if (version < 13 && !FindGLExtension(extensions, "GL_ARB_texture_env_dot3"))
            return Format("OpenGL dot3 combiner support is required. Your GPU (%s) does not support it", renderer);
        return std::string();
    }
    if (rendererKind == kGfxRendererD3D9)
    {
        // The high byte is the major version and the low byte the minor: 0x200 is 2.0, and a pixel
        // version of 0x104 fails and prints as "1.4".
        const int vs = d3d9.vertexShaderVersion;
        const int ps = d3d9.pixelShaderVersion;
        // A vertex-shader version of 0 (vertex processing without vertex
        // shaders) passes.
        if ((vs != 0 && vs < 0x200) || ps < 0x200)
            return Format("DirectX9 GPU (Shader Model 2.0) is required.\r\nYour GPU (%s)\r\nonly supports Shader "
                          "Model %i.%i",
                          renderer, ps >> 8, ps & 0xFF);
        return std::string();
    }
    return std::string();
}

void GraphicsCaps::InitDerivedCaps()
{
    InitDerivedCaps(GetPhysicalMemoryMB());
}

void GraphicsCaps::InitDerivedCaps(int physicalMemoryMB)
{
    // Every condition must hold. An unknown memory size (0) passes, while a known one needs at
    // least 450 MB: 512 qualifies, 256 does not. The result is a snapshot, so changing any of
    // these fields later requires another call.
    hasPrePassRenderLoop = shaderCaps >= 30 && hasRenderToTexture && supportsRenderTextureFormat[kRTFormatDepth] &&
                           hasRenderTargetStencil && hasTwoSidedStencil &&
                           (physicalMemoryMB == 0 || physicalMemoryMB >= 450);
}

bool CheckTextureDimensionSupported(const TexEnv* texEnv, int dimension)
{
    return !(dimension == kTexDim3D && !gGraphicsCaps.has3DTextures);
}

bool FindGLExtension(const char* extensions, const char* name)
{
    // An empty name has to be refused here: strstr would match it at once with length 0, and the
    // loop below would never advance. A name with a space could match across two neighbouring
    // entries.
    if (!extensions || !name || !*name || std::strchr(name, ' '))
        return false;
    const size_t length = std::strlen(name);
    const char* searchStart = extensions;
    for (;;)
    {
        const char* candidate = std::strstr(searchStart, name);
        if (!candidate)
            return false;
        const char* end = candidate + length;
        // Rejects hits inside longer names. Searching "GL_EXT_texture3D GL_EXT_texture" for
        // "GL_EXT_texture" first lands before "3D" and is refused, then succeeds on the second
        // word. Testing for the list's start first keeps candidate[-1] from reading before the
        // string.
        if ((candidate == extensions || candidate[-1] == ' ') && (*end == ' ' || *end == '\0'))
            return true;
        // Skipping the whole hit loses nothing: the name has no space, so no other word can begin
        // inside it.
        searchStart = end;
    }
}

void SetGLExtensionListFetcher(GLExtensionListFetcher fetch)
{
    // A fetcher set again (a device filling its record anew) is asked again.
    delete s_GraphicsCapsState.glExtensionList;
    // Without this, the next query would read the deleted string. Fetching waits for that query,
    // so installing a fetcher does not call it.
    s_GraphicsCapsState.glExtensionList = nullptr;
    s_GraphicsCapsState.glExtensionFetcher = fetch;
}

bool QueryGLExtension(const char* name)
{
    if (!s_GraphicsCapsState.glExtensionList)
    {
        const char* list = s_GraphicsCapsState.glExtensionFetcher ? s_GraphicsCapsState.glExtensionFetcher() : nullptr;
        // A null answer is not cached, which allows a later retry. An empty but non-null list is
        // cached and ends the fetching.
        if (!list)
            return false;
        // Copies the text, so the fetcher's pointer need only stay valid until this line.
        s_GraphicsCapsState.glExtensionList = new std::string(list);
    }
    return FindGLExtension(s_GraphicsCapsState.glExtensionList->c_str(), name);
}
