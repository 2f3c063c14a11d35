/*
 * Fills GraphicsCaps from what Direct3D 9 reports for the adapter, and creates the D3D9 device.
 * RegisterGfxDeviceD3D9 hands CreateGfxDeviceD3D9 to the device setup; that function starts D3D,
 * calls FillCapsD3D9 and then creates the device itself. FillCapsD3D9 combines the D3DCAPS9 bits,
 * the adapter identifier and format probes, and passes the result through ApplyDriverWorkarounds
 * before deriving the shader level. D3D must be initialised before the caps are filled, since they
 * are read through the D3D object.
 */
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/D3D9GpuPrograms.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Platform/Windows/VideoMemory.h"

namespace
{
// Capability bits read only here.
enum : uint32_t
{
    kRasterAnisotropy = 0x00020000,
    kTexturePow2 = 0x00000002,
    kTextureNonPow2Conditional = 0x00000100,
    kTextureVolumeMap = 0x00002000,
    kCapsBlendSrcColor = 0x00000004,
    kCapsBlendDestColor = 0x00000100,
    kMiscMrtPostPixelShaderBlending = 0x00080000,
    kCaps2CanAutoGenMipMap = 0x40000000,
    kDeclFloat16_2 = 0x00000100,
    kDeclFloat16_4 = 0x00000200,
    kUsageRenderTarget = 0x00000001,
    kUsageQueryVertexTexture = 0x00100000,
    kUsageQuerySRGBWrite = 0x00040000,
    kRTypeTexture = 3,
};

// Maps a PCI vendor ID to a name. Null for an unlisted ID lets the caller print the number
// instead: 0x1234 becomes "Unknown (ID=1234)".
const char* VendorName(uint32_t id)
{
    switch (id)
    {
    case 0x0000: return "REFERENCE";
    case 0x10DE: return "NVIDIA";
    case 0x3D3D: return "3dLabs";
    case 0x1023: return "Trident";
    case 0x102B: return "Matrox";
    case 0x104A: return "Imagination Technologies";
    case 0x5333: return "S3";
    case 0x1106: return "VIA/S3";
    case 0x1039: return "SIS";
    case 0x121A: return "3dfx";
    case 0x18CA: return "XGI";
    case 0x1AB8: return "Parallels";
    case 0x8086: return "Intel";
    case 0x1414: return "Microsoft";
    case 0x1002: return "ATI";
    case 0x15AD: return "VMWare";
    default: return nullptr;
    }
}

// A four-character code posing as a format, so that support for this depth resolve can be asked
// through CheckDeviceFormat like that of an ordinary format.
constexpr D3DFORMAT D3DFMT_RESZ = D3DMakeFourCC('R', 'E', 'S', 'Z');
} // namespace

// Overrides caps by vendor and driver. It reads the pixel shader version, the RESZ flag and the
// video memory size, so those must already be filled in.
void ApplyDriverWorkarounds(GraphicsCaps& caps, int vendorId, uint32_t driverHigh, uint32_t driverLow)
{
    caps.d3d9.slowINTZSampling = false;
    // The low 16 bits of the version hold major and minor, 0x0300 being 3.0; the mask removes the
    // marker in the upper half, which would otherwise make the comparison fail for any version. An
    // NVIDIA part reporting 2.0 (0x0200) enters this branch.
    if (vendorId == 0x10DE && (caps.d3d9.d3dcaps.PixelShaderVersion & 0xFFFF) < 0x0300)
    {
        PrintToLog("D3D: disabling render to cubemap on pre-GeForce6\n");
        caps.d3d9.buggyRenderToCubemap = true;
        PrintToLog("D3D: disabling shadows on pre-GeForce6\n");
        caps.hasNativeShadowMap = false;
        caps.hasNativeDepthTexture = false;
        caps.supportsRenderTextureFormat[1] = false;
        // The two halves pack four 16-bit numbers: 0x0006000E is 6.14 and 0x000A23BB is 10.9147.
        // Driver 6.14.10.9147 and older 6.14 drivers match, as does any driver below 6.14 whatever
        // its low half.
        if ((driverHigh == 0x0006000E && driverLow <= 0x000A23BB) || driverHigh < 0x0006000E)
        {
            PrintToLog("D3D: disabling fullscreen AA (buggy pre-GeForce6 driver)\n");
            caps.d3d9.buggyFullscreenAA = true;
        }
    }
    if (vendorId == 0x1002 && caps.d3d9.hasDepthResolveRESZ)
        caps.d3d9.slowINTZSampling = true;
    // Sets a floor under the detected amount, so a reading of 0 or 16 becomes 32.
    if (caps.videoMemoryMB < 32)
    {
        PrintToLog("D3D: VRAM amount suspiciously low (less than 32MB)\n");
        caps.videoMemoryMB = 32;
    }
}

void FillCapsD3D9(GraphicsCaps& caps)
{
    IDirect3D9* d3d = GetD3DObject();
    const uint32_t adapter = uint32_t(GetD3DAdapter()), type = GetD3DDeviceType();
    // A reference into caps, so the raw D3D caps stay available to ApplyDriverWorkarounds and to
    // later users of GraphicsCaps.
    D3DCAPS9& c = caps.d3d9.d3dcaps;
    // The result of GetDeviceCaps is not tested; clearing first means a failed call leaves zeros
    // instead of old values.
    std::memset(&c, 0, sizeof(c));
    d3d->GetDeviceCaps(adapter, type, &c);
    D3DADAPTER_IDENTIFIER9 id = {};
    d3d->GetAdapterIdentifier(adapter, 0, &id);
    // Forces termination, because both arrays are read as C strings below.
    id.Description[sizeof(id.Description) - 1] = 0;
    id.Driver[sizeof(id.Driver) - 1] = 0;

    caps.renderer = type == D3DDEVTYPE_REF ? std::string("REF on ") + id.Description : std::string(id.Description);
    const char* vendor = VendorName(id.VendorId);
    caps.vendor = vendor ? vendor : Format("Unknown (ID=%x)", id.VendorId);
    // Splits each 32-bit half into two 16-bit numbers: a high part of 0x0006000E prints as "6.14".
    caps.driverVersion = Format("%s %i.%i.%i.%i", id.Driver, int(id.DriverVersionHighPart >> 16),
                                int(id.DriverVersionHighPart & 0xFFFF), int(id.DriverVersionLowPart >> 16),
                                int(id.DriverVersionLowPart & 0xFFFF));
    caps.driverLibrary = caps.driverVersion;
    caps.fixedVersion = "Direct3D 9.0c [" + caps.driverVersion + "]";
    caps.vendorID = int(id.VendorId);
    caps.rendererID = int(id.DeviceId);

    // Stays "reference" for the reference rasterizer, which gets a fixed 128 MB; otherwise its
    // address goes to GetVideoMemoryMB, and the log below prints it beside the amount.
    const char* source = "reference";
    if (type == D3DDEVTYPE_REF)
        caps.videoMemoryMB = 128;
    else
        caps.videoMemoryMB = float(GetVideoMemoryMB(nullptr, &source));
    PrintToLog("Direct3D:\n");
    PrintToLog("    Version:  %s\n", caps.fixedVersion.c_str());
    PrintToLog("    Renderer: %s\n", caps.renderer.c_str());
    PrintToLog("    Vendor:   %s\n", caps.vendor.c_str());
    // Logged before the workarounds run, so this shows the detected amount and not the 32 MB
    // floor.
    PrintToLog("    VRAM:     %i MB (via %s)\n", int(caps.videoMemoryMB), source);

    // An interval of two counts only if one is supported as well; with neither bit the maximum
    // stays 0.
    caps.maxVSyncInterval = 0;
    if (c.PresentationIntervals & D3DPRESENT_INTERVAL_ONE)
        caps.maxVSyncInterval = (c.PresentationIntervals & D3DPRESENT_INTERVAL_TWO) ? 2 : 1;
    caps.has16BitFloatVertex = (c.DeclTypes & kDeclFloat16_2) && (c.DeclTypes & kDeclFloat16_4);
    caps.needsToSwizzleVertexColors = true;
    // The reported light count, capped at 8, matters only with hardware transform and lighting;
    // without it the limit is 8 regardless of MaxActiveLights.
    caps.maxLights = (c.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? int(c.MaxActiveLights < 8 ? c.MaxActiveLights : 8)
                                                                   : 8;
    // One limit serves both dimensions, so the smaller wins: 4096 by 2048 gives 2048, which is
    // also used for render textures and cube maps.
    const int maxSize = int(c.MaxTextureWidth < c.MaxTextureHeight ? c.MaxTextureWidth : c.MaxTextureHeight);
    caps.maxTextureSize = caps.maxRenderTextureSize = caps.maxCubeMapSize = maxSize;
    caps.has3DTextures = (c.TextureCaps & kTextureVolumeMap) != 0;
    caps.maxTexUnits = int(c.MaxSimultaneousTextures);
    caps.maxTexImageUnits = 16;
    caps.maxTexCoords = int(c.MaxSimultaneousTextures < 8 ? c.MaxSimultaneousTextures : 8);

    // CheckDeviceFormat judges a format relative to the display format, so the mode has to be read
    // before the first probe.
    D3DDISPLAYMODE mode = {};
    d3d->GetAdapterDisplayMode(adapter, &mode);
    auto probe = [&](uint32_t usage, uint32_t resource, D3DFORMAT format) {
        return !D3DFailed(d3d->CheckDeviceFormat(adapter, type, mode.Format, usage, resource, format));
    };
    // The version test comes first, so the vertex texture probe is skipped below vertex shader
    // 3.0.
    caps.hasVertexTextures = (c.VertexShaderVersion & 0xFFFF) >= 0x0300 &&
                             probe(kUsageQueryVertexTexture, kRTypeTexture, D3DFMT_R16F);
    caps.hasAnisoFilter = (c.RasterCaps & kRasterAnisotropy) != 0;
    // A level of 1 means no anisotropic filtering.
    caps.maxAnisoLevel = caps.hasAnisoFilter ? int(c.MaxAnisotropy) : 1;
    caps.hasMipLevelBias = (c.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) != 0;

    // S3TC counts as present only if DXT1, DXT3 and DXT5 are all accepted as textures.
    caps.hasS3TCCompression = probe(0, kRTypeTexture, D3DFMT_DXT1) && probe(0, kRTypeTexture, D3DFMT_DXT3) &&
                              probe(0, kRTypeTexture, D3DFMT_DXT5);
    caps.d3d9.hasTextureFormatA8 = probe(0, kRTypeTexture, D3DFMT_A8);
    caps.d3d9.hasTextureFormatL8 = probe(0, kRTypeTexture, D3DFMT_L8);
    caps.d3d9.hasTextureFormatA8L8 = probe(0, kRTypeTexture, D3DFMT_A8L8);
    caps.d3d9.hasTextureFormatL16 = probe(0, kRTypeTexture, D3DFMT_L16);
    // The power-of-two bit is a restriction, so its absence is the best case. Clear gives 2, any
    // size; set together with the conditional bit (0x102) gives 1, limited use; set alone (0x002)
    // gives 0.
    if (!(c.TextureCaps & kTexturePow2))
        caps.npot = 2;
    else
        caps.npot = (c.TextureCaps & kTextureNonPow2Conditional) ? 1 : 0;
    caps.npotRT = caps.npot;
    // GetActiveColorSpace requires this flag before it reports linear.
    caps.hasSRGBReadWrite = probe(kUsageQuerySRGBWrite, kRTypeTexture, D3DFMT_A8R8G8B8);
    caps.hasBlendSameSideColorFactors = (c.SrcBlendCaps & kCapsBlendSrcColor) && (c.DestBlendCaps & kCapsBlendDestColor);
    caps.hasSeparateAlphaBlend = (c.PrimitiveMiscCaps & D3DPMISCCAPS_SEPARATEALPHABLEND) != 0;
    // A single caps bit covers the blend operations, so subtract and min/max are present or absent
    // together.
    caps.hasBlendSub = caps.hasBlendMinMax = (c.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) != 0;
    caps.hasAutoMipMapGeneration = (c.Caps2 & kCaps2CanAutoGenMipMap) != 0;

    // Render-texture format 0 is the colour format of the back buffer.
    caps.supportsRenderTextureFormat[0] = probe(kUsageRenderTarget, kRTypeTexture, D3DFMT_A8R8G8B8);
    caps.supportsRenderTextureFormat[7] = caps.supportsRenderTextureFormat[0];
    caps.hasRenderToTexture = caps.hasRenderToCubemap = caps.supportsRenderTextureFormat[0];
    caps.hasStencil = caps.hasRenderTargetStencil = true;
    // The back buffer's sample counts come from the format enumeration.
    caps.hasMultiSample = true;
    caps.hasTwoSidedStencil = (c.StencilCaps & D3DSTENCILCAPS_TWOSIDED) != 0;
    int targets = int(c.NumSimultaneousRTs);
    // Clamps to 1 to 4, so 0 becomes 1 and 8 becomes 4. The count is used only if blending works
    // after the pixel shader with several targets; otherwise one target is reported.
    targets = targets < 1 ? 1 : (targets > 4 ? 4 : targets);
    caps.maxMRTs = (c.PrimitiveMiscCaps & kMiscMrtPostPixelShaderBlending) ? targets : 1;

    caps.d3d9.hasDepthTextureDF16 = probe(D3DUSAGE_DEPTHSTENCIL, kRTypeTexture, D3DFMT_DF16);
    caps.d3d9.hasDepthTextureINTZ = probe(D3DUSAGE_DEPTHSTENCIL, kRTypeTexture, D3DFMT_INTZ);
    caps.d3d9.hasDepthTextureRAWZ = probe(D3DUSAGE_DEPTHSTENCIL, kRTypeTexture, D3DFMT_RAWZ);
    caps.d3d9.hasNULLRenderTarget = probe(kUsageRenderTarget, D3DRTYPE_SURFACE, D3DFMT_NULL);
    caps.d3d9.hasDepthResolveRESZ = probe(kUsageRenderTarget, D3DRTYPE_SURFACE, D3DFMT_RESZ);
    // Either DF16 or INTZ is enough for a depth render texture; RAWZ alone is recorded but does
    // not enable it.
    caps.supportsRenderTextureFormat[1] = caps.d3d9.hasDepthTextureDF16 || caps.d3d9.hasDepthTextureINTZ;
    caps.hasNativeDepthTexture = caps.supportsRenderTextureFormat[1];
    caps.hasNativeShadowMap = probe(D3DUSAGE_DEPTHSTENCIL, kRTypeTexture, D3DFMT_D16);
    // Needs colour render textures as well as D16 usable as a texture.
    caps.supportsRenderTextureFormat[3] = caps.hasRenderToTexture && caps.hasNativeShadowMap;

    // Runs after the probes because it both reads and overrides their results.
    ApplyDriverWorkarounds(caps, int(id.VendorId), id.DriverVersionHighPart, id.DriverVersionLowPart);
    if (caps.maxRenderTextureSize > caps.maxTextureSize)
        caps.maxRenderTextureSize = caps.maxTextureSize;
    if (caps.maxCubeMapSize > caps.maxTextureSize)
        caps.maxCubeMapSize = caps.maxTextureSize;
    // Pixel shader 3.0 and up gives 30, any lower version 20.
    caps.shaderCaps = (c.PixelShaderVersion & 0xFFFF) >= 0x0300 ? 30 : 20;
    caps.d3d9.vertexShaderVersion = uint16_t(c.VertexShaderVersion & 0xFFFF);
    caps.d3d9.pixelShaderVersion = uint16_t(c.PixelShaderVersion & 0xFFFF);
    // Printed after the workarounds, so these flags are the adjusted ones.
    PrintToLog("    Caps:     Shader=%i DepthRT=%i NativeDepth=%i NativeShadow=%i DF16=%i INTZ=%i RAWZ=%i NULL=%i "
               "RESZ=%i SlowINTZ=%i\n",
               caps.shaderCaps, int(caps.supportsRenderTextureFormat[1]), int(caps.hasNativeDepthTexture),
               int(caps.hasNativeShadowMap), int(caps.d3d9.hasDepthTextureDF16), int(caps.d3d9.hasDepthTextureINTZ),
               int(caps.d3d9.hasDepthTextureRAWZ), int(caps.d3d9.hasNULLRenderTarget),
               int(caps.d3d9.hasDepthResolveRESZ), int(caps.d3d9.slowINTZSampling));
}

// Returns null on failure. If D3D itself does not start, nothing has been created yet; if the
// device setup fails, the device object is deleted and D3D is shut down before returning.
GfxDevice* CreateGfxDeviceD3D9()
{
    const bool reference = GetGfxDeviceSetup().referenceRasterizer;
    if (!InitializeD3D(reference ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL))
        return nullptr;
    FillCapsD3D9(GetGraphicsCaps());
    RegisterD3D9GpuProgramFactories();
    GfxDeviceD3D9* device = KAVIO_NEW(GfxDeviceD3D9, kMemGfxDevice);
    // The screen manager may not exist yet; the device is then set up with a null window and a
    // size of 0 by 0.
    ScreenManager* screen = IsScreenManagerCreated() ? &GetScreenManager() : nullptr;
    // Filled by InitializeOrResetD3DDevice and not used afterwards here.
    int backBpp, frontBpp, depthBpp, samples;
    if (!InitializeOrResetD3DDevice(device, screen ? screen->GetWindow() : nullptr, screen ? screen->GetWidth() : 0,
                                    screen ? screen->GetHeight() : 0, 0, false, 0, 0, backBpp, frontBpp, depthBpp,
                                    samples))
    {
        KAVIO_DELETE(device, kMemGfxDevice);
        CleanupD3D();
        return nullptr;
    }
    return device;
}

// Passes on only the function's address; the creator is not called here.
void RegisterGfxDeviceD3D9()
{
    RegisterGfxDeviceCreator(kGfxRendererD3D9, &CreateGfxDeviceD3D9);
}
