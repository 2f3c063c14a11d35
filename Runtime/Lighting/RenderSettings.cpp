/*
 * Holds a scene's fog, ambient, skybox, halo and flare settings and passes them on to rendering.
 * Fog is pushed: loading and the fog setters call ApplyFog, which updates the global fog mode and
 * then the device's shader constants. Skybox, ambient and spot cookie are pulled, being resolved
 * or converted when a caller asks. Halo and flare strength changes instead visit the registered
 * lights. The class callbacks also create and destroy the light registry, so its lifetime follows
 * this class's set-up and clean-up.
 */
#include "Runtime/Lighting/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightFunctions.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr TransferMetaFlags kSettingsFieldOrderFlag = TransferMetaFlags(0x800);

// The built-in "Soft.psd", looked up once.
int s_BuiltinSpotCookie = 0;
// Kept apart from the id because 0 alone could mean either not yet looked up or not found.
bool s_BuiltinSpotCookieLookedUp = false;
} // namespace

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode creationMode)
    : LevelGameManager(label, creationMode)
{
    // The two colours have no initialiser in the class, so they are set here; the values match
    // those in Reset and should be changed together.
    m_AmbientLight = ColorRGBA(0.2f, 0.2f, 0.2f, 1.0f);
    m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
}

RenderSettings::~RenderSettings() = default;

template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    // The call order is the stored layout. The flag goes on the fields from m_Fog to
    // m_SkyboxMaterial; the five after them are transferred without it.
    transfer.Transfer(m_Fog, "m_Fog", kSettingsFieldOrderFlag);
    // Pads after the one-byte bool so that the colour starts on an aligned offset.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kSettingsFieldOrderFlag);
    transfer.Transfer(m_FogMode, "m_FogMode", kSettingsFieldOrderFlag);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kSettingsFieldOrderFlag);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kSettingsFieldOrderFlag);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kSettingsFieldOrderFlag);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kSettingsFieldOrderFlag);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kSettingsFieldOrderFlag);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}

KAVIO_INSTANTIATE_TRANSFER(RenderSettings)
KAVIO_DEFINE_TRANSFER_REDIRECTS(RenderSettings)

void RenderSettings::Reset()
{
    // Restores plain values only: the skybox, halo and spot cookie references keep what they had,
    // and the device constants change with the next ApplyFog.
    LevelGameManager::Reset();
    m_AmbientLight = ColorRGBA(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = 3;
    m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
}

void RenderSettings::CheckConsistency()
{
    LevelGameManager::CheckConsistency();
    // Brings values into 0 to 1, so a density of 1.5 becomes 1 and -0.2 becomes 0.
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
}

void RenderSettings::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    LevelGameManager::AwakeAfterLoad(awakeMode);
    const ShaderPropertyName lightTextureB0("_LightTextureB0");
    const ShaderPropertyName haloFalloff("_HaloFalloff");
    PropertySheet& globals = GetGlobalProperties();
    // When the texture is unavailable the global property is left as it was.
    if (Texture2D* attenuation = GetBuiltinAttenuationTexture())
        globals.SetTexture(lightTextureB0, attenuation);
    ApplyFog();
    // The scene's own halo texture wins, then the built-in one; if neither exists the property is
    // not touched.
    Texture* halo = m_HaloTexture.Resolve();
    if (!halo)
        halo = GetBuiltinHaloTexture();
    if (halo)
        globals.SetTexture(haloFalloff, halo);
    if (IsGfxDevice())
        GetGfxDevice().DisableLights(0);
    // Lights are revisited only when the lowest bit of the mode is clear: mode 2 runs the update,
    // mode 3 skips it.
    if ((int(awakeMode) & 1) == 0)
        UpdateAllLightHalosAndFlares();
}

void RenderSettings::ApplyFog() const
{
    // Written before the device check, so the global mode is right even when there is no device to
    // receive the constants.
    gSceneFogMode = GetEffectiveFogMode();
    // Values for fog off: the linear range starts far away at 10000 and the density is zero. The
    // scene's own numbers replace them only when the effective mode is nonzero.
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    if (gSceneFogMode != 0)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
    }
    if (!IsGfxDevice())
        return;
    // These statics sit after the device check, so the names are first looked up once a device
    // exists, and the indices are then reused.
    static const int fogStart = BuiltinVectorIndex("kavio_FogStart");
    static const int fogEnd = BuiltinVectorIndex("kavio_FogEnd");
    static const int fogDensity = BuiltinVectorIndex("kavio_FogDensity");
    static const int fogColor = BuiltinVectorIndex("kavio_FogColor");
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // Each scalar is repeated in all four components, so a shader reads the same value from any of
    // them.
    values.SetVectorParam(fogStart, Vector4f(start, start, start, start));
    values.SetVectorParam(fogEnd, Vector4f(end, end, end, end));
    values.SetVectorParam(fogDensity, Vector4f(density, density, density, density));
    // Only r, g and b come from the converted colour; alpha is taken from the stored one,
    // unconverted.
    const ColorRGBA color = GammaToActiveColorSpace(m_FogColor);
    values.SetVectorParam(fogColor, Vector4f(color.r, color.g, color.b, m_FogColor.a));
}

ColorRGBA RenderSettings::GetAmbientLightInActiveColorSpace() const
{
    // Alpha bypasses the conversion here too, as for the fog colour.
    const ColorRGBA color = GammaToActiveColorSpace(m_AmbientLight);
    return ColorRGBA(color.r, color.g, color.b, m_AmbientLight.a);
}

void RenderSettings::SetupAmbient() const
{
    const ColorRGBA color = GetAmbientLightInActiveColorSpace();
    // Where the conversion leaves the default grey of 0.2 unchanged, this sends 0.1 per colour
    // channel and 0.5 for alpha.
    const float ambient[4] = {color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f};
    GetGfxDevice().SetAmbient(ambient);
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // With the default density of 0.01, a distance of 100 gives x = 1 and a factor of 1 - exp(-1),
    // about 0.63; distance 0 gives 0. The linear start and end play no part.
    const float x = m_FogDensity * distance;
    return 1.0f - std::exp(-(x * x));
}

Texture2D* RenderSettings::GetDefaultSpotCookie() const
{
    // A cookie set on the scene comes first; the built-in one is sought only when that does not
    // resolve.
    if (Texture2D* cookie = m_SpotCookie.Resolve())
        return cookie;
    if (!s_BuiltinSpotCookieLookedUp)
    {
        // Set before the search, so a failed lookup is not repeated on every call; the id then
        // stays 0.
        s_BuiltinSpotCookieLookedUp = true;
        // The instance id is kept, not the pointer, and is resolved again on each call, so no raw
        // pointer is held between calls.
        if (Texture2D* builtin = GetBuiltinResourceRegistry().Find<Texture2D>("Soft.psd"))
            s_BuiltinSpotCookie = builtin->GetInstanceID();
    }
    return PPtr<Texture2D>(s_BuiltinSpotCookie).Resolve();
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Resolve();
}

Texture2D* RenderSettings::GetHaloTexture() const
{
    return m_HaloTexture.Resolve();
}

void RenderSettings::SetUseFog(bool fog)
{
    // The field has to be stored before ApplyFog, which reads the members. The other fog setters
    // follow the same order, and each call sends the full set of fog constants.
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::SetFogMode(int mode)
{
    // While fog is off the new mode is only remembered: the effective mode stays 0 until
    // SetUseFog(true).
    m_FogMode = mode;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBA& color)
{
    m_FogColor = color;
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFog();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFog();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFog();
}

void RenderSettings::SetAmbientLight(const ColorRGBA& color)
{
    m_AmbientLight = color;
    ApplyFog();
}

void RenderSettings::SetHaloStrength(float strength)
{
    // Stored before the visit, so that any light reading the strength during its update sees the
    // new value.
    m_HaloStrength = strength;
    UpdateAllLightHalosAndFlares();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    UpdateAllLightHalosAndFlares();
}

void RenderSettings::SetFlareFadeSpeed(float speed)
{
    m_FlareFadeSpeed = speed;
    UpdateAllLightHalosAndFlares();
}

void RenderSettings::SetSkyboxMaterial(Material* material)
{
    // Nothing is pushed, because GetSkyboxMaterial resolves the reference whenever it is asked.
    m_SkyboxMaterial = PPtr<Material>(material);
}

void RenderSettings::SetSpotCookie(Texture2D* cookie)
{
    // Takes effect at the next GetDefaultSpotCookie call, which prefers this reference over the
    // built-in cookie.
    m_SpotCookie = PPtr<Texture2D>(cookie);
}

void RenderSettings::SetHaloTexture(Texture2D* texture)
{
    m_HaloTexture = PPtr<Texture2D>(texture);
}

RenderSettings* GetRenderSettingsPtr()
{
    // As with the lightmap settings, the class check guards the cast, and callers must be ready
    // for null.
    Object* manager = GetGameManagerAt(kRenderSettingsSlot);
    return manager && manager->IsDerivedFrom(int(ClassID::RenderSettings)) ? static_cast<RenderSettings*>(manager)
                                                                            : nullptr;
}

void UpdateAllLightHalosAndFlares()
{
    // Halos and flares are not built yet; their updates change nothing, but
    // every light is visited as the new strengths require.
    if (LightRegistry* registry = GetLightRegistryPtr())
        registry->ForEach([](Light& light) {
            light.UpdateHalo();
            light.UpdateFlare();
        });
}

Material* GetCameraSkyboxMaterial(const Camera& camera)
{
    // The camera's own material overrides the scene's, so the settings are consulted only when it
    // has none.
    if (Material* own = GetCameraOwnSkyboxMaterial(camera))
        return own;
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? settings->GetSkyboxMaterial() : nullptr;
}

// --- Class ------------------------------------------------------------------------------------------

namespace
{
void RegisterClass_RenderSettings()
{
    EnsureClassRegistered(int(ClassID::LevelGameManager));
    Object::RegisterClass(int(ClassID::RenderSettings), int(ClassID::LevelGameManager), "RenderSettings",
                          int(sizeof(RenderSettings)), ProduceObjectOfClass<RenderSettings>, false);
}

void InitializeClass_RenderSettings()
{
    // Lets data that names the field m_Ambient load into m_AmbientLight when read through
    // SafeBinaryRead.
    SafeBinaryRead::RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    // The registry is made before the lights' owner is installed; clean-up undoes the two in
    // reverse.
    CreateLightRegistry();
    InstallLightsOwner();
}

void PostInitializeClass_RenderSettings()
{
    // Kept to the later stage, after the initialise callback; AwakeAfterLoad asks for the
    // attenuation and halo textures.
    InitializeBuiltinTextures();
}

void CleanupClass_RenderSettings()
{
    // The owner is withdrawn while the registry still exists, so it is never left installed over a
    // destroyed one.
    UninstallLightsOwner();
    DestroyLightRegistry();
    // Forgets the cached id, so that after another start-up the cookie is searched for afresh.
    s_BuiltinSpotCookie = 0;
    s_BuiltinSpotCookieLookedUp = false;
}
} // namespace

void RegisterRenderSettingsClass()
{
    RegisterClassImplementation(int(ClassID::RenderSettings),
                                ClassCallbacks {RegisterClass_RenderSettings, InitializeClass_RenderSettings,
                                                PostInitializeClass_RenderSettings, CleanupClass_RenderSettings});
}

void RegisterLightingClasses()
{
    RegisterLightClass();
    RegisterRenderSettingsClass();
    RegisterSkyboxClass();
    // Besides the lightmap settings, this call registers the light probe classes.
    RegisterBakedLightingClasses();
}
