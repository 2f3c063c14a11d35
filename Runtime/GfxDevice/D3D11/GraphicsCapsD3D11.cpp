/*
 * Turns what device creation learnt into the engine's capability record and logs a short report.
 * The feature level is first reduced to an index from 0 to 5, which selects from the limit tables
 * and decides the level-dependent flags. Other fields are copied from the answers or set to
 * constants. Some later fields read earlier ones, such as the renderer name and the render-texture
 * formats, so the order of assignment matters.
 */
#include "Runtime/GfxDevice/D3D11/GraphicsCapsD3D11.h"

#include <cstdio>

#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
// Zero is a listed id, so a vendor id left at its default reports REFERENCE and not an unknown
// vendor.
const struct
{
    uint32_t id;
    const char* name;
} kVendors[] = {{0, "REFERENCE"},        {0x3D3D, "3dLabs"},   {0x102B, "Matrox"},
                {0x5333, "S3"},          {0x1039, "SIS"},      {0x18CA, "XGI"},
                {0x8086, "Intel"},       {0x1002, "ATI"},      {0x10DE, "NVIDIA"},
                {0x1023, "Trident"},     {0x104A, "Imagination Technologies"},
                {0x1106, "VIA/S3"},      {0x121A, "3dfx"},     {0x1AB8, "Parallels"},
                {0x1414, "Microsoft"},   {0x15AD, "VMWare"},   {0x4D4F4351, "Qualcomm"},
                {0x4144564E, "NVIDIA"}};

// These tables are indexed by GetFeatureLevelIndexD3D11, from 9.1 to 11.0; a new index needs an
// entry in each of them. Index 3, level 10.0, allows 8192 texels.
const int kMaxTextureSize[6] = {2048, 2048, 4096, 8192, 8192, 16384};
const int kMaxCubeMapSize[6] = {512, 512, 4096, 8192, 8192, 16384};
const int kMaxAnisoLevel[6] = {2, 16, 16, 16, 16, 16};
const int kMaxMRTs[6] = {1, 1, 4, 4, 4, 4};
const int kShaderCaps[6] = {20, 20, 20, 40, 41, 50};
// Lowest feature-level index per render-texture format; 6: never.
const int kRenderTextureMinimum[kRenderTextureFormatCount] = {0, 3, 2, 3, 6, 6, 6, 6, 3, 6, 4,
                                                              3, 3, 3, 3, 3, 3, 3, 3, 3, 0};

// UTF-16 to UTF-8, surrogate pairs joined; at most `limit` UTF-16 units.
std::string ToUTF8(const std::u16string& text, size_t limit)
{
    std::string out;
    const size_t n = text.size() < limit ? text.size() : limit;
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t c = text[i];
        if (c == 0)
            break;
        // The low half is consumed here by the increment. D83D DE00 becomes 0x10000 + 0xF400 +
        // 0x200 = 0x1F600. A high half whose partner lies beyond the limit counts as lone.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[++i]) - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            // The lead byte carries the top bits and each following byte six more: 0xE9 becomes C3
            // A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
} // namespace

int GetFeatureLevelIndexD3D11(uint32_t level)
{
    switch (level)
    {
    case D3D_FEATURE_LEVEL_9_1: return 0;
    case D3D_FEATURE_LEVEL_9_2: return 1;
    case D3D_FEATURE_LEVEL_9_3: return 2;
    case D3D_FEATURE_LEVEL_10_0: return 3;
    case D3D_FEATURE_LEVEL_10_1: return 4;
    case D3D_FEATURE_LEVEL_11_0: return 5;
    default: return 0;
    }
}

std::string GetVendorNameD3D11(uint32_t vendorID)
{
    for (const auto& v : kVendors)
        if (v.id == vendorID)
            return v.name;
    // The longest result, with eight hex digits, takes 22 bytes including the terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "Unknown (ID=%x)", vendorID);
    return buf;
}

int InitGraphicsCapsD3D11(GraphicsCaps& caps, const DeviceAnswersD3D11& a)
{
    // The description holds 128 UTF-16 characters; the last is forced to end it.
    caps.renderer = ToUTF8(a.description, 127);
    caps.vendor = GetVendorNameD3D11(a.vendorID);
    caps.driverVersion.clear();
    caps.driverLibrary.clear();
    caps.vendorID = int(a.vendorID);
    caps.rendererID = int(a.deviceID);
    // The shift cuts to whole megabytes before the conversion to float.
    caps.videoMemoryMB = float(a.dedicatedVideoMemory >> 20);
    const int fl = GetFeatureLevelIndexD3D11(a.featureLevel);
    char version[64];
    // Major and minor are the level's two upper hex digits: 0xA100 prints as 10.1. The raw level
    // is used, not the index.
    std::snprintf(version, sizeof version, "Direct3D 11.0 [level %i.%i]", int((a.featureLevel >> 12) & 0xF),
                  int((a.featureLevel >> 8) & 0xF));
    caps.fixedVersion = version;

    PrintToLog("Direct3D:\n");
    PrintToLog("    Version:  %s\n", caps.fixedVersion.c_str());
    PrintToLog("    Renderer: %s (ID=0x%x)\n", caps.renderer.c_str(), a.deviceID);
    PrintToLog("    Vendor:   %s\n", caps.vendor.c_str());
    PrintToLog("    VRAM:     %i MB\n", int(caps.videoMemoryMB));

    caps.shaderCaps = kShaderCaps[fl];
    caps.maxTextureSize = caps.maxRenderTextureSize = kMaxTextureSize[fl];
    caps.maxCubeMapSize = kMaxCubeMapSize[fl];
    caps.maxAnisoLevel = kMaxAnisoLevel[fl];
    caps.maxMRTs = kMaxMRTs[fl] < 4 ? kMaxMRTs[fl] : 4;
    caps.maxVSyncInterval = 4;
    caps.maxLights = 8;
    caps.maxTexImageUnits = caps.maxTexUnits = 16;
    caps.maxTexCoords = 8;
    caps.hasAnisoFilter = caps.hasMipLevelBias = caps.hasFixedFunction = caps.hasMultiSample = true;
    caps.hasBlendSameSideColorFactors = caps.hasBlendSub = caps.hasBlendMinMax = true;
    caps.hasS3TCCompression = caps.hasAutoMipMapGeneration = caps.has3DTextures = true;
    caps.hasSRGBReadWrite = caps.hasRenderToTexture = true;
    caps.hasStencil = caps.hasRenderTargetStencil = caps.hasTwoSidedStencil = true;
    caps.hasSeparateAlphaBlend = fl > 0;
    caps.hasBlendLogicOps = a.logicOperations;
    // Formats above 14 are reported as unsupported, and formats 6 and 7 need at least index 2,
    // level 9.3.
    for (int f = 0; f < kTextureFormatCount; ++f)
        caps.supportsTextureFormat[f] = f <= 14 && !((f == 6 || f == 7) && fl < 2);
    // The two default formats are skipped and keep what caps already held. Since the index never
    // exceeds 5, a minimum of 6 always yields false; format 10, with minimum 4, is off at level
    // 10.0 and on at 10.1.
    for (int f = 0; f < kRenderTextureFormatCount; ++f)
        if (f != kRTFormatDefault && f != kRTFormatDefaultHDR)
            caps.supportsRenderTextureFormat[f] = fl >= kRenderTextureMinimum[f];
    // Both flags read the array filled just above, so they must follow the loop.
    caps.hasNativeDepthTexture = caps.supportsRenderTextureFormat[kRTFormatDepth];
    caps.hasNativeShadowMap = caps.supportsRenderTextureFormat[3];
    // Index 3 is level 10.0, the first without the level 9 restrictions on textures whose sizes
    // are not powers of two.
    caps.npot = caps.npotRT = fl < 3 ? 1 : 2;
    caps.hasRenderToCubemap = fl >= 3;
    caps.hasComputeShaders = fl == 5;
    caps.hasInstancing = fl > 1;
    caps.hasRenderTo3DTexture = fl == 5;
    caps.noMipMappedCubeRT = caps.noMipMappedVolumeRT = fl < 3;
    // Tiers above 2 are reported as 2 here, while the return value is not capped.
    caps.hasSparseTextures = a.tiledResourcesTier <= 0 ? 0 : a.tiledResourcesTier == 1 ? 1 : 2;

    caps.d3d11.featureLevel = fl;
    caps.d3d11.msaaSampleMask = a.msaaSampleMask;
    caps.d3d11.msaaSampleMaskSRGB = a.msaaSampleMaskSRGB;
    caps.d3d11.hasTimerQuery = a.timerQueries;
    // The bits 2, 4 and 8 are set on every device, so the value is 14, or 15 with windowed stereo.
    caps.d3d11.stereoSupport = 2 | 4 | 8 | (a.windowedStereo ? 1 : 0);
    // Matches against the renderer name, which therefore has to be filled in before this point.
    caps.d3d11.isAdreno3xxLevel9 = fl < 3 && caps.renderer.find("Adreno 3") != std::string::npos;
    caps.d3d11.typelessDepthBelowLevel10 = false;
    // Tier 1 and no support both return 0; hasSparseTextures tells them apart.
    return a.tiledResourcesTier > 0 ? a.tiledResourcesTier - 1 : 0;
}
