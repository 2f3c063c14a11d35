#pragma once

// RenderTexture (class 84, base Texture): a texture the GPU renders into: a
// colour surface (for anti-aliased textures a multisampled one plus a
// resolved one), an optional depth surface, and the device texture that
// materials sample.
//
// Attributes (size, formats, anti-aliasing, dimension, mips, sRGB, random
// write) change only while the texture is not created; each setter logs its
// message otherwise. Create checks the request against the device
// capabilities and halves sizes the device cannot take. The class also owns
// the process-wide render-target state: the active render texture (held by
// the device; null is the back buffer), binding targets with their viewport
// and projection flip, resolving anti-aliased targets when the target
// changes, discarding contents, grabbing the current target, releasing every
// surface (device reset, disabling), and the switch that disables render
// textures.
//
// Stored form (after NamedObject's): "m_Width", "m_Height",
// "m_AntiAliasing", "m_DepthFormat", "m_ColorFormat", "m_MipMap",
// "m_GenerateMips", "m_SRGB", alignment to 4, "m_TextureSettings". Loading
// creates no surface.
//
// Failures are logged errors and leave the texture uncreated or unchanged.
// Main thread only.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

class RenderTexture : public Texture
{
public:
    static constexpr ClassID kClassID = ClassID::RenderTexture;
    static const char* GetClassStringStatic() { return "RenderTexture"; }
    static const char* GetTypeString() { return "RenderTexture"; }

    // SetActive / SetActiveSurfaces flags.
    enum
    {
        kFlagNoViewport = 1 << 0,    // the viewport is left as it is
        kFlagForceResolve = 1 << 1,  // resolve the active target even when it stays bound
        kFlagDeviceBitsShift = 2     // bits 2-3 go to the device as its bits 0-1
    };

    RenderTexture(MemoryLabel label, ObjectCreationMode creationMode);
    ~RenderTexture() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Sizes at least 1, anti-aliasing into 1-8, no mips for depth formats,
    // square cube maps, clamp for sizes that are not powers of two with wrap
    // mode repeat and for depth formats; the texture goes to the front of
    // the list of render textures.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetRuntimeMemorySize() const override;
    int GetDimension() const override { return m_Dimension; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    // No anisotropy for depth formats and sampled depth; the settings go to
    // the texture id and the depth's id.
    void ApplySettings() override;

    // ---- attributes (logged and refused once created) ------------------------
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDepthFormat(int depthFormat);
    // 7 becomes the device's default format.
    void SetColorFormat(RenderTextureFormat format);
    void SetDimension(int dimension);
    void SetVolumeDepth(int depth);
    // 1, 2, 4 or 8 ("Invalid antiAliasing value (must be 1, 2, 4 or 8)").
    void SetAntiAliasing(int samples);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetEnableRandomWrite(bool enable);
    // The pool's flags (bit 1 and bit 2 of its request).
    void SetDiscardableContents(bool discardable) { m_DiscardableContents = discardable; }
    void SetExtraDepthFlag(bool extra) { m_ExtraDepthFlag = extra; }
    void SetFlipProjection(bool flip) { m_FlipProjection = flip; }

    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    RenderTextureFormat GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetEnableRandomWrite() const { return m_EnableRandomWrite; }
    bool GetDiscardableContents() const { return m_DiscardableContents; }
    bool GetExtraDepthFlag() const { return m_ExtraDepthFlag; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool IsSecondaryTextureIDUsed() const { return m_SecondaryTexIDUsed; }
    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorSurface; }
    RenderSurfaceHandle GetResolvedColorSurfaceHandle() const { return m_ResolvedColorSurface; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthSurface; }
    // The surfaces for scripts.
    RenderSurfaceHandle GetColorBuffer() const { return m_ColorSurface; }
    RenderSurfaceHandle GetDepthBuffer() const { return m_DepthSurface; }

    // ---- surfaces --------------------------------------------------------------
    bool Create();
    void Release();
    bool IsCreated() const { return m_ColorSurface.IsValid() || m_DepthSurface.IsValid(); }
    // Contents the next rendering need not keep (colour and resolved, depth).
    void DiscardContents(bool color, bool depth);
    void DiscardContents() { DiscardContents(true, true); }
    // The back buffer's contents.
    static void DiscardBackBufferContents(bool color, bool depth);
    void SetRestoreExpected();
    // The current target's rectangle into this texture (created first when
    // needed).
    void GrabFromCurrentTarget(int x, int y, int width, int height);
    // This texture becomes the global shader texture of that name, with its
    // texture transform reset (through the shaders' owner).
    void SetGlobalShaderProperty(const char* name);
    // Nothing on devices whose render textures need no flip; else the
    // vertical texel size gets the asked sign.
    void CorrectVerticalTexelSize(bool positive);

    // Mip maps the device can give (false without automatic generation or
    // where the dimension forbids them).
    bool MipMapsAllowed(bool requested) const;

    // ---- process-wide render-target state ---------------------------------------
    static RenderTexture* GetActive();
    // Binds the texture (created on demand; null: the back buffer) with the
    // mip level (only for mipped textures), cube face and flags. False when
    // the surfaces were already bound (nothing else changes then).
    static bool SetActive(RenderTexture* rt, int mipLevel = 0, int face = -1, uint32_t flags = 0);
    static bool SetActiveSurfaces(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture* rt,
                                  int mipLevel, int face, uint32_t flags);
    // Null when render textures are disabled or rt is null; rt with its
    // surfaces made when possible, else null.
    static RenderTexture* EnsureCreated(RenderTexture* rt);
    // The device renders to textures and the switch is on.
    static bool IsEnabled();
    // Off releases every surface first.
    static void SetEnabled(bool enabled);
    // The back buffer becomes active and every render texture loses its
    // surfaces (device reset, disabling).
    static void ReleaseAll();
    // sRGB writes in linear rendering for the back buffer or an sRGB texture.
    static void UpdateSRGBWrite(RenderTexture* rt);
    // A stencil buffer exists on the device and the depth format (the back
    // buffer's for null) has stencil.
    static bool SupportsStencil(RenderTexture* rt);
    // The render textures alive, newest awakened first.
    static RenderTexture* GetFirstInList();
    RenderTexture* GetNextInList() const { return m_Next; }
    // Bytes of every created render texture's surfaces.
    static int64_t GetRegisteredMemoryTotal();

private:
    bool IsCreatedWithMessage(const char* message) const;
    void DestroySurfaces();
    void LinkFront();
    void Unlink();
    void ReleaseIfActive();

    int m_Width = 256;
    int m_Height = 256;
    int m_AntiAliasing = 1;
    int m_VolumeDepth = 1;
    RenderTextureFormat m_ColorFormat = kRTFormatARGB32;
    int m_DepthFormat = kDepthFormat24;
    int m_Dimension = kTexDim2D;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_EnableRandomWrite = false;
    bool m_DiscardableContents = false;
    bool m_ExtraDepthFlag = false;
    bool m_FlipProjection = true;
    TextureID m_SecondaryTexID;
    RenderSurfaceHandle m_ColorSurface;
    RenderSurfaceHandle m_ResolvedColorSurface;
    RenderSurfaceHandle m_DepthSurface;
    int m_RegisteredMemorySize = 0;
    RenderTexture* m_Prev = nullptr;
    RenderTexture* m_Next = nullptr;
    bool m_InList = false;
    bool m_SecondaryTexIDUsed = false;
};

// RenderTextureFormat support for scripts: false for a format above 20
// (compared unsigned: negative values too) with *invalidFormat set, when the
// caller must raise kInvalidRenderTextureFormatMessage; otherwise whether
// render textures are enabled and the device supports the format.
bool SupportsRenderTextureFormat(int format, bool* invalidFormat = nullptr);
extern const char* const kInvalidRenderTextureFormatMessage;
