/*
 * Holds a light's settings, keeps the values derived from them up to date and hands them to the
 * renderer, the halo and flare system and the fixed-function device. Precalc is the centre: it
 * turns type, colour, cookie and angle into the final colour, texture, keyword and cone factors
 * that the rendering methods read. Setters that change one of its inputs therefore end by calling
 * it. Position and matrix come from the transform and are cached while the light is registered
 * with the manager. The fixed-function form is a second cache, filled on first use and cleared
 * when something it depends on changes.
 */
#include "Runtime/Lighting/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/SceneEffectsInterface.h"
#include "Runtime/Lighting/LightFunctions.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr TransferMetaFlags kLightFieldOrderFlag = TransferMetaFlags(0x800);
constexpr TransferMetaFlags kLightHiddenFlag = TransferMetaFlags(0x800000);

// A null texture counts as not a cubemap.
bool IsCubemap(const Texture* texture)
{
    return texture && texture->IsDerivedFrom(int(ClassID::Cubemap));
}

const char* const kUnsupportedLightType = "Unsupported light type";

// The light keywords are the first five built-in keywords.
static_assert(int(kLightKeywordSpot) == int(kKeywordSpot) && int(kLightKeywordDirectional) == int(kKeywordDirectional) &&
                  int(kLightKeywordDirectionalCookie) == int(kKeywordDirectionalCookie) &&
                  int(kLightKeywordPoint) == int(kKeywordPoint) && int(kLightKeywordPointCookie) == int(kKeywordPointCookie),
              "the light keywords are the built-in keywords 0-4");
} // namespace

// The order of these calls is the order of the fields in the serialized data, so moving one
// changes the layout.
template <class TransferFunction>
void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_Softness, "m_Softness");
    transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
}

// Sets up only what must hold before data is loaded or Reset runs: the list node's link back to
// its owner, an identity matrix and a white colour that lights all layers. The cached vertex light
// gets defined contents because ComputeVertexLight does not write each field for each type.
Light::Light(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode)
{
    m_ListNode.owner = this;
    m_CachedWorldToLocal.SetIdentity();
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    m_FinalColor = m_Color;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_CachedVertexLight.position = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    m_CachedVertexLight.spotDirection = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    m_CachedVertexLight.color = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    m_CachedVertexLight.spotAngle = 0.0f;
    m_CachedVertexLight.type = kLightTypeDirectional;
}

// If the registry is already gone, the node unlinks itself from its neighbours. Otherwise they
// would keep pointers into freed memory.
Light::~Light()
{
    if (LightRegistry* registry = GetLightRegistryPtr())
        registry->RemoveLight(*this);
    else if (m_ListNode.IsLinked())
    {
        m_ListNode.previous->next = m_ListNode.next;
        m_ListNode.next->previous = m_ListNode.previous;
        m_ListNode.previous = m_ListNode.next = nullptr;
    }
}

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", kLightFieldOrderFlag);
    transfer.Transfer(m_Color, "m_Color", kLightFieldOrderFlag);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", kLightFieldOrderFlag);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", kLightFieldOrderFlag);
    // Data up to version 2 has no cookie size, so it is derived from the spot angle: 30 degrees
    // gives 60. m_SpotAngle must be transferred before this point.
    if (transfer.IsVersionSmallerOrEqual(2))
        m_CookieSize = 2.0f * m_SpotAngle;
    else
        transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", kLightFieldOrderFlag);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", kLightHiddenFlag);
    // Pads after the two flags so that the following field starts aligned.
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

KAVIO_INSTANTIATE_TRANSFER(Light)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Light)

void Light::Reset()
{
    // Restores defaults for a point light of range 10. The cookie, the flare and
    // m_ActuallyLightmapped are not touched here, and the closing Precalc picks up whatever cookie
    // is still set.
    Behaviour::Reset();
    m_Shadows = ShadowSettings();
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Lightmapping = kLightmappingAuto;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_RenderMode = kLightRenderModeAuto;
    m_DrawHalo = false;
    m_Type = kLightTypePoint;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    ClearVertexLightCache();
    Precalc();
}

void Light::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // This branch is skipped when the low bit of the mode is set, or when the light is disabled or
    // inactive. The cache clear and Precalc below run in either case, and Precalc refreshes halo
    // and flare again with the newly computed colour.
    if ((int(awakeMode) & 1) == 0 && GetEnabled() && IsActive())
    {
        CacheTransform();
        UpdateHalo();
        UpdateFlare();
    }
    ClearVertexLightCache();
    Precalc();
}

// Brings the settings into the ranges the rest of the class divides by and compares against. It
// changes fields only, so callers must run Precalc afterwards for the derived values to follow.
void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (Texture* cookie = m_Cookie.Resolve())
    {
        const bool cube = IsCubemap(cookie);
        // A point light accepts only a cubemap and the other types accept only a texture that is
        // not one. A mismatch silently clears the cookie; a spot cookie that is not square also
        // logs an error.
        if (m_Type == kLightTypePoint ? !cube : cube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightTypeSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
            m_Cookie = PPtr<Texture>();
        }
    }
    m_Range = std::max(m_Range, 0.0f);
    // Between 1 and 179 degrees the half angle stays within 0.5 to 89.5, so neither the sine nor
    // the cosine that Precalc divides by is zero.
    m_SpotAngle = std::max(std::min(m_SpotAngle, 179.0f), 1.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = std::clamp(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = std::clamp(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

void Light::AddToManager()
{
    // Refreshed first because OnTransformChanged skips the cached transform while the light is not
    // in the manager, so it may be out of date by now.
    CacheTransform();
    GetLightRegistry().AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    // The registry may already be gone during shutdown, hence the pointer form here, whereas
    // AddToManager uses the reference form.
    if (LightRegistry* registry = GetLightRegistryPtr())
        registry->RemoveLight(*this);
    SceneEffectsInterface& effects = GetSceneEffectsInterface();
    if (m_HaloHandle != 0)
        effects.DeleteHalo(m_HaloHandle);
    if (m_FlareHandle != -1)
        effects.DeleteFlare(m_FlareHandle);
    // The two handles mark "none" differently, 0 for the halo and -1 for the flare. Resetting them
    // makes the next update create new effects rather than use deleted ones.
    m_HaloHandle = 0;
    m_FlareHandle = -1;
}

// Creates, moves or deletes the halo to match the current state, so callers need not know whether
// one exists. It may be called repeatedly.
void Light::UpdateHalo()
{
    SceneEffectsInterface& effects = GetSceneEffectsInterface();
    const GameObject* go = GetGameObjectPtr();
    if (m_DrawHalo && go && go->IsActive() && GetEnabled())
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        const float strength = settings ? settings->GetHaloStrength() : 0.5f;
        if (m_HaloHandle == 0)
        {
            m_HaloHandle = effects.AddHalo();
            // If no halo could be added the handle stays 0, and the next update tries again.
            if (m_HaloHandle == 0)
                return;
        }
        // Uses the colour as set, not the converted final colour. With intensity 2, strength 0.5
        // and alpha 1 the factor is 1, and a range of 10 gives a halo size of 5.
        const float k = m_Intensity * strength * m_Color.a;
        ColorRGBA32 color;
        ColorRGBAfToRGBA32(m_Color * k, color);
        const Transform* transform = go->QueryTransform();
        effects.UpdateHalo(m_HaloHandle, transform ? transform->GetPosition() : Vector3f::zero, color,
                           m_Range * strength, int(go->GetLayerMask()));
    }
    else if (m_HaloHandle != 0)
    {
        effects.DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

// Follows the same create, update or delete pattern as UpdateHalo. It passes m_FinalColor, so
// after a colour or intensity change it must run once Precalc has computed that value.
void Light::UpdateFlare()
{
    SceneEffectsInterface& effects = GetSceneEffectsInterface();
    const GameObject* go = GetGameObjectPtr();
    const Object* flare = Object::FindByInstanceID(m_Flare.GetInstanceID());
    if (flare && flare->IsDerivedFrom(int(ClassID::Flare)) && go && go->IsActive() && GetEnabled())
    {
        const Transform* transform = go->QueryTransform();
        const bool directional = m_Type == kLightTypeDirectional;
        Vector3f position = Vector3f::zero;
        // A directional light has no meaningful position, so its world forward direction is passed
        // in the same argument and the directional flag says which one it is.
        if (transform)
            position = directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
        if (m_FlareHandle == -1)
            m_FlareHandle = effects.AddFlare();
        if (m_FlareHandle == -1)
            return;
        const RenderSettings* settings = GetRenderSettingsPtr();
        effects.UpdateFlare(m_FlareHandle, m_Flare.GetInstanceID(), position, directional,
                            settings ? settings->GetFlareStrength() : 1.0f, m_FinalColor,
                            settings ? settings->GetFlareFadeSpeed() : 3.0f, int(go->GetLayerMask()), 6);
    }
    else if (m_FlareHandle != -1)
    {
        effects.DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// The position is cached only for a registered light; AddToManager fetches it for the others. The
// vertex light is cleared either way, because it holds a position or direction of its own.
void Light::OnTransformChanged()
{
    if (IsAddedToManager())
    {
        CacheTransform();
        Precalc();
    }
    ClearVertexLightCache();
}

void Light::CacheTransform()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    // With no transform to read, the previous matrix and position are kept.
    if (!transform)
        return;
    m_CachedWorldToLocal = transform->GetWorldToLocalMatrixNoScale();
    m_CachedPosition = transform->GetPosition();
}

// Reads the transform on each call instead of using the cached matrix. Without a transform the
// result is the positive Z axis.
Vector3f Light::GetWorldDirection() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    return transform ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : Vector3f(0.0f, 0.0f, 1.0f);
}

// Recomputes everything derived from the settings and then updates halo and flare. It does not
// touch the cached vertex light, so setters clear that themselves where needed.
void Light::Precalc()
{
    Texture* cookie = m_Cookie.Resolve();
    switch (m_Type)
    {
        case kLightTypeSpot:
        {
            Texture* texture = cookie;
            // A spot light without a cookie falls back to the default from the render settings. If
            // there is none either, the ID is 0 and SetupLightColorAndTexture binds nothing.
            if (!texture)
                if (RenderSettings* settings = GetRenderSettingsPtr())
                    texture = settings->GetDefaultSpotCookie();
            m_AttenuationTexture = texture ? texture->GetInstanceID() : 0;
            m_LightTextureMode = kLightTextureSpot;
            m_KeywordIndex = kLightKeywordSpot;
            break;
        }
        case kLightTypeDirectional:
            m_AttenuationTexture = cookie ? cookie->GetInstanceID() : 0;
            m_LightTextureMode = cookie ? kLightTextureDirectionalCookie : kLightTextureDirectional;
            m_KeywordIndex = cookie ? kLightKeywordDirectionalCookie : kLightKeywordDirectional;
            break;
        case kLightTypePoint:
        {
            // A cookie takes the place of the built-in attenuation texture here. The matrix mode
            // is the same in both cases and only the keyword tells the shader which one is bound.
            Texture* texture = cookie ? cookie : static_cast<Texture*>(GetBuiltinAttenuationTexture());
            m_AttenuationTexture = texture ? texture->GetInstanceID() : 0;
            m_LightTextureMode = kLightTexturePoint;
            m_KeywordIndex = cookie ? kLightKeywordPointCookie : kLightKeywordPoint;
            break;
        }
        // Types without a case, such as area lights, keep the texture, mode and keyword they had
        // before.
        default:
            break;
    }

    // The colour is converted before intensity is applied, so doubling the intensity doubles the
    // final colour in either colour space.
    const ColorRGBA color = GammaToActiveColorSpace(m_Color);
    m_FinalColor = ColorRGBA(color.r * m_Intensity, color.g * m_Intensity, color.b * m_Intensity,
                             color.a * m_Intensity);

    // Half the cone angle in radians. A spot angle of 60 degrees gives about 0.524, a cotangent of
    // about 1.732 and an inverse cosine of about 1.155.
    const float halfAngle = (m_SpotAngle * 0.5f) / 360.0f * 2.0f * 3.1415927f;
    m_CotanHalfSpotAngle = std::cos(halfAngle) / std::sin(halfAngle);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(halfAngle);

    UpdateHalo();
    UpdateFlare();
}

// --- Setters -------------------------------------------------------------------------------------

void Light::SetType(int type)
{
    m_Type = type;
    ClearVertexLightCache();
    Precalc();
}

void Light::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    ClearVertexLightCache();
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    ClearVertexLightCache();
    // Values outside 0 to 8 are clamped, so 9 is stored as 8.
    m_Intensity = std::clamp(intensity, 0.0f, 8.0f);
    Precalc();
}

void Light::SetRange(float range)
{
    // Negative values become 0, and so does NaN, because the comparison is false for it.
    m_Range = range > 0.0f ? range : 0.0f;
    ClearVertexLightCache();
    Precalc();
}

void Light::SetSpotAngle(float degrees)
{
    m_SpotAngle = degrees;
    // Must come before Precalc, so that the cone factors are computed from the clamped angle: 200
    // is stored as 179.
    CheckConsistency();
    ClearVertexLightCache();
    Precalc();
}

void Light::SetCookieSize(float size)
{
    m_CookieSize = size;
    CheckConsistency();
    ClearVertexLightCache();
    Precalc();
}

void Light::SetCookie(Texture* cookie)
{
    const PPtr<Texture> reference(cookie);
    if (reference == m_Cookie)
        return;
    m_Cookie = reference;
    // May drop the new cookie again if it does not suit the light's type; Precalc then chooses the
    // texture and keyword as if none had been set. The vertex light uses no cookie, so its cache
    // stays.
    CheckConsistency();
    Precalc();
}

void Light::SetFlare(int flareInstanceID)
{
    const PPtr<Flare> reference(flareInstanceID);
    if (reference == m_Flare)
        return;
    m_Flare = reference;
    // For a disabled or inactive light only the reference is stored. AddToManager creates the
    // flare later.
    if (GetEnabled() && IsActive())
        UpdateFlare();
}

bool Light::SetRenderMode(int mode)
{
    // An unknown mode is refused and leaves the light unchanged. An accepted one needs no Precalc,
    // since no derived value depends on it.
    if (mode < 0 || mode > 2)
        return false;
    m_RenderMode = mode;
    ClearVertexLightCache();
    return true;
}

void Light::SetActuallyLightmapped(bool lightmapped)
{
    if (lightmapped == m_ActuallyLightmapped)
        return;
    m_ActuallyLightmapped = lightmapped;
    ClearVertexLightCache();
}

void Light::SetDrawHalo(bool drawHalo)
{
    m_DrawHalo = drawHalo;
    // UpdateHalo also covers switching off, by deleting an existing halo when the flag is false.
    UpdateHalo();
}

Texture* Light::GetCookie() const
{
    return m_Cookie.Resolve();
}

int Light::GetShadowResolution() const
{
    // Without quality levels there is no level resolution to take: -1 stays.
    return m_Shadows.m_Resolution;
}

// --- Rendering side ---------------------------------------------------------------------------------

bool Light::IsValidToRender() const
{
    // Rejects ranges and angles near zero, which the rendering methods would otherwise divide by.
    // Types other than spot and point have no such limit and pass.
    if (m_Type == kLightTypeSpot)
        return !(m_Range < 0.001f || m_SpotAngle < 0.001f);
    if (m_Type == kLightTypePoint)
        return !(m_Range < 1e-8f);
    return true;
}

void Light::SetLightKeyword() const
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    // Clears the five light keywords and sets exactly one, leaving the other bits alone. With
    // keyword index 3, a mask of 0x21 becomes 0x28. This relies on the light keywords being bits 0
    // to 4, which the static_assert above checks.
    keywords.SetMask((keywords.GetMask() & ~uint64_t(0x1F)) | (uint64_t(1) << m_KeywordIndex));
}

void Light::SetupLightColorAndTexture(float multiplier) const
{
    static const int colorIndex = BuiltinVectorIndex("_LightColor0");
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(
        colorIndex, Vector4f(m_FinalColor.r * multiplier, m_FinalColor.g * multiplier, m_FinalColor.b * multiplier,
                             m_FinalColor.a * multiplier));
    // With ID 0, or if the texture no longer resolves, the global texture property keeps its
    // earlier value.
    if (m_AttenuationTexture != 0)
    {
        if (Texture* texture = PPtr<Texture>(m_AttenuationTexture).Resolve())
        {
            const ShaderPropertyName lightTexture("_LightTexture0");
            GetGlobalProperties().SetTexture(lightTexture, texture);
        }
    }
}

// Builds the matrix from world space to the light's texture space: worldToLight is applied first,
// then the step for the mode. A directional light without a cookie returns early and leaves out
// unwritten.
void Light::GetLightTextureMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const
{
    Matrix4x4f m;
    switch (m_LightTextureMode)
    {
        case kLightTextureSpot:
        {
            Matrix4x4f scale;
            scale.SetScale(Vector3f(1.0f / m_Range, 1.0f / m_Range, 1.0f / m_Range));
            Matrix4x4f projection;
            projection.SetIdentity();
            // Makes w equal to twice z times the tangent of the half angle. A point on the edge of
            // the cone, where x is z times that tangent, then lands at 0.5 after the divide,
            // whatever its distance. For 60 degrees the entry is about 1.155.
            projection.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
            projection.Get(3, 3) = 0.0f;
            MultiplyMatrices4x4Scalar(&projection, &scale, &m);
            break;
        }
        case kLightTexturePoint:
            // Distances are measured in units of the range, so a point 10 away from a light of
            // range 10 has length 1.
            m.SetScale(Vector3f(1.0f / m_Range, 1.0f / m_Range, 1.0f / m_Range));
            break;
        case kLightTextureDirectionalCookie:
        {
            Matrix4x4f scale;
            // Centres one cookie tile on the light's axis. With size 10, x from -5 to 5 maps to 0
            // to 1 once the 0.5 offset is added, and coordinates outside that run past the tile.
            // Depth is flattened to 0.
            scale.SetScale(Vector3f(1.0f / m_CookieSize, 1.0f / m_CookieSize, 0.0f));
            Matrix4x4f translate;
            translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            MultiplyMatrices4x4Scalar(&translate, &scale, &m);
            break;
        }
        default:
            return;
    }
    MultiplyMatrices4x4Scalar(&m, &worldToLight, &out);
}

// Fills the device's description of the light from the cached position and the final colour. An
// area light gets only type, colour and range, so its other fields keep what out held before; an
// unknown type also logs an error.
void Light::ComputeVertexLight(GfxVertexLight& out) const
{
    out.type = m_Type;
    switch (m_Type)
    {
        case kLightTypeSpot:
        {
            const Vector3f direction = GetWorldDirection();
            out.position = Vector4f(m_CachedPosition.x, m_CachedPosition.y, m_CachedPosition.z, 1.0f);
            out.spotDirection = Vector4f(direction.x, direction.y, direction.z, 0.0f);
            out.spotAngle = m_SpotAngle;
            out.quadAtten = 25.0f / (m_Range * m_Range);
            break;
        }
        case kLightTypeDirectional:
        {
            const Vector3f direction = GetWorldDirection();
            out.position = Vector4f(direction.x, direction.y, direction.z, 0.0f);
            // Zero attenuation means no falloff with distance, and a spot angle of -1 marks a
            // light without a cone, as it does for point lights.
            out.quadAtten = 0.0f;
            out.spotAngle = -1.0f;
            out.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            break;
        }
        case kLightTypePoint:
            out.position = Vector4f(m_CachedPosition.x, m_CachedPosition.y, m_CachedPosition.z, 1.0f);
            out.spotAngle = -1.0f;
            out.quadAtten = 25.0f / (m_Range * m_Range);
            out.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            break;
        case kLightTypeArea:
            break;
        default:
            ErrorStringObject(kUnsupportedLightType, GetInstanceID());
            break;
    }
    out.color = Vector4f(m_FinalColor.r, m_FinalColor.g, m_FinalColor.b, m_FinalColor.a);
    out.range = m_Range;
}

// Loads the light into the given device slot. Geometry is computed only when the cache is empty,
// so a light shared by many objects pays for it once.
void Light::SetupVertexLight(int index, float multiplier)
{
    if (!m_VertexLightCached)
    {
        ComputeVertexLight(m_CachedVertexLight);
        m_VertexLightCached = true;
    }
    // Written on each call because the multiplier can differ from object to object and is not part
    // of the cached state. It replaces the colour from ComputeVertexLight, with alpha 0.
    m_CachedVertexLight.color = Vector4f(m_FinalColor.r * multiplier, m_FinalColor.g * multiplier,
                                         m_FinalColor.b * multiplier, 0.0f);
    GetGfxDevice().SetLight(index, m_CachedVertexLight);
}

// Takes the squared distance, which spares the caller a square root. For a range of 10, distance 5
// passes 25 and gives about 0.138, and distance 10 gives 1/26. The result never quite reaches
// zero.
float Light::AttenuateApprox(float squaredDistance) const
{
    return 1.0f / (1.0f + (25.0f / (m_Range * m_Range)) * squaredDistance);
}

// --- Free functions ----------------------------------------------------------------------------------

void SetupVertexLights(Light* const* lights, int count)
{
    GfxDevice& device = GetGfxDevice();
    ColorRGBA ambient(0.0f, 0.0f, 0.0f, 0.0f);
    if (RenderSettings* settings = GetRenderSettingsPtr())
        ambient = GammaToActiveColorSpace(settings->GetAmbientLight());
    // Only the colour channels are halved; alpha passes unchanged. Without render settings the
    // ambient is black.
    const float deviceAmbient[4] = {ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a};
    device.SetAmbient(deviceAmbient);
    int slot = 0;
    for (int i = 0; i < count; ++i)
    {
        // Null entries take no slot, so the device slots stay contiguous: A, null, B fills slots 0
        // and 1 and disables from 2 on. The count is not clamped here, so the caller must keep
        // within the device's limit.
        if (!lights[i])
            continue;
        lights[i]->SetupVertexLight(slot, 1.0f);
        ++slot;
    }
    device.DisableLights(slot);
}

// The rectangle is read only when enabling.
void SetOrDisableScissor(bool enable, const int rect[4], GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(rect[0], rect[1], rect[2], rect[3]);
    else
        device.DisableScissor();
}

// --- Class ------------------------------------------------------------------------------------------

namespace
{
void OnLightTransformChanged(Object* receiver, int, MessageData&)
{
    // The cast needs no check because the handler is registered for the Light class ID alone.
    static_cast<Light*>(receiver)->OnTransformChanged();
}

void RegisterClass_Light()
{
    // The base class has to be registered first, since the next call names it as the parent.
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::Light), int(ClassID::Behaviour), "Light", int(sizeof(Light)),
                          ProduceObjectOfClass<Light>, false);
}

void InitializeClass_Light()
{
    RegisterMessageHandler(int(ClassID::Light), kTransformChanged, OnLightTransformChanged, kMessageInt);
}
} // namespace

void RegisterLightClass()
{
    RegisterClassImplementation(int(ClassID::Light),
                                ClassCallbacks {RegisterClass_Light, InitializeClass_Light, nullptr, nullptr});
}
