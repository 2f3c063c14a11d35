/*
 * Keeps a render texture's description apart from its device surfaces. The size and format setters
 * refuse to work once surfaces exist, Create turns the description into colour, resolve and depth
 * surfaces, and DestroySurfaces gives them back. SetActive creates missing surfaces on demand, and
 * SetActiveSurfaces binds the targets, resolves the multisampled texture being left and sets
 * viewport and projection flip. A linked list of awakened textures lets ReleaseAll reach them; its
 * head, the enabled switch and the memory total form one process-wide state.
 */
#include "Runtime/Textures/RenderTexture.h"

// Readings where the design leaves a device property unnamed:
// - "render textures need no flip" is the OpenGL conventions flag of the
//   device (its texture origin is the bottom row, as the engine's images);
// - "the device can sample depth surfaces" is hasNativeDepthTexture (no
//   capability of this player's devices forbids it further);
// - the back buffer's depth format is 2 (24 bits with stencil): every device
//   makes its depth buffer so;
// - the back buffer's viewport is the game window from the origin, the
//   screen manager's size, until the camera registry gives its rectangle.
// A render target with a depth surface and no colour (depth and shadow-map
// textures with native support) takes its size from the depth surface, so
// that its viewport covers it.

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Textures/Images/Image.h"

const char* const kInvalidRenderTextureFormatMessage =
    "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat";

namespace
{
const char kReleasingActiveMessage[] = "Releasing render texture that is set to be RenderTexture.active!";
const int kBackBufferDepthFormat = kDepthFormat24;

// Everything this file keeps for the process, as it is at process start.
struct RenderTextureState
{
    // The switch set by SetEnabled; IsEnabled also asks whether the device can render to textures
    // at all.
    bool enabled = true;
    RenderTexture* first = nullptr;
    int64_t registeredMemory = 0; // bytes of every created render texture's surfaces
};
RenderTextureState s_RenderTextureState;

void ResetRenderTextureState()
{
    s_RenderTextureState = RenderTextureState();
}
const bool s_RenderTextureStateResetRegistered = RegisterStateReset(ResetRenderTextureState, kStateResetSubsystems);

bool IsBackBuffer(RenderSurfaceHandle surface)
{
    // The device's screen surfaces come as the same kind of handle as a texture's, so the flag on
    // the surface object is what tells them apart.
    return surface.IsValid() && (surface.object->flags & kSurfaceBackBuffer) != 0;
}

// A surface of a render texture (not the back buffer's).
bool IsTextureSurface(RenderSurfaceHandle surface)
{
    return surface.IsValid() && !IsBackBuffer(surface);
}
} // namespace

RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode creationMode) : Texture(label, creationMode)
{
    m_TextureSettings.m_WrapMode = 1;
    // The second id lets shaders sample the depth buffer beside the colour. It is reserved here,
    // but Create decides whether it is used; without a device it stays invalid.
    if (IsGfxDevice())
        m_SecondaryTexID = GetRealGfxDevice().NewTextureID();
}

RenderTexture::~RenderTexture()
{
    // The device must let go of its pointer to this texture before the object is gone, and the
    // list must too, or ReleaseAll would walk into freed memory.
    ReleaseIfActive();
    DestroySurfaces();
    Unlink();
    if (m_SecondaryTexID.IsValid())
    {
        // Taken out of the map before the id goes back to the device, so that the id cannot lead
        // to this texture once it is handed out again.
        RemoveFromTextureMap(m_SecondaryTexID);
        if (IsGfxDevice())
            GetRealGfxDevice().ReleaseTextureID(m_SecondaryTexID);
        m_SecondaryTexID = TextureID();
    }
}

// ---- the list of render textures -------------------------------------------------

void RenderTexture::LinkFront()
{
    // An awake can happen more than once. Linking a texture that is already the head would make it
    // its own successor, and a walk of the list would never end.
    Unlink();
    m_Next = s_RenderTextureState.first;
    if (m_Next)
        m_Next->m_Prev = this;
    s_RenderTextureState.first = this;
    m_InList = true;
}

void RenderTexture::Unlink()
{
    if (!m_InList)
        return;
    // Without a predecessor the head moves on only if it really is this texture: after a state
    // reset the head is null while older textures may still be marked as linked.
    if (m_Prev)
        m_Prev->m_Next = m_Next;
    else if (s_RenderTextureState.first == this)
        s_RenderTextureState.first = m_Next;
    if (m_Next)
        m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
    m_InList = false;
}

RenderTexture* RenderTexture::GetFirstInList()
{
    return s_RenderTextureState.first;
}

int64_t RenderTexture::GetRegisteredMemoryTotal()
{
    return s_RenderTextureState.registeredMemory;
}

// ---- attributes ------------------------------------------------------------------

bool RenderTexture::IsCreatedWithMessage(const char* message) const
{
    // True tells the setter to drop the change. Setters that compare with the current value first
    // stay quiet when nothing would change; those for width, height, depth format, colour format
    // and sRGB log for any call on a created texture.
    if (!IsCreated())
        return false;
    ErrorStringObject(message, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (IsCreatedWithMessage("Resizing of render texture that is loaded not supported!"))
        return;
    m_Width = width;
    m_UVScaleX = m_UVScaleY = 1.0f;
    NotifyUVScaleChanged();
    // Width and height arrive one at a time, so the texel size waits until neither is zero, which
    // also avoids the division by zero. 256 by 128 gives 1/256 and 1/128.
    if (m_Width != 0 && m_Height != 0)
    {
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
    }
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreatedWithMessage("Resizing of render texture that is loaded not supported!"))
        return;
    m_Height = height;
    m_UVScaleX = m_UVScaleY = 1.0f;
    NotifyUVScaleChanged();
    if (m_Width != 0 && m_Height != 0)
    {
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
    }
}

void RenderTexture::SetDepthFormat(int depthFormat)
{
    if (IsCreatedWithMessage("Setting depth of render texture that is loaded not supported!"))
        return;
    m_DepthFormat = depthFormat;
}

void RenderTexture::SetColorFormat(RenderTextureFormat format)
{
    if (IsCreatedWithMessage("Changing format of render texture that is loaded not supported!"))
        return;
    // The default is resolved when it is set, not in Create; without a device the symbolic value
    // stays stored.
    if (format == kRTFormatDefault && IsGfxDevice())
        format = GetGfxDevice().GetDefaultRenderTextureFormat();
    m_ColorFormat = format;
    if (IsDepthRTFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension == m_Dimension ||
        IsCreatedWithMessage("Setting dimension of already created render texture is not supported!"))
        return;
    m_Dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_VolumeDepth ||
        IsCreatedWithMessage("Setting volume depth of already created render texture is not supported!"))
        return;
    m_VolumeDepth = depth;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // The range check comes before the created check, so a bad count is reported as such even for
    // a texture that already has surfaces.
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (samples == m_AntiAliasing ||
        IsCreatedWithMessage("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // The wish is cut down to what the device allows before it is compared and stored. The answer
    // depends on the dimension, so the dimension should be set first.
    const bool allowed = MipMapsAllowed(mipMap);
    if (allowed == m_MipMap || IsCreatedWithMessage("Setting mipmap mode of render texture that is loaded not supported!"))
        return;
    m_MipMap = allowed;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == m_GenerateMips ||
        IsCreatedWithMessage("Can't change mipmap generation of already created RenderTexture"))
        return;
    // Getting here means m_GenerateMips was true and the caller wants it off. With mipmaps and a
    // depth buffer that is refused, and the value stays true after the warning.
    if (!generate && m_MipMap && m_DepthFormat != kDepthFormatNone)
    {
        WarningStringObject("Mipmapped RenderTextures with manual mip generation can't have depth buffer",
                            GetInstanceID());
        generate = true;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (IsCreatedWithMessage("Changing srgb mode of render texture that is loaded not supported!"))
        return;
    const int defaultHDR = IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    // Depends on the colour format at this moment; a later SetColorFormat does not work it out
    // again.
    m_SRGB = sRGB && GetActiveColorSpace() == kLinearColorSpace && m_ColorFormat != defaultHDR;
}

void RenderTexture::SetEnableRandomWrite(bool enable)
{
    if (enable == m_EnableRandomWrite ||
        IsCreatedWithMessage("Can't change random write mode of already created render texture!"))
        return;
    m_EnableRandomWrite = enable;
}

bool RenderTexture::MipMapsAllowed(bool requested) const
{
    // Answers for the present dimension and device; Create asks again, as either may differ from
    // when SetMipMap ran.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasAutoMipMapGeneration)
        return false;
    if (m_Dimension == kTexDimCube && caps.noMipMappedCubeRT)
        return false;
    if (m_Dimension == kTexDim3D && caps.noMipMappedVolumeRT)
        return false;
    return requested;
}

// ---- surfaces --------------------------------------------------------------------

int RenderTexture::GetRuntimeMemorySize() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Counted in 64 bits, with negative sizes as 0. For a mipmapped 1024 x 1024 texture at 4 bytes
    // the colour part is 4194304 bytes plus a third for the smaller levels, 5592405 in all.
    const int64_t pixels = int64_t(std::max(m_Width, 0)) * int64_t(std::max(m_Height, 0));
    int64_t color = pixels * GetRenderTextureBytesPerPixel(m_ColorFormat);
    // With native support these formats keep their image in the depth surface, so colour adds
    // nothing.
    if ((m_ColorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
        (m_ColorFormat == kRTFormatShadowmap && caps.hasNativeShadowMap))
        color = 0;
    if (m_Dimension == kTexDim3D)
        color *= std::max(m_VolumeDepth, 1);
    else if (m_Dimension == kTexDimCube)
        color *= 6;
    if (m_MipMap && caps.hasAutoMipMapGeneration)
        color += color / 3;
    const int64_t total = (color + pixels * GetDepthBufferBytesPerPixel(m_DepthFormat)) * std::max(m_AntiAliasing, 1);
    // The result is an int, so larger totals are capped: 16384 x 16384 at 8 bytes is 2147483648,
    // one more than fits, and is reported as 2147483647.
    return int(std::min<int64_t>(total, INT32_MAX));
}

bool RenderTexture::Create()
{
    if (!IsEnabled())
        return false;
    // The old surfaces go before the checks, so a Create that fails below leaves the texture
    // without any. When render textures are disabled the return above keeps them.
    DestroySurfaces();
    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", GetInstanceID());
        return false;
    }
    if (m_Dimension == kTexDimCube && (!IsPowerOfTwo(m_Width) || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          GetInstanceID());
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!device.IsRenderTextureSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        // Only power-of-two sizes are shrunk to fit; any other size that the device refuses is an
        // error.
        if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
            return false;
        }
        // The loop below never goes under 4, so a smaller device limit could not be met.
        if (caps.maxRenderTextureSize < 4)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", GetInstanceID());
            return false;
        }
        // Halved until the device takes it; 4 x 4 is the floor.
        while ((m_Width > 4 || m_Height > 4) &&
               !device.IsRenderTextureSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
        {
            // The members themselves change, so the texture stays at the smaller size afterwards.
            // With a limit of 2048, 8192 x 1024 becomes 4096 x 512 and then 2048 x 256.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    // The range is tested first because the format is used as an index into the capability table.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRenderTextureFormatCount ||
        !caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", GetInstanceID());
        return false;
    }
    // Worked out after the halving, on the size that will really be created.
    const bool powerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (!powerOfTwo && caps.npotRT == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", GetInstanceID());
        return false;
    }
    if (m_Dimension == kTexDimCube && (!caps.hasRenderToCubemap || IsDepthRTFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", GetInstanceID());
        return false;
    }
    if (m_Dimension == kTexDim3D && (!caps.has3DTextures || !caps.hasRenderTo3DTexture))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", GetInstanceID());
        return false;
    }

    // A local value: if this size or sample count rules mipmaps out, m_MipMap keeps the wish.
    bool mipMaps = MipMapsAllowed(m_MipMap) && powerOfTwo;
    int samples = std::clamp(m_AntiAliasing, 1, 8);
    // Multisampling is kept for 2D textures only, and it excludes mipmaps.
    if (!caps.hasMultiSample || m_Dimension != kTexDim2D)
        samples = 1;
    if (samples > 1)
        mipMaps = false;

    // These decide which surface stands behind the ids that shaders sample; an id left invalid
    // means its surface gets no texture id.
    TextureID colorID, depthID;
    if ((m_ColorFormat == kRTFormatDepth && caps.hasNativeDepthTexture) ||
        (m_ColorFormat == kRTFormatShadowmap && caps.hasNativeShadowMap))
    {
        // The depth surface takes the main id, so sampling this texture reads depth, and the
        // second id is not needed.
        depthID = m_TexID;
        m_SecondaryTexIDUsed = false;
    }
    else
    {
        // When the device does not resolve by itself, a multisampled colour surface gets no id.
        // The main id then goes to the resolve surface below, so that sampling reads the resolved
        // image.
        if (samples == 1 || caps.hasMultiSampleAutoResolve)
            colorID = m_TexID;
        // The depth buffer can be sampled through the second id only for a 2D texture with one
        // sample and a depth format, on a device with native depth textures.
        m_SecondaryTexIDUsed = m_Dimension == kTexDim2D && m_DepthFormat != kDepthFormatNone && samples == 1 &&
                               caps.hasNativeDepthTexture;
        if (m_SecondaryTexIDUsed)
            depthID = m_SecondaryTexID;
    }

    uint32_t colorFlags = (mipMaps ? 2u : 0u) | (m_GenerateMips ? 0x80u : 0u) | (m_SRGB ? 4u : 0u) |
                          (m_EnableRandomWrite ? 0x10u : 0u);
    // With one sample the ordinary formats were given m_TexID above, so this marks the native
    // depth and shadow-map formats, whose colour surface has no texture behind it.
    if (!colorID.IsValid() && samples == 1)
        colorFlags |= 0x40u;
    m_ColorSurface = device.CreateColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension,
                                               m_ColorFormat, colorFlags);
    if (samples > 1 && !caps.hasMultiSampleAutoResolve)
        m_ResolvedColorSurface = device.CreateColorSurface(m_TexID, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension,
                                                           m_ColorFormat, colorFlags);
    const uint32_t depthFlags = (m_ColorFormat == kRTFormatShadowmap ? 8u : 0u) | (m_ExtraDepthFlag ? 0x20u : 0u);
    m_DepthSurface = device.CreateDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension, m_DepthFormat,
                                               depthFlags);
    // One valid surface is enough, since depth-only targets are allowed. If both are missing, a
    // resolve surface that was made is given back before the failure is reported.
    if (!m_ColorSurface.IsValid() && !m_DepthSurface.IsValid())
    {
        if (m_ResolvedColorSurface.IsValid())
            device.DestroySurface(m_ResolvedColorSurface);
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        return false;
    }

    // The amount is remembered so that DestroySurfaces subtracts exactly what was added here,
    // whatever happens to the description in between.
    m_RegisteredMemorySize = GetRuntimeMemorySize();
    s_RenderTextureState.registeredMemory += m_RegisteredMemorySize;
    // The wish lives in the texture, not in its surfaces, so it has to be passed on after every
    // creation.
    if (m_DiscardableContents)
    {
        if (m_ColorSurface.IsValid())
            device.SetSurfaceFlags(m_ColorSurface, 2, uint32_t(-4));
        if (m_DepthSurface.IsValid())
            device.SetSurfaceFlags(m_DepthSurface, 2, uint32_t(-4));
    }
    // Both ids lead back to this object, so a lookup by either finds the texture.
    AddToTextureMap(m_TexID, this);
    if (m_SecondaryTexIDUsed)
        AddToTextureMap(m_SecondaryTexID, this);
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    m_UVScaleX = m_UVScaleY = 1.0f;
    NotifyUVScaleChanged();
    // The size may have been halved above. This also drops a negative vertical size left by
    // CorrectVerticalTexelSize.
    m_TexelSizeX = 1.0f / float(m_Width);
    m_TexelSizeY = 1.0f / float(m_Height);
    // The device texture exists only now: without its sampler settings an
    // OpenGL texture keeps the mipmapped default filter and samples as a
    // disabled unit until the next settings change.
    ApplySettings();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated())
        return;
    s_RenderTextureState.registeredMemory -= m_RegisteredMemorySize;
    m_RegisteredMemorySize = 0;
    // With the device gone there is nothing to destroy the surfaces with, so the handles are just
    // forgotten; the memory count has already been corrected.
    if (!IsGfxDevice())
    {
        m_ColorSurface = m_ResolvedColorSurface = m_DepthSurface = RenderSurfaceHandle();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    for (RenderSurfaceHandle* surface : {&m_ColorSurface, &m_ResolvedColorSurface, &m_DepthSurface})
        if (surface->IsValid())
            device.DestroySurface(*surface);
}

void RenderTexture::ReleaseIfActive()
{
    if (!IsGfxDevice() || GetGfxDevice().GetActiveRenderTexture() != this)
        return;
    // Releasing the active texture is reported as the caller's mistake, but the device's pointer
    // is still cleared so that it does not outlive the surfaces.
    ErrorStringObject(kReleasingActiveMessage, GetInstanceID());
    GetGfxDevice().SetActiveRenderTexture(nullptr);
}

void RenderTexture::Release()
{
    // Order matters: the active check comes before the surfaces disappear. The object and its
    // description remain, and EnsureCreated can build the surfaces again.
    ReleaseIfActive();
    DestroySurfaces();
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    // Does nothing without surfaces, so the pool can call it on a temporary that was never
    // rendered to.
    if (!IsCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (color)
    {
        if (m_ColorSurface.IsValid())
            device.DiscardContents(m_ColorSurface);
        if (m_ResolvedColorSurface.IsValid())
            device.DiscardContents(m_ResolvedColorSurface);
    }
    if (depth && m_DepthSurface.IsValid())
        device.DiscardContents(m_DepthSurface);
}

void RenderTexture::DiscardBackBufferContents(bool color, bool depth)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (color)
    {
        RenderSurfaceHandle surface = device.GetScreenColorSurface();
        device.DiscardContents(surface);
    }
    if (depth)
    {
        RenderSurfaceHandle surface = device.GetScreenDepthSurface();
        device.DiscardContents(surface);
    }
}

void RenderTexture::SetRestoreExpected()
{
    GfxDevice& device = GetGfxDevice();
    for (RenderSurfaceHandle surface : {m_ColorSurface, m_DepthSurface, m_ResolvedColorSurface})
        if (surface.IsValid())
            device.ResetSurfaceUsage(surface);
}

void RenderTexture::SetGlobalShaderProperty(const char* name)
{
    GetMaterialInterface().SetGlobalTexture(name, this);
}

void RenderTexture::GrabFromCurrentTarget(int x, int y, int width, int height)
{
    // The result is not looked at here; a failed Create shows up as an invalid target below.
    if (!IsCreated())
        Create();
    const RenderSurfaceHandle target = m_AntiAliasing >= 2 ? m_ResolvedColorSurface : m_ColorSurface;
    if (!target.IsValid())
        return;
    ClipRectToTargetOrigin(x, y, width, height);
    // The area is limited to the texture's own size: a 1920 x 1080 rectangle for a 1024 x 512
    // texture is passed on as 1024 x 512.
    GetGfxDevice().GrabIntoRenderTexture(target, m_DepthSurface, x, y, std::min(m_Width, width),
                                         std::min(m_Height, height));
}

void RenderTexture::CorrectVerticalTexelSize(bool positive)
{
    if (!IsGfxDevice() || GetGfxDevice().UsesOpenGLConventions())
        return;
    // The sign is set from the absolute value, not toggled, so repeated calls give the same
    // result: for a height of 256, 1/256 or -1/256.
    m_TexelSizeY = positive ? std::fabs(m_TexelSizeY) : -std::fabs(m_TexelSizeY);
}

void RenderTexture::ApplySettings()
{
    // Cleared in the stored settings themselves, so an anisotropy set earlier is lost and does not
    // come back.
    if (IsDepthRTFormat(m_ColorFormat) || m_SecondaryTexIDUsed)
        m_TextureSettings.m_Aniso = 0;
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace);
    // The depth texture behind the second id needs its own sampler settings, as parameters belong
    // to each device texture.
    if (m_SecondaryTexIDUsed)
        m_TextureSettings.Apply(m_SecondaryTexID, GetDimension(), HasMipMap(), colorSpace);
    NotifyMipBiasChanged();
}

void RenderTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeAfterLoad(mode);
    // Loaded values did not pass through the setters, so their ranges are restored here. A minimum
    // of 1 also keeps the texel-size divisions below from dividing by zero.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    // The width decides for a cube map: a loaded 256 x 128 becomes 256 x 256, meeting the square
    // rule that Create checks.
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    // Tested after the sizes are corrected. Other sizes than powers of two may not keep wrap mode
    // 0 and get the clamped mode.
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    LinkFront();
    m_UVScaleX = m_UVScaleY = 1.0f;
    NotifyUVScaleChanged();
    m_TexelSizeX = 1.0f / float(m_Width);
    m_TexelSizeY = 1.0f / float(m_Height);
}

// ---- process-wide render-target state ----------------------------------------------

bool RenderTexture::IsEnabled()
{
    return GetGraphicsCaps().hasRenderToTexture && s_RenderTextureState.enabled;
}

void RenderTexture::SetEnabled(bool enabled)
{
    // Turning the switch off frees the surfaces but keeps the objects in the list. EnsureCreated
    // returns null for them until the switch is on again.
    if (!enabled)
        ReleaseAll();
    s_RenderTextureState.enabled = enabled;
}

RenderTexture* RenderTexture::GetActive()
{
    return IsGfxDevice() ? GetGfxDevice().GetActiveRenderTexture() : nullptr;
}

RenderTexture* RenderTexture::EnsureCreated(RenderTexture* rt)
{
    // Null stands for the back buffer in SetActive, so a null, disabled or failed texture makes
    // rendering go to the screen.
    if (!IsEnabled() || !rt)
        return nullptr;
    if (rt->m_ColorSurface.IsValid())
        return rt;
    // A valid depth surface alone already counts as created, so a depth-only target is not built
    // anew at each use.
    if (!rt->m_DepthSurface.IsValid())
        rt->Create();
    return rt->IsCreated() ? rt : nullptr;
}

bool RenderTexture::SetActive(RenderTexture* rt, int mipLevel, int face, uint32_t flags)
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    rt = EnsureCreated(rt);
    RenderSurfaceHandle color = rt ? rt->m_ColorSurface : device.GetScreenColorSurface();
    const RenderSurfaceHandle depth = rt ? rt->m_DepthSurface : device.GetScreenDepthSurface();
    // The back buffer and textures without mipmaps have a single level, so any other request falls
    // back to level 0.
    if (!rt || !rt->m_MipMap)
        mipLevel = 0;
    return SetActiveSurfaces(1, &color, depth, rt, mipLevel, face, flags);
}

bool RenderTexture::SetActiveSurfaces(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                      RenderTexture* rt, int mipLevel, int face, uint32_t flags)
{
    if (!IsGfxDevice() || count < 1)
        return false;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle backBuffer;
    // With render textures disabled the caller's surfaces are replaced by the back buffer's,
    // whatever was asked for.
    if (!IsEnabled())
    {
        backBuffer = device.GetScreenColorSurface();
        colors = &backBuffer;
        count = 1;
        depth = device.GetScreenDepthSurface();
        rt = nullptr;
    }

    int width = 1, height = 1;
    // The size comes from the first colour surface if it belongs to a texture, or from the depth
    // surface if there is no colour at all. Otherwise the handle stays invalid, which below means
    // the back buffer.
    const RenderSurfaceHandle sized = IsTextureSurface(colors[0]) ? colors[0]
                                      : !colors[0].IsValid() && IsTextureSurface(depth) ? depth
                                                                                        : RenderSurfaceHandle();
    if (sized.IsValid())
    {
        width = sized.object->width;
        height = sized.object->height;
    }
    // Limited to the levels the size has: a chain of 9 levels allows 0 to 8.
    mipLevel = std::clamp(mipLevel, 0, std::max(CalculateMipMapCount3D(width, height, 1) - 1, 0));

    // Read before SetRenderTarget replaces them; both the resolve and the no-change test need the
    // old targets.
    const RenderSurfaceHandle boundColor = device.GetBoundColorSurface(0);
    const RenderSurfaceHandle boundDepth = device.GetBoundDepthSurface();
    // The texture being left is resolved while it is still the active one; otherwise its sampled
    // image would miss what was just drawn. The force flag does so even when the colour target
    // stays the same. Devices that resolve by themselves leave no resolve surface, so nothing
    // happens for them.
    if (!(colors[0] == boundColor) || (flags & kFlagForceResolve))
    {
        RenderTexture* active = device.GetActiveRenderTexture();
        if (active && active->m_AntiAliasing > 1 && active->m_ResolvedColorSurface.IsValid())
            device.ResolveMSAASurface(active->m_ColorSurface, active->m_ResolvedColorSurface);
    }
    const uint32_t deviceFlags = ((flags & kFlagForceResolve) ? 8u : 0u) | ((flags >> kFlagDeviceBitsShift) & 3u);
    // Called even when the surfaces are unchanged, because the mip level or face may differ.
    device.SetRenderTarget(count, colors, depth, mipLevel, face, deviceFlags);
    // False tells the caller that the same texture surfaces were already bound; the active
    // texture, viewport and projection are then left alone. The back buffer never takes this exit.
    if (colors[0] == boundColor && depth == boundDepth && IsTextureSurface(colors[0]))
        return false;

    device.SetActiveRenderTexture(rt);
    const bool toBackBuffer = !sized.IsValid();
    if (!(flags & kFlagNoViewport))
    {
        // The viewport follows the chosen level: level 2 of a 256 x 128 texture gives 64 x 32.
        if (!toBackBuffer)
            device.SetViewport(0, 0, width >> mipLevel, height >> mipLevel);
        else if (IsScreenManagerCreated())
            device.SetViewport(0, 0, GetScreenManager().GetWidth(), GetScreenManager().GetHeight());
    }
    // Only texture targets on devices without OpenGL conventions are flipped. Surfaces bound
    // without a RenderTexture flip too, while a texture can opt out through m_FlipProjection.
    const bool flip = !toBackBuffer && (!rt || rt->m_FlipProjection) && !device.UsesOpenGLConventions();
    device.SetProjectionFlipped(flip);
    return true;
}

void RenderTexture::ReleaseAll()
{
    if (!IsGfxDevice())
        return;
    // Rendering moves to the back buffer first, so the loop does not report the active texture as
    // wrongly released.
    SetActive(nullptr, 0, -1, 0);
    for (RenderTexture* rt = s_RenderTextureState.first; rt; rt = rt->m_Next)
    {
        rt->ReleaseIfActive();
        // Destroying surfaces does not unlink the object, so the walk can go on through m_Next.
        rt->DestroySurfaces();
    }
}

void RenderTexture::UpdateSRGBWrite(RenderTexture* rt)
{
    // A null texture means the back buffer, which gets sRGB writes whenever rendering is linear; a
    // texture needs its own flag as well.
    if (IsGfxDevice())
        GetGfxDevice().SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace && (!rt || rt->m_SRGB));
}

bool RenderTexture::SupportsStencil(RenderTexture* rt)
{
    // Needs both the device's support and the 24-bit depth format, the one that carries stencil
    // here.
    return GetGraphicsCaps().hasStencil && (rt ? rt->m_DepthFormat : kBackBufferDepthFormat) == kDepthFormat24;
}

bool SupportsRenderTextureFormat(int format, bool* invalidFormat)
{
    // The unsigned comparison also catches negative values: -1 becomes 4294967295 and is out of
    // range.
    const bool invalid = unsigned(format) >= unsigned(kRenderTextureFormatCount);
    if (invalidFormat)
        *invalidFormat = invalid;
    // The validity test must stay first, because it guards the index into the capability table.
    // The separate output lets a caller tell an invalid number from a format that is merely
    // unsupported.
    return !invalid && RenderTexture::IsEnabled() && GetGraphicsCaps().supportsRenderTextureFormat[format];
}

// ---- stored form -----------------------------------------------------------------

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    // Goes straight to NamedObject, not through Texture. The order of the calls and their names
    // form the stored layout, so a change here affects data already saved. Dimension and volume
    // depth are not stored.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // Pads after the flags, so that the settings block starts on an aligned position.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

// The template's body is visible only in this source file, so its instantiations have to be made
// here.
KAVIO_INSTANTIATE_TRANSFER(RenderTexture)
KAVIO_DEFINE_TRANSFER_REDIRECTS(RenderTexture)
