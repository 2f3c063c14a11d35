// Image filter chains and blits.
//
// A chain ping-pongs: filter i reads `source` and renders into `target`;
// then the target becomes the next source and the old source the next
// intermediate, so two textures serve any length of chain. The last filter
// renders into the chain's destination. Every intermediate the chain takes
// from the pool goes back at its end; temp A and temp B go back after the
// final chain (or when the camera's render ends without one).

#include "Runtime/Camera/ImageFilters.h"

#include <algorithm>

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kHiddenMaterialFlags = 13;

// While a filter runs: the chain's first source and final destination.
struct ChainContext
{
    // True from just before a filter's target surfaces are chosen until its callback returns;
    // GetBlitTargetSurfaces applies the shared-depth rule only then.
    bool inFilter = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};
ChainContext s_Chain;
bool s_NoRenderTexturesReported = false;
int s_BlitCopyMaterial = 0;

bool IsBackBufferOrNone(RenderSurfaceHandle surface)
{
    return !surface.IsValid() || (surface.object->flags & kSurfaceBackBuffer) != 0;
}

bool CanUseRenderTextures()
{
    return RenderTexture::IsEnabled() && GetGraphicsCaps().npotRT != 0;
}

// Gives -1 for null, for an object that is not a component and for a component without a game
// object, so such filters sort ahead of those with a real index.
int ComponentIndex(Object* object)
{
    Kavio::Component* component = dynamic_cast<Kavio::Component*>(object);
    GameObject* gameObject = component ? component->GetGameObjectPtr() : nullptr;
    return gameObject ? gameObject->GetComponentIndex(component) : -1;
}

void InsertOrdered(std::vector<CameraImageFilter>& list, const CameraImageFilter& filter)
{
    // The scan runs to the end without stopping at the first greater index. With indices 1, 3, 3,
    // 5 a new 3 goes between the second 3 and the 5, so filters of equal index keep the order they
    // were added in. Duplicates are not rejected: a filter added twice runs twice.
    const int index = ComponentIndex(filter.behaviour);
    auto at = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (ComponentIndex(it->behaviour) <= index)
            at = it + 1;
    list.insert(at, filter);
}

void RemoveMatching(std::vector<CameraImageFilter>& list, const CameraImageFilter& filter)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const CameraImageFilter& f) {
                                  // The opaque and LDR flags are not compared, which is why
                                  // RemoveFilter can hand the same filter to both lists.
                                  return f.behaviour == filter.behaviour && f.callback == filter.callback;
                              }),
               list.end());
}

RenderTexture* TakeTemporary(int width, int height, bool depth, bool hdr, bool linear, int antiAliasing)
{
    if (!IsGfxDevice())
        return nullptr;
    const GfxDevice& device = GetGfxDevice();
    const int format = hdr ? device.GetDefaultHDRRenderTextureFormat() : device.GetDefaultRenderTextureFormat();
    // HDR textures are taken as linear whatever the colour space; the default format is taken as
    // sRGB only when the project renders in linear space. The caller owns the result and has to
    // give it back to the pool.
    const int mode = hdr ? RenderBufferManager::kReadWriteLinear
                         : (linear ? RenderBufferManager::kReadWriteSRGB : RenderBufferManager::kReadWriteLinear);
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(
        width, height, depth ? kDepthFormat24 : kDepthFormatNone, RenderTextureFormat(format), 0, mode, antiAliasing);
    if (texture)
        texture->CorrectVerticalTexelSize(true);
    return texture;
}

void ReleaseToPool(RenderTexture* texture)
{
    if (texture)
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}

bool IsLinear() { return GetActiveColorSpace() == kLinearColorSpace; }
} // namespace

// --- The lists ----------------------------------------------------------------------------------

ImageFilters::~ImageFilters() { ReleaseTemporaries(); }

void ImageFilters::AddFilter(const CameraImageFilter& filter)
{
    InsertOrdered(filter.opaque ? m_Opaque : m_Final, filter);
}

void ImageFilters::RemoveFilter(const CameraImageFilter& filter)
{
    RemoveMatching(m_Opaque, filter);
    RemoveMatching(m_Final, filter);
}

void ImageFilters::ReleaseTemporaries()
{
    ReleaseTemp(m_TempA);
    ReleaseTemp(m_TempB);
}

void ImageFilters::ReleaseTemp(RenderTexture*& texture)
{
    if (!texture)
        return;
    // The parameter may be a reference to m_TempA or m_TempB itself, so the pointer is copied
    // before either member is cleared. Clearing both members that match keeps one texture from
    // going back twice, and a caller's local variable passed in is nulled as well.
    RenderTexture* released = texture;
    ReleaseToPool(released);
    if (m_TempA == released)
        m_TempA = nullptr;
    if (m_TempB == released)
        m_TempB = nullptr;
    texture = nullptr;
}

// --- The chain ------------------------------------------------------------------------------------

void ImageFilters::Prepare(bool force, bool hdr, int antiAliasing)
{
    if (!HasFilters() && !force)
        return;
    if (!CanUseRenderTextures())
    {
        if (!s_NoRenderTexturesReported)
        {
            s_NoRenderTexturesReported = true;
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    // A render that never reached its final chain left its temporaries.
    ReleaseTemporaries();
    const bool linear = IsLinear();
    m_TempA = TakeTemporary(-1, -1, true, hdr, linear, antiAliasing);
    // Temp B receives the output of the opaque chain, so one opaque filter that ends in LDR is
    // enough to make it LDR. Temp A holds the scene itself and keeps the requested range. Final
    // filters don't count here, as they read temp B and don't write the opaque result.
    bool hdr2 = hdr;
    for (const CameraImageFilter& filter : m_Opaque)
        if (filter.transformsToLDR)
            hdr2 = false;
    m_TempB = TakeTemporary(-1, -1, false, hdr2, linear, antiAliasing);
}

RenderTexture* ImageFilters::GetSourceTexture(bool forceBlit, bool direct) const
{
    // Must stay the counterpart of the destination choice in DoRender: temp B is returned only if
    // an opaque chain has run and was sent there. With no opaque filters the scene is still in
    // temp A; without final filters, or when direct, an unforced opaque chain wrote to the
    // caller's destination instead.
    if (m_Opaque.empty() || (m_Final.empty() && !forceBlit) || (direct && !forceBlit))
        return m_TempA;
    return m_TempB;
}

RenderTexture* ImageFilters::SwitchToLDR(RenderTexture* texture, bool linear)
{
    if (!texture)
        return nullptr;
    // The replacement is taken before the old texture goes back. If the old one was temp A or temp
    // B, the member is moved to the replacement, so that ReleaseTemporaries does not release the
    // old texture again. A failed take leaves the member null.
    RenderTexture* ldr = TakeTemporary(-1, -1, false, false, linear, 1);
    ReleaseToPool(texture);
    if (texture == m_TempA)
        m_TempA = ldr;
    else if (texture == m_TempB)
        m_TempB = ldr;
    return ldr;
}

void ImageFilters::DoRender(RenderTexture* destination, bool forceBlit, bool opaque, bool direct, bool hdr)
{
    if (!CanUseRenderTextures())
        return;
    const bool linear = IsLinear();
    // The parameter is cleared when the chain drops to LDR; this copy still tells that it began in
    // HDR, which the release of the source after a callback depends on.
    const bool hdrArgument = hdr;
    // Stands as the result when the chain neither runs a filter nor copies.
    m_ResultTarget = RenderTexture::GetActive();

    RenderTexture* source;
    RenderTexture* finalDestination = destination;
    if (opaque)
    {
        // The opaque chain starts from the scene in temp A and ends in temp B when a final chain
        // or a forced blit will read it there; otherwise it goes straight to the caller's
        // destination.
        source = m_TempA;
        if ((!m_Final.empty() && !direct) || forceBlit)
            finalDestination = m_TempB;
    }
    else
        source = GetSourceTexture(forceBlit, direct);

    // Saved so that a callback which itself runs a chain finds its own context unchanged
    // afterwards.
    const ChainContext saved = s_Chain;
    s_Chain.inFilter = false;
    s_Chain.source = source;
    s_Chain.destination = finalDestination;

    // A callback may add or remove filters: the chain runs the list as it
    // was when it started.
    const std::vector<CameraImageFilter> filters = opaque ? m_Opaque : m_Final;
    RenderTexture* intermediate = nullptr;
    bool rendered = false;
    for (size_t i = 0; i < filters.size(); ++i)
    {
        const CameraImageFilter& filter = filters[i];
        RenderTexture* target;
        // The last filter writes directly to the destination, so a single filter needs no
        // intermediate. Three filters starting from temp A, without an LDR switch, run A to T, T
        // to A, A to destination.
        if (i + 1 == filters.size())
            target = finalDestination;
        else
        {
            // From the first LDR filter on, targets no longer need the HDR format. If that is the
            // first filter there is no spare texture yet: SwitchToLDR returns null and the take
            // below makes one in LDR. Later in the chain, the HDR spare is exchanged.
            if (filter.transformsToLDR && hdr)
            {
                hdr = false;
                intermediate = SwitchToLDR(intermediate, linear);
            }
            if (!intermediate)
                intermediate = TakeTemporary(-1, -1, false, hdr, linear, 1);
            target = intermediate;
        }

        // Set before the surfaces are looked up, so that the discards below see the same colour
        // and depth pair that a blit inside the callback will bind.
        s_Chain.inFilter = true;
        RenderSurfaceHandle color, depth;
        GetBlitTargetSurfaces(target, color, depth);
        if (IsGfxDevice())
        {
            GfxDevice& device = GetGfxDevice();
            if (!IsBackBufferOrNone(color))
                device.DiscardContents(color);
            const RenderSurfaceHandle sourceDepth =
                s_Chain.source ? s_Chain.source->GetDepthSurfaceHandle() : RenderSurfaceHandle();
            if (depth.IsValid())
            {
                // The depth of the chain's first source holds the scene's depth, which a filter
                // drawing into the final destination may still test against, so it must not be
                // discarded. The back buffer's depth is spared too.
                if (depth == sourceDepth || IsBackBufferOrNone(depth))
                    device.ResetSurfaceUsage(depth);
                else
                    device.DiscardContents(depth);
            }
        }
        if (filter.callback)
            filter.callback(filter.behaviour, source, target);
        s_Chain.inFilter = false;
        rendered = true;

        // After the drop to LDR the HDR source must not come round again as a target. With filters
        // F0 (to LDR), F1, F2 on temp A: F0 draws A into a new LDR texture, A goes back and the
        // local source becomes null, so the swap leaves no spare and F1 takes a fresh LDR one.
        if (filter.transformsToLDR && hdrArgument && !hdr && source)
            ReleaseTemp(source);
        if (source)
            source->CorrectVerticalTexelSize(true);

        // After the last filter, source equals the final destination, which the release loop below
        // has to skip.
        RenderTexture* previous = source;
        source = target;
        intermediate = previous;
    }

    bool copied = false;
    // Without final filters nobody would move the image to the destination, so a forced blit
    // copies it. An empty opaque list needs no copy, because GetSourceTexture then hands temp A to
    // the final chain.
    if (!opaque && filters.empty() && forceBlit)
    {
        BlitCopy(source, finalDestination);
        copied = true;
    }
    if (rendered || copied)
        m_ResultTarget = finalDestination;

    // The chain's own intermediates go back; the temporaries of the render
    // and the caller's destination stay.
    for (RenderTexture* texture : {source, intermediate})
        if (texture && texture != m_TempA && texture != m_TempB && texture != finalDestination &&
            texture != destination)
            ReleaseToPool(texture);
    if (!opaque)
    {
        // Temp B is about to return to the pool, so the result must not keep pointing at it. The
        // test has to precede ReleaseTemporaries, which nulls m_TempB. After an opaque chain the
        // temporaries stay for the final one.
        if (m_ResultTarget == m_TempB)
            m_ResultTarget = nullptr;
        ReleaseTemporaries();
    }
    // Blits switch sRGB writing to suit their destination; the chain leaves it off.
    if (IsGfxDevice())
        GetGfxDevice().SetSRGBWrite(false);
    s_Chain = saved;
}

RenderTexture* GetImageFilterTempBuffer(bool depth, bool hdr, bool linear, int antiAliasing, bool halfWidth,
                                        bool halfHeight)
{
    // Sizes -1 and -2 ask the pool for the full and the half screen size on that axis.
    return TakeTemporary(halfWidth ? -2 : -1, halfHeight ? -2 : -1, depth, hdr, linear, antiAliasing);
}

// --- Blits ------------------------------------------------------------------------------------------

void GetBlitTargetSurfaces(RenderTexture* destination, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    // Created first, so that its surfaces exist when their handles are read.
    if (destination && !destination->IsCreated())
        destination->Create();
    RenderTexture* source = s_Chain.source;
    // Colour and depth are bound together, so the source's depth is borrowed only at equal size: a
    // 1024x512 source lends it to a 1024x512 destination, while a 512x256 one uses its own. A null
    // destination takes the screen's surfaces, and without a device the arguments are left
    // untouched.
    if (s_Chain.inFilter && destination && destination == s_Chain.destination && source &&
        destination->GetDataWidth() == source->GetDataWidth() &&
        destination->GetDataHeight() == source->GetDataHeight())
    {
        if (!source->IsCreated())
            source->Create();
        color = destination->GetColorSurfaceHandle();
        depth = source->GetDepthSurfaceHandle();
        return;
    }
    if (destination)
    {
        color = destination->GetColorSurfaceHandle();
        depth = destination->GetDepthSurfaceHandle();
        return;
    }
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        color = device.GetScreenColorSurface();
        depth = device.GetScreenDepthSurface();
    }
}

namespace
{
// Binds the destination with the flags of an anti-aliased active target
// (2: resolve it first).
void BindBlitDestination(RenderTexture* destination, uint32_t flags)
{
    RenderSurfaceHandle color, depth;
    GetBlitTargetSurfaces(destination, color, depth);
    RenderTexture::SetActiveSurfaces(1, &color, depth, destination, 0, -1, flags);
    RenderTexture::UpdateSRGBWrite(destination);
}

uint32_t ActiveAntiAliasedFlags()
{
    // Looks at the texture active now, not at the destination, so it has to be evaluated before
    // the new target is bound.
    RenderTexture* active = RenderTexture::GetActive();
    return active && active->GetAntiAliasing() > 1 ? RenderTexture::kFlagForceResolve : 0u;
}

bool SetSourceTexture(Material& material, Texture* source)
{
    // Returns whether to flip v, even when the material has no such property. A null source leaves
    // the material's texture as it was and draws unflipped.
    if (!source)
        return false;
    const ShaderPropertyName mainTex("_MainTex");
    if (material.HasProperty(mainTex))
        material.SetTexture(mainTex, source);
    return source->GetTexelSizeY() < 0.0f;
}
} // namespace

void DrawBlitQuad(bool flip, float u, float v)
{
    GfxDevice& device = GetGfxDevice();
    // The lower edge gets t0 and the upper t1: with v = 1 they are 0 and 1, or 1 and 0 when
    // flipped. The caller must have applied a pass and loaded the unit projection.
    const float t0 = flip ? v : 0.0f;
    const float t1 = flip ? 0.0f : v;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(0.0f, t0, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(0.0f, t1, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(u, t1, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(u, t0, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

void BlitWithMaterial(Texture* source, RenderTexture* destination, Material* material, int pass, bool bindDestination)
{
    if (!material || !IsGfxDevice())
        return;
    const uint32_t flags = ActiveAntiAliasedFlags();
    if (flags != 0 || bindDestination)
        BindBlitDestination(destination, flags);
    const bool flip = SetSourceTexture(*material, source);

    // The matrices are put back at the end, also after an invalid pass number, but a destination
    // bound above stays the active target.
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    LoadUnitOrthoMatrix(-1.0f, 100.0f);
    const int count = material->GetPassCount();
    if (pass == -1)
    {
        for (int i = 0; i < count; ++i)
            if (material->SetPass(i))
                DrawBlitQuad(flip, 1.0f, 1.0f);
    }
    else if (pass >= 0 && pass < count)
    {
        if (material->SetPass(pass))
            DrawBlitQuad(flip, 1.0f, 1.0f);
    }
    else
        ErrorString("Invalid pass number for Graphics.Blit");
    RestoreDeviceMatrices(saved);
}

void BlitCopy(Texture* source, RenderTexture* destination)
{
    // If the copy shader is missing the material is null, and the blit returns before binding
    // anything.
    BlitWithMaterial(source, destination, GetBlitCopyMaterial(), -1, true);
}

void BlitMultiTap(Texture* source, RenderTexture* destination, Material* material, const Vector2f* offsets, int count)
{
    if (!material || !IsGfxDevice())
        return;
    BindBlitDestination(destination, ActiveAntiAliasedFlags());
    const bool flip = SetSourceTexture(*material, source);
    // Size of one texel in texture coordinates: at width 256 an offset of 1.5 moves u by 1.5 /
    // 256, about 0.006. A null or empty source gives 0, which puts the taps on the base
    // coordinate.
    const float du = source && source->GetDataWidth() > 0 ? 1.0f / float(source->GetDataWidth()) : 0.0f;
    const float dv = source && source->GetDataHeight() > 0 ? 1.0f / float(source->GetDataHeight()) : 0.0f;
    // One texture coordinate per offset, as far as the device has units:
    // a coordinate past them has no immediate-mode slot to go to.
    const int taps = std::max(0, std::min(count, std::min(GetGraphicsCaps().maxTexCoords, 8)));

    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    LoadUnitOrthoMatrix(-1.0f, 100.0f);
    GfxDevice& device = GetGfxDevice();
    const ShaderPropertyName blurOffsets("_BlurOffsets");
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        const float t0 = flip ? 1.0f : 0.0f;
        const float t1 = flip ? 0.0f : 1.0f;
        const Vector2f first = count > 0 && offsets ? offsets[0] : Vector2f(0.0f, 0.0f);
        // Carries the first offset and, in alpha, the v of the lower edge. It is set before
        // SetPass so that the pass is applied with the new value.
        material->SetColor(blurOffsets, ColorRGBA(first.x, first.y, 0.0f, t0));
        if (!material->SetPass(pass))
            continue;
        // Each corner is x, y, u, v.
        const float corners[4][4] = {{0, 0, 0, t0}, {0, 1, 0, t1}, {1, 1, 1, t1}, {1, 0, 1, t0}};
        device.ImmediateBegin(kPrimitiveQuads);
        for (const float* c : corners)
        {
            // When v is flipped the y offset is negated too, so a tap keeps its direction in the
            // image: at v = 1 with dv = 1/256, an offset of 2 samples 1 - 2/256. Coordinates are
            // issued before the vertex, which takes the current ones.
            for (int k = 0; k < taps; ++k)
                device.ImmediateTexCoord(k, c[2] + du * offsets[k].x,
                                         c[3] + dv * (flip ? -offsets[k].y : offsets[k].y), 0.0f);
            device.ImmediateVertex(c[0], c[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    RestoreDeviceMatrices(saved);
}

// --- Hidden shaders ---------------------------------------------------------------------------------

Shader* FindHiddenShader(const char* name, const char* resourceName)
{
    if (ScriptMapper* mapper = GetScriptMapper())
        if (Shader* shader = mapper->FindShader(name))
            return shader;
    return dynamic_cast<Shader*>(GetBuiltinResourcesInterface().Find(int(ClassID::Shader), resourceName));
}

Material* GetHiddenShaderMaterial(int& materialID, const char* name, const char* resourceName)
{
    if (materialID != 0)
        if (Material* material = dynamic_cast<Material*>(Object::FindByInstanceID(materialID)))
            return material;
    // Reached when nothing was made yet, or when the id no longer leads to a material because that
    // one was destroyed. Clearing it first means a failed shader lookup leaves 0 and not a stale
    // id.
    materialID = 0;
    Shader* shader = FindHiddenShader(name, resourceName);
    if (!shader)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kHiddenMaterialFlags);
    materialID = material ? material->GetInstanceID() : 0;
    return material;
}

Material* GetBlitCopyMaterial()
{
    return GetHiddenShaderMaterial(s_BlitCopyMaterial, "Hidden/BlitCopy", "Internal-BlitCopy.shader");
}

void ResetImageFiltersForTests()
{
    s_Chain = ChainContext();
    s_NoRenderTexturesReported = false;
    // Forgets the id without destroying the material, so the next blit creates another.
    s_BlitCopyMaterial = 0;
}
