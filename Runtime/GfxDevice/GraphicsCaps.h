#pragma once

// GraphicsCaps: the one process-wide record of what the current graphics
// device can do. The device being created fills it on the main thread (the
// API devices from their API's answers, the null device with fixed values);
// everything else only reads it afterwards. A plain global reached through
// gGraphicsCaps / GetGraphicsCaps(); its reset (tests) constructs it anew.

#include <string>

#include "PlatformLayers/Direct3D/D3D9.h"

enum { kTextureFormatCount = 60, kRenderTextureFormatCount = 21 };

// The two render-texture formats that stand for "the device's default" and
// "the default HDR one"; format 1 (depth) doubles as the shadow answer.
enum { kRTFormatDepth = 1, kRTFormatDefault = 7, kRTFormatDefaultHDR = 9 };

struct GraphicsCaps
{
    GraphicsCaps();

    std::string renderer;
    std::string vendor;
    std::string driverVersion;
    std::string fixedVersion;
    std::string driverLibrary;
    int vendorID;
    int rendererID;

    int shaderCaps;        // 20 shader model 2, 30 shader model 3, ...
    int d3d11MinorVersion; // read and written by the Direct3D 11 device only
    float videoMemoryMB;
    // Highest vertical-sync interval the device's presentation honours; when
    // the quality level asks for more the frame routine paces frames itself.
    int maxVSyncInterval;

    int maxLights;
    int maxAnisoLevel;
    int maxTexImageUnits;
    int maxTexCoords;
    int maxTexUnits;
    int maxTextureSize;
    int maxCubeMapSize;
    int maxRenderTextureSize;
    int maxMRTs;

    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool hasFixedFunction;
    bool hasMultiSample;
    bool hasMultiSampleAutoResolve;
    bool hasBlendSameSideColorFactors;
    bool hasSeparateAlphaBlend;
    bool hasBlendSub;
    bool hasBlendMinMax;
    bool hasBlendLogicOps;
    bool hasS3TCCompression;
    bool hasVertexTextures;
    bool hasAutoMipMapGeneration;
    bool noMipMappedCubeRT;
    bool noMipMappedVolumeRT;

    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];

    bool has3DTextures;
    int npot;   // 0 none, 1 restricted, 2 full
    int npotRT; // the same for render textures
    bool npotForbidsCompressed;
    bool hasSRGBReadWrite;
    bool hasComputeShaders;
    bool hasInstancing;
    bool hasNonFullscreenClear;
    bool hasRenderToTexture;
    bool hasRenderToCubemap;
    bool hasRenderTo3DTexture;
    bool hasStencil;
    bool hasRenderTargetStencil;
    bool hasNativeDepthTexture;
    bool hasStencilInDepthTexture;
    bool hasNativeShadowMap;
    // Read only by the render loops and shadow code; the OpenGL ES devices
    // clear both, the null device the second.
    bool hasRenderLoopFlag1;
    bool hasRenderLoopFlag2;
    bool hasTwoSidedStencil;
    // Read only by the shadow code: directional shadows are collected into a
    // screen-space texture; native shadow maps unusable for spot lights or
    // for filtered sampling; soft shadows unusable. No device sets them yet.
    bool hasShadowCollectorPass = false;
    bool buggySpotNativeShadowMap = false;
    bool buggyShadowMapBilinearSampling = false;
    bool disableSoftShadows = false;
    bool has16BitFloatVertex;
    bool needsToSwizzleVertexColors;
    // Dynamic font textures are changed in their pixel copy and uploaded
    // whole, instead of through sub-image uploads (no device here sets it).
    bool updatesFontTexturesThroughPixelCopy;
    bool hasGrabPass;
    bool hasPrePassRenderLoop; // derived after creation (InitDerivedCaps)
    int hasSparseTextures;

    // API-specific sections, filled by their devices.
    struct D3D9
    {
        unsigned short vertexShaderVersion; // major x 256 + minor; 0: no vertex shaders
        unsigned short pixelShaderVersion;
        bool hasDepthTextureINTZ;
        bool hasDepthTextureRAWZ;
        bool hasDepthTextureDF16;
        bool hasDepthResolveRESZ;
        // The adapter's own record and the Direct3D 9 device's probes.
        D3DCAPS9 d3dcaps;
        bool hasBaseTextureFormat[15];
        bool hasTextureFormatA8, hasTextureFormatL8, hasTextureFormatA8L8, hasTextureFormatL16;
        bool hasNULLRenderTarget;
        bool slowINTZSampling;
        bool buggyRenderToCubemap;
        bool buggyFullscreenAA;
        bool hasTimerQuery;
    } d3d9;
    struct D3D11
    {
        // Below 3: the 9.x levels; 3 and above: 10.0 and higher.
        int featureLevel;
        // Bit n (n = 2, 4, 8) when n samples work for RGBA8 (and for sRGB RGBA8).
        int msaaSampleMask;
        int msaaSampleMaskSRGB;
        bool hasTimerQuery;
        // 1 native stereo, 2 side by side, 4 top-bottom, 8 frame packing.
        int stereoSupport;
        bool isAdreno3xxLevel9;
        bool typelessDepthBelowLevel10;
    } d3d11;
    struct GL
    {
        int glVersion; // major x 10 + minor
        // Vertex-program limits: attributes (at most 16), native instructions.
        int vertexAttribCount;
        int vertexMaxNativeInstructions;
        // Fragment-program native limits (0 when the driver reports none).
        int fragmentMaxNativeInstructions;
        int fragmentMaxNativeTexInstructions;
        int fragmentMaxNativeAluInstructions;
        int fragmentMaxNativeTemporaries;
        int maxSamples; // 1 without multisampling
        bool hasGLSL;
        bool hasTextureEnvCombine3ATI;
        bool hasTextureEnvCombine3NV;
        bool hasWglARBPixelFormat;
        bool hasWglSwapControl;
        bool hasArbMapBufferRange;
        bool hasFrameBufferBlit;
        // Depth-only render textures get a colour render buffer beside them.
        bool useColorRenderbufferForDepthRT;
        // The extension list the OpenGL device read once (its cached query).
        std::string extensions;
    } gl;
    // The OpenGL ES devices' section (all zero or false unless their
    // capability routine sets them).
    struct GLES
    {
        int maxAttributes = 0;
        int maxVaryingVectors = 0;
        int maxSamples = 0;
        int maxVertexTextureUnits = 0;
        int maxSamplesQuery = 0;  // the enum maxSamples is read with
        int halfFloatType = 0;    // the pixel type of half-float textures
        bool isPowerVR = false, isMali = false, isAdreno = false, isTegra = false;
        bool clearToDiscard = false; // tile-based GPUs: discard by clearing
        bool hasMaxLevel = false;
        bool hasProgramBinaryCache = false;
        bool useUniformBuffers = false;
        bool hasHighpFragment = false;
        bool useDynamicVBOForImmediate = false;
        bool skipNearZeroAlphaTest = false;
        bool isMaliVBO = false;
        bool hasDepth24 = false;
        bool hasMapBuffer = false;
        bool hasMapBufferRange = false;
        bool hasDiscardFramebuffer = false;
        bool hasAppleMultisample = false;
        bool hasMultisampleRenderToTexture = false;
        bool isAdrenoTexture = false;
        bool hasNVDepthNonlinear = false;
        bool hasNVDrawBuffers = false;
        // Tested but never set: nothing fills their entry points.
        bool hasDebugMarker = false, hasAlphaTestQCOM = false, hasKHRDebug = false;
        // OpenGL ES 3.0 only.
        int maxUniformBlockSize = 0;        // bytes
        int maxVertexUniformComponents = 0;
        bool useMapBufferRange = false;     // buffers written through glMapBufferRange
        bool hasTransformFeedbackSkinning = false;
        bool useUniformBufferBones = false; // bone matrices may live in a uniform buffer
        bool preferClientDynamicBuffers = false; // dynamic geometry stays in client memory
        bool isEmulator = false;            // the desktop emulator of a mobile driver
    } gles;

    // Empty when the GPU can run the engine; otherwise the one message
    // start-up shows before it stops (the renderer name filled in). The first
    // form checks the installed device's kind (the null kind without one).
    std::string CheckGPUMinimumRequirements() const;
    std::string CheckGPUMinimumRequirements(int rendererKind) const;
    // hasPrePassRenderLoop from the other fields and the machine's physical
    // memory (0: the platform gave no size). The first form asks the platform.
    void InitDerivedCaps();
    void InitDerivedCaps(int physicalMemoryMB);

    // Fills the null device's values and prints its four lines.
    void InitNull();
};

extern GraphicsCaps gGraphicsCaps;
inline GraphicsCaps& GetGraphicsCaps()
{
    return gGraphicsCaps;
}

// The start-up's GPU check, run once after the device exists: the minimum
// check of the record against the installed device.
inline std::string CheckGpuMinimumRequirements()
{
    return gGraphicsCaps.CheckGPUMinimumRequirements();
}

struct TexEnv;
// False only for a volume dimension when volume textures are not supported.
bool CheckTextureDimensionSupported(const TexEnv* texEnv, int dimension);

// Whether the space-separated extension list holds the name as a whole word.
// False for an empty name, a name with a space and an absent list.
bool FindGLExtension(const char* extensions, const char* name);

// The OpenGL ES devices' extension query: the list (GL_EXTENSIONS through the
// loaded entry point, which the device installs as the fetcher) is fetched on
// first use and kept until a fetcher is set again; while the fetch gives nothing the
// answer is false and the next call fetches again. Main thread.
typedef const char* (*GLExtensionListFetcher)();
void SetGLExtensionListFetcher(GLExtensionListFetcher fetch);
bool QueryGLExtension(const char* name);
