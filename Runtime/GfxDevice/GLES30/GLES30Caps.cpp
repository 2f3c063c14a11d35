/*
 * Fills the capability record for an OpenGL ES 3.0 context from extension tests, limit queries and
 * fixed values. InitGLES30Caps runs the sequence: extension setup, the shared OpenGL ES fill, then
 * ApplyGLES30Caps, which overwrites shared values where 3.0 differs. The order matters because
 * later steps read what earlier ones left in the record, such as the renderer string and the
 * Adreno flag.
 */
#include "Runtime/GfxDevice/GLES30/GLES30Caps.h"

#include <algorithm>

#include "Runtime/GfxDevice/GLES30/GLES30Functions.h"
#include "Runtime/GfxDevice/OpenGL/GLESCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESPrograms.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Gives null both when GetString is not loaded and when the driver returns no text.
const char* FetchExtensionList()
{
    const GLubyte* text = gGLES.GetString ? gGLES.GetString(GL_EXTENSIONS) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : nullptr;
}

bool Has(const char* extension)
{
    return QueryGLExtension(extension);
}

int Integer(GLenum name, int unwritten)
{
    // GetIntegerv writes nothing when it rejects the name, so the starting value is what comes
    // back then.
    GLint value = unwritten;
    gGLES.GetIntegerv(name, &value);
    return value;
}
} // namespace

int GLES30TextureUnits(int queried)
{
    return ClampGLESTextureUnits(queried);
}

int GLES30RenderTargets(int queried)
{
    // A driver reporting 8 gives 4 and one reporting 2 gives 2; there is no lower bound, so 0
    // stays 0.
    return std::min(queried, 4);
}

void ApplyGLES30DeviceSwitches(GraphicsCaps& caps, const std::string& renderer)
{
    GraphicsCaps::GLES& gles = caps.gles;
    gles.isEmulator = renderer.find("Mali OpenGL ES Emulator") != std::string::npos;
    // Adreno takes the opposite path on three switches: no mapped ranges, no uniform-buffer bones,
    // and dynamic geometry kept in client memory. isAdreno must be set before this runs.
    gles.useMapBufferRange = !gles.isAdreno;
    gles.useUniformBufferBones = !gles.isAdreno;
    gles.preferClientDynamicBuffers = gles.isAdreno;
    gles.hasTransformFeedbackSkinning = true;
}

void ApplyGLES30Caps(GraphicsCaps& caps)
{
    GraphicsCaps::GLES& gles = caps.gles;
    caps.shaderCaps = 30;
    caps.maxLights = 4;
    caps.hasAnisoFilter = Has("GL_EXT_texture_filter_anisotropic");
    // The limit's name is valid only with the extension, so it is queried only then; level 1 means
    // no anisotropy.
    caps.maxAnisoLevel = caps.hasAnisoFilter ? Integer(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1) : 1;
    const int units = GLES30TextureUnits(Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 16));
    caps.maxTexImageUnits = caps.maxTexCoords = caps.maxTexUnits = units;
    caps.maxMRTs = GLES30RenderTargets(Integer(GL_MAX_COLOR_ATTACHMENTS, 0));
    caps.maxTextureSize = Integer(GL_MAX_TEXTURE_SIZE, 0);
    caps.maxCubeMapSize = Integer(GL_MAX_CUBE_MAP_TEXTURE_SIZE, 0);
    caps.maxRenderTextureSize = Integer(GL_MAX_RENDERBUFFER_SIZE, 0);
    caps.hasMipLevelBias = true;
    gles.hasMaxLevel = true;

    caps.hasBlendSameSideColorFactors = caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSub = caps.hasBlendMinMax = true;
    caps.hasS3TCCompression = false;
    caps.hasAutoMipMapGeneration = false;
    caps.hasFixedFunction = true; // the generated fixed-function programs draw such passes
    caps.has3DTextures = true;
    caps.npot = caps.npotRT = 2;
    caps.hasRenderToTexture = caps.hasRenderToCubemap = true;
    caps.hasSRGBReadWrite = false;
    caps.hasStencil = caps.hasRenderTargetStencil = caps.hasNativeDepthTexture = true;
    caps.hasStencilInDepthTexture = caps.hasNativeShadowMap = caps.hasTwoSidedStencil = true;
    caps.has16BitFloatVertex = true;
    caps.needsToSwizzleVertexColors = false;
    caps.hasRenderLoopFlag1 = caps.hasRenderLoopFlag2 = false;

    bool* tex = caps.supportsTextureFormat;
    // The general S3TC extension covers all three formats; otherwise each can still come from its
    // own narrower extension.
    const bool s3tc = Has("GL_EXT_texture_compression_s3tc");
    tex[kTexFormatBGRA32] = Has("GL_APPLE_texture_format_BGRA8888");
    tex[kTexFormatDXT1] = s3tc || Has("GL_EXT_texture_compression_dxt1");
    tex[kTexFormatDXT3] = s3tc || Has("GL_CHROMIUM_texture_compression_dxt3");
    tex[kTexFormatDXT5] = s3tc || Has("GL_CHROMIUM_texture_compression_dxt5");
    const bool pvrtc = Has("GL_IMG_texture_compression_pvrtc");
    // This loop and the EAC/ETC2 and ASTC loops below run over ranges of the enumeration, so a
    // format inserted between the end points would be switched as well.
    for (int format = kTexFormatPVRTC_RGB2; format <= kTexFormatPVRTC_RGBA4; ++format)
        tex[format] = pvrtc;
    tex[kTexFormatETC_RGB4] = true;
    tex[kTexFormatATC_RGB4] = tex[kTexFormatATC_RGBA8] =
        Has("GL_AMD_compressed_ATC_texture") || Has("GL_ATI_texture_compression_atitc");
    for (int format = kTexFormatEAC_R; format <= kTexFormatETC2_RGBA8; ++format)
        tex[format] = true;
    const bool astc = Has("GL_KHR_texture_compression_astc_ldr");
    for (int format = kTexFormatASTC_RGB_4x4; format <= kTexFormatASTC_RGBA_12x12; ++format)
        tex[format] = astc;

    bool* rt = caps.supportsRenderTextureFormat;
    for (int format : {0, 1, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19})
        rt[format] = true;
    // These formats are only ever turned on here; without the extension they keep the value they
    // had on entry.
    if (Has("GL_EXT_color_buffer_float"))
        for (int format : {2, 9, 11, 12, 13, 14, 15})
            rt[format] = true;
    // Comes after both lists so that it has the last word on this format.
    rt[kRTFormatARGB64] = false;

    // Reads the renderer string from the record, which therefore has to be filled by now.
    ApplyGLES30DeviceSwitches(caps, caps.renderer);
    gles.maxUniformBlockSize = Integer(GL_MAX_UNIFORM_BLOCK_SIZE, 0);
    gles.maxVertexUniformComponents = Integer(GL_MAX_VERTEX_UNIFORM_COMPONENTS, 0);
}

void InitGLES30Caps(GraphicsCaps& caps)
{
    GraphicsCaps::GLES& gles = caps.gles;
    // Installed before the steps below, which depend on the extension list.
    SetGLExtensionListFetcher(&FetchExtensionList);
    FillGLES30Extensions();
    InitGLESCapsCommon(caps);
    // Core multisampled render buffers: the shared part reads the limit only
    // for the extension forms.
    caps.hasMultiSample = true;
    // The name to query is itself taken from the record, so this has to follow the shared fill. A
    // failed query leaves 1 sample.
    gles.maxSamples = Integer(GLenum(gles.maxSamplesQuery), 1);
    // Lowers the value already in the record and never raises it: 16 becomes 11, 8 stays 8.
    gles.maxAttributes = std::min(gles.maxAttributes, 11);
    gles.halfFloatType = GL_HALF_FLOAT;
    gles.hasProgramBinaryCache = InitProgramBinaryCacheGLES();
    gles.useUniformBuffers = true;
    gles.hasHighpFragment = true;
    // Runs last so that its values win over the shared ones.
    ApplyGLES30Caps(caps);
}
